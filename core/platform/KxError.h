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

// The disk refused bytes that were being written (full, over quota, an I/O error).
// Unlike a place that may only be read, which is a station's normal state, something
// that was to be stored is lost.
class EKxDiskWriteError : public EInOutError
{
public:
    using EInOutError::EInOutError;
};

// An INI file (settings, layout file, User.ini) cannot be written. FileName names the
// file when the disk refused it (empty when a name or value was refused), so that a
// failing file is reported once however often it is written; DiskRefused tells a
// write the disk refused (EKxDiskWriteError) from a place that may only be read.
class EKxIniWriteError : public EInOutError
{
public:
    using EInOutError::EInOutError;
    EKxIniWriteError(QString message, QString fileName, bool diskRefused = false)
        : EInOutError(std::move(message)), m_fileName(std::move(fileName)), m_diskRefused(diskRefused)
    {}
    const QString &FileName() const noexcept { return m_fileName; }
    bool DiskRefused() const noexcept { return m_diskRefused; }

private:
    QString m_fileName;
    bool m_diskRefused = false;
};

// A file's content is not in the expected format (pictures, archives).
class EFormatError : public EKXError
{
public:
    using EKXError::EKXError;
};
