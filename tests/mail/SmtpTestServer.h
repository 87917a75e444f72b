#pragma once
// A real SMTP server on a loopback address for the mail tests and the mail benchmark:
// fake_smtpd.py (python3-aiosmtpd) in plain, STARTTLS or implicit-TLS mode, with a
// self-signed certificate made for the run. Each message it accepts lands as a JSON
// record in its output folder. Header-only, so the benchmark can use it too.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace kxtest {

class SmtpTestServer
{
public:
    enum Mode { Plain, StartTLS, ImplicitTLS };

    SmtpTestServer() { QDir(m_dir.path()).mkpath(QStringLiteral("out")); }
    ~SmtpTestServer() { Stop(); }
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    // Binding ports below 1024 needs root.
    static bool CanBindPrivilegedPorts() { return geteuid() == 0; }

    // A free port on 127.0.0.1 (port 0: the server takes one the system gives).
    bool Start(Mode mode, const QString &user = QString(), const QString &password = QString())
    {
        return startAt(mode, QStringLiteral("127.0.0.1"), 0, user, password);
    }

    // A fixed port on a loopback address of its own (127.x.y.z), so that a mail
    // server of the machine or a parallel test never stands in the way.
    bool StartOnPort(Mode mode, quint16 port, const QString &user = QString(), const QString &password = QString())
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto *random = QRandomGenerator::global();
            const QString host = QStringLiteral("127.%1.%2.%3")
                                     .arg(random->bounded(1, 255))
                                     .arg(random->bounded(0, 256))
                                     .arg(random->bounded(2, 255));
            if (startAt(mode, host, port, user, password))
                return true;
            if (!m_bindFailed)
                return false;
        }
        return false;
    }

    // How the next server started treats a message: "accept", "drop" (the connection
    // closes in its middle) or "hang" (its end is never acknowledged).
    void SetDataBehaviour(const QString &behaviour) { m_dataBehaviour = behaviour; }

    QString Host() const { return m_host; }
    quint16 Port() const { return m_port; }
    // The certificate the server shows, to be trusted by the client as its CA.
    QString CertificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString KeyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QString Error() const { return m_error; }

    // A second self-signed certificate, which the server does not use.
    QString OtherCertificateFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("other.pem"));
        if (!QFileInfo::exists(path))
            makeCertificate(m_host, path, m_dir.filePath(QStringLiteral("other-key.pem")));
        return path;
    }

    // The messages received so far, in order.
    QList<QJsonObject> Messages() const
    {
        QList<QJsonObject> messages;
        for (int n = 1;; ++n) {
            QFile file(m_dir.filePath(QStringLiteral("out/%1.json").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                return messages;
            messages.append(QJsonDocument::fromJson(file.readAll()).object());
        }
    }

    // Forgets the messages received so far; the next one is the first again.
    void ClearMessages()
    {
        QDir out(m_dir.filePath(QStringLiteral("out")));
        for (const QString &name : out.entryList(QDir::Files))
            out.remove(name);
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the server ends at the end of its input
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // KX_SOURCE_DIR: defined by the build for the programs that use this server.
    static QString ScriptPath() { return QStringLiteral(KX_SOURCE_DIR "/tests/mail/fake_smtpd.py"); }

private:
    bool makeCertificate(const QString &host, const QString &certFile, const QString &keyFile)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=localhost", "-addext",
                       QStringLiteral("subjectAltName=IP:%1,DNS:localhost").arg(host), "-keyout", keyFile, "-out",
                       certFile});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAllStandardError());
            return false;
        }
        return true;
    }

    bool startAt(Mode mode, const QString &host, quint16 port, const QString &user, const QString &password)
    {
        Stop();
        ClearMessages(); // a new server numbers its messages from 1
        m_bindFailed = false;
        m_host = host;
        QStringList args{ScriptPath(),
                         "--host",
                         host,
                         "--port",
                         QString::number(port),
                         "--out",
                         m_dir.filePath(QStringLiteral("out"))};
        if (mode != Plain) {
            if (!makeCertificate(host, CertificateFile(), KeyFile()))
                return false;
            args << "--cert" << CertificateFile() << "--key" << KeyFile();
        }
        args << "--mode" << (mode == Plain ? "plain" : mode == StartTLS ? "starttls" : "smtps");
        if (!user.isEmpty())
            args << "--user" << user << "--password" << password;
        if (!m_dataBehaviour.isEmpty())
            args << "--data" << m_dataBehaviour;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Its warnings go to a file: an unread pipe would fill up and stop the server.
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr.txt")));
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("/usr/bin/python3 cannot be started");
            return false;
        }
        // Wait for the server's first line: it listens, or it could not bind.
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process.waitForReadyRead(20000)) {
                Stop();
                QFile log(m_dir.filePath(QStringLiteral("stderr.txt")));
                log.open(QIODevice::ReadOnly);
                m_error = QStringLiteral("the SMTP server did not start: ") + QString::fromUtf8(log.readAll());
                return false;
            }
            line += m_process.readAllStandardOutput();
        }
        if (line.startsWith("READY ")) {
            m_port = quint16(line.mid(6).trimmed().toUInt());
            return true;
        }
        m_bindFailed = line.startsWith("BINDFAIL");
        m_error = QString::fromUtf8(line.trimmed());
        Stop();
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_host;
    quint16 m_port = 0;
    bool m_bindFailed = false;
    QString m_error;
    QString m_dataBehaviour;
};

} // namespace kxtest
