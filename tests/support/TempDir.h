#pragma once
// A temporary folder for one test, removed with everything in it afterwards.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace kxtest {

class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // Absolute path of a name inside the folder.
    QString file(const QString &name) const;
    // Writes raw bytes (creating sub-folders) and returns the absolute path.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Sets a file's modification time: fixtures set times at run time, git keeps none.
    static void setModified(const QString &path, const QDateTime &when);

private:
    QTemporaryDir m_dir;
};

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray readBytes(const QString &path);

} // namespace kxtest
