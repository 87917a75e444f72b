#pragma once
// The one exception hierarchy of the program. Every failure the program raises
// derives from EKXError; exceptions never cross Qt's event loop (the application
// object catches them and shows the error dialog).
#include <QString>
#include <exception>

class EKXError : public std::exception
{
public:
    explicit EKXError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that should hold a number, date or time cannot be read.
class EConvertError : public EKXError
{
public:
    using EKXError::EKXError;
};

// A file cannot be read or written.
class EInOutError : public EKXError
{
public:
    using EKXError::EKXError;
};

// An INI file (settings, layout file, User.ini) cannot be written. FileName names the
// file when the disk refused it (empty when a name or value was refused), so that a
// failing file is reported once however often it is written.
class EKxIniWriteError : public EInOutError
{
public:
    using EInOutError::EInOutError;
    EKxIniWriteError(QString message, QString fileName) : EInOutError(std::move(message)), m_fileName(std::move(fileName)) {}
    const QString &FileName() const noexcept { return m_fileName; }

private:
    QString m_fileName;
};

// A file's content is not in the expected format (pictures, archives).
class EFormatError : public EKXError
{
public:
    using EKXError::EKXError;
};
