/*
 * Maps layout-object type numbers to class records and builds objects from them. A registry
 * indexed by type starts with the placeholder class of each type, and RegisterGraphObjClass can
 * overwrite any slot; creation looks the class up there and calls its Create. For an object
 * string, the string is split on commas, the type is read from the ofObjType field, and an object
 * of that type is created and loaded from the whole string; the ini variant also binds the object
 * to its file, section, name and scope. Class questions about a type are answered by building a
 * throwaway object. TKXCustomObj's defaults and the upkeep of its own key in a layout ini file
 * close the file, with writes grouped in batches.
 */
#include "layout/KXGraphObjects.h"

#include "core/ZelLang.h"
#include "core/platform/KxIniFile.h"
#include "layout/KXGraphObjectsPlaceholder.h"
#include "layout/KXLayoutFile.h"

#include <array>

// --- class infos -----------------------------------------------------------------------------

bool TKXObjClassInfo::InheritsFrom(const TKXObjClassInfo *ancestor) const
{
    // Walks the Parent chain up to a class with no parent, so a class counts as inheriting from
    // itself.
    for (const TKXObjClassInfo *cls = this; cls; cls = cls->Parent) {
        if (cls == ancestor)
            return true;
    }
    return false;
}

// Root of the class chains: with no parent, InheritsFrom stops here, and with no creator nothing
// can be built through it.
constinit const TKXObjClassInfo TKXCustomObj::ClassInfo{"TKXCustomObj", nullptr, nullptr};

