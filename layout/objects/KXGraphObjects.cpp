/*
 * Keeps the registry of layout-object types and the factory built on it, and implements the base
 * object's scope, layout-file storage and default answers. Each registration fills one map entry
 * with the type info, a placeholder class info whose Create is createPlaceholder, and the class
 * the factory makes now. RegisterGraphObjClass later swaps only that current class. The factory
 * resolves a type number through GraphObjClass and calls that class's Create; the string and ini
 * readers first take the type from field 2. The storage methods write to the object's layout file
 * at once, each delete-and-write wrapped in a TLayoutFileBatch.
 */
#include "layout/objects/KXGraphObjects.h"

#include "core/common/ZelLang.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXGraphObjectsPlaceholder.h"
#include "layout/objects/KXLayoutFile.h"

#include <QtGlobal>
#include <array>
#include <map>
#include <optional>

// --- class infos -----------------------------------------------------------------------------

bool TKXObjClassInfo::InheritsFrom(const TKXObjClassInfo *ancestor) const
{
    // Walks the Parent chain starting with the class itself. A null ancestor is never matched,
    // because the loop stops at the first null, so it gives false.
    for (const TKXObjClassInfo *cls = this; cls; cls = cls->Parent) {
        if (cls == ancestor)
            return true;
    }
    return false;
}

// No parent and no Create, so the factory never makes a bare base object.
constinit const TKXObjClassInfo TKXCustomObj::ClassInfo{"TKXCustomObj", nullptr, nullptr};

