#include "app/main/KXMFormScript.h"

#include "app/dialogs/KXExceptionDlg.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMErrors.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMOutput.h"
#include "app/settings/KXMApp.h"
#include "core/common/KXMsg.h"
#include "core/common/KXSessionLog.h"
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

TKXMFormScript::TKXMFormScript(const TParts &parts)
    : m_window(parts.Window), m_host(parts.Host), m_output(parts.Output)
{}

TKXMFormScript::~TKXMFormScript() = default;

void TKXMFormScript::Load()
{
    m_scripter.reset();
    const QString dir = m_host.App().ScriptDir();
    const QString fileName = dir + QStringLiteral("/KXMMain");
    if (dir.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    // The libraries scripts import; registering twice does nothing.
    kxs::RegisterScriptLibraries();
    // Scripts reach every control of the window by name; without a script some wait
    // until they are first shown.
    m_host.MakeAllControls();
    m_scripter = std::make_unique<TzelFormScripter>(&m_window);
    m_scripter->setUi(&ScriptUi());
    m_scripter->OnEventError = [](const std::exception_ptr &error, const QString &where) {
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        KXMErrors::HandleException(error, where);
    };
    try {
        QStringList path = m_scripter->searchPath();
        path << dir;
        m_scripter->setSearchPath(path);
        m_scripter->DefineMethod(QStringLiteral("PrintReport"), 0, 0, [this](kxs::ValueList &) {
            // The printer as it is set up: no print dialog, no paper setting.
            m_output.PrintPages();
            return kxs::Value();
        });
        m_scripter->DefineClassByMetaObject(TKXMApp::staticMetaObject);
        m_scripter->AddObject(QStringLiteral("App"), &m_host.App());
        m_scripter->AddObject(QStringLiteral("Form"), &m_window);
        m_scripter->LoadScriptFile(fileName);
        Run(QStringLiteral("OnCreate"));
        emit Created();
    } catch (...) {
        // The start goes on and the host stays; the session log tells what failed.
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(std::current_exception()));
    }
}

void TKXMFormScript::Run(const QString &name, const kxs::ValueList &values)
{
    if (m_scripter && m_scripter->ExistsScriptRoutine(name))
        m_scripter->ExecuteMethod(name, values);
}

void TKXMFormScript::NewFile(bool timerEnabled)
{
    // Only after a timer refresh that brought a new first file: the timer is
    // stopped then. A script that fails there ends live mode, visibly and wholly (the
    // timer with it), rather than leaving a refresh that fails on every tick.
    try {
        Run(QStringLiteral("OnNewFile"), {kxs::Value(timerEnabled)});
    } catch (...) {
        emit NewFileFailed();
        throw;
    }
}

void TKXMFormScript::RunMenuItem(int index)
{
    try {
        Run(QStringLiteral("MIExtraScript%1Click").arg(index));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        KXMErrors::HandleException(error, QStringLiteral("MIExtraScript%1").arg(index));
    }
}

void TKXMFormScript::RunClose(bool terminating)
{
    // The close action is "close and free" (2) whatever the script does.
    try {
        Run(QStringLiteral("OnClose"), {kxs::Value(2)});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        KXConst::AddLog(QStringLiteral("Script error"), ExceptionMessage(error));
        if (terminating)
            qWarning("%s", qPrintable(ExceptionMessage(error)));
        else
            KXMErrors::HandleException(error, QStringLiteral("OnClose"));
    }
}
