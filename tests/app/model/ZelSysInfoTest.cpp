/*
 * Tests the helpers that find the network server a program path lies on. A mount table text is
 * parsed into entries, and a path is matched against their mount points. The server is then taken
 * from the matching entry's source according to its file-system type. Separately, a server is read
 * from a path starting with two separators, and GetServerFromPath falls back to the local computer
 * name. The sample table covers CIFS, NFS with a bracketed IPv6 host, sshfs, davfs, gvfs, a \040
 * escape for a space, a local disk mounted inside a share, two mounts on one point and a line with
 * too few fields.
 */
#include "app/model/ZelSysInfo.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace ZelSysInfo;

namespace {

// A mount table as the kernel writes it: source, mount point, type, options, two numbers.
const char *const MountTable = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                               "proc /proc proc rw,nosuid 0 0\n"
                               "//srv/share /mnt/tools cifs rw,vers=3.0,addr=10.0.0.5 0 0\n"
                               "nfssrv:/export/apps /opt/net nfs4 rw,addr=10.0.0.6 0 0\n"
                               "[fd00::7]:/export /opt/net6 nfs rw 0 0\n"
                               "u@sshsrv:/apps /home/u/remote fuse.sshfs rw,user_id=1000 0 0\n"
                               "https://davsrv:8443/dav /mnt/dav davfs rw 0 0\n"
                               "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid 0 0\n"
                               "//winsrv/Program\\040Files /mnt/Program\\040Files cifs rw 0 0\n"
                               "/dev/sdb1 /mnt/tools/local ext4 rw 0 0\n"
                               "//old/share /srv/stacked cifs rw 0 0\n"
                               "//new/share /srv/stacked cifs rw 0 0\n"
                               "broken-line\n";

} // namespace

TEST(ZelSysInfo, ParseMountTableDecodesEscapesAndSkipsShortLines)
{
    // The table has 13 lines and "broken-line" has too few fields, so 12 entries remain. Entry 8
    // shows \040 decoded to a space in both its source and its mount point.
    const QList<TMountEntry> mounts = ParseMountTable(QString::fromLatin1(MountTable));
    ASSERT_EQ(mounts.size(), 12);
    EXPECT_EQ(mounts[2], (TMountEntry{"//srv/share", "/mnt/tools", "cifs"}));
    EXPECT_EQ(mounts[8], (TMountEntry{"//winsrv/Program Files", "/mnt/Program Files", "cifs"}));
    EXPECT_EQ(mounts.last().MountPoint, "/srv/stacked");
    // Empty text gives an empty list.
    EXPECT_TRUE(ParseMountTable(u"").isEmpty());
}

TEST(ZelSysInfo, NetworkServerOfPathByMountTable)
{
    const QList<TMountEntry> mounts = ParseMountTable(QString::fromLatin1(MountTable));
    // Each path is matched against mount points on folder boundaries, and the deepest match
    // decides: the ext4 disk at /mnt/tools/local hides the share above it. For two mounts on one
    // point the later one wins. Under gvfs the server is read from the folder's "server=" or
    // "host=" part, and the gvfs folder itself gives no server.
    const struct
    {
        const char *Path;
        const char *Server;
    } cases[] = {
        {"/mnt/tools/kxm/KXMonitor", "srv"},
        {"/mnt/tools", "srv"},
        {"/mnt/toolsX/KXMonitor", ""},      // a prefix that is no folder boundary
        {"/mnt/tools/local/KXMonitor", ""}, // a local disk mounted inside the share
        {"/opt/net/KXMonitor", "nfssrv"},
        {"/opt/net6/KXMonitor", "fd00::7"},
        {"/home/u/remote/bin/KXMonitor", "sshsrv"},
        {"/mnt/dav/KXMonitor", "davsrv"},
        {"/run/user/1000/gvfs/smb-share:server=srv2,share=x/KXMonitor", "srv2"},
        {"/run/user/1000/gvfs/sftp:host=host3,user=u/KXMonitor", "host3"},
        {"/run/user/1000/gvfs", ""},
        {"/mnt/Program Files/KX/KXMonitor", "winsrv"},
        {"/srv/stacked/KXMonitor", "new"}, // the later of two mounts on one point
        {"/usr/bin/KXMonitor", ""},
        {"/proc/self/exe", ""},
    };
    // SCOPED_TRACE labels any failure with the path being tested.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(NetworkServerOfPath(c.Path, mounts), QString::fromLatin1(c.Server));
    }
    // With no mounts at all, no path has a server.
    EXPECT_EQ(NetworkServerOfPath("/mnt/tools/x", {}), "");
}

