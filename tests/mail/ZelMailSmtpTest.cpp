// The e-mail component against a real SMTP server on a loopback address, in every way
// the port chooses TLS, with and without a login.
#include "mail/SmtpTestServer.h"
#include "script/mail/ZelMail.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using kx::EMailError;
using kx::TzelEMail;
using kxtest::SmtpTestServer;

namespace {

// A listening socket on 127.0.0.1 that nobody serves: the system completes the
// connections in its backlog, but no greeting ever comes.
class SilentListener
{
public:
    // Binding port 0 lets the system pick a free port, which getsockname reads back. If any step
    // fails, m_port stays 0, which the test checks. The backlog of 8 lets the kernel finish
    // connections that are never accepted.
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { Close(); }
    quint16 Port() const { return m_port; }
    // Setting the socket to -1 keeps the destructor from closing it a second time after an
    // explicit Close. Once the socket is closed, connections to its port are refused.
    void Close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

class ZelMailSmtp : public ::testing::Test
{
protected:
    // A message to the server, trusting its certificate; short time-outs keep a
    // failing case short.
    void prepare(TzelEMail &mail, int port = -1)
    {
        // Without a port argument, the server's own port is used. The CA file is the server's
        // self-signed certificate, so verification succeeds.
        mail.SetHost(server.Host());
        mail.SetPort(port < 0 ? server.Port() : port);
        mail.SetSSLCAFile(server.CertificateFile());
        mail.SetTimeouts(5, 10);
        mail.SetSenderEMail(QStringLiteral("kx@example.test"));
        mail.SetSenderName(QStringLiteral("KX Station"));
        mail.SetRecipientEMail(QStringLiteral("qa@example.test"));
        mail.SetSubject(QStringLiteral("Report"));
        // The lone "." line is the SMTP end-of-data mark. The body arrives intact only if the
        // sender escapes it.
        mail.SetBody(QStringLiteral("Line 1\r\n.\r\nLine 3"));
    }

    void startImplicit(const QString &user = QString(), const QString &password = QString())
    {
        // A failed ASSERT here returns only from this helper, not from the test that called it.
        ASSERT_TRUE(server.Start(SmtpTestServer::ImplicitTLS, user, password)) << server.Error().toStdString();
    }

    // Sends and expects a refusal; returns its text.
    static QString sendRefused(TzelEMail &mail)
    {
        // Gives back the EMailError text. If Send returns normally, a failure is recorded and an
        // empty string comes back, so the test still runs on.
        try {
            mail.Send();
        } catch (const EMailError &error) {
            return error.Message();
        }
        ADD_FAILURE() << "the message was sent";
        return QString();
    }

    static QString sha256(const QByteArray &data)
    {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }

