/*
 * Asks the dialog service for a file name, has KXConst::SaveLog write the session log there, and
 * shows the message of any EKXError in an OK box.
 */
#include "app/service/KXSessionLogFile.h"

#include "app/dialogs/KXDialogService.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

using ZelLang::LangText;

namespace KXSessionLogFile {

void SaveSessionLog(QWidget *parent)
{
    const QString fileName = KXDialogs::DialogService().SaveFileName(
        parent, LangText(ZelLang::txtSessionLog), QStringLiteral("KXMonitor.log"),
        LangText(ZelLang::txtLogFiles) + QStringLiteral(" (*.log);;") + LangText(ZelLang::txtAllFiles)
            + QStringLiteral(" (*)"),
        QStringLiteral("log"));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;
    try {
        KXConst::SaveLog(fileName);
    } catch (const EKXError &error) {
        KXDialogs::DialogService().MessageBox(parent, error.Message(), {KXMsg::mbOK});
    }
}

} // namespace KXSessionLogFile
