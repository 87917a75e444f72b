// The main script: "KXMMain" of the script folder, loaded as the last start step.
// It sees the window's controls by name, "App" and "Form", and the routine
// "PrintReport"; the window calls its "OnCreate", "OnNewFile", "OnClose" and the
// handlers of the menu items "Script 1" to "Script 5".
#include "app/dialogs/KXExceptionDlg.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMDesignPanel.h"
#include "app/settings/KXMApp.h"
#include "core/KXMsg.h"
#include "core/KXSessionLog.h"
#include "script/host/ZelScripter.h"
#include "script/libs/ScriptLibraries.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>

namespace {

// What scripts ask of the user goes through the program's message boxes.
class TKXMScriptUi : public kxs::ScriptUi
{
public:
    void showMessage(const QString &text) override { KXMsg::ShowMsg(text); }
    int messageDlg(const QString &text, kxs::MsgDlgType, unsigned buttons) override
    {
        KXMsg::TMsgDlgButtons set;
        for (int kind = 0; kind < KXMsg::MsgDlgBtnCount; ++kind)
            if (buttons >> kind & 1u)
                set.Include(KXMsg::TMsgDlgBtn(kind));
        return KXMsg::MsgDlg(text, set.IsEmpty() ? KXMsg::TMsgDlgButtons{KXMsg::mbOK} : set);
    }
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = answer;
        return ok;
    }
};

TKXMScriptUi &ScriptUi()
{
    static TKXMScriptUi ui;
    return ui;
}

} // namespace

void TMainForm::LoadFormScript()
{
    FScripter.reset();
    OnNewFile = nullptr;
    const QString dir = FApp->ScriptDir();
    const QString fileName = dir + QStringLiteral("/KXMMain");
    if (dir.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    // The libraries scripts import; registering twice does nothing.
    kxs::RegisterScriptLibraries();
    // Scripts reach every control of the window by name, the properties frame's
    // too; without a script the frame waits until the page is first edited.
    FDesign->PropsFrame();
    FScripter = std::make_unique<TzelFormScripter>(this);
    FScripter->setUi(&ScriptUi());
    FScripter->OnEventError = [](const std::exception_ptr &error, const QString &where) {
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        AppExceptionHandler(error, where);
    };
    // Only after a timer refresh that brought a new first file: the timer is
    // stopped then. A script that fails there ends live mode, visibly and wholly (the
    // timer with it), rather than leaving a refresh that fails on every tick.
    OnNewFile = [this](bool timerEnabled) {
        try {
            RunScriptRoutine(QStringLiteral("OnNewFile"), {kxs::Value(timerEnabled)});
        } catch (...) {
            StopLiveMode();
            throw;
        }
    };
    try {
        QStringList path = FScripter->searchPath();
        path << dir;
        FScripter->setSearchPath(path);
        FScripter->DefineMethod(QStringLiteral("PrintReport"), 0, 0, [this](kxs::ValueList &) {
            ScriptPrintReport();
            return kxs::Value();
        });
        FScripter->DefineClassByMetaObject(TKXMApp::staticMetaObject);
        FScripter->AddObject(QStringLiteral("App"), FApp.get());
        FScripter->AddObject(QStringLiteral("Form"), this);
        FScripter->LoadScriptFile(fileName);
        RunScriptRoutine(QStringLiteral("OnCreate"));
        UpdateMenus();
    } catch (...) {
        // The start goes on and the host stays; the session log tells what failed.
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(std::current_exception()));
    }
}

void TMainForm::RunScriptRoutine(const QString &name, const kxs::ValueList &values)
{
    if (FScripter && FScripter->ExistsScriptRoutine(name))
        FScripter->ExecuteMethod(name, values);
}

void TMainForm::MIExtraScriptClick(int index)
{
    try {
        RunScriptRoutine(QStringLiteral("MIExtraScript%1Click").arg(index));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        AppExceptionHandler(error, QStringLiteral("MIExtraScript%1").arg(index));
    }
}

void TMainForm::RunCloseScript()
{
    // The close action is "close and free" (2) whatever the script does.
    try {
        RunScriptRoutine(QStringLiteral("OnClose"), {kxs::Value(2)});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        if (FTerminating)
            qWarning("%s", qPrintable(ExceptionMessage(error)));
        else
            AppExceptionHandler(error, QStringLiteral("OnClose"));
    }
}

void TMainForm::ScriptPrintReport()
{
    // The printer as it is set up: no print dialog, no paper setting.
    PrintPages();
}
