// The e-mail component without a server: properties, the port rule, the SSL/TLS texts
// and the layout of the message.
#include "script/mail/ZelMail.h"
#include "script/mail/ZelMailMime.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using kx::EMailError;
using kx::TzelEMail;

// Setting a list property adds to what it already holds instead of replacing it. Recipients and CC
// read back with a semicolon after every address. Attachments read back as bare file names joined
// by semicolons, with no semicolon at the end.
TEST(ZelMailProperties, ListsAppendOnWriteAndReadBackInTheirOwnForms)
{
    TzelEMail mail;
    mail.SetRecipientEMail(QStringLiteral("a@x.test;b@x.test"));
    EXPECT_EQ(mail.RecipientEMail(), QStringLiteral("a@x.test;b@x.test;"));
    mail.SetCC(QStringLiteral("c@x.test"));
    mail.SetCC(QStringLiteral("d@x.test"));
    EXPECT_EQ(mail.CC(), QStringLiteral("c@x.test;d@x.test;"));
    // Both '/' and '\' count as path separators, so a Unix path and a Windows path each leave only
    // the part after their last separator.
    mail.SetAttachments(QStringLiteral("/tmp/one/report.pdf;C:\\Reports\\data.csv"));
    EXPECT_EQ(mail.Attachments(), QStringLiteral("report.pdf;data.csv"));
}

TEST(ZelMailProperties, EmptyPiecesAreSkippedAndBlanksAroundAddressesRemoved)
{
    TzelEMail mail;
    mail.SetRecipientEMail(QStringLiteral(" a@x.test ;;b@x.test;"));
    EXPECT_EQ(mail.RecipientEMail(), QStringLiteral("a@x.test;b@x.test;"));
    // Writing back what was read adds the same addresses again, no empty one.
    TzelEMail copy;
    // The trailing ';' of the read-back form yields one empty last piece, which is skipped, so
    // writing the read value into a fresh object reproduces it exactly.
    copy.SetRecipientEMail(mail.RecipientEMail());
    EXPECT_EQ(copy.RecipientEMail(), mail.RecipientEMail());
    mail.SetAttachments(QStringLiteral("a.pdf;"));
    // An empty string adds nothing and does not clear the list, so only a.pdf remains.
    mail.SetAttachments(QString());
    EXPECT_EQ(mail.Attachments(), QStringLiteral("a.pdf"));
}

TEST(ZelMailProperties, BodyIsReplacedAndReadAsLinesEndingInCrLf)
{
    TzelEMail mail;
    mail.SetBody(QStringLiteral("first"));
    mail.SetBody(QStringLiteral("Line 1\nLine 2\r\nLine 3\r\r\n"));
    EXPECT_EQ(mail.Body(), QStringLiteral("Line 1\r\nLine 2\r\nLine 3\r\n\r\n"));
    // An empty body reads back empty, with no CRLF added.
    mail.SetBody(QString());
    EXPECT_EQ(mail.Body(), QString());
}

TEST(ZelMailProperties, PortChoosesTLS)
{
    struct Case
    {
        int port;
        bool handler;
        kx::TTLSUse use;
    };
    // Only 25 leaves plain SMTP with no TLS handler; 587 gives explicit TLS; every other tested
    // port, including 0 and 2525, gives implicit TLS with a handler.
    const Case cases[] = {{25, false, kx::tuNo},
                          {465, true, kx::tuImplicit},
                          {587, true, kx::tuExplicit},
                          {2525, true, kx::tuImplicit},
                          {0, true, kx::tuImplicit}};
    for (const Case &c : cases) {
        TzelEMail mail;
        mail.SetPort(c.port);
        EXPECT_EQ(mail.Port(), c.port);
        EXPECT_EQ(mail.HasTLSHandler(), c.handler) << c.port;
        EXPECT_EQ(mail.UseTLS(), c.use) << c.port;
    }
    TzelEMail mail;
    // A new object reports port 25 without SetPort ever being called.
    EXPECT_EQ(mail.Port(), 25); // never written: plain SMTP
    EXPECT_FALSE(mail.HasTLSHandler());
    mail.SetPort(587);
    // Going from 587 back to 25 removes the handler that 587 created.
    mail.SetPort(25); // the handler goes again
    EXPECT_FALSE(mail.HasTLSHandler());
    EXPECT_EQ(mail.UseTLS(), kx::tuNo);
    // Values outside 0..65535 throw EMailError and leave the previous port in place, as the check
    // after them shows.
    EXPECT_THROW(mail.SetPort(65536), EMailError);
    EXPECT_THROW(mail.SetPort(-1), EMailError);
    EXPECT_EQ(mail.Port(), 25);
}

