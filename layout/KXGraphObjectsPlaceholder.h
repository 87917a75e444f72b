#pragma once
// The class of a layout-object type until the type's real class registers itself:
// it keeps the text of every field of the object string that the base does not
// read, and the option bits, so that objects of every type come through a load and
// save of a layout file unchanged. It gives the class answers of its type (free
// object, feature object, dashboard object, uses a font).
#include "layout/KXGraphObjects.h"

#include <array>

class TKXPlaceholderObj final : public TKXCustomObj
{
public:
    TKXPlaceholderObj(TObjType objType, TKXCustomObjClass objClass, TKXProject *project);

    TKXCustomObjClass ClassType() const override { return m_class; }

    QString GetFieldAsString(TObjField field) const override;
    uint32_t Options() const override { return m_options; }
    void SetFieldAsString(TObjField field, const QString &value) override;
    void SetOptions(uint32_t options) override { m_options = options; }
    bool IsCustomObj() const override;
    bool IsDashboardObj() const override;
    bool IsSatelliteObj() const override;
    TObjType ObjType() const override { return m_objType; }
    bool UsesFont() const override;

private:
    TObjType m_objType;
    TKXCustomObjClass m_class;
    uint32_t m_options = 0;
    std::array<QString, ObjFieldCount> m_keptFields;
};

namespace KXGraphObjects {

// The placeholder class of a type; none for the types without class (0, 14, 15).
TKXCustomObjClass PlaceholderObjClass(TObjType objType);

} // namespace KXGraphObjects
