#pragma once
// The example project (examples/SEQ), which the run command and a new user open: its
// files read where they lie, or copied into a test's own folder to be changed there.
#include <QString>
#include <QStringList>

namespace kxtest {

// The example's project folder in the source tree.
QString exampleDir();
// A file of the example's project folder.
QString exampleFile(const QString &name);
// Copies the named files of the example, or all of them when none are named, into
// `folder`, made when missing; false unless every file was copied.
bool copyExample(const QString &folder, const QStringList &names = {});

} // namespace kxtest
