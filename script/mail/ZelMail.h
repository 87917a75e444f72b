#pragma once
// TzelEMail: sends one e-mail message over SMTP, with TLS chosen by the port, and the
// texts that name the SSL modes, SSL/TLS versions and TLS modes. Scripts create the
// component, fill its properties, call Send and free it; nothing is stored anywhere.
#include "core/platform/KxError.h"
#include "script/mail/ZelMailMime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kx {

// Sending failed, or a value set on the component cannot be used.
class EMailError : public EKXError
{
public:
    using EKXError::EKXError;
};

// How the SMTP client uses TLS (the index of the TLS mode texts).
enum TTLSUse { tuNo = 0, tuImplicit = 1, tuRequired = 2, tuExplicit = 3 };

// What writing a port means for the connection: whether the TLS handler is attached
// and how TLS is used. 25 plain, 465 TLS from the start, 587 STARTTLS, any other port
// TLS from the start.
struct TPortTLSPlan
{
    bool HandlerAttached;
    TTLSUse TLSUse;
};
TPortTLSPlan PortTLSPlan(quint16 port);

class TzelEMail : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Attachments READ Attachments WRITE SetAttachments)
    Q_PROPERTY(QString Body READ Body WRITE SetBody)
    Q_PROPERTY(QString CC READ CC WRITE SetCC)
    Q_PROPERTY(QString Host READ Host WRITE SetHost)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(QString RecipientEMail READ RecipientEMail WRITE SetRecipientEMail)
    Q_PROPERTY(QString SenderEMail READ SenderEMail WRITE SetSenderEMail)
    Q_PROPERTY(QString SenderName READ SenderName WRITE SetSenderName)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(QString SSLCertFile READ SSLCertFile WRITE SetSSLCertFile)
    Q_PROPERTY(QString SSLKeyFile READ SSLKeyFile WRITE SetSSLKeyFile)
    Q_PROPERTY(QString SSLCAFile READ SSLCAFile WRITE SetSSLCAFile)
    Q_PROPERTY(int SSLVersion READ SSLVersion WRITE SetSSLVersion)

public:
    // The TLS version index after creation: "TLS 1.0" (read as "TLS 1.0 or later").
    static constexpr int InitialSSLVersion = 3;

    Q_INVOKABLE explicit TzelEMail(QObject *owner = nullptr);
    ~TzelEMail() override;

    // The list properties append on every write: the pieces between ";" are added in
    // order, empty pieces skipped, blanks around addresses removed. Their read forms:
    // each address followed by ";"; the attachments' file names without folder joined
    // by ";".
    QString Attachments() const;
    void SetAttachments(const QString &value);
    QString CC() const;
    void SetCC(const QString &value);
    QString RecipientEMail() const;
    void SetRecipientEMail(const QString &value);

    // Replaces the body; read back as the lines, each followed by CR LF.
    QString Body() const;
    void SetBody(const QString &value);

    QString Host() const { return m_host; }
    void SetHost(const QString &value) { m_host = value; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &value) { m_password = value; }
    QString UserName() const { return m_userName; }
    void SetUserName(const QString &value) { m_userName = value; }
    QString SenderEMail() const { return m_content.SenderEMail; }
    void SetSenderEMail(const QString &value);
    QString SenderName() const { return m_content.SenderName; }
    void SetSenderName(const QString &value);
    QString Subject() const { return m_content.Subject; }
    void SetSubject(const QString &value);

    // Writing the port also chooses TLS (PortTLSPlan). Raises EMailError outside 0..65535.
    int Port() const { return m_port; }
    void SetPort(int value);
    bool HasTLSHandler() const { return m_handlerAttached; }
    TTLSUse UseTLS() const { return m_tlsUse; }

    // Client certificate and key (PEM) offered to the server.
    QString SSLCertFile() const { return m_sslCertFile; }
    void SetSSLCertFile(const QString &value) { m_sslCertFile = value; }
    QString SSLKeyFile() const { return m_sslKeyFile; }
    void SetSSLKeyFile(const QString &value) { m_sslKeyFile = value; }
    // The certificates (PEM) that the server's certificate must chain to, in place of
    // the system's: for a plant's private CA. The server is verified in every case.
    QString SSLCAFile() const { return m_sslCAFile; }
    void SetSSLCAFile(const QString &value) { m_sslCAFile = value; }
    // The lowest TLS version accepted, as a version index; raises EMailError outside 0..5.
    // SSL 2 and SSL 3 (0 and 2) cannot be used: Send raises when TLS is on.
    int SSLVersion() const { return m_sslVersion; }
    void SetSSLVersion(int value);

    // Bounds how long Send waits for a connection and for each answer of the server,
    // so that a dead server never blocks the program for long.
    void SetTimeouts(int connectSeconds, int responseSeconds);

    // Connects, authenticates (only when UserName is set), sends and disconnects,
    // also when a step failed; the failure is raised as EMailError. The message stays
    // as it is: a second Send sends it again. The transfer runs on a thread of its
    // own while the calling thread's events go on (input excepted), so a slow server
    // never freezes the program's window; the send watch shows the wait.
    Q_INVOKABLE void Send();

    // What the program shows while a message is on its way, made for each Send on the
    // calling thread and dropped when the transfer ends.
    class TSendWatch
    {
    public:
        virtual ~TSendWatch() = default;
        // Called about ten times a second with the seconds waited so far (at most
        // about `maxSeconds`); false cancels the sending.
        virtual bool Waiting(int secondsWaited) = 0;
    };
    using TSendWatchFactory = std::function<std::unique_ptr<TSendWatch>(const QString &caption, int maxSeconds)>;
    // Installs the program's send watch for every later Send; none: the wait shows
    // nothing (and cannot be cancelled).
    static void SetSendWatchFactory(TSendWatchFactory factory);

private:
    QString m_host;
    QString m_userName;
    QString m_password;
    quint16 m_port = 25;
    bool m_handlerAttached = false;
    TTLSUse m_tlsUse = tuNo;
    int m_sslVersion = InitialSSLVersion;
    QString m_sslCertFile;
    QString m_sslKeyFile;
    QString m_sslCAFile;
    int m_connectTimeout = 15;
    int m_responseTimeout = 60;
    ZelMail::TMailContent m_content;
};

} // namespace kx

// The names of the SSL modes, SSL/TLS versions and TLS modes, for scripts that let the
// user choose them.
namespace ZelMail {

// The names in index order joined by CR LF, no line break at the end.
QString GetSSLModesText();
QString GetSSLVersionsText();
QString GetTLSModes();

// The index of the SSL mode named exactly `value` (letter case counts); 0 when none is.
int SSLModeFromText(const QString &value);
// The name of an SSL mode; empty outside 0..3.
QString SSLModeToText(int sslMode);
// The index of a version name written loosely ("tlsv1.2", "TLS 1.2"); 5 when none
// matches.
int SSLVersionFromText(const QString &versionName);
// The name of a version index; "Unknown" outside 0..5.
QString SSLVersionToText(int sslVersion);
// The index of the TLS mode named exactly `value`; 1 when none is.
int TLSModeFromText(const QString &value);
// The name of a TLS mode; empty outside 0..3.
QString TLSModeToText(int tlsMode);

} // namespace ZelMail
