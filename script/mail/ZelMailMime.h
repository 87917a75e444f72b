#pragma once
// The layout of an outgoing e-mail message: headers (with the non-ASCII and long texts
// encoded after RFC 2047), a UTF-8 text body and base64 file attachments. Every text
// that ends up in a header is checked first, so that nothing a script sets can add a
// header line or an SMTP command.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ZelMail {

// What a message says; the component keeps the lists as the script wrote them.
struct TMailContent
{
    QString SenderName;
    QString SenderEMail;
    QStringList Recipients;
    QStringList CC;
    QString Subject;
    QStringList BodyLines;
    QStringList AttachmentPaths;
};

// Raises kx::EMailError when the subject or the sender's name holds a line break or a
// control character, or an address holds one of those, a blank or a character that
// would end the address in a header or an SMTP command.
void CheckHeaderFields(const TMailContent &content);

// The envelope and header form of an address: blanks around it removed.
QString CleanAddress(const QString &address);

// `text` as a header value that starts after `column` characters of its line: plain
// ASCII when it fits, else RFC 2047 encoded words folded onto continuation lines.
QByteArray EncodeHeaderText(const QString &text, int column);

// Quoted-printable form of UTF-8 text whose lines end in CR LF; lines of at most 76
// characters.
QByteArray QuotedPrintable(const QByteArray &text);

// The content type of an attachment, from its file name's extension.
QString AttachmentContentType(const QString &path);

// What all attachments of a message may hold together, in bytes: more than mail
// servers commonly take, and little enough to be held in memory.
inline constexpr qint64 MaxAttachmentBytes = qint64(25) << 20;

// The whole message, ready for the DATA phase. Reads the attachments; raises
// kx::EMailError when one cannot be read, is no regular file (a folder, a FIFO, a
// device), or when they hold more than MaxAttachmentBytes together.
QByteArray BuildMessage(const TMailContent &content, const QDateTime &date, const QByteArray &messageId);

// A fresh Message-ID ("<unique@domain>") for a message from `senderEMail`.
QByteArray NewMessageId(const QString &senderEMail);

} // namespace ZelMail