namespace KXGraphObjects {
namespace {

// Indexed by TObjAlign value, so position 0 is oalNone.
constexpr std::array<const char16_t *, 6> kAlignNames = {u"None", u"Left", u"Top", u"Right", u"Bottom", u"Center"};

// What the registry holds of a type: its registration, the placeholder class made
// from it, and the class the factory makes now.
struct TRegisteredType
{
    std::optional<TKXObjTypeInfo> Info; // none while only a class was put in place
    // Until RegisterObjType fills it, it has no name and no Create, so PlaceholderObjClass answers
    // none for the entry.
    TKXObjClassInfo Placeholder{"", &TKXCustomObj::ClassInfo, nullptr};
    // May differ from Info->Class after RegisterGraphObjClass, and is the only field set for a
    // value given a class without registration.
    TKXCustomObjClass Current = nullptr;
    std::optional<TKXObjClassAnswers> Answers; // asked of the registered class once
};

// Built on first use, so registrations from the static initialisation of any module
// find it complete, whatever the order of initialisation. A map keeps every entry
// in place, so the placeholders' class infos never move.
std::map<int, TRegisteredType> &registry()
{
    static std::map<int, TRegisteredType> types;
    return types;
}

const TRegisteredType *registered(int objType)
{
    const auto it = registry().find(objType);
    return it != registry().end() ? &it->second : nullptr;
}

// The placeholders answer the class questions as the real class of their type does.
std::unique_ptr<TKXCustomObj> createPlaceholder(const TKXObjClassInfo &objClass, TKXProject *project)
{
    // The placeholder is found by the address of its class info, which is the info its Create was
    // called with.
    for (auto &[objType, entry] : registry()) {
        if (&entry.Placeholder != &objClass)
            continue;
        if (!entry.Answers) {
            // The registered class is asked, not Current, so the answers stay those of the real
            // class while a placeholder stands in for it. The object is made without a project and
            // thrown away.
            const std::unique_ptr<TKXCustomObj> real = entry.Info->Class->Create(*entry.Info->Class, nullptr);
            entry.Answers = TKXObjClassAnswers{real->IsCustomObj(), real->IsDashboardObj(), real->IsSatelliteObj(),
                                               real->UsesFont()};
        }
        return std::make_unique<TKXPlaceholderObj>(entry.Info->Type, &objClass, *entry.Answers, project);
    }
    return nullptr;
}

// Asks a class question of a type through an object of its class.
template <class Question>
bool askClassOf(int objType, Question question)
{
    // Goes through the current class, so with a placeholder in place the answers come from its
    // cached copies.
    const std::unique_ptr<TKXCustomObj> obj = CreateGraphObj(nullptr, objType);
    return obj && question(*obj);
}

// The type without class that stands for everything else.
const TKXObjTypeRegistrar undefRegistrar({otUndef, nullptr, u"Other", ZelLang::txtMiscellaneous});

} // namespace

void RegisterObjType(const TKXObjTypeInfo &info)
{
    // operator[] makes the entry on first registration.
    TRegisteredType &entry = registry()[info.Type];
    // Registering the same class again passes, and so does registering a type without class twice,
    // since both class pointers are null.
    if (entry.Info && entry.Info->Class != info.Class) {
        const auto name = [](TKXCustomObjClass cls) { return cls ? cls->ClassName : "no class"; };
        qFatal("Layout object type %d is registered by %s and by %s", int(info.Type), name(entry.Info->Class),
               name(info.Class));
    }
    entry.Info = info;
    // Only a class with Create gets a working placeholder. A type without class or an abstract
    // class gets an empty one, which PlaceholderObjClass rejects.
    const bool creatable = info.Class && info.Class->Create;
    entry.Placeholder = {creatable ? info.Class->ClassName : "", &TKXCustomObj::ClassInfo,
                         creatable ? &createPlaceholder : nullptr};
    // Re-registration also undoes any class put in place by RegisterGraphObjClass.
    entry.Current = info.Class;
    // Cleared so the next placeholder asks the newly registered class.
    entry.Answers.reset();
}

// Erases the registration, the placeholder info and the current class together.
void UnregisterObjType(int objType) { registry().erase(objType); }

const TKXObjTypeInfo *ObjTypeInfo(int objType)
{
    const TRegisteredType *entry = registered(objType);
    // An entry made only by RegisterGraphObjClass has no Info and counts as unregistered.
    return entry && entry->Info ? &*entry->Info : nullptr;
}

std::vector<const TKXObjTypeInfo *> ObjTypeInfos()
{
    std::vector<const TKXObjTypeInfo *> infos;
    // The map is ordered by key, so the list runs in ascending type value.
    for (const auto &[objType, entry] : registry())
        if (entry.Info)
            infos.push_back(&*entry.Info);
    return infos;
}

void RegisterGraphObjClass(TObjType objType, TKXCustomObjClass objClass)
{
    // Negative values are ignored. A non-negative unregistered value gets an entry with a class
    // but no registration or placeholder.
    if (objType >= 0)
        registry()[objType].Current = objClass;
}

TKXCustomObjClass PlaceholderObjClass(TObjType objType)
{
    const TRegisteredType *entry = registered(objType);
    return entry && entry->Placeholder.Create ? &entry->Placeholder : nullptr;
}

TKXCustomObjClass GraphObjClass(int objType)
{
    const TRegisteredType *entry = registered(objType);
    return entry ? entry->Current : nullptr;
}

std::unique_ptr<TKXCustomObj> CreateGraphObj(TKXProject *project, int objType)
{
    const TKXCustomObjClass cls = GraphObjClass(objType);
    // None for unknown values, types without class and classes with no Create.
    if (!cls || !cls->Create)
        return nullptr;
    return cls->Create(*cls, project);
}

QStringList SplitObjectString(const QString &s)
{
    QStringList fields;
    KXLib::DelimitedStrToArray(s, u',', fields, false);
    return fields;
}

int ObjTypeOfString(const QString &s)
{
    const QStringList fields = SplitObjectString(s);
    // A string of fewer than three fields has no type field, e.g. "0,1" gives -1.
    if (fields.size() <= ofObjType)
        return -1;
    // A field that is not an integer also gives -1.
    return KXLib::StrToIntDef(fields[ofObjType], -1);
}

bool IsObjectString(const QString &s)
{
    const TKXCustomObjClass cls = GraphObjClass(ObjTypeOfString(s));
    return cls && cls->Create;
}

std::unique_ptr<TKXCustomObj> CreateGraphObjFromString(TKXProject *project, const QString &s)
{
    const int objType = ObjTypeOfString(s);
    if (objType < 0)
        return nullptr;
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObj(project, objType);
    if (obj)
        obj->LoadFromString(s);
    return obj;
}

std::unique_ptr<TKXCustomObj> CreateGraphObjFromIni(TKXProject *project, kx::TCustomIniFile *ini,
                                                    const QString &section, uint32_t scope, const QString &ident)
{
    if (!ini)
        return nullptr;
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObjFromString(project, ini->ReadString(section, ident, QString()));
    if (!obj)
        return nullptr;
    // The object's section is still empty here, so the SaveToIni inside SetIniFile writes nothing.
    obj->SetIniFile(ini);
    obj->SetIniSection(section);
    // The section must be set before this call. The call deletes the key just read and writes the
    // object back under its name, which moves the key to the end of the section.
    obj->SetObjName(ident);
    // Last, so the given scope replaces the one read from the string.
    obj->SetScope(scope);
    return obj;
}

bool IsDashboardObjType(int objType)
{
    return askClassOf(objType, [](const TKXCustomObj &obj) { return obj.IsDashboardObj(); });
}

bool IsSatelliteObjType(int objType)
{
    return askClassOf(objType, [](const TKXCustomObj &obj) { return obj.IsSatelliteObj(); });
}

QString ObjAlignName(int align)
{
    // Negative values and values past the table give "Unknown".
    if (align < 0 || align >= int(kAlignNames.size()))
        return QStringLiteral("Unknown");
    return QString::fromUtf16(kAlignNames[align]);
}

TObjAlign ObjAlignFromName(const QString &name)
{
    for (int align = 0; align < int(kAlignNames.size()); ++align) {
        // An exact, case-sensitive comparison; "left" gives oalNone.
        if (name == QStringView(kAlignNames[align]))
            return TObjAlign(align);
    }
    return oalNone;
}

QString ObjTypeCaption(int objType)
{
    const TKXObjTypeInfo *info = ObjTypeInfo(objType);
    return info ? QString::fromUtf16(info->Caption) : QString();
}

int ObjTypeLangTextId(int objType)
{
    const TKXObjTypeInfo *info = ObjTypeInfo(objType);
    // An unregistered type falls back to the text of the "Other" type.
    return info ? info->LangTextId : ZelLang::txtMiscellaneous;
}

QString ObjTypeLangId(int objType) { return ZelLang::LangText(ObjTypeLangTextId(objType)); }

} // namespace KXGraphObjects

