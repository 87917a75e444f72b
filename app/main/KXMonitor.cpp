// The program: the application, its look, the main window, the event loop.
#include "app/controls/KXMStyle.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXMsgDlg.h"
#include "app/main/KXMControlMap.h"
#include "app/main/KXMErrors.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMSystemAhead.h"
#include "app/main/KXMTermination.h"
#include "core/common/KXMsg.h"

#include "app/controls/KXImages.h"
#include "app/dialogs/KXApplication.h"
#include "app/dialogs/ZelProgress.h"
#include "script/mail/ZelMail.h"

#include <csignal>

int main(int argc, char *argv[])
{
    TKXApplication app(argc, argv);
    KXMSystemAhead::Load();
    TKXApplication::SetExceptionHandler(&KXMErrors::HandleException);
    QApplication::setApplicationName(QStringLiteral("KX Monitor"));
    QApplication::setApplicationDisplayName(QStringLiteral("KX Monitor"));
    InstallKXMsgDlg();
    KXDialogs::InstallColourChooser();
    // A script's e-mail on its way shows a bar that can cancel it; the window stays alive.
    kx::TzelEMail::SetSendWatchFactory(&MailSendWatch);

    // The style and palette come before the window, so no control is polished again
    // for them; the style sheet applies once to the finished window: cheaper than
    // restyling every control as it is made.
    KXMStyle::ApplyStyleAndPalette(app);
    TMainForm form(QApplication::arguments().mid(1));
    const QString styleError = KXMStyle::ApplyStyleSheet(app);
    TKXDMImages images; // sizes the glyphs of each window's tool buttons as it activates
    if (!styleError.isEmpty())
        KXMsg::ShowMsg(styleError);
    // A request to end from outside closes the window as the user would.
    TKXMTermination termination([&form] { form.CloseOnRequest(); });
    if (const QString map = KXMControlMap::FileFromEnvironment(); !map.isEmpty())
        termination.Handle(SIGUSR1, [map] { KXMControlMap::Write(map); });
    form.ShowAtStart();
    const int status = app.exec();
    // User.ini and the station's settings are written as the window goes: an end
    // after a write that failed is no success.
    return form.FormDestroy() ? status : 1;
}
