// ZelWin: pictures, computer and user names, the TCP port probe. The window
// placement is in ZelWinPlacement.cpp, the shell and file associations in
// ZelWinShell.cpp.
#include "core/common/ZelWin.h"

#include "core/common/KXPicture.h"

#include <QSysInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ZelWin {

void GraphicToBitmap(TPicture &picture)
{
    if (!picture.HasGraphic() || picture.IsBitmap())
        return;
    picture.SetGraphic(picture.Graphic().convertToFormat(QImage::Format_ARGB32), true);
}

QString GetComputerName()
{
    constexpr int maxLength = 15; // the length of a NetBIOS name
    const QString host = QSysInfo::machineHostName();
    return host.section(QLatin1Char('.'), 0, 0).left(maxLength);
}

QString GetWindowsUserName()
{
    constexpr int maxLength = 127;
    QString name;
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? size_t(bufferSize) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(maxLength);
}

namespace {

// Closes the probe socket on every path out.
class TSocketHandle
{
public:
    explicit TSocketHandle(int fd) : m_fd(fd) {}
    ~TSocketHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSocketHandle(const TSocketHandle &) = delete;
    TSocketHandle &operator=(const TSocketHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Waits until the non-blocking connect of `fd` has finished or `timeoutMs` passed;
// true when the connection was accepted.
bool waitForConnect(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof(error);
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

} // namespace

bool PingTCPPort(const QString &ipAddress, quint16 port, int timeoutMs)
{
    // Dotted decimal only: inet_pton accepts exactly four decimal parts, and nothing
    // here may reach the resolver. A NUL inside the text would end it early.
    if (ipAddress.contains(QChar(0)))
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, ipAddress.toLatin1().constData(), &address.sin_addr) != 1)
        return false;

    TSocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return false;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    return waitForConnect(socket.fd(), timeoutMs);
}

} // namespace ZelWin