// --- TKXCustomObj ----------------------------------------------------------------------------

namespace {

constexpr TAlphaColor kDefaultColor = 0xE5FFFFFF;    // white at 90 % opacity
constexpr TAlphaColor kDefaultPenColor = 0xFFA9A9A9; // grey
constexpr float kDefaultPenSize = 0.5f;

// Focus colours by scope, class-library colours.
constexpr TColor kHotColorProjectHeader = 0x001B15AF;
constexpr TColor kHotColorProjectPage = 0x000070F0;
constexpr TColor kHotColorOther = 0x0072440C;

constexpr int kObjectTextId = 416;

} // namespace

// A new object counts as written by the running program until a string is loaded.
TKXCustomObj::TKXCustomObj(TKXProject *project) : m_project(project), m_lastSavedVersion(KXLib::ProgramVersion())
{
    SetColor(kDefaultColor);
    SetPenColor(kDefaultPenColor);
    SetPenSize(kDefaultPenSize);
}

TKXCustomObj::~TKXCustomObj() = default;

TKXCustomObjClass TKXCustomObj::ClassType() const { return &ClassInfo; }

void TKXCustomObj::SetScope(uint32_t scope)
{
    m_scope = scope;
    // Only scopes 6 and 14 get their own focus colour; 2, 10 and any other value share
    // kHotColorOther.
    switch (scope) {
    case ScopeProjectHeader: SetHotColor(kHotColorProjectHeader); break;
    case ScopeProjectPage: SetHotColor(kHotColorProjectPage); break;
    default: SetHotColor(kHotColorOther); break;
    }
}

void TKXCustomObj::SetIniFile(kx::TCustomIniFile *ini)
{
    // The same file again leaves the key where it is, without a delete and rewrite.
    if (ini == m_iniFile)
        return;
    // The key is removed from the old file before the switch; the object is then saved in the new
    // file under its present section.
    RemoveFromIni();
    m_iniFile = ini;
    SaveToIni();
}

