#pragma once
// What scripts ask of the user. The engine knows no window: the host fills this
// interface with its dialogs (tests with queued answers). Without one, messages
// go to the output and questions take their defaults.
#include <QString>

namespace kxs {

// Message kinds and buttons of MessageDlg, by the dialect's numbers.
enum class MsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

class ScriptUi
{
public:
    virtual ~ScriptUi() = default;
    virtual void showMessage(const QString &text) = 0;
    // `buttons` is the bit set of mbYes=0 … mbHelp=10 (bit n = button n); returns
    // an mr* result (mrOk 1, mrCancel 2, mrYes 6, mrNo 7, ...).
    virtual int messageDlg(const QString &text, MsgDlgType type, unsigned buttons) = 0;
    // Returns false when the user cancelled; `value` holds the default on entry.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // Lets pending events run (Application.ProcessMessages).
    virtual void processMessages() {}
};

} // namespace kxs
