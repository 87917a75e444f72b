#pragma once
// Counts the times a file is written: each write of a layout or INI file creates it
// or renames a temporary file over it. The renames from the uniquely named temporary
// files are watched too, so that the kernel never merges two writes into one event.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

namespace kxtest {

class WriteCounter
{
public:
    explicit WriteCounter(const QString &path) : m_name(QFileInfo(path).fileName().toUtf8())
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        inotify_add_watch(m_fd, folder.constData(), IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE);
    }
    ~WriteCounter() { ::close(m_fd); }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;

    int Count()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if ((event->mask & (IN_MOVED_TO | IN_CREATE)) && event->len > 0 && m_name == event->name)
                    ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

} // namespace kxtest
