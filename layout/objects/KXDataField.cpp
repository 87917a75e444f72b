/*
 * Defines the data-field object, registered for otDataField: a text field whose shown text comes
 * from the project instead of being stored. Both constructors start from white with the default
 * size; the positioned one then sets no alignment, truncated coordinates, a size and the field.
 * Text picks the layout caption, the project's value, or the stored text, in that order. The field
 * and the measurement view go into the object string as integers, and the content goes in empty.
 */
#include "layout/objects/KXDataField.h"

#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"

#include <algorithm>
#include <cmath>

namespace {

// A position given in fractions, truncated toward zero into the range of layout
// coordinates; not a number gives 0.
int truncatedCoordinate(float value)
{
    // NaN and infinities give 0. Otherwise 12.9 gives 12, -3.7 gives -3, and 1e30 is clamped to
    // MaxCoordinate.
    if (!std::isfinite(value))
        return 0;
    const double limit = KXGraphObjects::MaxCoordinate;
    return int(std::clamp(std::trunc(double(value)), -limit, limit));
}

} // namespace

// Names TKXTextField's info as the parent and CreateObjOf as the factory that builds this type.
constinit const TKXObjClassInfo TKXDataField::ClassInfo{"TKXDataField", &TKXTextField::ClassInfo,
                                                        &KXGraphObjects::CreateObjOf<TKXDataField>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otDataField, &TKXDataField::ClassInfo, u"Data Field",
                                                            ZelLang::txtDataField});

TKXDataField::TKXDataField(TKXProject *project) : TKXTextField(project)
{
    SetColor(0xFFFFFFFF); // opaque white
    SetWidth(DefaultWidth);
    SetHeight(DefaultHeight);
}

TKXDataField::TKXDataField(TKXProject *project, float left, float top, int width, int height, TKXField field)
    : TKXDataField(project)
{
    SetAlign(oalNone);
    SetLeft(truncatedCoordinate(left));
    SetTop(truncatedCoordinate(top));
    SetWidth(width);
    SetHeight(height);
    m_field = field;
}

QString TKXDataField::Text() const
{
    // The layout caption needs no project, so it is chosen before the project is consulted.
    if (m_field == phfLayout)
        return KXGraphObjects::ObjTypeLangId(m_currentLayout);
    if (const TKXProject *project = Project())
        return project->GetFieldValue(m_field, m_measDataView);
    return StoredText();
}

QString TKXDataField::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofDataField: return QString::number(int(m_field));
    case ofContent: return QString(); // the value is the project's, not the layout's
    case ofMeasDataView: return QString::number(int(m_measDataView));
    default: return TKXTextField::GetFieldAsString(field);
    }
}

void TKXDataField::SetFieldAsString(TObjField field, const QString &value)
{
    // The base class sees every field first; this class then reads its own two. Text that is not a
    // number falls back to phfNone or floCurrentRecord, so "abc" for ofDataField gives phfNone.
    TKXTextField::SetFieldAsString(field, value);
    switch (field) {
    case ofDataField: m_field = TKXField(KXLib::StrToIntDef(value, int(phfNone))); break;
    case ofMeasDataView: m_measDataView = TFieldListOption(KXLib::StrToIntDef(value, int(floCurrentRecord))); break;
    default: break;
    }
}
