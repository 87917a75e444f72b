/*
 * Tests the ZelWin helpers against real files, processes and sockets: picture conversion, window
 * placement arithmetic and its INI store, starting programs and documents, finding the program
 * associated with a file extension, machine and user names, and a TCP port probe. ScopedEnv points
 * XDG_* and PATH at a kxtest::TempDir, so the code under test reads and writes only files the test
 * created. eventually() polls for the effects of processes that ShellExec starts and does not wait
 * for. LoopbackListener gives a real listening or just-closed port. openDescriptorCount() checks
 * that no socket is leaked.
 */
#include "core/common/ZelWin.h"

#include "core/common/KXPicture.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ZelWin;

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv
{
public:
    // The previous state is captured in the initializer list, before qputenv overwrites it, so the
    // destructor can put it back.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An unset variable and one set to an empty value are told apart, so a variable that did
        // not exist before is removed again rather than left empty.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Waits (bounded) for something a detached process does.
bool eventually(const std::function<bool()> &condition)
{
    // The limit is ten seconds, checked every 20 ms, so there are at most about 500 polls.
    QDeadlineTimer deadline(10000);
    // The condition is tested before the deadline, so a condition that already holds returns true
    // at once.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Existing permission bits are kept and the execute bits for owner, group and others are added.
// The returned path is what the association tests expect GetAssociatedProgram to report.
QString writeExecutable(const kxtest::TempDir &dir, const QString &name, const QByteArray &script)
{
    const QString path = dir.write(name, script);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return path;
}

// A TCP port on the loopback address, listening until the end of its scope (the
// kernel accepts connections into the backlog; nobody needs to take them).
class LoopbackListener
{
public:
    LoopbackListener()
    {
        // SOCK_CLOEXEC keeps this descriptor out of programs started with exec during the test.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zero-initialized sin_port asks the kernel for any free port, and getsockname then
        // reads back the port it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The steps short-circuit. If any step fails, m_port stays 0, which the tests reject with
        // ASSERT_NE before using the port.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::listen(m_fd, 64) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(); }
    void close()
    {
        // Setting m_fd to -1 makes close() safe to call twice: an explicit close() followed by the
        // destructor closes only once.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A loopback port that nothing listens on (it did a moment ago).
quint16 closedPort()
{
    // The port is read while the listener is still open. The destructor closes it on return, so
    // the kernel-chosen port has just been freed and nothing listens on it.
    LoopbackListener listener;
    return listener.port();
}

// Linux-only. Each entry of /proc/self/fd is an open descriptor. Any descriptor the listing itself
// uses is present in both counts, so the before/after comparison cancels it.
int openDescriptorCount()
{
    // QDir::System is needed so that entries for sockets and pipes, whose links point at no real
    // file, are counted too.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
                   .size());
}

// Primary 1920 x 1080 with a task bar, and a 2560 x 1440 monitor to its right.
const QList<TMonitorArea> twoMonitors = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}},
};
// Only the primary monitor of twoMonitors remains, as if the second monitor had been removed.
const QList<TMonitorArea> primaryOnly = {twoMonitors[0]};

} // namespace

// --- pictures ----------------------------------------------------------------------------

TEST(GraphicToBitmap, KeepsBitmapsAndEmptyPicturesAsTheyAre)
{
    TPicture empty;
    GraphicToBitmap(empty);
    EXPECT_FALSE(empty.HasGraphic());

    TPicture kxb;
    // A decoded KXB picture gives an indexed bitmap. The second argument marks the graphic as a
    // bitmap.
    kxb.SetGraphic(KXPicture::DecodeKxb(QByteArray::fromHex("030002000004"
                                                            "0c0209")),
                   true);
    // Equal cache keys show that the very same QImage was kept, not a converted copy.
    const qint64 key = kxb.Graphic().cacheKey();
    GraphicToBitmap(kxb);
    EXPECT_EQ(kxb.Graphic().cacheKey(), key) << "the very same bitmap";
    EXPECT_EQ(kxb.Graphic().format(), QImage::Format_Indexed8);
}