    SmtpTestServer server;
};

} // namespace

TEST_F(ZelMailSmtp, ImplicitTLSCarriesEnvelopeHeadersBodyAndAttachments)
{
    startImplicit();
    kxtest::TempDir dir;
    QByteArray pdf("%PDF-1.4\n");
    pdf += QByteArray(5000, '\xA5');
    const QString pdfPath = dir.write(QStringLiteral("out/report.pdf"), pdf);
    const QString csvPath = dir.write(QStringLiteral("values.csv"), "a;b\r\n1;2\r\n");
    TzelEMail mail;
    prepare(mail);
    mail.SetRecipientEMail(QStringLiteral("second@example.test"));
    mail.SetCC(QStringLiteral("cc@example.test"));
    // Two attachments in one string, separated by ';'.
    mail.SetAttachments(pdfPath + QLatin1Char(';') + csvPath);
    mail.Send();

    const QList<QJsonObject> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages.first();
    EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kx@example.test"));
    // The address set in prepare and the one set here both stay, in To and in the envelope,
    // followed by the CC.
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"qa@example.test", "second@example.test", "cc@example.test"}));
    const QJsonObject headers = m["headers"].toObject();
    EXPECT_EQ(headers["From"].toString(), QStringLiteral("KX Station <kx@example.test>"));
    EXPECT_EQ(headers["To"].toString(), QStringLiteral("qa@example.test, second@example.test"));
    EXPECT_EQ(headers["Cc"].toString(), QStringLiteral("cc@example.test"));
    EXPECT_EQ(headers["Subject"].toString(), QStringLiteral("Report"));
    EXPECT_TRUE(headers.contains("Date"));
    EXPECT_TRUE(headers["Message-ID"].toString().endsWith(QStringLiteral("@example.test>")));
    EXPECT_EQ(m["body"].toString(), QStringLiteral("Line 1\r\n.\r\nLine 3\r\n"));
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0]["name"].toString(), QStringLiteral("report.pdf"));
    EXPECT_EQ(attachments[0]["type"].toString(), QStringLiteral("application/pdf"));
    // The hash shows the binary PDF bytes arrived unchanged.
    EXPECT_EQ(attachments[0]["sha256"].toString(), sha256(pdf));
    EXPECT_EQ(attachments[1]["name"].toString(), QStringLiteral("values.csv"));
    EXPECT_EQ(attachments[1]["type"].toString(), QStringLiteral("text/csv"));
    EXPECT_TRUE(m["tls"].toBool());
    // No user name was set, so no login took place.
    EXPECT_TRUE(m["auth"].isNull());
}

TEST_F(ZelMailSmtp, NonAsciiTextsArriveIntact)
{
    startImplicit();
    kxtest::TempDir dir;
    const QString name = QStringLiteral("Prüfstand Süd");
    // Sixty extra 'ä' make the encoded subject long, yet it must arrive whole.
    const QString subject = QStringLiteral("Spaltmaß außer Toleranz ✓ — ") + QString(60, QChar(0x00E4));
    const QString body = QStringLiteral("Größe: 1,5 mm ± 0,2\r\n日本語の行\r\n") + QString(200, QChar(0x00F6));
    const QString attachment = dir.write(QStringLiteral("Maße.txt"), "x");
    TzelEMail mail;
    prepare(mail);
    mail.SetSenderName(name);
    mail.SetSubject(subject);
    mail.SetBody(body);
    mail.SetAttachments(attachment);
    mail.Send();

    const QList<QJsonObject> messages = server.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject headers = messages[0]["headers"].toObject();
    EXPECT_EQ(headers["Subject"].toString(), subject);
    EXPECT_EQ(headers["From"].toString(), name + QStringLiteral(" <kx@example.test>"));
    EXPECT_EQ(messages[0]["body"].toString(), body + QStringLiteral("\r\n"));
    EXPECT_EQ(messages[0]["attachments"].toArray()[0].toObject()["name"].toString(), QStringLiteral("Maße.txt"));
}

TEST_F(ZelMailSmtp, LoginOnlyWithTheRightPasswordAndNeverShowingIt)
{
    // This server accepts only the login "kx" with this password.
    startImplicit(QStringLiteral("kx"), QStringLiteral("s3cret!"));
    TzelEMail mail;
    prepare(mail);
    mail.SetUserName(QStringLiteral("kx"));
    mail.SetPassword(QStringLiteral("wrong-pass-1234"));
    const QString refusal = sendRefused(mail);
    EXPECT_FALSE(refusal.contains(QStringLiteral("wrong-pass-1234"))) << refusal.toStdString();
    // A refused login delivers nothing.
    EXPECT_TRUE(server.Messages().isEmpty());

    TzelEMail anonymous; // no user name: no login, which this server requires
    prepare(anonymous);
    sendRefused(anonymous);
    EXPECT_TRUE(server.Messages().isEmpty());

    mail.SetPassword(QStringLiteral("s3cret!"));
    mail.Send();
    ASSERT_EQ(server.Messages().size(), 1);
    // The server records the user that logged in.
    EXPECT_EQ(server.Messages()[0]["auth"].toString(), QStringLiteral("kx"));
}

