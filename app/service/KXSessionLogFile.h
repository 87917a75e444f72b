#pragma once
// "Session Log...": saves the program's session log to a file the user chooses
// ("KXMonitor.log" proposed), in the saved layout of the log.
class QWidget;

namespace KXSessionLogFile {

// Asks for a file name and saves the session log there; nothing when the user
// cancels. A file that cannot be written is told, and an earlier file of that name
// stays as it was.
void SaveSessionLog(QWidget *parent);

} // namespace KXSessionLogFile
