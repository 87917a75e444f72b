#pragma once
// The main script: "KXMMain" of the script folder, loaded as the last start step.
// It sees the window's controls by name, "App" and "Form", and the routine
// "PrintReport"; the window calls its "OnCreate", "OnNewFile", "OnClose" and the
// handlers of the menu items "Script 1" to "Script 5".
#include "script/engine/KxsValue.h"

#include <QObject>
#include <QString>
#include <memory>

class QWidget;
class TKXMHost;
class TKXMOutput;
class TzelFormScripter;

class TKXMFormScript : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window the script sees; `Window` is its "Form".
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMOutput &Output;
    };
    explicit TKXMFormScript(const TParts &parts);
    ~TKXMFormScript() override;

    // Loads the script when the script folder has one, and runs its "OnCreate". Errors
    // do not stop the start; they are logged as "Script error".
    void Load();
    // Runs a routine of the script when it has one; the result is not wanted. Script
    // errors are thrown.
    void Run(const QString &name, const kxs::ValueList &values = {});
    // The menu items "Script 1" to "Script 5" (1-based); errors are shown.
    void RunMenuItem(int index);
    // "OnClose"; its errors are reported (only logged while the system ends the
    // program) and the window closes all the same.
    void RunClose(bool terminating);
    // "OnNewFile": a new newest file came in; the argument is whether the refresh
    // timer runs. Its errors are thrown after NewFileFailed.
    void NewFile(bool timerEnabled);
    // The script's host; nullptr without a script.
    TzelFormScripter *Scripter() const { return m_scripter.get(); }

signals:
    // The script ran its "OnCreate": its menu items may show.
    void Created();
    // "OnNewFile" failed: a refresh that fails on every tick is no use.
    void NewFileFailed();

private:
    QWidget &m_window;
    TKXMHost &m_host;
    TKXMOutput &m_output;
    std::unique_ptr<TzelFormScripter> m_scripter;
};
