#pragma once
// The program's own message box, as the code without widgets sees it: a text, a
// set of buttons and the modal result the user closed the box with.
//
// Core code (project loading, the index, the utilities) calls MsgDlg/ShowMsg
// here and never shows a window itself. The calls go to the installed sink: the
// application installs the real dialog at start-up; until then, and in tests and
// tools, a recording sink keeps the messages and answers with a chosen result.
#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>

namespace KXMsg {

// Button kinds, in the order in which the box shows them from left to right.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp, // requested by some callers, but the box shows no button for it
    mbClose,
};
inline constexpr int MsgDlgBtnCount = mbClose + 1;

// A set of button kinds.
class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> kinds)
    {
        for (TMsgDlgBtn kind : kinds)
            m_bits |= Bit(kind);
    }
    constexpr bool Contains(TMsgDlgBtn kind) const { return (m_bits & Bit(kind)) != 0; }
    constexpr void Include(TMsgDlgBtn kind) { m_bits |= Bit(kind); }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr bool operator==(const TMsgDlgButtons &) const = default;

private:
    static constexpr std::uint16_t Bit(TMsgDlgBtn kind) { return std::uint16_t(1u << unsigned(kind)); }
    std::uint16_t m_bits = 0;
};

// Modal results: the value a box returns, set by the button or key that closed it.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrClose = 8;
inline constexpr int mrAll = 12;
inline constexpr int mrNoToAll = 13;
inline constexpr int mrYesToAll = 14;

// The modal result a button of the kind closes the box with; mrNone for mbHelp,
// which gets no button. An Abort button answers Cancel.
int ModalResultOf(TMsgDlgBtn kind);

// The caption, in the current language, of a button that closes the box with
// `modalResult`; a result of Abort is captioned like Cancel. Never empty for the
// results of ModalResultOf: a text missing from the current language's table
// falls back to the English caption, so no box ever shows a blank button.
QString ButtonCaption(int modalResult);

// Whatever shows (or stands in for) the message box.
class TKXMsgSink
{
public:
    virtual ~TKXMsgSink() = default;
    // Shows `Msg` with the buttons of `AButtons` and returns the modal result.
    virtual int MsgDlg(const QString &Msg, TMsgDlgButtons AButtons) = 0;
};

// A sink without a window: it keeps every message and answers each with Result()
// (mrOk unless set otherwise).
class TKXRecordingMsgSink : public TKXMsgSink
{
public:
    struct TMessage
    {
        QString Msg;
        TMsgDlgButtons Buttons;
    };

    int MsgDlg(const QString &Msg, TMsgDlgButtons AButtons) override;

    const QList<TMessage> &Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }
    int Result() const { return m_result; }
    void SetResult(int result) { m_result = result; }

private:
    QList<TMessage> m_messages;
    int m_result = mrOk;
};

// Makes `sink` receive every further message box; nullptr reinstates the default
// recording sink. The caller keeps the sink alive while it is installed. Returns
// the sink installed before (nullptr when that was the default).
TKXMsgSink *SetMsgSink(TKXMsgSink *sink);

// The sink that receives messages while no other is installed.
TKXRecordingMsgSink &DefaultMsgSink();

// Installs a sink for the lifetime of the scope and then restores the one before,
// also when the scope is left by an exception.
class TKXMsgSinkScope
{
public:
    explicit TKXMsgSinkScope(TKXMsgSink &sink) : m_previous(SetMsgSink(&sink)) {}
    ~TKXMsgSinkScope() { SetMsgSink(m_previous); }
    TKXMsgSinkScope(const TKXMsgSinkScope &) = delete;
    TKXMsgSinkScope &operator=(const TKXMsgSinkScope &) = delete;

private:
    TKXMsgSink *m_previous;
};

// Shows the message box with `Msg` and the buttons of `AButtons`; returns the
// modal result with which it closed.
int MsgDlg(const QString &Msg, TMsgDlgButtons AButtons);

// A notice with an OK button.
void ShowMsg(const QString &Msg);

} // namespace KXMsg
