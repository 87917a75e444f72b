// ZelMail: the layout of an outgoing message and the checks of its header texts.
#include "script/mail/ZelMailMime.h"

#include "core/platform/KxPath.h"
#include "script/mail/ZelMail.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUuid>

namespace ZelMail {

namespace {

// The one line width used everywhere here: address lists fold before it, base64 attachment lines
// hold exactly this many characters, and quoted-printable keeps one column of it free for the
// soft-break "=".
constexpr int maxLineLength = 76;
const QByteArray crlf("\r\n");

// Line breaks of every kind and the other control characters.
bool isForbiddenInText(QChar c)
{
    // Other_Control covers CR, LF and tab along with the other C0 and C1 codes, so a tab in the
    // subject or sender's name is refused too.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A blank, "<", ">" or "," would end an address early inside the From line's angle brackets or
// split the comma-separated To and Cc lists; control characters could start a new header or SMTP
// line.
bool isForbiddenInAddress(QChar c)
{
    return c.category() == QChar::Other_Control || c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>')
           || c == QLatin1Char(',');
}

void checkText(const QString &text, const QString &what)
{
    for (QChar c : text)
        if (isForbiddenInText(c))
            throw kx::EMailError(QStringLiteral("The %1 holds a line break or a control character; "
                                                "the message was not sent")
                                     .arg(what));
}

// The trimmed form is checked, so " a@x " passes and "a @x" fails; control characters are shown as
// "?" so that the error text itself carries no line break.
void checkAddress(const QString &address, const QString &what)
{
    const QString cleaned = CleanAddress(address);
    for (QChar c : cleaned)
        if (isForbiddenInAddress(c)) {
            QString shown = cleaned;
            for (QChar &s : shown)
                if (s.category() == QChar::Other_Control)
                    s = QLatin1Char('?');
            throw kx::EMailError(QStringLiteral("The %1 \"%2\" holds a character that no e-mail address may hold; "
                                                "the message was not sent")
                                     .arg(what, shown));
        }
}

// Only 0x20..0x7E counts, so a tab or any non-ASCII character sends the text to the encoded forms;
// an empty text counts as plain.
bool isPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Encoded words of at most 75 characters, never splitting a UTF-8 sequence.
QByteArray encodedWords(const QString &text)
{
    constexpr qsizetype maxBytesPerWord = 45; // 60 base64 characters
    const QByteArray utf8 = text.toUtf8();
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + maxBytesPerWord, utf8.size());
        // A UTF-8 continuation byte has the form 10xxxxxx; when the 45-byte cut falls on one, the
        // word ends before that character instead, e.g. 44 ASCII bytes followed by a 3-byte
        // character give a 44-byte first word.
        while (end < utf8.size() && end > start && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end; // back to the start of a character
        // Each word after the first goes on a continuation line (CR LF and a space), which folds
        // the header; an empty text gives an empty result.
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return result;
}

// A display name before an address: a quoted string when plain ASCII, else encoded words.
QByteArray displayName(const QString &name, int column)
{
    // From column 6 ("From: ") a plain name of 68 characters fits with its quotes (6 + 68 + 2 =
    // 76), while one of 69 becomes encoded words. Backslashes are doubled before quotes are
    // escaped, so the backslash added before a quote is not doubled again.
    if (isPlainAscii(name) && column + name.size() + 2 <= maxLineLength) {
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + '"';
    }
    return encodedWords(name);
}

// "a@x, b@y" folded onto continuation lines when long.
QByteArray addressList(const QStringList &addresses, int column)
{
    QByteArray result;
    int lineLength = column;
    for (const QString &address : addresses) {
        const QByteArray bytes = CleanAddress(address).toUtf8();
        if (!result.isEmpty()) {
            result += ',';
            ++lineLength;
            // The comma is already counted; if the space and the next address would pass column
            // 76, the line is broken there and the space becomes the continuation line's leading
            // blank. An address that is longer than a line on its own is never split.
            if (lineLength + 1 + bytes.size() > maxLineLength) {
                result += "\r\n";
                lineLength = 0;
            }
            result += ' ';
            ++lineLength;
        }
        result += bytes;
        lineLength += int(bytes.size());
    }
    return result;
}

// A file name as a MIME parameter: a quoted string when plain ASCII, else the RFC 2231
// form, which also carries any character that must not stand in a header.
QByteArray fileNameParameter(const char *parameter, const QString &fileName)
{
    if (isPlainAscii(fileName)) {
        QByteArray quoted = fileName.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return QByteArray(parameter) + "=\"" + quoted + '"';
    }
    // toPercentEncoding keeps only letters, digits and "-._~", so CR, LF, quotes and non-ASCII
    // bytes all become %XX, e.g. "ä.txt" becomes name*=UTF-8''%C3%A4.txt.
    return QByteArray(parameter) + "*=UTF-8''" + fileName.toUtf8().toPercentEncoding();
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    // The line count is rounded up and every line, the last included, gets CR LF, so the buffer is
    // filled exactly: 100 bytes give 136 base64 characters, two lines (76 + 60) and 140 bytes in
    // all. Empty data gives an empty result.
    const qsizetype lines = (encoded.size() + maxLineLength - 1) / maxLineLength;
    QByteArray result(encoded.size() + lines * 2, Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < encoded.size(); i += maxLineLength) {
        const qsizetype n = std::min<qsizetype>(maxLineLength, encoded.size() - i);
        memcpy(out, encoded.constData() + i, size_t(n));
        out += n;
        *out++ = '\r';
        *out++ = '\n';
    }
    return result;
}

QByteArray bodyText(const QStringList &lines)
{
    QByteArray text;
    // Every line gets CR LF, the last one included, which gives QuotedPrintable its hard line
    // breaks; an empty list gives an empty body.
    for (const QString &line : lines)
        text += line.toUtf8() + crlf;
    return text;
}

QByteArray textPartHeaders()
{
    // The text part is always UTF-8 and quoted-printable, whatever the body holds; these headers
    // serve both a single-part message and the first part of a multipart one.
    return "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n";
}

QByteArray newBoundary()
{
    // "=_" never occurs in base64 or quoted-printable text.
    return "=_kx_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
           + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// An attachment's bytes, at most `room` of them. Only regular files: a FIFO would
// block the program until someone writes to it, and a device such as /dev/zero would
// never end.
QByteArray readAttachment(const QString &path, qint64 room)
{
    // Scripts written on Windows name files with "\" and in any letter case.
    QFile file(kx::ResolveCaseInsensitive(path));
    // A path that does not exist passes this check with a size of 0 and is refused by the open
    // below.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        throw kx::EMailError(
            QStringLiteral("The attachment \"%1\" is no regular file (a folder, a pipe or a device); the message was "
                           "not sent")
                .arg(path));
    const auto tooLarge = [&] {
        return kx::EMailError(QStringLiteral("The attachments are larger than %1 MB together; the message was not "
                                             "sent (\"%2\" is too much)")
                                  .arg(MaxAttachmentBytes >> 20)
                                  .arg(path));
    };
    // `room` is what the earlier attachments left of MaxAttachmentBytes, so a file that is too
    // large is refused before any byte of it is read.
    if (info.size() > room)
        throw tooLarge();
    QByteArray data;
    if (file.open(QIODevice::ReadOnly)) {
        // Piece by piece: a file that grows, or says it is smaller than it is (/proc),
        // stops at the limit, not at the end of memory.
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        // read returns 0 at the end and -1 on an error; an error ends the loop with the error set,
        // which the check below raises.
        for (qint64 n; (n = file.read(chunk.data(), chunk.size())) > 0;) {
            if (data.size() + n > room)
                throw tooLarge();
            data.append(chunk.constData(), n);
        }
    }
    // An empty regular file opens and reads without error, so it is attached as an empty part.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw kx::EMailError(
            QStringLiteral("The attachment \"%1\" cannot be read; the message was not sent").arg(path));
    return data;
}

} // namespace

// Trimming is the only change, and this same form is checked, written into the headers and used
// for the Message-ID domain.
QString CleanAddress(const QString &address) { return address.trimmed(); }

// The fields are checked in this order and the first bad one raises. An empty sender address holds
// no character and passes; the body and the attachment paths are not checked here.
void CheckHeaderFields(const TMailContent &content)
{
    checkText(content.Subject, QStringLiteral("subject"));
    checkText(content.SenderName, QStringLiteral("sender's name"));
    checkAddress(content.SenderEMail, QStringLiteral("sender address"));
    for (const QString &address : content.Recipients)
        checkAddress(address, QStringLiteral("recipient address"));
    for (const QString &address : content.CC)
        checkAddress(address, QStringLiteral("CC address"));
}

QByteArray EncodeHeaderText(const QString &text, int column)
{
    // With "Subject: " at column 9, a plain subject of 67 characters stays as it is and one of 68
    // becomes encoded words.
    if (isPlainAscii(text) && column + text.size() <= maxLineLength)
        return text.toLatin1();
    return encodedWords(text);
}

QByteArray QuotedPrintable(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(text.size() + text.size() / 4 + 16);
    int lineLength = 0;
    // Room is left on every line for the "=" of a soft line break.
    const auto makeRoom = [&](int width) {
        // A soft break is made when the next literal character or "=XX" triple would pass column
        // 75, so a triple is never split across lines.
        if (lineLength + width > maxLineLength - 1) {
            result += "=\r\n";
            lineLength = 0;
        }
        lineLength += width;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text.at(i));
        // Only a CR LF pair is a hard line break and starts the count anew; a lone CR or LF is
        // encoded as =0D or =0A.
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            result += crlf;
            lineLength = 0;
            ++i;
            continue;
        }
        const bool atLineEnd = i + 1 == text.size() || text.at(i + 1) == '\r';
        // "=" is always encoded as =3D, and a blank or tab just before a line end or at the end of
        // the text is encoded (=20, =09) so that stripping of trailing blanks in transit cannot
        // change it. UTF-8 bytes are encoded too: "é" becomes =C3=A9.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (literal) {
            makeRoom(1);
            result += char(c);
        } else {
            makeRoom(3);
            result += '=';
            result += hex[c >> 4];
            result += hex[c & 0xF];
        }
    }
    return result;
}

