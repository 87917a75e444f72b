#pragma once
// Fixtures of the dashboard tests: a feature model with measured values and a record
// table shaped like the measurement index (MEASID, DATE, SELECTED, USER1..USER3; newest
// first), built in code, and a shift configuration from lines.
#include "core/KXFeature.h"
#include "core/KXShift.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxRecordTable.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

namespace kxtest {

inline constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

class TDashboardData
{
public:
    enum TField : int { fMeasID, fDate, fSelected, fUser1, fUser2, fUser3 };

    TDashboardData()
        : Table(std::make_shared<kx::TKxRecordTable>(
              fields(), kx::TKxRecordTable::OrderByFields(fields(), {{fDate, true}, {fMeasID, true}}))),
          Records(Table)
    {
    }

    // A point of a group.
    TFeature &AddFeature(const QString &group, const QString &name)
    {
        return *Points.NewFeature(QString(), group, name);
    }

    // A characteristic with tolerance limits (NoValue for none) and reasonable limits.
    TChar &AddChar(TFeature &feature, const QString &label, double lsl, double usl,
                   double rmin = NoValue, double rmax = NoValue)
    {
        TChar &ch = *feature.Chars().NewChar(label);
        ch.KX().SetMin_Value(lsl);
        ch.KX().SetMax_Value(usl);
        ch.KX().SetRMin_Value(rmin);
        ch.KX().SetRMax_Value(rmax);
        ch.KX().SetGroupName(feature.GroupName());
        ch.KX().SetPointName(feature.Name());
        return ch;
    }

    // A measurement: one record, and for each (characteristic, value) pair a value
    // (NoValue: measured but missing). Values of unselected measurements are not
    // selected in the feature model, as the index leaves them.
    void AddMeasurement(const QString &measID, kx::TDateTime date,
                        std::initializer_list<std::pair<TChar *, double>> values, bool selected = true,
                        const QString &user3 = QString())
    {
        Records.Append();
        Records.SetString(fMeasID, measID);
        Records.SetDateTime(fDate, date);
        Records.SetInteger(fSelected, selected ? 1 : 0);
        if (!user3.isEmpty())
            Records.SetString(fUser3, user3);
        Records.Post();
        for (const auto &[ch, value] : values) {
            ch->AddActual(measID, date, value, QString());
            if (!selected)
                ch->UnselectMeasID(measID);
        }
    }

    // Selects or unselects a measurement in the records and in the feature model.
    void SetSelected(const QString &measID, bool selected)
    {
        kx::TKxCursor cursor(Table);
        if (!cursor.Locate(fMeasID, measID))
            return;
        cursor.Edit();
        cursor.SetInteger(fSelected, selected ? 1 : 0);
        cursor.Post();
        if (selected)
            Points.SelectMeasID(measID);
        else
            Points.UnselectMeasID(measID);
    }

    TFeatureList Points;
    std::shared_ptr<kx::TKxRecordTable> Table;
    kx::TKxCursor Records;

private:
    static QList<kx::TKxFieldDef> fields()
    {
        using kx::TKxFieldType;
        const auto field = [](const char *name, TKxFieldType type) { return kx::TKxFieldDef{name, type, QString()}; };
        return {field("MEASID", TKxFieldType::String),   field("DATE", TKxFieldType::DateTime),
                field("SELECTED", TKxFieldType::Integer), field("USER1", TKxFieldType::String),
                field("USER2", TKxFieldType::String),     field("USER3", TKxFieldType::String)};
    }
};

inline std::unique_ptr<TKXShiftConfig> ShiftConfigOf(const QStringList &lines)
{
    auto config = std::make_unique<TKXShiftConfig>();
    config->SetStrings(lines);
    return config;
}

// The three shifts of the plant, a schema crossing the start of the production day,
// one whose ids are letters, and one that cannot be read.
inline QStringList PlantShiftLines()
{
    return {"[Shifts]",        "1=06:00;14:30;Early Shift", "2=14:30;22:00;Late Shift", "3=22:00;06:00;Night Shift",
            "[Across]",        "A=04:00;12:00;Dawn",        "B=12:00;20:00;Day",        "C=20:00;04:00;Dusk",
            "[Letters]",       "E=06:00;14:30;Early",       "L=14:30;22:00;Late",       "N=22:00;06:00;Night",
            "[Broken]",        "1=6h;14:30;Bad",            "2=14:30;06:00;Rest"};
}

inline kx::TDateTime At(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return kx::EncodeDateTime(year, month, day, hour, minute, second, msec);
}

} // namespace kxtest
