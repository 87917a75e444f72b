// The object string of TKXCustomObj: the fields every object writes and reads, and
// the readers of positions stored by other layouts and by older files.
#include "layout/objects/KXGraphObjects.h"

#include "core/features/KXFeature.h"
#include "core/common/KXLibGeometry.h"
#include "core/platform/KxIniFile.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>

namespace {

int clampCoordinate(int value)
{
    return std::clamp(value, -KXGraphObjects::MaxCoordinate, KXGraphObjects::MaxCoordinate);
}

TPoint clampPoint(TPoint p) { return {clampCoordinate(p.X), clampCoordinate(p.Y)}; }

TRect clampRect(const TRect &r)
{
    return {clampCoordinate(r.Left), clampCoordinate(r.Top), clampCoordinate(r.Right), clampCoordinate(r.Bottom)};
}

// Scope and option bits are unsigned; they are written as signed 32-bit decimals so
// that every value reads back (below 2^31 the two forms are the same text).
QString cardinalToStr(uint32_t value) { return QString::number(int32_t(value)); }

// Scopes 0 and 1 are the header scopes of older files: 0 -> 2, 1 -> 6.
uint32_t currentScope(uint32_t scope) { return scope <= 1 ? scope * 4 + 2 : scope; }

} // namespace

QString TKXCustomObj::PropsToString() const
{
    QStringList fields;
    fields.reserve(ObjFieldCount);
    for (int field = 0; field < ObjFieldCount; ++field)
        fields.append(GetFieldAsString(TObjField(field)));
    return KXLib::ArrayToDelimitedStr(fields, u',');
}

QString TKXCustomObj::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofOblAlign: return KXGraphObjects::ObjAlignName(m_align);
    case ofPositionMM: return KXLib::RectToStr(m_rectMM);
    case ofObjType: return QString::number(int(ObjType()));
    case ofBorders: return QString::number(BorderFlags());
    case ofFont: return KXLib::FontToStr(m_font);
    case ofFeatureName: return m_feature ? m_feature->Name() : QString();
    case ofLinePoint: return KXLib::PointToStr(m_linePoint);
    case ofOptions: return cardinalToStr(Options());
    case ofScope: return cardinalToStr(m_scope);
    case ofFillColor: return QString::number(Color(), 16).toUpper().rightJustified(8, u'0');
    case ofPositionDoc: return KXLib::RectToStr(BoundsRect());
    case ofLinePos: return QString::number(m_linePos);
    case ofKXMVersion:
        // The running program's version, not the one the object was read with: the
        // string is what this program writes.
        return KXLib::ProdVersionToStr(KXLib::ProgramVersion());
    default: return QString();
    }
}

void TKXCustomObj::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofPositionMM: m_rectMM = clampRect(KXLib::StrToRect(value)); break;
    case ofBorders: SetBorderFlags(uint16_t(KXLib::StrToIntDef(value, 0))); break;
    case ofFont: KXLib::StrToFont(value, m_font); break;
    case ofLinePoint: m_linePoint = clampPoint(KXLib::StrToPoint(value)); break;
    case ofOptions:
        if (const auto options = KXLib::ReadInteger(value))
            SetOptions(uint32_t(*options));
        break;
    case ofScope:
        // Set directly: reading a string leaves the focus colour alone.
        m_scope = currentScope(uint32_t(KXLib::StrToIntDef(value, 0)));
        break;
    case ofFillColor:
        // Eight hexadecimal digits are the whole unsigned 32-bit range; the reader
        // wraps them (E5FFFFFF is the default colour, not an overflow).
        if (const auto color = KXLib::ReadInteger(QString(u'$' + value)))
            SetColor(TAlphaColor(uint32_t(*color)));
        break;
    case ofPositionDoc: SetBoundsRect(clampRect(KXLib::StrToRect(value))); break;
    case ofLinePos: m_linePos = KXLib::StrToIntDef(value, 0); break;
    case ofKXMVersion: m_lastSavedVersion = KXLib::StrToProdVersion(value); break;
    default: break;
    }
}

bool TKXCustomObj::LoadFromString(const QString &s)
{
    if (s.isEmpty())
        return false;
    const QStringList fields = KXGraphObjects::SplitObjectString(s);
    // Field 29 comes last, so a class's own fields still see the version the object
    // had before this string.
    for (int field = 0; field < ObjFieldCount; ++field)
        SetFieldAsString(TObjField(field), field < fields.size() ? fields[field] : QString());
    if (BoundsRect().IsEmpty() && !m_rectMM.IsEmpty())
        SetBoundsRect(clampRect(ZelGraphics::MMToUnits(m_rectMM, ZelGraphics::LayoutPageUnit)));
    return true;
}

bool TKXCustomObj::ReadPosFromIni(kx::TCustomIniFile *ini, const QString &section, const QString &ident)
{
    if (!ini || section.isEmpty() || ident.isEmpty())
        return false;
    const QString value = ini->ReadString(section, ident, QString());
    if (value.isEmpty())
        return false;
    const QStringList fields = KXGraphObjects::SplitObjectString(value);
    const TRect bounds = clampRect(KXLib::StrToRect(fields.value(ofPositionDoc)));
    m_linePoint = {-1, -1};
    SetLeft(bounds.Left);
    SetTop(bounds.Top);
    return true;
}

bool TKXCustomObj::ReadPosFromKXM_31(kx::TCustomIniFile *ini)
{
    SetIniFile(ini);
    if (!ini || !m_feature || m_feature->Name().isEmpty())
        return false;
    // For example "Left,(12 40)": aligned left, at 12 mm and 40 mm.
    const QString value = ini->ReadString(m_feature->Name(), KXGraphObjects::ObjTypeCaption(ObjType()), QString());
    SetAlign(KXGraphObjects::ObjAlignFromName(KXLib::SubString(value, 0, u',')));
    const TPoint positionMM = KXLib::StrToPoint(KXLib::SubString(value, 1, u','));
    if (!KXLib::PointAssigned(positionMM))
        return false;
    const TPoint position = clampPoint(ZelGraphics::MMToUnits(positionMM, ZelGraphics::LayoutPageUnit));
    SetLeft(position.X);
    SetTop(position.Y);
    return true;
}