namespace KXGraphObjects {
namespace {

struct TObjTypeInfo
{
    const char16_t *Caption;
    int LangTextId;
};

// Indexed by type number, so the entries must keep the order of TObjType. The last two entries
// have empty captions, and ObjTypeCaption returns those as they are.
constexpr std::array<TObjTypeInfo, ObjTypeCount> kObjTypes = {{
    {u"Other", 249},
    {u"Data Field", 137},
    {u"Meas. Box", 131},
    {u"Trend Chart", 133},
    {u"Statistics", 132},
    {u"Profile Chart", 134},
    {u"Text Field", 136},
    {u"Image", 138},
    {u"Frame", 135},
    {u"Trend Chart Group", 133},
    {u"Pareto", 314},
    {u"KPI", 319},
    {u"Shift Table", 332},
    {u"Line Cycle Chart", 333},
    {u"", 249},
    {u"", 249},
}};

constexpr int kMiscellaneousTextId = 249;

// Indexed by TObjAlign value: ObjAlignName reads it by index and ObjAlignFromName casts the index
// back, so the order must match the enum.
constexpr std::array<const char16_t *, 6> kAlignNames = {u"None", u"Left", u"Top", u"Right", u"Bottom", u"Center"};

bool isObjType(int objType) { return objType >= 0 && objType < ObjTypeCount; }

// Built on first use, so registrations from the static initialisation of any module
// find it complete, whatever the order of initialisation.
std::array<TKXCustomObjClass, ObjTypeCount> &registry()
{
    // Each slot starts as the placeholder class of its type, or null for a type the placeholder
    // table gives no creator. A type whose real class never registers still gets an object.
    static std::array<TKXCustomObjClass, ObjTypeCount> classes = [] {
        std::array<TKXCustomObjClass, ObjTypeCount> initial{};
        for (int t = 0; t < ObjTypeCount; ++t)
            initial[t] = PlaceholderObjClass(TObjType(t));
        return initial;
    }();
    return classes;
}

// Asks a class question of a type through an object of its class.
template<class Question>
bool askClassOf(int objType, Question question)
{
    // Costs a full object construction per question. A type without a creatable class answers
    // false without calling the question.
    const std::unique_ptr<TKXCustomObj> obj = CreateGraphObj(nullptr, objType);
    return obj && question(*obj);
}

} // namespace

void RegisterGraphObjClass(TObjType objType, TKXCustomObjClass objClass)
{
    // Types out of range are ignored. A later registration for a type replaces the earlier one,
    // placeholder included.
    if (isObjType(objType))
        registry()[objType] = objClass;
}

TKXCustomObjClass GraphObjClass(int objType)
{
    // Any integer may be passed, such as the -1 that ObjTypeOfString gives for a string without a
    // type.
    return isObjType(objType) ? registry()[objType] : nullptr;
}

std::unique_ptr<TKXCustomObj> CreateGraphObj(TKXProject *project, int objType)
{
    const TKXCustomObjClass cls = GraphObjClass(objType);
    // A registered class may still lack a creator, so either gap gives null.
    if (!cls || !cls->Create)
        return nullptr;
    return cls->Create(project);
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
    // A string with no field at index ofObjType has no type. A field that is not a number also
    // gives -1, which GraphObjClass rejects.
    if (fields.size() <= ofObjType)
        return -1;
    return KXLib::StrToIntDef(fields[ofObjType], -1);
}

bool IsObjectString(const QString &s)
{
    // Same test as CreateGraphObj, but it answers without building an object.
    const TKXCustomObjClass cls = GraphObjClass(ObjTypeOfString(s));
    return cls && cls->Create;
}

std::unique_ptr<TKXCustomObj> CreateGraphObjFromString(TKXProject *project, const QString &s)
{
    const int objType = ObjTypeOfString(s);
    // Negative types stop here. Types past the table are stopped in CreateGraphObj, so an unknown
    // type gives null and nothing is loaded.
    if (objType < 0)
        return nullptr;
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObj(project, objType);
    // The whole string, type field included, goes to LoadFromString, and the object is returned
    // whatever that call reports.
    if (obj)
        obj->LoadFromString(s);
    return obj;
}

std::unique_ptr<TKXCustomObj> CreateGraphObjFromIni(TKXProject *project, kx::TCustomIniFile *ini,
                                                    const QString &section, uint32_t scope, const QString &ident)
{
    if (!ini)
        return nullptr;
    // An ident whose value has no creatable type gives null before the object is bound to
    // anything.
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObjFromString(project, ini->ReadString(section, ident, QString()));
    if (!obj)
        return nullptr;
    // Order matters. SetObjName, coming after the section is set, deletes the key ident and writes
    // it again from PropsToString, so each loaded line is rewritten in the object's own form. The
    // scope is set last, and only changes the hot colour.
    obj->SetIniFile(ini);
    obj->SetIniSection(section);
    obj->SetObjName(ident);
    obj->SetScope(scope);
    return obj;
}

bool IsDashboardObjType(int objType)
{
    // Answers what the class now registered for the type says, placeholder or real.
    return askClassOf(objType, [](const TKXCustomObj &obj) { return obj.IsDashboardObj(); });
}

bool IsSatelliteObjType(int objType)
{
    return askClassOf(objType, [](const TKXCustomObj &obj) { return obj.IsSatelliteObj(); });
}

QString ObjAlignName(int align)
{
    // Out-of-range values give the literal "Unknown". ObjAlignFromName does not accept that name
    // and maps it to oalNone.
    if (align < 0 || align >= int(kAlignNames.size()))
        return QStringLiteral("Unknown");
    return QString::fromUtf16(kAlignNames[align]);
}

TObjAlign ObjAlignFromName(const QString &name)
{
    for (int align = 0; align < int(kAlignNames.size()); ++align) {
        // Exact, case-sensitive match. Anything else gives oalNone.
        if (name == QStringView(kAlignNames[align]))
            return TObjAlign(align);
    }
    return oalNone;
}

QString ObjTypeCaption(int objType)
{
    return isObjType(objType) ? QString::fromUtf16(kObjTypes[objType].Caption) : QString();
}

int ObjTypeLangTextId(int objType)
{
    // Unknown types fall back to the same text id as type 0.
    return isObjType(objType) ? kObjTypes[objType].LangTextId : kMiscellaneousTextId;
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

// Every object starts with the default fill, pen colour and pen size, and with the running
// program's version as its last saved version.
TKXCustomObj::TKXCustomObj(TKXProject *project)
    : m_project(project), m_lastSavedVersion(KXLib::ProgramVersion())
{
    SetColor(kDefaultColor);
    SetPenColor(kDefaultPenColor);
    SetPenSize(kDefaultPenSize);
}

TKXCustomObj::~TKXCustomObj() = default;

TKXCustomObjClass TKXCustomObj::ClassType() const { return &ClassInfo; }

void TKXCustomObj::SetScope(uint32_t scope)
{
    // The hot colour follows the scope: two scopes have their own colour and every other value
    // shares one.
    m_scope = scope;
    switch (scope) {
    case ScopeProjectHeader:
        SetHotColor(kHotColorProjectHeader);
        break;
    case ScopeProjectPage:
        SetHotColor(kHotColorProjectPage);
        break;
    default:
        SetHotColor(kHotColorOther);
        break;
    }
}

void TKXCustomObj::SetIniFile(kx::TCustomIniFile *ini)
{
    // Rebinding to the same file does nothing. Otherwise the key leaves the old file before the
    // object is written to the new one under the same section and name.
    if (ini == m_iniFile)
        return;
    RemoveFromIni();
    m_iniFile = ini;
    SaveToIni();
}

void TKXCustomObj::MoveToIni(kx::TCustomIniFile *ini, const QString &section)
{
    // A batch is held only when the file stays the same, so the delete and the rewrite reach it in
    // one write. When the file changes, the removal from the old file and SaveToIni's own batch on
    // the new one stand apart.
    KXLayoutFile::TLayoutFileBatch batch(ini == m_iniFile ? ini : nullptr);
    RemoveFromIni();
    m_iniFile = ini;
    m_iniSection = section;
    SaveToIni();
    batch.Commit();
}

void TKXCustomObj::SetObjName(const QString &name)
{
    // Checked only while bound to a file. CheckKeyName tries the name on a probe, so a refused
    // name fails before anything changes, and an empty name skips the check.
    if (m_iniFile && !name.isEmpty())
        KXLayoutFile::CheckKeyName(name); // before the old key goes
    KXLayoutFile::TLayoutFileBatch batch(m_iniFile);
    // The key is removed under the old name before the base renames. An empty new name leaves the
    // object out of the file.
    if (m_iniFile && m_iniFile->ValueExists(m_iniSection, ObjName()))
        m_iniFile->DeleteKey(m_iniSection, ObjName());
    TzelChartObj::SetObjName(name);
    if (!name.isEmpty())
        SaveToIni();
    batch.Commit();
}

void TKXCustomObj::SaveToIni() { SaveToIni(m_iniFile, m_iniSection); }

void TKXCustomObj::SaveToIni(kx::TCustomIniFile *ini, const QString &section)
{
    // A null file or an empty section keeps the current binding rather than clearing it.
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
    // Without a name there is no key to remove. The current section is used as it is.
    if (m_iniFile && !ObjName().isEmpty())
        m_iniFile->DeleteKey(m_iniSection, ObjName());
}

bool TKXCustomObj::LoadFromIni(kx::TCustomIniFile *ini, const QString &section, const QString &ident)
{
    // The binding is taken even when ini is null or nothing loads.
    m_iniFile = ini;
    m_iniSection = section;
    if (!ini)
        return false;
    const bool loaded = LoadFromString(ini->ReadString(section, ident, QString()));
    // When present, the file's scope key overrides the object's scope. A stored 0 becomes 2 and a
    // 1 becomes 6 (times four plus two); any other value is used unchanged.
    if (ini->ValueExists(KXLayoutFile::DefaultSection, KXLayoutFile::ScopeKey)) {
        const int32_t fileScope = ini->ReadInteger(KXLayoutFile::DefaultSection, KXLayoutFile::ScopeKey, 1);
        SetScope(fileScope == 0 || fileScope == 1 ? uint32_t(fileScope) * 4 + 2 : uint32_t(fileScope));
    }
    return loaded;
}

// Base defaults follow: no options (setting them discards them); not a custom, dashboard or
// satellite object; type otUndef; resize and update do nothing; a font is used.
uint32_t TKXCustomObj::Options() const { return 0; }

void TKXCustomObj::SetOptions(uint32_t) {}

bool TKXCustomObj::IsCustomObj() const { return false; }

bool TKXCustomObj::IsDashboardObj() const { return false; }

bool TKXCustomObj::IsSatelliteObj() const { return false; }

QString TKXCustomObj::ObjTypeName() const { return ZelLang::LangText(kObjectTextId); }

TObjType TKXCustomObj::ObjType() const { return otUndef; }

void TKXCustomObj::Resize(QPainter *, TPoint, const TRect &, const TRect &, TObjAlign) {}

void TKXCustomObj::UpdateData() {}

bool TKXCustomObj::UsesFont() const { return true; }