TEST(GraphicToBitmap, TurnsOtherImagesIntoArgbBitmapsKeepingAlpha)
{
    // RGBA8888 is neither indexed nor ARGB32, so GraphicToBitmap must convert it. Checking the
    // corner pixel (4,3) shows that alpha 60 survives unpremultiplied.
    QImage source(5, 4, QImage::Format_RGBA8888);
    source.fill(QColor(200, 100, 50, 60));
    TPicture picture;
    picture.SetGraphic(source, false);
    GraphicToBitmap(picture);
    EXPECT_TRUE(picture.IsBitmap());
    EXPECT_EQ(picture.Graphic().format(), QImage::Format_ARGB32);
    EXPECT_EQ(picture.Graphic().size(), QSize(5, 4));
    EXPECT_EQ(picture.Graphic().pixel(4, 3), qRgba(200, 100, 50, 60));
}

// --- placement arithmetic --------------------------------------------------------------------

TEST(WindowPlacement, StoresPositionRelativeToItsMonitorAndNormalSizeWhenMaximized)
{
    // Left 1960 minus monitor 1's left 1920 gives 40, and top 30 minus 0 gives 30.
    // TWindowPlacement holds Left, Top, Height, Width, so height 900 comes before width 1400. A
    // maximized window stores its normal size.
    const TWindowGeometry onSecond{{1960, 30, 1400, 900}, wsMaximized, 1};
    EXPECT_EQ(PlacementToStore(onSecond, twoMonitors), (TWindowPlacement{40, 30, 900, 1400, wsMaximized, 1}));

    // A monitor number the window system did not give: the monitor showing most of it.
    const TWindowGeometry unknownMonitor{{1960, 30, 1400, 900}, wsNormal, 7};
    EXPECT_EQ(PlacementToStore(unknownMonitor, twoMonitors).Monitor, 1);
}

TEST(WindowPlacement, RestoreCases)
{
    // Monitors listed with the primary second, left of it a 1280 x 1024 monitor.
    const QList<TMonitorArea> leftAndPrimary = {
        {{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}},
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    };
    // 'stored' uses the TWindowPlacement order (Left, Top, Height, Width), while 'expected' is a
    // TPlacementRect (Left, Top, Width, Height). 'primary' indexes 'monitors'.
    struct Case
    {
        const char *what;
        TWindowPlacement stored;
        QList<TMonitorArea> monitors;
        int primary;
        TPlacementRect expected;
    };
    // Worked examples. Too far right: the work area is 1920 wide and the window 1400, so left
    // becomes 1920 - 1400 = 520. Below the task bar: the work area is 1040 high and the window
    // 400, so top becomes 640. Monitor on the left: 100 + (-1280) = -1180. With extreme values,
    // height is INT_MAX and width INT_MIN. The expected bounds demand clamping without overflow:
    // width MinWindowWidth, height 1040, placed at the primary's right edge.
    const Case cases[] = {
        {"on the second monitor", {40, 30, 900, 1400, wsNormal, 1}, twoMonitors, 0, {1960, 30, 1400, 900}},
        {"second monitor removed: same offset on the primary",
         {40, 30, 900, 1400, wsNormal, 1},
         primaryOnly,
         0,
         {40, 30, 1400, 900}},
        {"negative monitor number", {40, 30, 900, 1400, wsNormal, -1}, leftAndPrimary, 1, {40, 30, 1400, 900}},
        {"monitor on the left", {100, 50, 600, 800, wsNormal, 0}, leftAndPrimary, 1, {-1180, 50, 800, 600}},
        {"too far right: kept inside the work area",
         {1000, 30, 900, 1400, wsNormal, 0},
         primaryOnly,
         0,
         {520, 30, 1400, 900}},
        {"below the task bar", {40, 1000, 400, 600, wsNormal, 0}, twoMonitors, 0, {40, 640, 600, 400}},
        {"lies on no monitor: brought onto the primary",
         {-5000, 30, 900, 1400, wsNormal, 1},
         twoMonitors,
         0,
         {0, 30, 1400, 900}},
        {"larger than the monitor", {0, 0, 5000, 9000, wsNormal, 0}, twoMonitors, 0, {0, 0, 1920, 1040}},
        {"no size", {40, 30, 0, -5, wsNormal, 0}, twoMonitors, 0, {40, 30, MinWindowWidth, MinWindowHeight}},
        {"extreme values",
         {INT_MAX, INT_MIN, INT_MAX, INT_MIN, wsNormal, 1},
         twoMonitors,
         0,
         {1920 - MinWindowWidth, 0, MinWindowWidth, 1040}},
    };
    for (const Case &c : cases) {
        const TRestoredPlacement restored = RestorePlacement(c.stored, true, c.monitors, c.primary);
        // The message prints the actual bounds, since TPlacementRect may have no printer of its
        // own.
        EXPECT_EQ(restored.Bounds, c.expected) << c.what << ": " << restored.Bounds.Left << "," << restored.Bounds.Top
                                               << " " << restored.Bounds.Width << "x" << restored.Bounds.Height;
    }
}

