// The general helper library: files, folders, the network and text encodings.
#include "core/common/ZelLib.h"

#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <array>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace ZelLib {

namespace {

bool isSeparator(QChar c) { return kx::IsPathSeparator(c); }

} // namespace

// The separators are made local before the loop so every trailing one is chopped: "docs//" loses
// both slashes and gets one back as "docs/", and a name of only slashes, "//", ends as "/".
QString AddSlash(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    QString out = kx::ToLocalSeparators(fileName);
    while (out.endsWith(u'/'))
        out.chop(1);
    return out + u'/';
}

// QDir::mkpath makes every missing folder above the path and also gives true when the folder
// already exists; the empty path is refused before it reaches mkpath.
bool CheckDir(const QString &dir)
{
    const QString path = kx::ToLocalSeparators(dir);
    return !path.isEmpty() && QDir().mkpath(path);
}

// With the slash added to the root, "C:/Data" matches "c:\data\x.txt" and gives "x.txt", while
// "C:/Database/x" stops at the "b" against the slash and comes back unchanged.
QString GetRelativeFileName(const QString &rootDir, const QString &fileName)
{
    if (rootDir.isEmpty())
        return fileName;
    // Only a leading root is taken off: the same folder name deeper in the path is
    // part of the relative name.
    const QString root = KXLib::AddBackSlash(rootDir, KXLib::TPathReading::Script);
    // A name shorter than the root cannot begin with it, and this check also keeps the index of
    // the loop below within the name.
    if (fileName.size() < root.size())
        return fileName;
    for (qsizetype i = 0; i < root.size(); ++i) {
        const QChar a = root[i];
        const QChar b = fileName[i];
        // Two separators match whatever their kinds; any other pair is compared as one-character
        // texts with letter case ignored.
        const bool same = (isSeparator(a) && isSeparator(b))
                          || QStringView(&a, 1).compare(QStringView(&b, 1), Qt::CaseInsensitive) == 0;
        if (!same)
            return fileName;
    }
    return fileName.mid(root.size());
}

// --- network ----------------------------------------------------------------------------------------

namespace {

// The mount table writes blanks and the like in names as "\" and three octal digits.
QString unescapeMountField(const QByteArray &field)
{
    // Only a backslash followed by three octal digits whose value is below 256 is replaced ("\040"
    // becomes a blank); any other backslash is kept as it stands. The bytes are read as UTF-8 at
    // the end, so unescaped multi-byte names come out as proper characters.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// The type must match a list entry exactly, letter case included.
bool isNetworkFileSystem(QStringView type)
{
    static const std::array<QStringView, 15> types = {
        u"nfs", u"nfs4",  u"cifs",  u"smb3",      u"smbfs",      u"ncpfs",          u"afs",        u"ceph",
        u"9p",  u"sshfs", u"davfs", u"glusterfs", u"fuse.sshfs", u"fuse.glusterfs", u"fuse.rclone"};
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A slash is required after the mount point, so "/mnt/data2" does not lie under "/mnt/data"; the
// root "/" holds every path.
bool isUnderMountPoint(const QString &path, const QString &mountPoint)
{
    if (mountPoint == u"/")
        return true;
    return path == mountPoint || path.startsWith(mountPoint + u'/');
}

} // namespace

// Each line's second field is the mount point and its third the type. Because the test is ">=", a
// later line of the same length wins, so the last of stacked mounts counts. For "/mnt/nas/x" with
// "/" as ext4 and "/mnt/nas" as nfs4, the result is nfs4. Lines of fewer than three fields, such
// as the empty text after the final newline, are skipped.
QString MountTypeOf(const QString &absolutePath, QByteArrayView mountTable)
{
    qsizetype bestLength = -1;
    QString type;
    for (const QByteArray &line : mountTable.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        const QString mountPoint = unescapeMountField(fields[1]);
        if (mountPoint.size() >= bestLength && isUnderMountPoint(absolutePath, mountPoint)) {
            bestLength = mountPoint.size();
            type = QString::fromUtf8(fields[2]);
        }
    }
    return type;
}

// Share names are recognised from the text alone; the other names need the mount table, and give
// false when it cannot be read. A relative name is resolved against the current folder before the
// lookup.
bool IsNetworkFile(const QString &fileName)
{
    if (fileName.startsWith(u"\\\\") || fileName.startsWith(u"//"))
        return true;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QString path = QFileInfo(kx::ToLocalSeparators(fileName)).absoluteFilePath();
    return isNetworkFileSystem(MountTypeOf(path, mounts.readAll()));
}

bool IsDirectoryWriteable(const QString &dir)
{
    const QString path = kx::ToLocalSeparators(dir);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    QTemporaryFile probe(AddSlash(path) + QStringLiteral("chk_XXXXXX.tmp"));
    return probe.open(); // removed when the probe goes
}

// The list holds one entry per address of an interface, so the flags and the address are tested
// together on each entry. Entries with no IPv4 or IPv6 address do not count. The loop stops at the
// first entry that qualifies, and the list is freed on every path after getifaddrs succeeds.
bool IsInternetConnected()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs *entry = list; entry && !connected; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        const bool usable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        const bool hasAddress =
            entry->ifa_addr && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        connected = usable && hasAddress;
    }
    freeifaddrs(list);
    return connected;
}