void TKXCustomObj::MoveToIni(kx::TCustomIniFile *ini, const QString &section)
{
    // When the file changes, no batch is opened here; the SaveToIni below opens its own batch on
    // the new file.
    KXLayoutFile::TLayoutFileBatch batch(ini == m_iniFile ? ini : nullptr);
    // The old file and old section are both still set, so the right key goes.
    RemoveFromIni();
    m_iniFile = ini;
    m_iniSection = section;
    SaveToIni();
    batch.Commit();
}

void TKXCustomObj::SetObjName(const QString &name)
{
    if (m_iniFile && !name.isEmpty())
        KXLayoutFile::CheckKeyName(name); // before the old key goes
    KXLayoutFile::TLayoutFileBatch batch(m_iniFile);
    // The key is deleted under the old name, before the name changes.
    if (m_iniFile && m_iniFile->ValueExists(m_iniSection, ObjName()))
        m_iniFile->DeleteKey(m_iniSection, ObjName());
    TzelChartObj::SetObjName(name);
    // An empty name only takes the old key away, so the object leaves the file.
    if (!name.isEmpty())
        SaveToIni();
    batch.Commit();
}

void TKXCustomObj::SaveToIni() { SaveToIni(m_iniFile, m_iniSection); }

void TKXCustomObj::SaveToIni(kx::TCustomIniFile *ini, const QString &section)
{
    // Only a file together with a section replaces the current ones; a null file or an empty
    // section keeps both.
    if (ini && !section.isEmpty()) {
        m_iniFile = ini;
        m_iniSection = section;
    }
    // Without a section a key would land in a section of no name, which no reader
    // finds: an object pasted but not yet placed has none.
    if (!m_iniFile || m_iniSection.isEmpty() || ObjName().isEmpty())
        return;
    KXLayoutFile::TLayoutFileBatch batch(m_iniFile);
    m_iniFile->DeleteKey(m_iniSection, ObjName());
    m_iniFile->WriteString(m_iniSection, ObjName(), PropsToString());
    batch.Commit();
}

void TKXCustomObj::RemoveFromIni()
{
    if (m_iniFile && !ObjName().isEmpty())
        m_iniFile->DeleteKey(m_iniSection, ObjName());
}

bool TKXCustomObj::LoadFromIni(kx::TCustomIniFile *ini, const QString &section, const QString &ident)
{
    // The file and section are remembered even when there is no file to read.
    m_iniFile = ini;
    m_iniSection = section;
    if (!ini)
        return false;
    const bool loaded = LoadFromString(ini->ReadString(section, ident, QString()));
    if (ini->ValueExists(KXLayoutFile::DefaultSection, KXLayoutFile::ScopeKey)) {
        const int32_t fileScope = ini->ReadInteger(KXLayoutFile::DefaultSection, KXLayoutFile::ScopeKey, 1);
        // The file values 0 and 1 map to ScopeDefaultHeader (2) and ScopeProjectHeader (6). Any
        // other value is taken as a scope as it stands, e.g. 14 stays 14.
        SetScope(fileScope == 0 || fileScope == 1 ? uint32_t(fileScope) * 4 + 2 : uint32_t(fileScope));
    }
    return loaded;
}

uint32_t TKXCustomObj::Options() const { return 0; }

void TKXCustomObj::SetOptions(uint32_t) {}

bool TKXCustomObj::IsCustomObj() const { return false; }

bool TKXCustomObj::IsDashboardObj() const { return false; }

bool TKXCustomObj::IsSatelliteObj() const { return false; }

QString TKXCustomObj::ObjTypeName() const { return ZelLang::LangText(kObjectTextId); }

TObjType TKXCustomObj::ObjType() const { return otUndef; }

// The base has no size of its own to compute, so resizing leaves it as it is.
void TKXCustomObj::Resize(QPainter *, TPoint, const TRect &, const TRect &, TObjAlign) {}

void TKXCustomObj::UpdateData() {}

// The default answer; TKXFrame overrides it with false.
bool TKXCustomObj::UsesFont() const { return true; }