TEST_F(ZelMailSmtp, UntrustedCertificateIsRefused)
{
    startImplicit();
    TzelEMail mail;
    prepare(mail);
    // A certificate that is not the server's is refused.
    mail.SetSSLCAFile(server.OtherCertificateFile());
    sendRefused(mail);
    TzelEMail withSystemCAs;
    prepare(withSystemCAs);
    // With the CA file emptied, the self-signed server certificate is refused as well.
    withSystemCAs.SetSSLCAFile(QString());
    sendRefused(withSystemCAs);
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(ZelMailSmtp, VersionIndexIsTheLowestVersionAccepted)
{
    startImplicit();
    for (int version : {0, 2}) { // SSL 2, SSL 3
        TzelEMail mail;
        prepare(mail);
        mail.SetSSLVersion(version);
        EXPECT_TRUE(sendRefused(mail).contains(QStringLiteral("not supported")));
    }
    EXPECT_TRUE(server.Messages().isEmpty());
    // Each of these indexes sends one message, four in all.
    for (int version : {1, 3, 4, 5}) {
        TzelEMail mail;
        prepare(mail);
        mail.SetSSLVersion(version);
        mail.Send();
    }
    EXPECT_EQ(server.Messages().size(), 4);
}

TEST_F(ZelMailSmtp, ClientCertificateFilesAreUsed)
{
    startImplicit();
    TzelEMail mail;
    prepare(mail);
    // The server's own certificate and key serve here as the client's.
    mail.SetSSLCertFile(server.CertificateFile());
    mail.SetSSLKeyFile(server.KeyFile());
    mail.Send();
    TzelEMail missing;
    prepare(missing);
    // A client certificate file that does not exist refuses the send before any message is
    // delivered.
    missing.SetSSLCertFile(server.CertificateFile() + QStringLiteral(".missing"));
    sendRefused(missing);
    EXPECT_EQ(server.Messages().size(), 1);
}

TEST_F(ZelMailSmtp, ASecondSendSendsTheMessageAgain)
{
    startImplicit();
    TzelEMail mail;
    prepare(mail);
    mail.Send();
    mail.Send();
    const QList<QJsonObject> messages = server.Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0]["body"], messages[1]["body"]);
    EXPECT_EQ(messages[0]["rcpt_tos"], messages[1]["rcpt_tos"]);
    // Each Send builds a new Message-ID.
    EXPECT_NE(messages[0]["headers"].toObject()["Message-ID"], messages[1]["headers"].toObject()["Message-ID"]);
}

TEST_F(ZelMailSmtp, NothingIsSentWhenAFieldIsRefused)
{
    startImplicit();
    kxtest::TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe.pdf"));
    // Reading a FIFO would wait for a writer that never comes; the mkfifo must succeed for that
    // case to mean anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::function<void(TzelEMail &)> changes[] = {
        [](TzelEMail &m) { m.SetSubject(QStringLiteral("Report\r\nBcc: spy@example.test")); },
        [](TzelEMail &m) { m.SetSenderName(QStringLiteral("KX\nBcc: spy@example.test")); },
        [](TzelEMail &m) { m.SetRecipientEMail(QStringLiteral("a@example.test\r\nRCPT TO:<spy@example.test>")); },
        [](TzelEMail &m) { m.SetSenderEMail(QStringLiteral("kx@example.test> SIZE=1")); },
        [&](TzelEMail &m) { m.SetAttachments(dir.file(QStringLiteral("missing.pdf"))); },
        [&](TzelEMail &m) { m.SetAttachments(dir.path()); }, // a folder
        [&](TzelEMail &m) { m.SetAttachments(fifo); },       // would block for ever
        [](TzelEMail &m) { m.SetHost(QStringLiteral("evil.test/x")); },
    };
    // Each change goes on its own freshly prepared message, so every refusal comes from that one
    // field: line breaks in a header or recipient, a '>' in the sender address, an attachment that
    // is missing, a folder or a FIFO, and a '/' in the host.
    for (const auto &change : changes) {
        TzelEMail mail;
        prepare(mail);
        change(mail);
        sendRefused(mail);
    }
    // Only the host and port are set here.
    TzelEMail empty; // no recipient
    empty.SetHost(server.Host());
    empty.SetPort(server.Port());
    sendRefused(empty);
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(ZelMailSmtp, ADeadOrMissingServerFailsWithinTheTimeOut)
{
    // Accepts connections (the system does, in its backlog) but never says a word.
    SilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    TzelEMail mail;
    prepare(mail, silent.Port());
    // No server is started in this test, so server.Host() is empty and the host must be given.
    mail.SetHost(QStringLiteral("127.0.0.1"));
    mail.SetSSLCAFile(QString()); // no server started, no certificate made
    // With the shortest time-outs, the silent server fails this quickly.
    mail.SetTimeouts(1, 1);
    sendRefused(mail);

    // After the socket is closed, nothing listens on the port, so the connection is refused at
    // once and the error names the host.
    const quint16 closedPort = silent.Port();
    silent.Close();
    TzelEMail refused;
    prepare(refused, closedPort);
    refused.SetHost(QStringLiteral("127.0.0.1"));
    refused.SetSSLCAFile(QString());
    EXPECT_TRUE(sendRefused(refused).contains(QStringLiteral("127.0.0.1")));
}

