// MapiControl: the hand-over of a message to the user's mail program.
#include "script/mail/MapiControl.h"

#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace MapiControl {

TMailProgram::TMailProgram(QString programPath, int waitMs) : m_programPath(std::move(programPath)), m_waitMs(waitMs) {}

QStringList TMailProgram::Arguments(const QString &subject, const QString &body, const QStringList &recipients,
                                    const QStringList &attachments)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    for (const QString &attachment : attachments)
        arguments << QStringLiteral("--attach") << attachment;
    // Each recipient behind "--to": as a bare argument, "--attach" or "mailto:…?attach="
    // would be taken as an instruction instead of a recipient.
    for (const QString &recipient : recipients)
        arguments << QStringLiteral("--to") << recipient;
    return arguments;
}

unsigned TMailProgram::Send(const QString &subject, const QString &body, const QStringList &recipients,
                            const QStringList &attachments) const
{
    if (!IsAvailable())
        return MailFailure;
    // Owned by the application, so that a program still running when this returns is
    // neither killed nor lost.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(m_programPath);
    process->setArguments(Arguments(subject, body, recipients, attachments));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted(m_waitMs)) {
        delete process;
        return MailFailure;
    }
    if (!process->waitForFinished(m_waitMs)) {
        // Some desktops keep the starter running while the mail program's compose
        // window is open: the message has been handed over.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return MailSuccess;
    }
    const bool succeeded = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return succeeded ? MailSuccess : MailFailure;
}

QStringList NonBlankLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            kept.append(line);
    return kept;
}

QStringList RecipientLines(const QString &recipients)
{
    qsizetype first = 0;
    qsizetype last = recipients.size();
    while (first < last && recipients.at(first) == QLatin1Char(';'))
        ++first;
    while (last > first && recipients.at(last - 1) == QLatin1Char(';'))
        --last;
    QString text = recipients.mid(first, last - first);
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return NonBlankLines(text.split(QLatin1Char('\n')));
}

namespace {
const TMailProgram *replacedProgram = nullptr;
} // namespace

const TMailProgram &SystemMailProgram()
{
    if (replacedProgram)
        return *replacedProgram;
    // Looked up once per process, like a mail library that is loaded once.
    static const TMailProgram program(QStandardPaths::findExecutable(QStringLiteral("xdg-email")));
    return program;
}

TMailProgramScope::TMailProgramScope(TMailProgram program) : m_program(std::move(program)), m_previous(replacedProgram)
{
    replacedProgram = &m_program;
}

TMailProgramScope::~TMailProgramScope() { replacedProgram = m_previous; }

unsigned MAPISendMail(qintptr handle, const QString &subject, const QString &body, const QString &recipients,
                      const QStringList *attachmentFileNames)
{
    Q_UNUSED(handle); // the mail program places its own window
    const QStringList attachments = attachmentFileNames ? NonBlankLines(*attachmentFileNames) : QStringList();
    return SystemMailProgram().Send(subject, body, RecipientLines(recipients), attachments);
}

unsigned MAPISendBugReport(const QString &appTitle, const QString &supportAddress, const QString &reportText)
{
    if (!SystemMailProgram().IsAvailable())
        return MailFailure;
    const QString reportPath =
        QDir::temp().filePath(QStringLiteral("bugreport-%1-%2.txt")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                                  .arg(QCoreApplication::applicationPid()));
    try {
        // A report cut short by a full disk would be sent as if whole.
        kx::WriteFileAtomically(reportPath, reportText.toUtf8());
    } catch (const EInOutError &) {
        return MailFailure;
    }
    const QString subject = appTitle + QStringLiteral(": bug report");
    const QString body = QStringLiteral("Dear Zel support team,\r\n\r\nAn error occurred in ") + appTitle
                         + QStringLiteral(".\r\nPlease find bug report attached.\r\n\r\n");
    const QStringList attachments{reportPath};
    return MAPISendMail(0, subject, body, supportAddress, &attachments);
}

} // namespace MapiControl