QString AttachmentContentType(const QString &path)
{
    static const QMimeDatabase database;
    // Only the extension of the name is consulted, never the file's bytes, so the file need not
    // exist yet.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
}

QByteArray NewMessageId(const QString &senderEMail)
{
    const QString address = CleanAddress(senderEMail);
    QString domain = address.mid(address.lastIndexOf(QLatin1Char('@')) + 1);
    // Without "@", lastIndexOf gives -1 and mid(0) yields the whole address, so the separate
    // contains check is needed; "a@host" gives "<uuid@host>".
    if (!address.contains(QLatin1Char('@')) || domain.isEmpty() || !isPlainAscii(domain))
        domain = QStringLiteral("kxmonitor.invalid");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain.toLatin1() + '>';
}

QByteArray BuildMessage(const TMailContent &content, const QDateTime &date, const QByteArray &messageId)
{
    // The header texts are checked before any attachment is read, so a bad subject or address
    // fails without touching the files.
    CheckHeaderFields(content);

    QByteArray message;
    message.reserve(4096);
    message += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + crlf;
    const QByteArray sender = CleanAddress(content.SenderEMail).toUtf8();
    if (!sender.isEmpty()) { // a message from the null sender has no From line
        if (content.SenderName.isEmpty())
            message += "From: " + sender + crlf;
        else
            message += "From: " + displayName(content.SenderName, 6) + " <" + sender + '>' + crlf;
    }
    if (!content.Recipients.isEmpty())
        message += "To: " + addressList(content.Recipients, 4) + crlf;
    if (!content.CC.isEmpty())
        message += "Cc: " + addressList(content.CC, 4) + crlf;
    // The Subject line is written even when the subject is empty. The columns passed to these
    // helpers are the lengths of the field names before them: 6 for "From: ", 4 for "To: " and
    // "Cc: ", 9 for "Subject: ".
    message += "Subject: " + EncodeHeaderText(content.Subject, 9) + crlf;
    message += "Message-ID: " + messageId + crlf;
    message += "MIME-Version: 1.0" + crlf;

    const QByteArray body = QuotedPrintable(bodyText(content.BodyLines));
    if (content.AttachmentPaths.isEmpty()) {
        message += textPartHeaders() + crlf + body;
        return message;
    }

    const QByteArray boundary = newBoundary();
    message += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + crlf + crlf;
    message += "This is a multi-part message in MIME format." + crlf;
    // Each delimiter is preceded by CR LF, which belongs to the delimiter, so the body's own final
    // CR LF stays part of the text.
    message += "--" + boundary + crlf + textPartHeaders() + crlf + body;
    qint64 attached = 0;
    for (const QString &path : content.AttachmentPaths) {
        // Files are read in list order, and each gets only the room left by those before it: after
        // 20 MB are attached, the next file may hold at most 5 MB.
        const QByteArray data = readAttachment(path, MaxAttachmentBytes - attached);
        attached += data.size();
        // Base64 grows data by 4/3, and a CR LF after every 76 characters adds about 2.6 percent
        // more, hence the factor of about 1.37.
        message.reserve(message.size() + data.size() * 137 / 100 + 1024); // base64 and its line breaks
        const QString fileName = kx::ExtractFileName(path);
        message += crlf + "--" + boundary + crlf;
        message += "Content-Type: " + AttachmentContentType(path).toLatin1() + "; "
                   + fileNameParameter("name", fileName) + crlf;
        message += "Content-Disposition: attachment; " + fileNameParameter("filename", fileName) + crlf;
        message += "Content-Transfer-Encoding: base64" + crlf + crlf;
        message += base64Lines(data);
    }
    // The closing delimiter carries a trailing "--", which marks the last part.
    message += crlf + "--" + boundary + "--" + crlf;
    return message;
}

} // namespace ZelMail
