#pragma once
// MapiControl: hands a message to the user's own mail program, which opens its compose
// window filled in; the user sends it from there. On this system the hand-over is the
// desktop's `xdg-email`, started with an argument list (never through a shell).
#include <QString>
#include <QStringList>

namespace MapiControl {

// Result codes, as the system's mail interface defines them.
constexpr unsigned MailSuccess = 0;
constexpr unsigned MailUserAbort = 1; // never seen here: xdg-email cannot tell a cancel
constexpr unsigned MailFailure = 2;

// One mail program; an empty path means there is none.
class TMailProgram
{
public:
    // `waitMs`: how long Send waits for the program to take the message.
    explicit TMailProgram(QString programPath, int waitMs = 15000);
    bool IsAvailable() const { return !m_programPath.isEmpty(); }

    // Starts the program and waits until it has taken the message: MailSuccess, or
    // MailFailure when there is no program or it failed. A program still running after
    // the wait has opened the compose window: MailSuccess, and it goes on running.
    unsigned Send(const QString &subject, const QString &body, const QStringList &recipients,
                  const QStringList &attachments) const;

    // The program's arguments: UTF-8 texts, the subject and body when given, every
    // attachment, then every recipient, each value in an argument of its own.
    static QStringList Arguments(const QString &subject, const QString &body, const QStringList &recipients,
                                 const QStringList &attachments);

private:
    QString m_programPath;
    int m_waitMs;
};

// The recipients of a ";"-separated text: ";" stripped from both ends, blank pieces
// skipped, the others kept as they are, blanks included.
QStringList RecipientLines(const QString &recipients);
// The non-blank lines of a list, unchanged.
QStringList NonBlankLines(const QStringList &lines);

// The mail program of this process: the one on the program search path at the first
// call (looked up only then), or the one a TMailProgramScope puts in its place.
const TMailProgram &SystemMailProgram();

// Puts another mail program in the place of the system's while it exists, so that
// tests never start the desktop's real one.
class TMailProgramScope
{
public:
    explicit TMailProgramScope(TMailProgram program);
    ~TMailProgramScope();
    TMailProgramScope(const TMailProgramScope &) = delete;
    TMailProgramScope &operator=(const TMailProgramScope &) = delete;

private:
    TMailProgram m_program;
    const TMailProgram *m_previous;
};

// Hands the message to the user's mail program. `handle` (a parent window on other
// systems) is not used; `attachmentFileNames` may be null. 0 on success, 2 when no
// mail program is there or it failed.
unsigned MAPISendMail(qintptr handle, const QString &subject, const QString &body, const QString &recipients,
                      const QStringList *attachmentFileNames);

// Hands a bug report to the user's mail program: subject "<title>: bug report", the
// support team's greeting as the body and `reportText` in a file attached to it (kept
// in the temporary folder, as the mail program reads it after this returns). 0 on
// success, 2 when no mail program is there: the caller then saves the report instead.
unsigned MAPISendBugReport(const QString &appTitle, const QString &supportAddress, const QString &reportText);

} // namespace MapiControl