TEST(ZelMailProperties, SSLVersionStartsAtTLS10AndTakesOnlyKnownIndexes)
{
    TzelEMail mail;
    // The version is an index into the list from GetSSLVersionsText: 3 is "TLS 1.0" and 5 is "TLS
    // 1.2". Only 0..5 are accepted.
    EXPECT_EQ(mail.SSLVersion(), 3);
    mail.SetSSLVersion(5);
    EXPECT_EQ(mail.SSLVersion(), 5);
    mail.SetSSLVersion(0); // accepted, refused only when sending with TLS
    EXPECT_EQ(mail.SSLVersion(), 0);
    EXPECT_THROW(mail.SetSSLVersion(6), EMailError);
    EXPECT_THROW(mail.SetSSLVersion(-1), EMailError);
    EXPECT_EQ(mail.SSLVersion(), 0);
}

TEST(ZelMailTexts, NameListsAndLookups)
{
    using namespace ZelMail;
    // Each name list joins its entries with CRLF, and an entry's position is the number the
    // lookups use.
    EXPECT_EQ(GetSSLModesText(), QStringLiteral("Unassigned\r\nClient\r\nServer\r\nBoth"));
    EXPECT_EQ(GetSSLVersionsText(), QStringLiteral("SSL 2\r\nSSL 23\r\nSSL 3\r\nTLS 1.0\r\nTLS 1.1\r\nTLS 1.2"));
    EXPECT_EQ(GetTLSModes(), QStringLiteral("No\r\nImplicit\r\nRequired\r\nExplicit"));

    EXPECT_EQ(SSLModeFromText(QStringLiteral("Server")), 2);
    // Lookups by text are case-sensitive: "server" matches nothing and falls back to 0,
    // "Unassigned".
    EXPECT_EQ(SSLModeFromText(QStringLiteral("server")), 0);
    EXPECT_EQ(SSLModeToText(3), QStringLiteral("Both"));
    // A mode index outside the list gives an empty string.
    EXPECT_EQ(SSLModeToText(4), QString());
    EXPECT_EQ(SSLModeToText(-1), QString());
    EXPECT_EQ(TLSModeFromText(QStringLiteral("Explicit")), 3);
    // TLSModeFromText falls back to 1, "Implicit", for empty or unmatched text, including the
    // lowercase "no".
    EXPECT_EQ(TLSModeFromText(QString()), 1);
    EXPECT_EQ(TLSModeFromText(QStringLiteral("no")), 1);
    EXPECT_EQ(TLSModeToText(0), QStringLiteral("No"));
    EXPECT_EQ(TLSModeToText(4), QString());
    EXPECT_EQ(SSLVersionToText(5), QStringLiteral("TLS 1.2"));
    // Unlike the mode lookups, an out-of-range version index gives "Unknown" rather than an empty
    // string.
    EXPECT_EQ(SSLVersionToText(6), QStringLiteral("Unknown"));
    EXPECT_EQ(SSLVersionToText(-1), QStringLiteral("Unknown"));
}

TEST(ZelMailTexts, VersionNamesWrittenLoosely)
{
    // Version names match regardless of letter case, with or without "v" or a blank before the
    // number; trailing and repeated inner blanks are accepted. Text that is not recognised,
    // including an empty string, "TLS 1" without a minor number, an underscore, or a leading
    // blank, falls back to 5, "TLS 1.2".
    const std::pair<const char *, int> cases[] = {{"tlsv1.2", 5},  {"TLS 1.2", 5},    {"TLSv1.2", 5}, {"TLSv1.1", 4},
                                                  {"tls1.0", 3},   {"SSLv23", 1},     {"sslv3", 2},   {"SSL 2", 0},
                                                  {"TLS 1", 5},    {"TLSv1_2", 5},    {"", 5},        {"QUIC", 5},
                                                  {" TLS 1.0", 5}, {"TLS   1.1  ", 4}};
    for (const auto &[text, index] : cases)
        EXPECT_EQ(ZelMail::SSLVersionFromText(QString::fromUtf8(text)), index) << text;
}