// A server that goes away in the middle of the message (it crashed, the network
// broke): the message says so in words, not in a library's errno.
TEST_F(ZelMailSmtp, AServerThatGoesAwayInTheMessageIsNamedPlainly)
{
    // The behaviour applies to the next server started, so it must be set before startImplicit.
    server.SetDataBehaviour(QStringLiteral("drop"));
    startImplicit();
    TzelEMail mail;
    prepare(mail);
    mail.SetBody(QString(200000, u'x')); // more than one write's worth
    const QString said = sendRefused(mail);
    EXPECT_TRUE(said.contains(QStringLiteral("closed the connection before it confirmed the message")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("errno"))) << said.toStdString();
    EXPECT_TRUE(server.Messages().isEmpty());
}

// A watch that cancels the sending once `events` have been served.
class CancellingWatch : public TzelEMail::TSendWatch
{
public:
    // It holds a reference to the test's counter, so it sees each timer tick. Waiting returns true
    // until three events are counted; then it returns false and the send is cancelled.
    explicit CancellingWatch(const int &events) : m_events(events) {}
    bool Waiting(int) override { return m_events < 3; }

private:
    const int &m_events;
};

// A server that takes the message but never acknowledges its end: the program's
// events go on meanwhile (a timer fires), and the wait can be cancelled; without a
// watch it ends with the response time-out.
TEST_F(ZelMailSmtp, AServerThatNeverConfirmsTheMessageFreezesNothing)
{
    server.SetDataBehaviour(QStringLiteral("hang"));
    startImplicit();
    int events = 0;
    QTimer timer;
    // The counter rises only while Send keeps the event loop running during its wait.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++events; });
    timer.start(10);

    QString caption;
    // The factory is static, so it stays set for later TzelEMail objects until it is reset to
    // nullptr below. It also receives the caption of the wait.
    TzelEMail::SetSendWatchFactory([&](const QString &text, int) {
        caption = text;
        return std::make_unique<CancellingWatch>(events);
    });
    TzelEMail mail;
    prepare(mail);
    // The long response time-out leaves the cancel, not the time-out, to end the wait.
    mail.SetTimeouts(5, 600);
    const QString cancelled = sendRefused(mail);
    EXPECT_GE(events, 3);
    EXPECT_TRUE(cancelled.contains(QStringLiteral("sending was cancelled; the message may have arrived")))
        << cancelled.toStdString();
    EXPECT_EQ(caption.toStdString(), "Sending e-mail to " + server.Host().toStdString());

    TzelEMail::SetSendWatchFactory(nullptr);
    events = 0;
    TzelEMail unwatched;
    prepare(unwatched);
    // Without a watch, the one-second response time-out ends the wait.
    unwatched.SetTimeouts(5, 1);
    const QString timedOut = sendRefused(unwatched);
    EXPECT_GT(events, 0) << "the timer fired while the server kept silent";
    EXPECT_TRUE(timedOut.contains(QStringLiteral("did not confirm the message in time"))) << timedOut.toStdString();
}

