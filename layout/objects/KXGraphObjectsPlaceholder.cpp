/*
 * Splits an object string's fields between the base and the placeholder: fields the base reads go
 * to TKXCustomObj, and every other field in range is held as raw text in m_keptFields, so it is
 * written back unchanged.
 */
#include "layout/objects/KXGraphObjectsPlaceholder.h"

namespace {

// The fields the base reads and writes; the placeholder keeps all others.
bool isBaseField(TObjField field)
{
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
    case ofKXMVersion: return true;
    default: return false;
    }
}

// An index outside 0 to ObjFieldCount is never kept, so it reaches the base, which writes it as
// empty text and ignores it when read.
bool isKeptField(TObjField field) { return field >= 0 && field < ObjFieldCount && !isBaseField(field); }

} // namespace

TKXPlaceholderObj::TKXPlaceholderObj(TObjType objType, TKXCustomObjClass objClass, const TKXObjClassAnswers &answers,
                                     TKXProject *project)
    : TKXCustomObj(project), m_objType(objType), m_class(objClass), m_answers(answers)
{}

QString TKXPlaceholderObj::GetFieldAsString(TObjField field) const
{
    return isKeptField(field) ? m_keptFields[field] : TKXCustomObj::GetFieldAsString(field);
}

void TKXPlaceholderObj::SetFieldAsString(TObjField field, const QString &value)
{
    if (isKeptField(field))
        m_keptFields[field] = value;
    else
        TKXCustomObj::SetFieldAsString(field, value);
}
