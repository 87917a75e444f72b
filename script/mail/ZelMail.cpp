// ZelMail: the e-mail component. Connecting, authenticating, sending and disconnecting
// are one libcurl transfer, which always closes its connection, also after a failure.
#include "script/mail/ZelMail.h"

#include "core/platform/KxPath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <sys/socket.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace kx {

namespace {

// Pieces of a ";"-separated list; empty pieces would only make the send fail.
QStringList listPieces(const QString &value, bool isAddressList)
{
    QStringList pieces;
    for (const QString &piece : value.split(QLatin1Char(';'))) {
        const QString kept = isAddressList ? ZelMail::CleanAddress(piece) : piece;
        if (!kept.trimmed().isEmpty())
            pieces.append(kept);
    }
    return pieces;
}

QString addressesEachFollowedBySemicolon(const QStringList &addresses)
{
    QString text;
    for (const QString &address : addresses)
        text += address + QLatin1Char(';');
    return text;
}

void ensureCurlInitialised()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        throw EMailError(QStringLiteral("The mail library could not be initialised"));
}

struct TCurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Hands the message to libcurl piece by piece during the DATA phase. It runs on the
// sending thread; `cancel` is set by the GUI thread.
struct TUpload
{
    explicit TUpload(const QByteArray *message) : data(message) {}

    const QByteArray *data;
    qsizetype position = 0;
    std::atomic<bool> started{false}; // the message itself is on its way (DATA)
    std::atomic<bool> cancel{false};
    std::mutex socketLock; // a cancel never shuts a socket number that was closed and taken again
    curl_socket_t socket = CURL_SOCKET_BAD;

    static size_t read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *upload = static_cast<TUpload *>(user);
        upload->started = true;
        const size_t wanted = size * count;
        const size_t left = size_t(upload->data->size() - upload->position);
        const size_t n = std::min(wanted, left);
        memcpy(buffer, upload->data->constData() + upload->position, n);
        upload->position += qsizetype(n);
        return n;
    }

    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<TUpload *>(user)->cancel ? 1 : 0;
    }

    // The connection's socket, kept so that a cancel can shut it: while libcurl waits
    // for the answer to the message's end it calls no progress function.
    static curl_socket_t openSocket(void *user, curlsocktype, curl_sockaddr *address)
    {
        auto *upload = static_cast<TUpload *>(user);
        const std::lock_guard lock(upload->socketLock);
        upload->socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        return upload->socket;
    }

    static int closeSocket(void *user, curl_socket_t fd)
    {
        auto *upload = static_cast<TUpload *>(user);
        const std::lock_guard lock(upload->socketLock);
        if (upload->socket == fd)
            upload->socket = CURL_SOCKET_BAD;
        return ::close(fd);
    }

    // From the waiting thread: the sending thread's next wait ends at once.
    void Cancel()
    {
        cancel = true;
        const std::lock_guard lock(socketLock);
        if (socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
    }
};

// Why a transfer failed, in words: libcurl's own texts name its internals ("response
// reading failed (errno: 115)") where the user needs to know what the server did.
QString failureReason(CURLcode result, const char *errorText, const TUpload &upload)
{
    if (upload.cancel)
        return upload.started ? QStringLiteral("sending was cancelled; the message may have arrived all the same")
                              : QStringLiteral("sending was cancelled");
    switch (result) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        if (upload.started)
            return QStringLiteral("the server closed the connection before it confirmed the message, which has "
                                  "probably not arrived");
        return QStringLiteral("the server closed the connection");
    case CURLE_OPERATION_TIMEDOUT:
        if (upload.started)
            return QStringLiteral("the server did not confirm the message in time; it may have arrived all the same");
        break;
    default: break;
    }
    return errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(result));
}

TzelEMail::TSendWatchFactory &sendWatchFactory()
{
    static TzelEMail::TSendWatchFactory factory;
    return factory;
}

// Runs the transfer on a thread of its own while this thread's events go on: the
// program's window stays alive however long the server takes. A watch the program
// installed shows the wait and can cancel it.
CURLcode performWhileEventsRun(CURL *curl, TUpload &upload, const QString &caption, int maxSeconds)
{
    CURLcode result = CURLE_OK;
    if (!QCoreApplication::instance()) {
        result = curl_easy_perform(curl);
        return result;
    }
    QEventLoop loop;
    std::thread sender([&] {
        result = curl_easy_perform(curl);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    std::unique_ptr<TzelEMail::TSendWatch> watch;
    if (const TzelEMail::TSendWatchFactory &factory = sendWatchFactory())
        watch = factory(caption, maxSeconds);
    QElapsedTimer waited;
    waited.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (watch && !upload.cancel && !watch->Waiting(int(waited.elapsed() / 1000)))
            upload.Cancel();
    });
    ticker.start(100);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    sender.join();
    return result;
}