// The type is compared without regard to case, as CIFS shows. cifs and smb3 take the name between
// the leading "//" and the next '/'. nfs takes the text before ':' and strips brackets. sshfs
// takes the text after the last '@' before the ':'. Other types give nothing even when the source
// looks like a network path.
TEST(ZelSysInfo, ServerFromMountSourceByType)
{
    const struct
    {
        const char *Type;
        const char *Source;
        const char *Server;
    } cases[] = {
        {"cifs", "//srv/share", "srv"},
        {"smb3", "//srv", "srv"},
        {"CIFS", "//Srv/share/sub", "Srv"},
        {"nfs", "nfssrv:/export", "nfssrv"},
        {"nfs4", "[::1]:/export", "::1"},
        {"nfs", "no-colon", ""},
        {"nfs", "[unclosed:/x", ""},
        {"fuse.sshfs", "user@sshsrv:/apps", "sshsrv"},
        {"fuse.sshfs", "sshsrv:", "sshsrv"},
        {"fuse.sshfs", "a@b@sshsrv:/x", "sshsrv"},
        {"fuse.sshfs", "u@sshsrv:/a@b[1]", "sshsrv"}, // '@' and '[' in the remote path
        {"sshfs", "user@[fe80::1]:/x", "fe80::1"},
        {"fuse.sshfs", ":/x", ""},
        {"ext4", "/dev/sda1", ""},
        {"tmpfs", "//looks/like/unc", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        EXPECT_EQ(ServerFromMountSource(c.Type, c.Source), QString::fromLatin1(c.Server));
    }
}

// The leading two separators may be backslashes, slashes or a mix, and the server is the segment
// up to the next separator. A third separator right after them, or a doubled separator later in
// the path, gives no server.
TEST(ZelSysInfo, ServerFromUNCPathOnlyForALeadingPairOfSeparators)
{
    const struct
    {
        const char *Path;
        const char *Server;
    } cases[] = {
        {"\\\\srv\\share\\dir\\app.exe", "srv"},
        {"\\\\srv", "srv"},
        {"//srv/share/dir", "srv"},
        {"\\\\srv/share", "srv"},
        {"\\\\", ""},
        {"\\\\\\x", ""},
        {"C:\\data\\\\srv\\x", ""}, // a doubled separator in the middle is no network path
        {"/opt//srv/x", ""},
        {"\\srv\\share", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(ServerFromUNCPath(QString::fromLatin1(c.Path)), QString::fromLatin1(c.Server));
    }
}

// The expected name is a bare host name, with no domain part and no path characters.
TEST(ZelSysInfo, ComputerNameIsTheHostNameWithoutDomain)
{
    const QString name = GetComputerNameWmi();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_FALSE(name.contains('/'));
}

// Paths starting with two separators give their server directly. Every local or unresolvable case
// falls back to the computer name, including an existing file in a temporary folder, a missing
// file, a relative name, empty text and a bare "\\\\".
TEST(ZelSysInfo, GetServerFromPathFallsBackToTheComputerName)
{
    const QString computer = GetComputerNameWmi();
    EXPECT_EQ(GetServerFromPath("\\\\srv\\share\\KXMonitor"), "srv");
    EXPECT_EQ(GetServerFromPath("//srv/share/KXMonitor"), "srv");
    // A local folder, a file that does not exist, a relative path and nothing at all.
    kxtest::TempDir dir;
    EXPECT_EQ(GetServerFromPath(dir.write("KXMonitor", "x")), computer);
    EXPECT_EQ(GetServerFromPath(dir.file("missing/KXMonitor")), computer);
    EXPECT_EQ(GetServerFromPath("KXMonitor"), computer);
    EXPECT_EQ(GetServerFromPath(""), computer);
    EXPECT_EQ(GetServerFromPath("\\\\"), computer);
}