// The ports that choose TLS by themselves, on a loopback address of the test's own.
class ZelMailSmtpPorts : public ZelMailSmtp
{
protected:
    void SetUp() override
    {
        // All three ports are below 1024, so binding them needs root.
        if (!SmtpTestServer::CanBindPrivilegedPorts())
            GTEST_SKIP() << "ports 25, 465 and 587 need root";
    }

    // Starts the server in `mode` on `port`, with the login "kx"/"pw" when asked, and
    // sends to it with that login; true when the message went.
    bool sendThrough(SmtpTestServer::Mode mode, quint16 port, bool login)
    {
        const QString user = login ? QStringLiteral("kx") : QString();
        const QString password = login ? QStringLiteral("pw") : QString();
        // StartOnPort uses an address 127.x.y.z of its own. A server that cannot start counts as a
        // failure and as not sent.
        if (!server.StartOnPort(mode, port, user, password)) {
            ADD_FAILURE() << server.Error().toStdString();
            return false;
        }
        TzelEMail mail;
        prepare(mail, port);
        mail.SetUserName(user);
        mail.SetPassword(password);
        try {
            mail.Send();
        } catch (const EMailError &) {
            // Only EMailError counts as a refusal; any other exception leaves this helper.
            return false;
        }
        return true;
    }
};

TEST_F(ZelMailSmtpPorts, EachPortChoosesItsTLS)
{
    struct Case
    {
        SmtpTestServer::Mode mode;
        quint16 port;
        bool login;
        bool tls;
    };
    // Port 25 uses no TLS, 465 uses TLS from the start, and 587 uses STARTTLS. The login on 25
    // goes without TLS.
    const Case cases[] = {{SmtpTestServer::Plain, 25, true, false},
                          {SmtpTestServer::ImplicitTLS, 465, false, true},
                          {SmtpTestServer::StartTLS, 587, true, true}};
    // Each StartOnPort restarts the server and clears its messages, so each case expects exactly
    // one message.
    for (const Case &c : cases) {
        ASSERT_TRUE(sendThrough(c.mode, c.port, c.login)) << c.port;
        const QList<QJsonObject> messages = server.Messages();
        ASSERT_EQ(messages.size(), 1) << c.port;
        EXPECT_EQ(messages[0]["tls"].toBool(), c.tls) << c.port;
        EXPECT_EQ(messages[0]["auth"].toString(), c.login ? QStringLiteral("kx") : QString()) << c.port;
    }
}

TEST_F(ZelMailSmtpPorts, Port587WithoutSTARTTLSIsRefused)
{
    // A server on 587 that offers no STARTTLS is refused, and nothing is delivered.
    EXPECT_FALSE(sendThrough(SmtpTestServer::Plain, 587, true));
    EXPECT_TRUE(server.Messages().isEmpty());
}

TEST_F(ZelMailSmtpPorts, NeverWrittenPortIs25WithoutTLS)
{
    ASSERT_TRUE(server.StartOnPort(SmtpTestServer::Plain, 25)) << server.Error().toStdString();
    // SetPort is never called on this message, and no sender is set, yet it reaches port 25
    // without TLS.
    TzelEMail fresh;
    fresh.SetHost(server.Host());
    fresh.SetRecipientEMail(QStringLiteral("qa@example.test"));
    fresh.SetSSLVersion(0); // no TLS, so no version is asked for
    fresh.Send();
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_FALSE(server.Messages()[0]["tls"].toBool());
}