// The lowest TLS version libcurl may agree to, for a version index. SSL 2 and SSL 3
// are broken and no current TLS library offers them.
long minimumTLSVersion(int sslVersion)
{
    switch (sslVersion) {
    case 1: return CURL_SSLVERSION_DEFAULT;
    case 3: return CURL_SSLVERSION_TLSv1_0;
    case 4: return CURL_SSLVERSION_TLSv1_1;
    case 5: return CURL_SSLVERSION_TLSv1_2;
    default:
        throw EMailError(QStringLiteral("%1 is not supported: it is no longer secure. Choose TLS 1.2 (%2) "
                                        "for the SSLVersion")
                             .arg(ZelMail::SSLVersionToText(sslVersion))
                             .arg(5));
    }
}

// A host name or IP address as it may stand in the server's URL.
QByteArray urlHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty())
        throw EMailError(QStringLiteral("No mail server (Host) is set; the message was not sent"));
    for (QChar c : trimmed)
        if (c.category() == QChar::Other_Control || c.isSpace() || QStringLiteral("/?#@\\%").contains(c))
            throw EMailError(QStringLiteral("\"%1\" is no valid mail server name; the message was not sent")
                                 .arg(trimmed.simplified()));
    if (trimmed.contains(QLatin1Char(':')) && !trimmed.startsWith(QLatin1Char('[')))
        return '[' + trimmed.toUtf8() + ']'; // an IPv6 address
    return trimmed.toUtf8();
}

void setOption(CURL *curl, CURLoption option, auto value)
{
    if (curl_easy_setopt(curl, option, value) != CURLE_OK)
        throw EMailError(
            QStringLiteral("The mail library lacks a feature the message needs (option %1)").arg(int(option)));
}

} // namespace

TPortTLSPlan PortTLSPlan(quint16 port)
{
    switch (port) {
    case 25: return {false, tuNo};
    case 587: return {true, tuExplicit};
    default: // 465, and every other port
        return {true, tuImplicit};
    }
}

TzelEMail::TzelEMail(QObject *owner) : QObject(owner) {}

TzelEMail::~TzelEMail() = default;

QString TzelEMail::Attachments() const
{
    QStringList names;
    for (const QString &path : m_content.AttachmentPaths)
        names.append(ExtractFileName(path));
    return names.join(QLatin1Char(';'));
}

void TzelEMail::SetAttachments(const QString &value) { m_content.AttachmentPaths += listPieces(value, false); }

QString TzelEMail::CC() const { return addressesEachFollowedBySemicolon(m_content.CC); }

void TzelEMail::SetCC(const QString &value) { m_content.CC += listPieces(value, true); }

QString TzelEMail::RecipientEMail() const { return addressesEachFollowedBySemicolon(m_content.Recipients); }

void TzelEMail::SetRecipientEMail(const QString &value) { m_content.Recipients += listPieces(value, true); }