TEST(WindowPlacement, OnlyStateTwoMaximizes)
{
    // State 7 is not a known state. Minimized, normal and unknown states all restore as normal.
    for (int state : {int(wsNormal), int(wsMinimized), int(wsMaximized), 7}) {
        const TRestoredPlacement restored = RestorePlacement({40, 30, 900, 1400, state, 0}, true, twoMonitors, 0);
        EXPECT_EQ(restored.Maximized, state == wsMaximized) << state;
        // The normal geometry is restored in every state, so a maximized window can still be
        // un-maximized to its stored size.
        EXPECT_EQ(restored.Bounds, (TPlacementRect{40, 30, 1400, 900})) << "normal geometry kept";
    }
}

// --- store ----------------------------------------------------------------------------------

TEST(WindowPlacementStore, WritesTheSectionInItsKeyOrderAndReadsItBack)
{
    kxtest::TempDir dir;
    // The existing [View] section must survive the write.
    const QString userIni = dir.write("User.ini", "[View]\r\nZoom=100\r\n");
    const TWindowGeometry window{{1960, 30, 1400, 900}, wsNormal, 1};
    WriteWindowPlacementToRegistry(userIni, window, twoMonitors);

    // The new [Window] section is appended with CRLF line ends. Its keys come in the fixed order
    // Left, Top, Height, Width, WindowState, Monitor, with positions relative to monitor 1.
    EXPECT_EQ(kxtest::readBytes(userIni),
              QByteArray("[View]\r\nZoom=100\r\n[Window]\r\nLeft=40\r\nTop=30\r\nHeight=900\r\nWidth=1400\r\n"
                         "WindowState=0\r\nMonitor=1\r\n"));

    const TWindowGeometry somewhereElse{{100, 100, 640, 480}, wsNormal, 0};
    // somewhereElse is the window's current geometry. Because the section exists, the stored
    // values replace it entirely.
    const TRestoredPlacement restored = ReadWindowPlacementFromRegistry(userIni, somewhereElse, twoMonitors, 0);
    EXPECT_TRUE(restored.PositionGiven);
    EXPECT_FALSE(restored.Maximized);
    EXPECT_EQ(restored.Bounds, window.NormalBounds);
}

TEST(WindowPlacementStore, MaximizedWindowComesBackMaximizedWithItsNormalSize)
{
    kxtest::TempDir dir;
    const QString userIni = dir.write("User.ini", "");
    // Stored as maximized with normal bounds 200,100 1000x700. Reading restores both the flag and
    // those bounds.
    WriteWindowPlacementToRegistry(userIni, {{200, 100, 1000, 700}, wsMaximized, 0}, twoMonitors);
    const TRestoredPlacement restored =
        ReadWindowPlacementFromRegistry(userIni, {{0, 0, 640, 480}, wsNormal, 0}, twoMonitors, 0);
    EXPECT_TRUE(restored.Maximized);
    EXPECT_EQ(restored.Bounds, (TPlacementRect{200, 100, 1000, 700}));
}

TEST(WindowPlacementStore, WithoutSectionTheWindowStaysWhereItIsOnAnyMonitor)
{
    kxtest::TempDir dir;
    const QString userIni = dir.write("User.ini", "[View]\r\nZoom=100\r\n");
    const TWindowGeometry onSecond{{2000, 100, 800, 600}, wsMaximized, 1};
    // Without a [Window] section PositionGiven is false. The current normal bounds on monitor 1
    // are returned as they are, even though they lie on a secondary monitor.
    const TRestoredPlacement restored = ReadWindowPlacementFromRegistry(userIni, onSecond, twoMonitors, 0);
    EXPECT_FALSE(restored.PositionGiven);
    EXPECT_FALSE(restored.Maximized) << "the state becomes normal";
    EXPECT_EQ(restored.Bounds, onSecond.NormalBounds);
}