TEST(ZelMailMessage, HeaderInjectionIsRefused)
{
    // Starts from content that passes the check, applies one change, and reports whether
    // CheckHeaderFields threw EMailError; any other exception passes out of the lambda.
    const auto refused = [](auto change) {
        ZelMail::TMailContent content;
        content.SenderEMail = QStringLiteral("kx@x.test");
        content.Recipients = {QStringLiteral("qa@x.test")};
        content.Subject = QStringLiteral("Report");
        change(content);
        try {
            ZelMail::CheckHeaderFields(content);
        } catch (const EMailError &) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused([](auto &c) { c.Subject = QStringLiteral("Hi\r\nBcc: spy@x.test"); }));
    EXPECT_TRUE(refused([](auto &c) { c.Subject = QStringLiteral("Hi\nX: y"); }));
    // U+2028, the Unicode line separator, is refused just like CR and LF.
    EXPECT_TRUE(refused([](auto &c) { c.Subject = QStringLiteral("Hi") + QChar(0x2028) + QStringLiteral("X: y"); }));
    EXPECT_TRUE(refused([](auto &c) { c.SenderName = QStringLiteral("KX\rBcc: spy@x.test"); }));
    EXPECT_TRUE(refused([](auto &c) { c.SenderEMail = QStringLiteral("kx@x.test\r\nRCPT TO:<spy@x.test>"); }));
    EXPECT_TRUE(refused([](auto &c) { c.Recipients = {QStringLiteral("qa@x.test>\tNOTIFY=NEVER")}; }));
    // A comma inside a single CC entry would read as two addresses and is refused; so is U+0085 in
    // the next case.
    EXPECT_TRUE(refused([](auto &c) { c.CC = {QStringLiteral("a@x.test, spy@x.test")}; }));
    EXPECT_TRUE(refused([](auto &c) { c.CC = {QStringLiteral("a@x") + QChar(0x85) + QStringLiteral(".test")}; }));
    // A tab is refused in a subject as well, not only in addresses.
    EXPECT_TRUE(refused([](auto &c) { c.Subject = QStringLiteral("Tab\there"); }));
    // Non-ASCII letters, quotes and angle brackets are accepted in a subject, and blanks around an
    // address do not cause refusal.
    EXPECT_FALSE(refused([](auto &c) { c.Subject = QStringLiteral("Ümlaut ✓ – \"quoted\" <x>"); }));
    EXPECT_FALSE(refused([](auto &c) { c.Recipients = {QStringLiteral("  qa@x.test  ")}; }));
}