QString TzelEMail::Body() const
{
    QString text;
    for (const QString &line : m_content.BodyLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TzelEMail::SetBody(const QString &value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line, it starts no new one
    m_content.BodyLines = lines;
}

void TzelEMail::SetSenderEMail(const QString &value) { m_content.SenderEMail = value; }
void TzelEMail::SetSenderName(const QString &value) { m_content.SenderName = value; }
void TzelEMail::SetSubject(const QString &value) { m_content.Subject = value; }

void TzelEMail::SetPort(int value)
{
    if (value < 0 || value > 65535)
        throw EMailError(QStringLiteral("%1 is no valid port: it must lie in 0..65535").arg(value));
    m_port = quint16(value);
    const TPortTLSPlan plan = PortTLSPlan(m_port);
    m_handlerAttached = plan.HandlerAttached;
    m_tlsUse = plan.TLSUse;
}

void TzelEMail::SetSSLVersion(int value)
{
    if (value < 0 || value > 5)
        throw EMailError(QStringLiteral("%1 is no SSL/TLS version index: it must lie in 0..5").arg(value));
    m_sslVersion = value;
}

void TzelEMail::SetTimeouts(int connectSeconds, int responseSeconds)
{
    m_connectTimeout = std::max(1, connectSeconds);
    m_responseTimeout = std::max(1, responseSeconds);
}

void TzelEMail::Send()
{
    // Everything that can be refused is refused before the server is contacted.
    const QByteArray host = urlHost(m_host);
    const bool tls = m_handlerAttached && m_tlsUse != tuNo;
    const long tlsVersion = tls ? minimumTLSVersion(m_sslVersion) : long(CURL_SSLVERSION_DEFAULT);
    const QStringList envelopeRecipients = m_content.Recipients + m_content.CC;
    if (envelopeRecipients.isEmpty())
        throw EMailError(QStringLiteral("The message has no recipient; it was not sent"));
    const QByteArray message =
        ZelMail::BuildMessage(m_content, QDateTime::currentDateTime(), ZelMail::NewMessageId(m_content.SenderEMail));

    ensureCurlInitialised();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw EMailError(QStringLiteral("The mail library could not be initialised"));
    CURL *c = curl.get();

    const QByteArray scheme = (tls && m_tlsUse == tuImplicit) ? "smtps" : "smtp";
    // The path of an SMTP URL is the name this machine greets the server with.
    const QByteArray url = scheme + "://" + host + ':' + QByteArray::number(m_port) + '/'
                           + QUrl::toPercentEncoding(QSysInfo::machineHostName());
    char errorText[CURL_ERROR_SIZE] = {};
    setOption(c, CURLOPT_ERRORBUFFER, errorText);
    setOption(c, CURLOPT_URL, url.constData());
    setOption(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    setOption(c, CURLOPT_NOSIGNAL, 1L);
    setOption(c, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeout));
    setOption(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_responseTimeout));
    // A server that stops answering in the middle of the message.
    setOption(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setOption(c, CURLOPT_LOW_SPEED_TIME, long(m_responseTimeout));

    if (tls) {
        if (m_tlsUse == tuExplicit)
            setOption(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)); // no STARTTLS, no sending
        setOption(c, CURLOPT_SSLVERSION, tlsVersion);
        setOption(c, CURLOPT_SSL_VERIFYPEER, 1L);
        setOption(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_sslCAFile.isEmpty())
            setOption(c, CURLOPT_CAINFO, QFile::encodeName(m_sslCAFile).constData());
        if (!m_sslCertFile.isEmpty())
            setOption(c, CURLOPT_SSLCERT, QFile::encodeName(m_sslCertFile).constData());
        if (!m_sslKeyFile.isEmpty())
            setOption(c, CURLOPT_SSLKEY, QFile::encodeName(m_sslKeyFile).constData());
    }
    if (!m_userName.isEmpty()) {
        setOption(c, CURLOPT_USERNAME, m_userName.toUtf8().constData());
        setOption(c, CURLOPT_PASSWORD, m_password.toUtf8().constData());
    }

    const QByteArray sender = '<' + ZelMail::CleanAddress(m_content.SenderEMail).toUtf8() + '>';
    setOption(c, CURLOPT_MAIL_FROM, sender.constData());
    std::unique_ptr<curl_slist, TCurlDeleter> recipients;
    for (const QString &address : envelopeRecipients) {
        const QByteArray bracketed = '<' + ZelMail::CleanAddress(address).toUtf8() + '>';
        curl_slist *appended = curl_slist_append(recipients.get(), bracketed.constData());
        if (!appended)
            throw EMailError(QStringLiteral("Out of memory while preparing the message"));
        recipients.release(); // the same list, or the first item of a new one
        recipients.reset(appended);
    }
    setOption(c, CURLOPT_MAIL_RCPT, recipients.get());

    TUpload upload(&message);
    setOption(c, CURLOPT_UPLOAD, 1L);
    setOption(c, CURLOPT_READFUNCTION, &TUpload::read);
    setOption(c, CURLOPT_READDATA, &upload);
    setOption(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    setOption(c, CURLOPT_NOPROGRESS, 0L);
    setOption(c, CURLOPT_XFERINFOFUNCTION, &TUpload::progress);
    setOption(c, CURLOPT_XFERINFODATA, &upload);
    setOption(c, CURLOPT_OPENSOCKETFUNCTION, &TUpload::openSocket);
    setOption(c, CURLOPT_OPENSOCKETDATA, &upload);
    setOption(c, CURLOPT_CLOSESOCKETFUNCTION, &TUpload::closeSocket);
    setOption(c, CURLOPT_CLOSESOCKETDATA, &upload);

    const QString caption = QStringLiteral("Sending e-mail to %1").arg(QString::fromUtf8(host));
    const CURLcode result = performWhileEventsRun(c, upload, caption, m_connectTimeout + 3 * m_responseTimeout);
    // A connection the handle still holds is closed when the handle goes, after `upload`.
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, nullptr);
    if (result != CURLE_OK)
        throw EMailError(QStringLiteral("The message could not be sent through %1:%2: %3")
                             .arg(QString::fromUtf8(host))
                             .arg(m_port)
                             .arg(failureReason(result, errorText, upload)));
}

void TzelEMail::SetSendWatchFactory(TSendWatchFactory factory) { sendWatchFactory() = std::move(factory); }

} // namespace kx
