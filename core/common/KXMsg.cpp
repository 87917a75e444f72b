#include "core/common/KXMsg.h"

#include "core/common/ZelLang.h"

#include <QLoggingCategory>

namespace KXMsg {

namespace {

Q_LOGGING_CATEGORY(lcMsg, "kx.msg")

// A caption in the current language; should that language's table lack the text,
// the English one, so that no box ever shows a blank button.
QString Caption(int textId)
{
    QString caption = ZelLang::LangText(textId);
    return caption.isEmpty() ? ZelLang::LoadText(textId, ZelLang::LangEnglish) : caption;
}

// "Yes (All)": the answer followed by the word for all in parentheses.
QString ToAllCaption(int answerTextId)
{
    return Caption(answerTextId) + QStringLiteral(" (") + Caption(ZelLang::txtAll) + QLatin1Char(')');
}

// The sink in place while the application has installed none: records, and leaves
// a trace in the log so that a run without windows does not lose its notices.
class TDefaultMsgSink : public TKXRecordingMsgSink
{
public:
    int MsgDlg(const QString &Msg, TMsgDlgButtons AButtons) override
    {
        qCInfo(lcMsg).noquote() << Msg;
        return TKXRecordingMsgSink::MsgDlg(Msg, AButtons);
    }
};

TKXMsgSink *installedSink = nullptr; // nullptr: the default sink

} // namespace

int ModalResultOf(TMsgDlgBtn kind)
{
    switch (kind) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrCancel;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
    }
    return mrNone;
}

QString ButtonCaption(int modalResult)
{
    switch (modalResult) {
    case mrYes: return Caption(ZelLang::txtYes);
    case mrNo: return Caption(ZelLang::txtNo);
    case mrOk: return Caption(ZelLang::txtOK);
    case mrCancel:
    case mrAbort: return Caption(ZelLang::txtCancel);
    case mrRetry: return Caption(ZelLang::txtRetry);
    case mrIgnore: return Caption(ZelLang::txtIgnore);
    case mrAll: return Caption(ZelLang::txtAll);
    case mrNoToAll: return ToAllCaption(ZelLang::txtNo);
    case mrYesToAll: return ToAllCaption(ZelLang::txtYes);
    case mrClose: return Caption(ZelLang::txtClose);
    default: return QString();
    }
}

int TKXRecordingMsgSink::MsgDlg(const QString &Msg, TMsgDlgButtons AButtons)
{
    m_messages.append({Msg, AButtons});
    return m_result;
}

TKXRecordingMsgSink &DefaultMsgSink()
{
    static TDefaultMsgSink sink;
    return sink;
}

TKXMsgSink *SetMsgSink(TKXMsgSink *sink)
{
    TKXMsgSink *previous = installedSink;
    installedSink = sink;
    return previous;
}

int MsgDlg(const QString &Msg, TMsgDlgButtons AButtons)
{
    TKXMsgSink &sink = installedSink ? *installedSink : DefaultMsgSink();
    return sink.MsgDlg(Msg, AButtons);
}

void ShowMsg(const QString &Msg) { MsgDlg(Msg, {mbOK}); }

} // namespace KXMsg