TEST(WindowPlacementStore, ReadsTheFixtureAndDefaultsUnreadableKeys)
{
    kxtest::TempDir dir;
    // The section name is lowercase and is still found. WindowState=1 does not maximize.
    const QString userIni = dir.write("User.ini", "[window]\r\nLeft=40\r\nTop=abc\r\nHeight=900\r\nWidth=$578\r\n"
                                                  "WindowState=1\r\nMonitor=1\r\n");
    // Top unreadable: the current window's top relative to its monitor (20) is kept.
    const TWindowGeometry current{{0, 20, 640, 480}, wsNormal, 0};
    const TRestoredPlacement restored = ReadWindowPlacementFromRegistry(userIni, current, twoMonitors, 0);
    EXPECT_TRUE(restored.PositionGiven);
    EXPECT_FALSE(restored.Maximized);
    // Left 40 on monitor 1 gives 1960. The unreadable Top falls back to 20 relative to monitor 0,
    // and monitor 1's top is 0, so 20 stays.
    EXPECT_EQ(restored.Bounds, (TPlacementRect{1960, 20, 1400, 900}));
}

TEST(WindowPlacementStore, ANameThatIsNoFileUsesTheUsersConfigurationFolder)
{
    kxtest::TempDir dir;
    ScopedEnv configHome("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    const QString key = QStringLiteral("Software\\Zel\\KX Monitor");
    // A key that names no existing file maps to Registry.ini under XDG_CONFIG_HOME. The path drops
    // the leading "Software" and turns each backslash into a folder level. The section is the key
    // plus "\Window".
    const TPlacementStore store = PlacementStoreFor(key);
    EXPECT_EQ(store.FileName, dir.file("config/Zel/KX Monitor/Registry.ini"));
    EXPECT_EQ(store.Section, key + QStringLiteral("\\Window"));

    const TWindowGeometry window{{300, 200, 1000, 700}, wsNormal, 0};
    WriteWindowPlacementToRegistry(key, window, twoMonitors);
    ASSERT_TRUE(QFileInfo(store.FileName).isFile());
    const TRestoredPlacement restored =
        ReadWindowPlacementFromRegistry(key, {{0, 0, 640, 480}, wsNormal, 0}, twoMonitors, 0);
    EXPECT_TRUE(restored.PositionGiven);
    EXPECT_EQ(restored.Bounds, window.NormalBounds);

    // dir.write creates the file, so the name is an existing file, and then the section is plain
    // "Window".
    EXPECT_EQ(PlacementStoreFor(dir.write("User.ini", "")).Section, QStringLiteral("Window"));
}

TEST(WindowPlacementStore, AStoreThatCannotBeWrittenRaises)
{
    kxtest::TempDir dir;
    // XDG_CONFIG_HOME names a regular file, so the folder for Registry.ini cannot be created, and
    // the write must throw EKXError rather than fail silently.
    const QString blocker = dir.write("config", "a file where a folder should be");
    ScopedEnv configHome("XDG_CONFIG_HOME", blocker.toUtf8());
    EXPECT_THROW(
        WriteWindowPlacementToRegistry(QStringLiteral("Software\\Zel"), {{0, 0, 640, 480}, wsNormal, 0}, twoMonitors),
        EKXError);
}

TEST(WindowPlacement, SystemMonitorsComeFromTheWindowSystem)
{
    const QList<TMonitorArea> monitors = SystemMonitors();
    // Run under the offscreen platform, which has one screen. MonitorIndex gives -1 for a null
    // window.
    ASSERT_FALSE(monitors.isEmpty()) << "the offscreen platform has one screen";
    EXPECT_GT(monitors[PrimaryMonitorIndex()].Bounds.Width, 0);
    EXPECT_EQ(MonitorIndex(nullptr), -1);
}

// --- shell ----------------------------------------------------------------------------------

TEST(ShellExec, StartsAProgramWithArgumentsAndNoShell)
{
    kxtest::TempDir dir;
    // Blanks, ';' and '$(…)' reach the program as parts of one argument.
    const QString target = dir.file("a b;$(echo x).txt");
    // The quotes keep the blanks inside one argument. seStarted is returned before touch has run,
    // hence the polling that follows.
    EXPECT_EQ(ShellExec(0, QString(), QStringLiteral("touch"), QStringLiteral("\"%1\"").arg(target), QString(), 1),
              seStarted);
    EXPECT_TRUE(eventually([&] { return QFileInfo::exists(target); }));

    // The working folder, and the operation "open".
    EXPECT_EQ(
        ShellExec(0, QStringLiteral("open"), QStringLiteral("touch"), QStringLiteral("relative.txt"), dir.path(), 1),
        seStarted);
    EXPECT_TRUE(eventually([&] { return QFileInfo::exists(dir.file("relative.txt")); }));
}

TEST(ShellExec, DocumentsFoldersAndUrlsGoToTheDesktopOpener)
{
    kxtest::TempDir dir;
    const QString log = dir.file("opened.txt");
    // The fake opener appends its first argument to the log. Prefixing PATH makes it shadow any
    // installed xdg-open.
    writeExecutable(dir, "bin/xdg-open",
                    QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(log).toUtf8());
    ScopedEnv path("PATH", dir.file("bin").toUtf8() + ":" + qgetenv("PATH"));

    const QString document = dir.write("report.pdf", "%PDF-1.4");
    // The parameters ("ignored") are not passed on: the log must contain the document path.
    EXPECT_EQ(ShellExec(0, QString(), document, QStringLiteral("ignored"), QString(), 1), seStarted);
    EXPECT_TRUE(eventually([&] { return kxtest::readBytes(log).contains(document.toUtf8()); }));

    EXPECT_EQ(ShellExec(0, QStringLiteral("explore"), dir.path(), QString(), QString(), 1), seStarted);
    // The trailing newline checks that the folder path is the whole first argument, not a prefix
    // of it.
    EXPECT_TRUE(eventually([&] { return kxtest::readBytes(log).contains(dir.path().toUtf8() + "\n"); }));

    // A URL containing a blank must reach the opener as a single argument.
    EXPECT_EQ(ShellExec(0, QString(), QStringLiteral("https://example.invalid/a b"), QString(), QString(), 1),
              seStarted);
    EXPECT_TRUE(eventually([&] { return kxtest::readBytes(log).contains("https://example.invalid/a b\n"); }));
}

TEST(ShellExec, FailuresAreReportedByTheirCodes)
{
    kxtest::TempDir dir;
    const QString document = dir.write("report.txt", "x");
    // An empty file name and a missing working folder count as file-not-found. Unsupported verbs
    // on a document report seNoAssociation.
    EXPECT_EQ(ShellExec(0, QString(), QStringLiteral("no-such-program-kx"), QString(), QString(), 1), seFileNotFound);
    EXPECT_EQ(ShellExec(0, QString(), dir.file("missing.txt"), QString(), QString(), 1), seFileNotFound);
    EXPECT_EQ(ShellExec(0, QString(), QString(), QString(), QString(), 1), seFileNotFound);
    EXPECT_EQ(ShellExec(0, QString(), QStringLiteral("touch"), QString(), dir.file("no-folder"), 1), seFileNotFound);
    EXPECT_EQ(ShellExec(0, QStringLiteral("print"), document, QString(), QString(), 1), seNoAssociation);
    EXPECT_EQ(ShellExec(0, QStringLiteral("explore"), document, QString(), QString(), 1), seNoAssociation);

    // Declared only here, so the calls above used the real PATH. The folder does not exist, so no
    // xdg-open can be found.
    ScopedEnv path("PATH", dir.file("empty-bin").toUtf8());
    EXPECT_EQ(ShellExec(0, QString(), document, QString(), QString(), 1), seNoAssociation) << "no desktop opener";
}

// --- file associations -----------------------------------------------------------------------

class AssociatedProgram : public ::testing::Test
{
protected:
    // Members are built in declaration order, and dir is declared before the ScopedEnv members, so
    // dir.file() is usable here. Reordering the members would break this.
    AssociatedProgram()
        : configHome("XDG_CONFIG_HOME", dir.file("config").toUtf8()),
          configDirs("XDG_CONFIG_DIRS", dir.file("etc-xdg").toUtf8()),
          dataHome("XDG_DATA_HOME", dir.file("data").toUtf8()),
          dataDirs("XDG_DATA_DIRS", isolatedDataDir(dir).toUtf8()), currentDesktop("XDG_CURRENT_DESKTOP", "KxTest")
    {
        // The program path contains a blank, so the Exec line quotes it. %f is the field code for
        // the file.
        viewer = writeExecutable(dir, "bin/kx viewer", "#!/bin/sh\n");
        dir.write(
            "data/applications/kxtest-viewer.desktop",
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"%1\" %f\n").arg(viewer).toUtf8());
    }

    void SetUp() override
    {
        // The constructor has already run, so the environment is set even when the test is
        // skipped.
        if (!QFileInfo(dir.file("share/mime")).isDir())
            GTEST_SKIP() << "no shared MIME database on this machine";
    }

    // A system data folder of our own, so that no installed program's associations
    // interfere; only the system's shared MIME database is linked into it.
    static QString isolatedDataDir(const kxtest::TempDir &dir)
    {
        // QFile::link creates a symbolic link. If no MIME folder exists the link is not made, and
        // SetUp then skips the tests.
        const QString systemMime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                          QStandardPaths::LocateDirectory);
        QDir().mkpath(dir.file("share"));
        if (!systemMime.isEmpty())
            QFile::link(systemMime, dir.file("share/mime"));
        return dir.file("share");
    }

    kxtest::TempDir dir;
    ScopedEnv configHome, configDirs, dataHome, dataDirs, currentDesktop;
    QString viewer;
};