TEST(ZelMailMessage, LongAndNonAsciiHeaderTextsAreEncodedWordsOfBoundedLength)
{
    // Short plain ASCII comes back unchanged, with no encoded word.
    EXPECT_EQ(ZelMail::EncodeHeaderText(QStringLiteral("Report"), 9), QByteArray("Report"));
    // Forty é (two UTF-8 bytes each) plus a ✓ (three bytes) make the text non-ASCII and too long
    // for one encoded word, so it must be split.
    const QString text = QString(40, QChar(0x00E9)) + QStringLiteral(" ✓ ") + QString(30, QLatin1Char('x'));
    const QByteArray encoded = ZelMail::EncodeHeaderText(text, 9);
    QString decoded;
    for (const QByteArray &line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // mid(10, size - 12) strips the 10-character "=?UTF-8?B?" prefix and the 2-character "?="
        // suffix before base64 decoding.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    EXPECT_EQ(decoded, text); // no character split between two words
}

TEST(ZelMailMessage, QuotedPrintableKeepsLinesShortAndEndsVisible)
{
    // '=' becomes =3D, and the blank before the line end becomes =20 so it survives; the line
    // holding only "." is left as it is.
    EXPECT_EQ(ZelMail::QuotedPrintable("a=b \r\n.\r\n"), QByteArray("a=3Db=20\r\n.\r\n"));
    // One hundred ü are 200 UTF-8 bytes, each written as six characters (=C3 and =BC), about 600
    // in all, which soft line breaks must split. Splitting on '\n' leaves the '\r' on each line,
    // hence the limit of 77.
    const QByteArray encoded = ZelMail::QuotedPrintable(QString(100, QChar(0x00FC)).toUtf8() + "\r\n");
    for (const QByteArray &line : encoded.split('\n'))
        EXPECT_LE(line.size(), 77); // 76 and the CR
}

TEST(ZelMailMessage, AttachmentTypesFollowTheExtension)
{
    // The content type follows the file extension regardless of letter case; a name without an
    // extension gives application/octet-stream.
    EXPECT_EQ(ZelMail::AttachmentContentType(QStringLiteral("/x/report.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(ZelMail::AttachmentContentType(QStringLiteral("values.CSV")), QStringLiteral("text/csv"));
    EXPECT_EQ(ZelMail::AttachmentContentType(QStringLiteral("picture.png")), QStringLiteral("image/png"));
    EXPECT_EQ(ZelMail::AttachmentContentType(QStringLiteral("blob")), QStringLiteral("application/octet-stream"));
}

TEST(ZelMailMessage, MissingAttachmentIsRefusedBeforeSending)
{
    kxtest::TempDir dir;
    ZelMail::TMailContent content;
    content.SenderEMail = QStringLiteral("kx@x.test");
    content.Recipients = {QStringLiteral("qa@x.test")};
    dir.write(QStringLiteral("Reports/OK.txt"), "fine");
    // A Windows-style name in another letter case is found.
    content.AttachmentPaths = {dir.path() + QStringLiteral("\\reports\\ok.txt"), dir.file(QStringLiteral("gone.pdf"))};
    try {
        ZelMail::BuildMessage(content, QDateTime::currentDateTime(), "<id@x.test>");
        FAIL() << "a missing attachment went through";
    } catch (const EMailError &error) {
        // The error must name the missing file, so the user can see which attachment failed.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("gone.pdf"))) << error.what();
    }
}

// A FIFO would block the program until someone writes to it, /dev/zero would never
// end; attachments hold at most MaxAttachmentBytes together.
TEST(ZelMailMessage, OnlyRegularFilesOfBoundedSizeAreAttached)
{
    kxtest::TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe.csv"));
    // mkfifo makes a named pipe, which exists on disk but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // resize sets the size without writing any data, so files at the size limit cost little disk
    // space.
    const auto sparse = [&](const QString &name, qint64 size) {
        QFile file(dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    // Two of these together stay within MaxAttachmentBytes, while three exceed it; big alone
    // exceeds it by one byte.
    const QString half = sparse(QStringLiteral("half.bin"), ZelMail::MaxAttachmentBytes / 2);
    const QString big = sparse(QStringLiteral("big.bin"), ZelMail::MaxAttachmentBytes + 1);
    const struct
    {
        QStringList Paths;
        const char *Said; // nullptr: attached
    } cases[] = {
        {{fifo}, "is no regular file"},
        {{QStringLiteral("/dev/zero")}, "is no regular file"},
        {{dir.path()}, "is no regular file"},
        {{big}, "larger than 25 MB together"},
        {{half, half, half}, "larger than 25 MB together"},
        {{half, half}, nullptr},
    };
    for (const auto &c : cases) {
        ZelMail::TMailContent content;
        content.SenderEMail = QStringLiteral("kx@x.test");
        content.Recipients = {QStringLiteral("qa@x.test")};
        content.AttachmentPaths = c.Paths;
        try {
            const QByteArray message = ZelMail::BuildMessage(content, QDateTime::currentDateTime(), "<id@x.test>");
            EXPECT_EQ(c.Said, nullptr) << c.Paths.join(';').toStdString() << " went through";
            // Two half-limit attachments encoded into the message make it larger than the limit
            // itself.
            EXPECT_GT(message.size(), ZelMail::MaxAttachmentBytes);
        } catch (const EMailError &error) {
            ASSERT_NE(c.Said, nullptr) << error.what();
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.Said))) << error.what();
            // The error names the last path in the list; with three halves, that is the third one,
            // where the total crosses the limit.
            EXPECT_TRUE(error.Message().contains(c.Paths.back())) << error.what();
        }
    }
}
