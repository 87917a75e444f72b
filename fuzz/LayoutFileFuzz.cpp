// A layout file of any content (other stations, older versions, archives) is opened
// as a project layout file, every section is loaded into objects, which are written
// back at once, and all are saved again. Nothing may crash; every object loaded reads
// back from the file as the object writes itself, and loading the saved file again
// gives the same objects.
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXLayoutFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct TLoadedFile
{
    std::vector<KXLayoutFile::TLoadedObjects> Sections;
    QStringList Names;
};

TLoadedFile loadAll(kx::TMemIniFile &ini)
{
    TLoadedFile loaded;
    for (const QString &section : ini.ReadSections()) {
        if (section.isEmpty())
            continue; // "[]": no page or header of the program has that name
        loaded.Sections.push_back(KXLayoutFile::LoadSectionObjects(ini, section, ScopeProjectPage, nullptr));
        loaded.Names.append(section);
    }
    return loaded;
}

QStringList objectStrings(const TLoadedFile &loaded)
{
    QStringList strings;
    for (const auto &section : loaded.Sections) {
        for (const auto &obj : section.Objects)
            // Names compare as the file compares them: a key written again may take
            // the spelling of a duplicate line that reading had passed over.
            strings.append((obj->IniSection() + u'/' + obj->ObjName()).toCaseFolded() + u'=' + obj->PropsToString());
    }
    // Keys of duplicate sections are written to the first of them, so the order of
    // objects may change where a file has those; which objects there are may not.
    strings.sort();
    return strings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kx::TMemIniFile ini;
    ini.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    KXLayoutFile::PrepareProjectLayoutFile(ini);

    const TLoadedFile loaded = loadAll(ini);
    std::vector<TKXCustomObj *> objects;
    for (const auto &section : loaded.Sections) {
        for (const auto &obj : section.Objects)
            objects.push_back(obj.get());
    }
    KXLayoutFile::SaveObjects(objects);
    for (const TKXCustomObj *obj : objects)
        check(ini.ReadString(obj->IniSection(), obj->ObjName(), QString()) == obj->PropsToString());

    // Again from the lines written: how the bytes decode is the INI file's own round
    // trip, fuzzed on its own.
    kx::TMemIniFile again;
    again.SetStrings(ini.GetStrings());
    check(objectStrings(loadAll(again)) == objectStrings(loaded));
    return 0;
}
