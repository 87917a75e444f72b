#pragma once
// The main script: "KXMMain" of the script folder, loaded as the last start step.
// It sees the window's controls by name, "App" and "Form", and the routine
// "PrintReport"; the window calls its "OnCreate", "OnNewFile", "OnClose" and the
// handlers of the menu items "Script 1" to "Script 5".
#include "script/engine/KxsValue.h"

#include <QString>
#include <memory>

class TMainForm;
class TzelFormScripter;

class TKXMFormScript
{
public:
    explicit TKXMFormScript(TMainForm &form);
    ~TKXMFormScript();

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
    // The script's host; nullptr without a script.
    TzelFormScripter *Scripter() const { return m_scripter.get(); }

private:
    TMainForm &m_form;
    std::unique_ptr<TzelFormScripter> m_scripter;
};