TEST_F(AssociatedProgram, DefaultApplicationOfTheUserWithOrWithoutDot)
{
    // missing.desktop has no file, so the next entry in the list is taken. The extension matches
    // with or without its dot and in any case.
    dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;kxtest-viewer.desktop;\n");
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("txt")), viewer);
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral(".txt")), viewer);
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral(".TXT")), viewer);
}

TEST_F(AssociatedProgram, ProgramFoundOnTheSearchPathAndThroughRefinedTypes)
{
    // A C source is plain text too; the entry names its program without a folder.
    ScopedEnv path("PATH", dir.file("bin").toUtf8());
    writeExecutable(dir, "bin/kxedit", "#!/bin/sh\n");
    dir.write("data/applications/vendor/kxedit.desktop", "[Desktop Entry]\nExec=env A=1 kxedit %U\n");
    dir.write("data/applications/mimeapps.list", "[Added Associations]\ntext/plain=vendor-kxedit.desktop\n");
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("c")), dir.file("bin/kxedit"));
}

TEST_F(AssociatedProgram, DesktopListsAndCacheInTheirOrder)
{
    // The cache lies in the system data folder, which has the lowest priority of the three sources
    // tried in turn here.
    dir.write("share/applications/mimeinfo.cache", "[MIME Cache]\nimage/png=kxtest-viewer.desktop;\n");
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("png")), viewer) << "announced in the cache";

    dir.write("config/mimeapps.list", "[Removed Associations]\nimage/png=kxtest-viewer.desktop;\n");
    // The user's Removed Associations hide an association announced in the cache.
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("png")), QString()) << "removed by the user";

    writeExecutable(dir, "bin/other", "#!/bin/sh\n");
    dir.write("data/applications/other.desktop",
              QStringLiteral("[Desktop Entry]\nExec=%1\n").arg(dir.file("bin/other")).toUtf8());
    // The desktop-specific list beats the others and names an entry found in XDG_DATA_HOME.
    dir.write("config/kxtest-mimeapps.list", "[Default Applications]\nimage/png=other.desktop\n");
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("png")), dir.file("bin/other")) << "desktop-specific default";
}