// --- encodings ------------------------------------------------------------------------------------------

namespace {

// Pairs a Windows code page number with the name passed to the converters in FromName.
struct CodePageName
{
    int CodePage;
    const char *Name;
};

// Windows code pages and the names the converters know them by.
constexpr CodePageName kCodePages[] = {
    {437, "IBM437"},        {737, "ibm-737"},       {775, "IBM775"},        {850, "IBM850"},
    {852, "IBM852"},        {855, "IBM855"},        {857, "IBM857"},        {858, "IBM00858"},
    {860, "IBM860"},        {861, "IBM861"},        {862, "IBM862"},        {863, "IBM863"},
    {864, "IBM864"},        {865, "IBM865"},        {866, "IBM866"},        {869, "IBM869"},
    {874, "windows-874"},   {932, "Shift_JIS"},     {936, "GBK"},           {949, "windows-949"},
    {950, "Big5"},          {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {1250, "windows-1250"},
    {1251, "windows-1251"}, {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"},
    {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"}, {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},    {20127, "US-ASCII"},    {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"},
    {51932, "EUC-JP"},      {51949, "EUC-KR"},      {54936, "GB18030"},
};

bool isUtf8Name(const QString &name)
{
    return name.compare(u"utf-8", Qt::CaseInsensitive) == 0 || name.compare(u"utf8", Qt::CaseInsensitive) == 0;
}

bool isWindows1252Name(const QString &name)
{
    return name.compare(u"windows-1252", Qt::CaseInsensitive) == 0 || name.compare(u"cp1252", Qt::CaseInsensitive) == 0
           || name.compare(u"x-cp1252", Qt::CaseInsensitive) == 0;
}

} // namespace

TZelEncoding::TZelEncoding() = default;

// Converter names are taken only when they survive a Latin-1 round trip, because the converters
// take the name as bytes. Both directions must be valid here, since Decode and Encode later build
// their converters again from the stored name.
std::optional<TZelEncoding> TZelEncoding::FromName(const QString &name)
{
    if (isUtf8Name(name))
        return UTF8();
    // The program's own table, so that every byte comes back as it went in.
    if (isWindows1252Name(name))
        return TZelEncoding(Kind::Windows1252, QStringLiteral("windows-1252"));
    const QByteArray latin = name.toLatin1();
    if (name.isEmpty() || QString::fromLatin1(latin) != name)
        return std::nullopt;
    QStringDecoder decoder(latin.constData());
    QStringEncoder encoder(latin.constData());
    if (!decoder.isValid() || !encoder.isValid())
        return std::nullopt;
    return TZelEncoding(Kind::Converter, name);
}

// Code page 1252 has no entry in the table because both it and 0 are handled first. A table entry
// whose name the converter does not know still gives nothing, since the lookup ends in FromName.
std::optional<TZelEncoding> TZelEncoding::FromCodePage(int codePage)
{
    if (codePage == 0 || codePage == 1252)
        return TZelEncoding(Kind::Windows1252, QStringLiteral("windows-1252"));
    if (codePage == 65001)
        return UTF8();
    for (const CodePageName &entry : kCodePages) {
        if (entry.CodePage == codePage)
            return FromName(QString::fromLatin1(entry.Name));
    }
    return std::nullopt;
}

// For a Converter encoding a fresh decoder is made on each call, so no state is carried from one
// call to the next.
QString TZelEncoding::Decode(QByteArrayView bytes) const
{
    switch (m_kind) {
    case Kind::UTF8: return QString::fromUtf8(bytes);
    case Kind::Windows1252: return kx::DecodeWindows1252(bytes);
    case Kind::Converter: break;
    }
    QStringDecoder decoder(m_name.toLatin1().constData());
    return decoder.decode(bytes);
}

QByteArray TZelEncoding::Encode(QStringView text) const
{
    switch (m_kind) {
    case Kind::UTF8: return text.toUtf8();
    // Each UTF-16 unit is tested on its own; a unit that does not fit becomes one "?" byte.
    case Kind::Windows1252: {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const QStringView one(&c, 1);
            out.append(kx::FitsWindows1252(one) ? kx::EncodeWindows1252(one) : QByteArray("?"));
        }
        return out;
    }
    case Kind::Converter: break;
    }
    QStringEncoder encoder(m_name.toLatin1().constData());
    return encoder.encode(text);
}

// StrToIntDef gives -1 for a text that is not an integer, so "1252" goes to FromCodePage and
// "utf-16le" to FromName. A negative text such as "-5" is also sent to FromName. Any lookup that
// gives nothing, such as code page 99999, falls back to UTF-8.
TZelEncoding GetEncodingByName(const QString &encodingName)
{
    const int32_t codePage = KXLib::StrToIntDef(encodingName, -1);
    std::optional<TZelEncoding> encoding;
    if (codePage >= 0)
        encoding = TZelEncoding::FromCodePage(codePage);
    else if (!encodingName.isEmpty())
        encoding = TZelEncoding::FromName(encodingName);
    return encoding.value_or(TZelEncoding::UTF8());
}

} // namespace ZelLib
