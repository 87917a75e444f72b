#include "support/ExampleProject.h"

#include <QDir>
#include <QFile>

namespace kxtest {

// The test entry point sets KX_TEST_DATA to the source tree unless a run names another.
QString exampleDir() { return qEnvironmentVariable("KX_TEST_DATA") + "/examples/SEQ"; }

QString exampleFile(const QString &name) { return exampleDir() + u'/' + name; }

bool copyExample(const QString &folder, const QStringList &names)
{
    const QStringList files = names.isEmpty() ? QDir(exampleDir()).entryList(QDir::Files) : names;
    bool copied = QDir().mkpath(folder) && !files.isEmpty();
    for (const QString &name : files)
        copied = QFile::copy(exampleFile(name), folder + u'/' + name) && copied;
    return copied;
}

} // namespace kxtest
