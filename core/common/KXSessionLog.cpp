/*
 * Keeps the session log as a deque of stamped lines, newest in front and capped at m_maxLines. Add
 * formats each line once through FormatLine. Text joins the kept lines with CR LF and appends a
 * note built from the dropped count and the stamp of the newest dropped line. SaveToFile puts a
 * header before Text and replaces characters UTF-8 cannot hold, and the KXConst functions all
 * reach one function-local log.
 */
#include "core/common/KXSessionLog.h"

#include "core/platform/KxTextFile.h"

#include <algorithm>

namespace {

constexpr qsizetype CaptionWidth = 30;
const QString CRLF = QStringLiteral("\r\n");

// Every line break of a text as CR LF, so the saved file has one kind of break
// whatever the text came from.
QString WithCRLF(QString text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    // The order matters: CR LF pairs become LF first, so the lone-CR step cannot turn one pair
    // into two breaks; after that every break is LF and becomes CR LF. For example, "a\r\nb\rc\n"
    // gives "a\r\nb\r\nc\r\n".
    text.replace(CRLF, QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), CRLF);
    return text;
}

// UTF-8 has no form for a lone surrogate (from a mangled file name, say); it becomes
// U+FFFD, so that a log can always be saved.
QString WithoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is a valid pair and is skipped whole; any other
        // surrogate, high or low, is alone and is replaced.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

// A cap below 1 becomes 1, so Add always keeps at least the line just added.
TKXSessionLog::TKXSessionLog(int maxLines) : m_maxLines(std::max(maxLines, 1)) {}

void TKXSessionLog::Add(const QString &caption, const QString &text)
{
    const kx::TDateTime now = kx::Now();
    m_lines.push_front({now, FormatLine(now, caption, text)});
    if (int(m_lines.size()) > m_maxLines) {
        // Lines leave from the back in age order, so the line dropped last is the newest of the
        // dropped ones; its stamp dates the drop note.
        m_newestDropped = m_lines.back().When;
        m_lines.pop_back();
        ++m_droppedCount;
    }
}

void TKXSessionLog::Clear()
{
    m_lines.clear();
    m_droppedCount = 0;
    // With m_droppedCount back at 0, Text writes no drop note until Add drops a line again.
    m_newestDropped = 0;
}

QString TKXSessionLog::FormatLine(kx::TDateTime when, const QString &caption, const QString &text)
{
    return kx::DateToStr(when) + u' ' + kx::TimeToStr(when) + u'\t' + caption.leftJustified(CaptionWidth) + u' '
           + WithCRLF(text);
}

QString TKXSessionLog::DropNote() const
{
    return FormatLine(m_newestDropped, QStringLiteral("Session log"),
                      QStringLiteral("%1 older lines dropped").arg(m_droppedCount));
}

QString TKXSessionLog::Text() const
{
    qsizetype size = 0;
    for (const TLine &line : m_lines)
        size += line.Text.size() + 2;
    QString text;
    text.reserve(size);
    for (const TLine &line : m_lines) {
        text += line.Text;
        text += CRLF;
    }
    if (m_droppedCount > 0) {
        text += DropNote();
        text += CRLF;
    }
    return text;
}

void TKXSessionLog::SaveToFile(const QString &fileName) const
{
    const QString header = QStringLiteral("Encoding:\t") + CodePageName() + CRLF + CRLF + QStringLiteral("Log:") + CRLF;
    // The header goes through the surrogate cleaning together with the log text, so no part of the
    // file can hold a lone surrogate.
    kx::WriteTextFile(fileName, WithoutLoneSurrogates(header + Text()), kx::TTextEncoding::Utf8);
}

namespace KXConst {

TKXSessionLog &SessionLog()
{
    // A function-local static is built on first use, so the log exists before any caller adds to
    // it, whatever order modules start in.
    static TKXSessionLog log;
    return log;
}

QString DebugLog() { return SessionLog().Text(); }

void AddLog(const QString &caption, const QString &text) { SessionLog().Add(caption, text); }

void SaveLog(const QString &fileName) { SessionLog().SaveToFile(fileName); }

} // namespace KXConst
