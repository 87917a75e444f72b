#pragma once
// Fixtures of the dashboard tests: a feature model with measured values and a record
// table shaped like the measurement index (MEASID, DATE, SELECTED, USER1..USER3; newest
// first), built in code, and a shift configuration from lines.
#include "core/features/KXFeature.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxRecordTable.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>

// Shows texts as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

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
    {}

    // A point of a group.
    TFeature &AddFeature(const QString &group, const QString &name)
    {
        return *Points.NewFeature(QString(), group, name);
    }

    // A characteristic with tolerance limits (NoValue for none) and reasonable limits.
    TChar &AddChar(TFeature &feature, const QString &label, double lsl, double usl, double rmin = NoValue,
                   double rmax = NoValue)
    {
        TChar &ch = *feature.Chars().NewChar(label);
        ch.KX().SetMin_Value(lsl);
        ch.KX().SetMax_Value(usl);
        ch.KX().SetRMin_Value(rmin);
        ch.KX().SetRMax_Value(rmax);
        ch.KX().SetGroupName(feature.GroupName());
        ch.KX().SetPointName(feature.Name());
        ch.KX().SetIDText("ID-" + label);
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
        return {field("MEASID", TKxFieldType::String),    field("DATE", TKxFieldType::DateTime),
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
    return {"[Shifts]",
            "1=06:00;14:30;Early Shift",
            "2=14:30;22:00;Late Shift",
            "3=22:00;06:00;Night Shift",
            "[Across]",
            "A=04:00;12:00;Dawn",
            "B=12:00;20:00;Day",
            "C=20:00;04:00;Dusk",
            "[Letters]",
            "E=06:00;14:30;Early",
            "L=14:30;22:00;Late",
            "N=22:00;06:00;Night",
            "[Broken]",
            "1=6h;14:30;Bad",
            "2=14:30;06:00;Rest"};
}

inline kx::TDateTime At(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return kx::EncodeDateTime(year, month, day, hour, minute, second, msec);
}

// A production day of the default "Shifts" schema, measured from the early shift of
// 28 November to the night shift after midnight; "now" is 29 November 02:00, in the
// night shift (22:00 to 06:00).
//
//   point (group)   characteristic   limits          reasonable
//   P1 (Doors)      P1_Gap           3 .. 4          0 .. 10
//                   P1_Flush         -0.5 .. 0.5     -5 .. 5
//   P2 (Doors)      P2_Gap           3 .. 4          0 .. 10
//   P3 (Hood)       P3_Len           none            0 .. 100
//                   P3_Gap           3 .. 4          0 .. 10
//
//   measurement  date              shift  NOK values                  missing
//   M01          28.11. 13:00      early  P1_Gap                      -
//   M02          28.11. 14:29:59   early  P1_Gap, P3_Gap              P1_Flush
//   M03          28.11. 14:30:00   late   P1_Flush                    -
//   M04          28.11. 21:59:59   late   P1_Gap (P2_Gap 12: unreasonable)
//   M05          28.11. 22:00:00   night  -                           P2_Gap, P3_Len
//   M06          28.11. 23:30      night  P1_Gap, P2_Gap              -
//   M07          29.11. 00:30      night  P1_Flush, P3_Gap            -
//   M08          29.11. 01:00      night  -                           P1_Flush
//   M09          29.11. 01:59:59   night  P1_Gap (not selected)       -
struct TPlantDay
{
    static kx::TDateTime Now() { return At(2022, 11, 29, 2, 0); }

    explicit TPlantDay(TDashboardData &data)
    {
        TFeature &p1 = data.AddFeature("Doors", "P1");
        P1Gap = &data.AddChar(p1, "P1_Gap", 3, 4, 0, 10);
        P1Flush = &data.AddChar(p1, "P1_Flush", -0.5, 0.5, -5, 5);
        TFeature &p2 = data.AddFeature("Doors", "P2");
        P2Gap = &data.AddChar(p2, "P2_Gap", 3, 4, 0, 10);
        TFeature &p3 = data.AddFeature("Hood", "P3");
        P3Len = &data.AddChar(p3, "P3_Len", NoValue, NoValue, 0, 100);
        P3Gap = &data.AddChar(p3, "P3_Gap", 3, 4, 0, 10);

        const auto add = [&](const char *id, kx::TDateTime date, double p1Gap, double p1Flush, double p2Gap,
                             double p3Len, double p3Gap, bool selected = true) {
            data.AddMeasurement(id, date,
                                {{P1Gap, p1Gap}, {P1Flush, p1Flush}, {P2Gap, p2Gap}, {P3Len, p3Len}, {P3Gap, p3Gap}},
                                selected);
        };
        add("M01", At(2022, 11, 28, 13, 0), 4.3, 0.1, 3.6, 55, 3.5);
        add("M02", At(2022, 11, 28, 14, 29, 59), 4.4, NoValue, 3.5, 55, 5.0);
        add("M03", At(2022, 11, 28, 14, 30, 0), 3.5, 0.7, 3.5, 55, 3.5);
        add("M04", At(2022, 11, 28, 21, 59, 59), 4.5, 0.1, 12.0, 55, 3.5);
        add("M05", At(2022, 11, 28, 22, 0, 0), 3.5, 0.1, NoValue, NoValue, 3.5);
        add("M06", At(2022, 11, 28, 23, 30), 4.2, 0.1, 4.1, 55, 3.5);
        add("M07", At(2022, 11, 29, 0, 30), 3.5, -0.6, 3.5, 55, 2.9);
        add("M08", At(2022, 11, 29, 1, 0), 3.5, NoValue, 3.5, 55, 3.5);
        add("M09", At(2022, 11, 29, 1, 59, 59), 4.6, 0.1, 3.5, 55, 3.5, false);
    }

    TChar *P1Gap = nullptr;
    TChar *P1Flush = nullptr;
    TChar *P2Gap = nullptr;
    TChar *P3Len = nullptr;
    TChar *P3Gap = nullptr;
};

} // namespace kxtest
