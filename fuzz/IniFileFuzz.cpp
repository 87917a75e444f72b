// Arbitrary bytes as an INI document: every section and key is read, one key is
// written, and the document is saved and read again. Nothing may crash, the written
// key must read back, and every line the write did not concern must stay as it was.
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadEverything(kx::TMemIniFile &ini)
{
    for (const QString &section : ini.ReadSections()) {
        Check(ini.SectionExists(section));
        for (const QString &key : ini.ReadSection(section)) {
            Check(ini.ValueExists(section, key));
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, 0);
            ini.ReadFloat(section, key, 0);
        }
        ini.ReadSectionValues(section);
    }
}

// The lines of `after` are those of `before` with at most one line replaced, or with
// one key line inserted, or with a section header and its key line appended.
void CheckOnlyOneChange(const QStringList &before, const QStringList &after)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype removed = before.size() - prefix - suffix;
    const qsizetype added = after.size() - prefix - suffix;
    Check((removed == 0 && added <= 2) || (removed == 1 && added == 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    kx::TMemIniFile ini;
    ini.LoadFromBytes(bytes);
    ReadEverything(ini);

    const QStringList before = ini.GetStrings();
    const QStringList sections = ini.ReadSections();
    const QString key = QStringLiteral("KxFuzzKey");
    const QString value = QStringLiteral("v=1 \u00E9");
    bool sectionExisted = false, keyExisted = false;
    auto write = [&](const QString &section) {
        sectionExisted = ini.SectionExists(section);
        keyExisted = ini.ValueExists(section, key);
        ini.WriteString(section, key, value);
    };
    QString section = sections.isEmpty() ? QStringLiteral("KxFuzz") : sections.front();
    try {
        write(section);
    } catch (const EKxIniWriteError &) {
        section = QStringLiteral("KxFuzz"); // a name read from the file that cannot be written, e.g. "[]"
        write(section);
    }

    kx::TMemIniFile again;
    again.LoadFromBytes(ini.SaveToBytes());
    Check(again.ReadString(section, key, QString()) == value);
    CheckOnlyOneChange(before, again.GetStrings());
    ReadEverything(again);

    // Deleting a new key gives back the original lines, and the header of the
    // section when the write created it.
    again.DeleteKey(section, key);
    if (!keyExisted) {
        QStringList restored = again.GetStrings();
        if (!sectionExisted) {
            Check(!restored.isEmpty() && restored.takeLast() == u'[' + section + u']');
        }
        Check(restored == before);
    }

    for (const QString &name : sections)
        again.EraseSection(name);
    Check(again.ReadSections().size() <= 1);
    return 0;
}
