// Sending a message with a 1 MB attachment over STARTTLS to a local SMTP server (port
// 587 on a loopback address of its own when run as root; otherwise implicit TLS on a
// free port, as the port decides the TLS mode), against the same message without an
// attachment, and the component's own share: laying out the message.
#include "BenchSupport.h"
#include "script/mail/ZelMail.h"
#include "tests/mail/SmtpTestServer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

struct MailFixture
{
    kxtest::SmtpTestServer server;
    QTemporaryDir dir;
    QString attachment;
    int port = 0;
    bool ready = false;

    MailFixture()
    {
        QByteArray data(qsizetype(kxbench::scaled(1024 * 1024, 16 * 1024)), Qt::Uninitialized);
        QRandomGenerator generator(42);
        for (char &c : data)
            c = char(generator.bounded(256));
        attachment = dir.filePath(QStringLiteral("report.pdf"));
        QFile file(attachment);
        ready = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        file.close();
        if (kxtest::SmtpTestServer::CanBindPrivilegedPorts()) {
            ready = ready && server.StartOnPort(kxtest::SmtpTestServer::StartTLS, 587);
            port = 587;
        } else {
            ready = ready && server.Start(kxtest::SmtpTestServer::ImplicitTLS);
            port = server.Port();
        }
    }

    void prepare(kx::TzelEMail &mail, bool withAttachment) const
    {
        mail.SetHost(server.Host());
        mail.SetPort(port);
        mail.SetSSLCAFile(server.CertificateFile());
        mail.SetSSLVersion(5);
        mail.SetSenderEMail(QStringLiteral("kx@example.test"));
        mail.SetRecipientEMail(QStringLiteral("qa@example.test"));
        mail.SetSubject(QStringLiteral("Report"));
        mail.SetBody(QStringLiteral("The report of the shift is attached."));
        if (withAttachment)
            mail.SetAttachments(attachment);
    }
};

// Made on first use, ended in main while the Qt application still exists.
std::unique_ptr<MailFixture> sharedFixture;

MailFixture &fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<MailFixture>();
    return *sharedFixture;
}

void send(benchmark::State &state, bool withAttachment)
{
    MailFixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("the SMTP test server did not start");
        return;
    }
    kx::TzelEMail mail;
    f.prepare(mail, withAttachment);
    for (auto _ : state)
        mail.Send();
    state.SetLabel(f.port == 587 ? "STARTTLS, port 587" : "implicit TLS");
}

void BM_SendWithAttachment(benchmark::State &state) { send(state, true); }
void BM_SendWithoutAttachment(benchmark::State &state) { send(state, false); }

// What the component does beyond the protocol: read, encode and lay out the message.
void BM_BuildMessageWithAttachment(benchmark::State &state)
{
    MailFixture &f = fixture();
    ZelMail::TMailContent content;
    content.SenderEMail = QStringLiteral("kx@example.test");
    content.Recipients = {QStringLiteral("qa@example.test")};
    content.Subject = QStringLiteral("Report");
    content.BodyLines = {QStringLiteral("The report of the shift is attached.")};
    content.AttachmentPaths = {f.attachment};
    for (auto _ : state)
        benchmark::DoNotOptimize(ZelMail::BuildMessage(content, QDateTime::currentDateTime(), "<id@example.test>"));
}

} // namespace

BENCHMARK(BM_SendWithAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendWithoutAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildMessageWithAttachment)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    sharedFixture.reset(); // stops the server
    benchmark::Shutdown();
    return 0;
}
