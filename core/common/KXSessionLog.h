#pragma once
// The session log: what the program loaded and how it filtered during this run, kept
// in memory so that a user can save it and send it along with a problem report.
//
// A line is the moment in the system's short date and long time format, a TAB, the
// caption padded with blanks to 30 characters (a longer one is kept whole), a blank and
// the text. A text holding line breaks spans several lines. Lines are shown and saved
// newest first.
//
// A station that runs for weeks adds lines on every refresh, so the log keeps at most
// MaxLines of them: the oldest go, and one note at the old end tells how many went.
// Adding a line costs the same however long the log is.
//
// Main thread only, like everything that adds lines.
#include "core/platform/KxDateTime.h"

#include <QString>
#include <cstdint>
#include <deque>

class TKXSessionLog
{
public:
    static constexpr int DefaultMaxLines = 100000;

    explicit TKXSessionLog(int maxLines = DefaultMaxLines);

    // Puts a line in front of the log, stamped with the clock's present moment.
    void Add(const QString &caption, const QString &text);
    void Clear();

    // The lines kept (added and not dropped), and how many were dropped for the cap.
    int Count() const { return int(m_lines.size()); }
    std::int64_t DroppedCount() const { return m_droppedCount; }
    int MaxLines() const { return m_maxLines; }
    // A kept line without its final line break; 0 is the newest.
    const QString &Line(int index) const { return m_lines[size_t(index)].Text; }

    // The whole log, newest line first, each line ended by CR LF, the note on dropped
    // lines last.
    QString Text() const;
    // Writes the saved form, replacing an existing file atomically: "Encoding:", a TAB
    // and the code-page name, an empty line, "Log:", then Text(); UTF-8, CR LF.
    // Raises EInOutError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

    // One line as the log writes it (without the final line break).
    static QString FormatLine(kx::TDateTime when, const QString &caption, const QString &text);
    // The name of the saved file's code page.
    static QString CodePageName() { return QStringLiteral("UTF-8"); }

private:
    struct TLine
    {
        kx::TDateTime When = 0;
        QString Text;
    };

    QString DropNote() const;

    int m_maxLines;
    std::deque<TLine> m_lines; // newest at the front
    std::int64_t m_droppedCount = 0;
    kx::TDateTime m_newestDropped = 0;
};

namespace KXConst {

// The program's one session log, empty at start.
TKXSessionLog &SessionLog();

// The log's text, newest line first.
QString DebugLog();
// Puts a line in front of the session log.
void AddLog(const QString &caption, const QString &text);
// Saves the session log to `fileName`, replacing an existing file.
void SaveLog(const QString &fileName);

} // namespace KXConst