TEST_F(AssociatedProgram, UnresolvedGivesTheEmptyText)
{
    // Neither type can be resolved: one entry is Hidden, the other names a program that does not
    // exist. The empty cache offers nothing else, and unknown, empty and "." extensions give empty
    // text.
    dir.write("config/mimeapps.list", "[Default Applications]\n"
                                      "text/plain=kxtest-hidden.desktop\n"
                                      "image/png=kxtest-gone.desktop\n");
    dir.write("data/applications/kxtest-hidden.desktop",
              QStringLiteral("[Desktop Entry]\nHidden=true\nExec=%1\n").arg(viewer).toUtf8());
    dir.write("data/applications/kxtest-gone.desktop", "[Desktop Entry]\nExec=/nonexistent/program %f\n");
    dir.write("share/applications/mimeinfo.cache", "[MIME Cache]\n");
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("txt")), QString());
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("png")), QString());
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral(".no-such-extension-kx")), QString());
    EXPECT_EQ(GetAssociatedProgram(QString()), QString());
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral(".")), QString());
}

TEST_F(AssociatedProgram, PathsLongerThan260CharactersAreRefused)
{
    // mid() strips the TempDir path and its slash, because writeExecutable takes a name relative
    // to dir.
    const QString deep = dir.file(QStringLiteral("bin/") + QString(250, QLatin1Char('d')) + QStringLiteral("/prog"));
    writeExecutable(dir, deep.mid(dir.path().size() + 1), "#!/bin/sh\n");
    ASSERT_TRUE(QFileInfo(deep).isExecutable());
    dir.write("data/applications/kxtest-long.desktop", QStringLiteral("[Desktop Entry]\nExec=%1\n").arg(deep).toUtf8());
    dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=kxtest-long.desktop\n");
    ASSERT_GT(deep.size(), 260);
    // The program exists and is executable, so only the path length can cause the refusal.
    EXPECT_EQ(GetAssociatedProgram(QStringLiteral("txt")), QString());
}

