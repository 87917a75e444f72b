#pragma once
// The placeholder of a layout-object type: an object that keeps the text of every
// field of the object string that the base does not read, and the option bits, so
// that an object comes through a load and save of a layout file unchanged without
// its real class. It gives the class answers of its type (free object, feature
// object, dashboard object, uses a font). The registry makes one placeholder class
// for every registered type; tests of the base put them in place of the real
// classes.
#include "layout/objects/KXGraphObjects.h"

#include <array>

// How a class answers the class questions of the base.
struct TKXObjClassAnswers
{
    bool CustomObj = false;
    bool DashboardObj = false;
    bool SatelliteObj = false;
    bool UsesFont = true;
};

class TKXPlaceholderObj final : public TKXCustomObj
{
public:
    TKXPlaceholderObj(TObjType objType, TKXCustomObjClass objClass, const TKXObjClassAnswers &answers,
                      TKXProject *project);

    TKXCustomObjClass ClassType() const override { return m_class; }

    QString GetFieldAsString(TObjField field) const override;
    uint32_t Options() const override { return m_options; }
    void SetFieldAsString(TObjField field, const QString &value) override;
    void SetOptions(uint32_t options) override { m_options = options; }
    bool IsCustomObj() const override { return m_answers.CustomObj; }
    bool IsDashboardObj() const override { return m_answers.DashboardObj; }
    bool IsSatelliteObj() const override { return m_answers.SatelliteObj; }
    TObjType ObjType() const override { return m_objType; }
    bool UsesFont() const override { return m_answers.UsesFont; }

private:
    TObjType m_objType;
    TKXCustomObjClass m_class;
    TKXObjClassAnswers m_answers;
    uint32_t m_options = 0;
    std::array<QString, ObjFieldCount> m_keptFields;
};
