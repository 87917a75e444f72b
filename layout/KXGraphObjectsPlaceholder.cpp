/*
 * Supplies a class record for each type from 1 to 13, whose creator builds a TKXPlaceholderObj of
 * that type; types 0, 14 and 15 get no creator. The placeholder stores every field outside the
 * base's set as raw text, indexed by field, and hands the base's fields to TKXCustomObj. Reading
 * and then writing the object string therefore gives back fields that no real class has
 * interpreted. Its class answers depend only on the type number it was built with.
 */
#include "layout/KXGraphObjectsPlaceholder.h"

namespace {

// Declared before the table, which takes the address of each instantiation. Defined after it,
// because each instantiation points back into the table.
template<int ObjTypeValue>
std::unique_ptr<TKXCustomObj> createPlaceholder(TKXProject *project);

// Named after the classes that will take their place.
constinit const TKXObjClassInfo kPlaceholderClasses[ObjTypeCount] = {
    {"", nullptr, nullptr}, // otUndef
    {"TKXDataField", &TKXCustomObj::ClassInfo, &createPlaceholder<otDataField>},
    {"TKXFeatTable", &TKXCustomObj::ClassInfo, &createPlaceholder<otFeatTable>},
    {"TKXLineChart", &TKXCustomObj::ClassInfo, &createPlaceholder<otLineChart>},
    {"TKXStatsTable", &TKXCustomObj::ClassInfo, &createPlaceholder<otStatsTable>},
    {"TKXProfileChart", &TKXCustomObj::ClassInfo, &createPlaceholder<otProfileChart>},
    {"TKXTextField", &TKXCustomObj::ClassInfo, &createPlaceholder<otTextField>},
    {"TKXImageObj", &TKXCustomObj::ClassInfo, &createPlaceholder<otImage>},
    {"TKXFrame", &TKXCustomObj::ClassInfo, &createPlaceholder<otFrame>},
    {"TKXTrendChartGroup", &TKXCustomObj::ClassInfo, &createPlaceholder<otTrendChartGroup>},
    {"TKXParetoObj", &TKXCustomObj::ClassInfo, &createPlaceholder<otPareto>},
    {"TKXKPIBox", &TKXCustomObj::ClassInfo, &createPlaceholder<otKPIObject>},
    {"TKXShiftTable", &TKXCustomObj::ClassInfo, &createPlaceholder<otShiftTable>},
    {"TKXRiruLineCycleChart", &TKXCustomObj::ClassInfo, &createPlaceholder<otLineCycleChart>},
    {"", nullptr, nullptr}, // otCustomDashboardObj
    {"", nullptr, nullptr}, // otCustomShiftObj
};

// The class pointer is the table entry of the same type, so a placeholder's ClassType equals
// PlaceholderObjClass of its type.
template<int ObjTypeValue>
std::unique_ptr<TKXCustomObj> createPlaceholder(TKXProject *project)
{
    return std::make_unique<TKXPlaceholderObj>(TObjType(ObjTypeValue), &kPlaceholderClasses[ObjTypeValue], project);
}

// The fields the base reads and writes; the placeholder keeps all others.
bool isBaseField(TObjField field)
{
    // A field listed here is parsed by the base; removing one makes the placeholder keep it as raw
    // text instead.
    switch (field) {
    case ofOblAlign:
    case ofPositionMM:
    case ofObjType:
    case ofBorders:
    case ofFont:
    case ofFeatureName:
    case ofLinePoint:
    case ofOptions:
    case ofScope:
    case ofFillColor:
    case ofPositionDoc:
    case ofLinePos:
    case ofKXMVersion:
        return true;
    default:
        return false;
    }
}

// Fields out of range are never kept, so they fall through to the base.
bool isKeptField(TObjField field) { return field >= 0 && field < ObjFieldCount && !isBaseField(field); }

} // namespace

TKXPlaceholderObj::TKXPlaceholderObj(TObjType objType, TKXCustomObjClass objClass, TKXProject *project)
    : TKXCustomObj(project), m_objType(objType), m_class(objClass)
{
}

QString TKXPlaceholderObj::GetFieldAsString(TObjField field) const
{
    return isKeptField(field) ? m_keptFields[field] : TKXCustomObj::GetFieldAsString(field);
}

void TKXPlaceholderObj::SetFieldAsString(TObjField field, const QString &value)
{
    // A kept field is stored as given, with no parsing, and read back unchanged.
    if (isKeptField(field))
        m_keptFields[field] = value;
    else
        TKXCustomObj::SetFieldAsString(field, value);
}

bool TKXPlaceholderObj::IsCustomObj() const
{
    return m_objType == otTextField || m_objType == otDataField || m_objType == otImage || m_objType == otFrame;
}

// A range test: it depends on otPareto, otKPIObject, otShiftTable and otLineCycleChart being
// consecutive, as in the table above.
bool TKXPlaceholderObj::IsDashboardObj() const { return m_objType >= otPareto && m_objType <= otLineCycleChart; }

bool TKXPlaceholderObj::IsSatelliteObj() const
{
    return m_objType == otFeatTable || m_objType == otLineChart || m_objType == otStatsTable
           || m_objType == otProfileChart || m_objType == otTrendChartGroup;
}

bool TKXPlaceholderObj::UsesFont() const { return m_objType != otImage && m_objType != otFrame; }

namespace KXGraphObjects {

TKXCustomObjClass PlaceholderObjClass(TObjType objType)
{
    // Types whose table entry has no creator get null, so their registry slots stay empty until a
    // real class registers.
    if (objType < 0 || objType >= ObjTypeCount || !kPlaceholderClasses[objType].Create)
        return nullptr;
    return &kPlaceholderClasses[objType];
}

} // namespace KXGraphObjects