// --- names ------------------------------------------------------------------------------------

TEST(Names, ComputerAndUserNamesWithinTheirLimits)
{
    // The computer name is at most 15 characters and has no domain part.
    const QString computer = GetComputerName();
    EXPECT_FALSE(computer.isEmpty());
    EXPECT_LE(computer.size(), 15);
    EXPECT_FALSE(computer.contains(QLatin1Char('.')));

    const QString user = GetWindowsUserName();
    EXPECT_FALSE(user.isEmpty());
    EXPECT_LE(user.size(), 127);
}

// --- TCP probe --------------------------------------------------------------------------------

TEST(PingTCPPort, TrueOnlyForAListeningPortAtADottedAddress)
{
    // The listener must stay in scope for the whole test, or the open port would close.
    LoopbackListener server;
    const quint16 open = server.port();
    ASSERT_NE(open, 0);
    EXPECT_TRUE(PingTCPPort(QStringLiteral("127.0.0.1"), open));
    EXPECT_FALSE(PingTCPPort(QStringLiteral("127.0.0.1"), closedPort()));

    // Only four decimal octets of ASCII digits are accepted. Host names, the short form, trailing
    // blanks, an octet above 255, IPv6, an embedded NUL and a non-ASCII digit all give false.
    for (const QString &notAnAddress :
         {QStringLiteral("localhost"), QString(), QStringLiteral("127.1"), QStringLiteral("127.0.0.1 "),
          QStringLiteral("256.0.0.1"), QStringLiteral("::1"),
          QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x"), QStringLiteral("127.0.0.\u0661")})
        EXPECT_FALSE(PingTCPPort(notAnAddress, open)) << notAnAddress.toStdString();
}

TEST(PingTCPPort, AnUnansweredAddressGivesUpAfterTheTimeOut)
{
    // A documentation address: nothing answers (or the network refuses at once).
    EXPECT_FALSE(PingTCPPort(QStringLiteral("192.0.2.1"), 9, 200));
}

TEST(PingTCPPort, NeverLeaksItsSocket)
{
    LoopbackListener server;
    ASSERT_NE(server.port(), 0);
    const quint16 closed = closedPort();

    // The loop covers a success, a refusal and a timeout. Twenty rounds of each would show even
    // one leaked descriptor per probe.
    const int before = openDescriptorCount();
    for (int i = 0; i < 20; ++i) {
        PingTCPPort(QStringLiteral("127.0.0.1"), server.port());
        PingTCPPort(QStringLiteral("127.0.0.1"), closed);
        PingTCPPort(QStringLiteral("192.0.2.1"), 9, 1);
    }
    EXPECT_EQ(openDescriptorCount(), before);
}
