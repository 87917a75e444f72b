/*
 * Tests TActuals, a characteristic's date-ordered list of measured values, and the figures TChar
 * derives from it. Values are added by id with a status, a scan-file name, a value and a date; a
 * second add with a known id is ignored, while selecting, unselecting and deleting change which
 * values count. Figures such as mean, S, Cp, Cpk, min, max, OK and NOK counts and the trend line
 * are checked in hand-worked cases. A randomized fixture then recomputes every figure from a plain
 * model after each step and compares.
 */
#include "core/features/KXActuals.h"

#include "core/features/KXFeature.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace ZelStatistics;

namespace {

// Stands for a missing value or a missing date.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The ids in the list's own order, read through GetItem.
QStringList IdsInOrder(const TActuals &actuals)
{
    QStringList ids;
    for (int i = 0; i < actuals.Count(); ++i)
        ids << actuals.GetItem(i)->MeasID;
    return ids;
}

// A characteristic with tolerance 3.5..4.5, reasonable limits 3.1..4.9 and mask
// limits 3.3..4.7, values with two decimals.
std::unique_ptr<TChar> MaskedChar()
{
    // AddActual gives each value a status derived from these limits, as WhichValuesCount reads
    // back.
    auto c = std::make_unique<TChar>();
    c->KX().SetMin_Value(3.5);
    c->KX().SetMax_Value(4.5);
    c->KX().SetRMin_Value(3.1);
    c->KX().SetRMax_Value(4.9);
    c->SetLMask(3.3);
    c->SetUMask(4.7);
    c->SetDecimals(2);
    return c;
}

} // namespace

TEST(KXActuals, AddKeepsDateOrderAndArrivalOrderForEqualDates)
{
    TActuals a;
    struct Step
    {
        const char *id;
        double date;
        int index;
    };
    // Each index is the position at insertion. Tracing it: c goes to 0, a(10) to 0, d(30) after c
    // to 2, b(20) to 1, and e(30) after c and d to 4. Then z(5) goes to 0, n with a NaN date goes
    // last at 6, and f(40) is placed before n, also at 6.
    const Step steps[] = {{"c", 30, 0}, {"a", 10, 0}, {"d", 30, 2},  {"b", 20, 1},
                          {"e", 30, 4}, {"z", 5, 0},  {"n", NaN, 6}, {"f", 40, 6}};
    for (const Step &s : steps)
        EXPECT_EQ(s.index, a.Add(s.id, 0x20, QString(), 4.0, s.date)) << s.id;
    EXPECT_EQ(QStringList({"z", "a", "b", "c", "d", "e", "f", "n"}), IdsInOrder(a));
    // IndexOf agrees with the position for every id, including ids that moved when others were
    // inserted in front of them.
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_EQ(i, a.IndexOf(a.GetItem(i)->MeasID));
}

TEST(KXActuals, AddingAKnownMeasurementChangesNothing)
{
    TActuals a;
    a.Add("m1", 0x20, "m1.sgs", 4.0, 10);
    a.Add("m2", 0x20, "m2.sgs", 4.1, 20);
    a.UnselectMeasID("m1");
    // A repeated add returns the existing index 0 and keeps the first value, status, scan name,
    // date and unselected state.
    EXPECT_EQ(0, a.Add("m1", 0x100, "other.sgs", 9.0, 30));
    const auto m1 = a.Find("m1");
    ASSERT_TRUE(m1);
    EXPECT_EQ(4.0, m1->Value);
    EXPECT_EQ(0x20u, m1->Status);
    EXPECT_EQ("m1.sgs", m1->ScanFileName);
    EXPECT_FALSE(m1->Selected);
    EXPECT_EQ(10, m1->Date);
    EXPECT_EQ(2, a.Count());
    EXPECT_EQ(1, a.SelectedCount());
}

// A read of many files adds ids numbered above all the list holds; ids numbered
// below them, known or not, still go through the look-up: in any order of adding,
// after a deletion and after the list was cleared.
TEST(KXActuals, IdsNumberedInAnyOrderAreFoundOnce)
{
    std::vector<TMeasIDs::TRef> refs;
    // Forty interned references. Shuffling them makes the numbered ids arrive out of order, and
    // using double(ref) as the value lets each value identify its reference.
    for (int i = 0; i < 40; ++i)
        refs.push_back(TMeasIDs::Intern(QStringLiteral("Numbered_%1.txt").arg(i)));
    std::vector<TMeasIDs::TRef> order = refs;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    TActuals a;
    for (const TMeasIDs::TRef ref : order)
        a.AddFormed(ref, 0x20, u"0001.sgs", double(ref), 0);
    ASSERT_EQ(40, a.Count());
    for (const TMeasIDs::TRef ref : refs) {
        const int index = a.IndexOf(TMeasIDs::Text(ref));
        ASSERT_GE(index, 0);
        // A repeat add with value -1 returns the same index and leaves the stored value unchanged.
        EXPECT_EQ(index, a.AddFormed(ref, 0x20, u"0001.sgs", -1, 0)) << ref;
        EXPECT_EQ(double(ref), a.ValueAt(index));
    }
    EXPECT_EQ(40, a.Count());
    // After a deletion, the same reference is added anew and takes the new value 7, bringing the
    // count back to 40.
    a.DeleteMeasID(TMeasIDs::Text(refs.front()));
    EXPECT_FALSE(a.Exists(TMeasIDs::Text(refs.front())));
    a.AddFormed(refs.front(), 0x20, u"0001.sgs", 7, 0);
    EXPECT_EQ(7, a.Find(TMeasIDs::Text(refs.front()))->Value);
    EXPECT_EQ(40, a.Count());
    // After Clear, a reference numbered below the earlier ones must be added anew, not found as
    // known.
    a.Clear();
    EXPECT_FALSE(a.Exists(TMeasIDs::Text(refs.back())));
    a.AddFormed(refs[5], 0x20, u"0001.sgs", 5, 0);
    EXPECT_EQ(5, a.Find(TMeasIDs::Text(refs[5]))->Value);
    EXPECT_EQ(1, a.Count());
}

TEST(KXActuals, LookupsAndSelectedValues)
{
    TActuals a;
    for (int i = 0; i < 5; ++i)
        a.Add(QString("m%1").arg(i), 0x20, QString(), 4.0 + i / 10.0, 100 + i);
    a.UnselectMeasID("m1");
    a.UnselectMeasID("m3");
    // An unknown id is ignored, and the count of selected values stays at three.
    a.UnselectMeasID("unknown");

    EXPECT_TRUE(a.Exists("m4"));
    // The look-up is case-sensitive.
    EXPECT_FALSE(a.Exists("M4"));
    EXPECT_FALSE(a.Find("m9"));
    EXPECT_EQ(-1, a.IndexOf("m9"));
    EXPECT_DOUBLE_EQ(4.2, a.GetValue("m2"));
    EXPECT_TRUE(std::isnan(a.GetValue("m9")));
    // An index out of range gives a null item, not a failure.
    EXPECT_FALSE(a.GetItem(5));
    EXPECT_FALSE(a.GetItem(-1));

    EXPECT_EQ(3, a.SelectedCount());
    EXPECT_EQ("m0", a.GetSelected(0)->MeasID);
    EXPECT_EQ("m2", a.GetSelected(1)->MeasID);
    EXPECT_EQ("m4", a.GetSelected(2)->MeasID);
    EXPECT_FALSE(a.GetSelected(3));
    EXPECT_FALSE(a.GetSelected(-1));

    // Deleting m2 a second time and deleting index 7 do nothing, so the count falls only from 5 to
    // 4.
    a.DeleteMeasID("m2");
    a.DeleteMeasID("m2");
    a.Delete(7);
    EXPECT_EQ(4, a.Count());
    EXPECT_EQ(2, a.SelectedCount());
    EXPECT_EQ("m4", a.GetSelected(1)->MeasID);
    // m3 moves down from index 3 to index 2 after m2 is deleted.
    EXPECT_EQ(2, a.IndexOf("m3"));

    a.Clear();
    EXPECT_EQ(0, a.Count());
    EXPECT_EQ(0, a.SelectedCount());
    EXPECT_FALSE(a.Exists("m0"));
}

TEST(KXActuals, WhichValuesCount)
{
    // Tracing the values against the limits: 4.0 lies within tolerance. 3.4 is below 3.5 but
    // inside the mask from 3.3. 4.8 is above the mask's 4.7 but below the reasonable 4.9. 5.5 lies
    // outside everything. NaN counts as effective for nothing. So five values are selected, four
    // are effective, and two count in the sums, 3.4 and 4.0, giving a sum of 7.4, a mean of 3.7
    // and a range of 0.6.
    auto c = MaskedChar();
    c->AddActual("ok", 1, 4.0, QString());
    c->AddActual("nok", 2, 3.4, QString());
    c->AddActual("masked", 3, 4.8, QString());       // NOK, outside the mask, reasonable
    c->AddActual("unreasonable", 4, 5.5, QString()); // outside everything
    c->AddActual("missing", 5, NaN, QString());
    c->AddActual("unselected", 6, 4.4, QString());
    c->UnselectMeasID("unselected");

    const TActuals &a = c->Actuals();
    EXPECT_EQ(0x0500u, a.Find("masked")->Status);
    EXPECT_EQ(5, a.SelectedCount());
    EXPECT_EQ(4, a.EffectiveCount());
    EXPECT_EQ(2, a.ReasonableCount());
    EXPECT_DOUBLE_EQ(7.4, a.SumX());
    EXPECT_DOUBLE_EQ(3.4, c->Min());
    EXPECT_DOUBLE_EQ(4.0, c->Max());
    EXPECT_NEAR(0.6, c->Range(), 1e-12);
    // Only the two values in the sums are counted, so the masked value is not NOK even though it
    // lies outside tolerance.
    EXPECT_EQ(1, c->OKCount());
    EXPECT_EQ(1, c->NOKCount());
    EXPECT_DOUBLE_EQ(3.7, c->Xbar());

    // Values outside the mask take a place on the trend line, unreasonable ones do not.
    EXPECT_FALSE(std::isnan(a.GetRegressionValue("masked")));
    EXPECT_TRUE(std::isnan(a.GetRegressionValue("unreasonable")));
    EXPECT_TRUE(std::isnan(a.GetRegressionValue("missing")));
    EXPECT_TRUE(std::isnan(a.GetRegressionValue("unselected")));
}

TEST(KXActuals, NOKValueOutsideTheWarningLimitsIsNotOK)
{
    TActuals a;
    // The counts follow the tolerance flags: a value outside the warning limits but within
    // tolerance still counts as OK.
    a.Add("warn-nok", asOutsideTolerance | asOutsideWarning, QString(), 5, 1);
    a.Add("warn-ok", asInTolerance | asOutsideWarning, QString(), 4, 2);
    EXPECT_EQ(1, a.OKCount());
    EXPECT_EQ(1, a.NOKCount());
}

TEST(KXActuals, OneValue)
{
    TChar c;
    c.KX().SetMin_Value(3.5);
    c.KX().SetMax_Value(4.5);
    c.AddActual("m1", 1, 4.0, QString());
    // With one value, S is 0 while Cp, Cpk and the trend are undefined, because a line needs two
    // values.
    EXPECT_EQ(0, c.S());
    EXPECT_TRUE(std::isnan(c.Cp()));
    EXPECT_TRUE(std::isnan(c.Cpk()));
    EXPECT_TRUE(std::isnan(c.Actuals().GetRegressionValue("m1")));
}

TEST(KXActuals, CapabilityFollowsTheLimits)
{
    TChar c;
    // Only an upper limit is set. The values 4.0, 4.2 and 4.4, each also used as its date, give a
    // mean of 4.2 and an S of 0.2. Cpk comes from the upper side, (4.5-4.2)/(3*0.2) = 0.5, and Cp
    // needs both limits, so it is NaN.
    c.KX().SetMin_Value(NaN);
    c.KX().SetMax_Value(4.5);
    for (double v : {4.0, 4.2, 4.4})
        c.AddActual(QString::number(v), v, v, QString());
    EXPECT_NEAR(0.2, c.S(), 1e-12);
    EXPECT_TRUE(std::isnan(c.Cp()));
    EXPECT_NEAR(0.3 / 0.6, c.Cpk(), 1e-12);
    // With the lower limit set, Cp = 1.0/(6*0.2) = 1/1.2. Cpk stays at 0.5 because the lower side
    // gives (4.2-3.5)/0.6, about 1.17, and the smaller side wins.
    c.KX().SetMin_Value(3.5);
    EXPECT_NEAR(1.0 / 1.2, c.Cp(), 1e-12);
    EXPECT_NEAR(0.5, c.Cpk(), 1e-12);
}

TEST(KXActuals, RegressionValues)
{
    struct Case
    {
        std::vector<double> values;
        std::vector<bool> selected;
        int at;
        double expected;
    };
    // The line is fitted over positions 1..n of the counted values. For {1,3,2} the mean position
    // is 2 and the mean value is 2, so the slope is 1/2 and the intercept 1, and position 1 gives
    // 1.5. For {1,9,3} with 9 unselected, 1 and 3 sit at positions 1 and 2, so the value 3 gives
    // 3.
    const Case cases[] = {
        {{1, 2, 3}, {true, true, true}, 1, 2},
        {{1, 2, 3}, {true, true, true}, 2, 3},
        {{1, 3, 2}, {true, true, true}, 0, 1.5},
        {{5, 7}, {true, false}, 0, NaN},        // one counted value
        {{5}, {true}, 0, NaN},                  // fewer than two values in the list
        {{1, 9, 3}, {true, false, true}, 2, 3}, // the unselected value takes no position
        {{1, 9, 3}, {true, false, true}, 1, NaN},
    };
    for (const Case &c : cases) {
        TActuals a;
        for (size_t i = 0; i < c.values.size(); ++i) {
            a.Add(QString::number(i), asInTolerance, QString(), c.values[i], double(i));
            if (!c.selected[i])
                a.UnselectMeasID(QString::number(i));
        }
        const double got = a.GetRegressionValue(QString::number(c.at));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_NEAR(c.expected, got, 1e-12);
    }
}

TEST(KXActuals, TrendStaysExactForThousandsOfValues)
{
    // y = 1000 + 0.001 i on a 0.001 grid, i = 1..5000: every regression value is the value itself.
    TChar c;
    c.SetDecimals(3);
    const int n = 5000;
    for (int i = 1; i <= n; ++i)
        c.AddActual(QString::number(i), i, (1000000 + i) / 1000.0, QString());
    const TActuals &a = c.Actuals();
    // The values sit about 1000 away from zero while spreading over only 5, so keeping the slope
    // within 1e-13 needs the fit to hold its precision across that offset.
    EXPECT_NEAR(0.001, a.TrendSlope(), 1e-13);
    for (int i : {1, 2, 2500, 4999, 5000})
        EXPECT_NEAR((1000000 + i) / 1000.0, a.GetRegressionValue(QString::number(i)), 1e-9) << i;
}

TEST(KXActuals, ReadersNeverSeeAnEarlierSelection)
{
    auto c = MaskedChar();
    // 3.6 lies within tolerance. 4.6 is NOK but inside the mask up to 4.7, so both values count.
    c->AddActual("low", 1, 3.6, QString());
    c->AddActual("high", 2, 4.6, QString());
    EXPECT_DOUBLE_EQ(4.6, c->Max());
    EXPECT_EQ(1, c->NOKCount());

    // After unselecting, Max, NOKCount and HasNOKActuals must all follow at once, leaving 3.6 as
    // the only counted value.
    c->UnselectMeasID("high");
    EXPECT_DOUBLE_EQ(3.6, c->Max());
    EXPECT_EQ(0, c->NOKCount());
    EXPECT_FALSE(c->HasNOKActuals());

    // After reselecting high and deleting low, 4.6 is the only value left: it is the minimum,
    // nothing counts as OK, and with one value there is no trend.
    c->SelectMeasID("high");
    c->Actuals().DeleteMeasID("low");
    EXPECT_DOUBLE_EQ(4.6, c->Min());
    EXPECT_EQ(0, c->OKCount());
    EXPECT_TRUE(std::isnan(c->Actuals().GetRegressionValue("high")));
}

// The list keeps scan-file names by the measurement's stem and a suffix it numbers:
// every kind of name comes back as it went in, also past the suffixes it can number
// and after most values were deleted and the rest moved together.
TEST(KXActuals, ValuesComeBackAsTheyWentInThroughManyDeletions)
{
    struct Added
    {
        QString id, scan;
        double date, value;
    };
    std::vector<Added> added;
    for (int i = 0; i < 400; ++i) {
        // Every fifth id has a directory part and no extension, so ids do not all share one shape.
        const QString id = i % 5 == 4 ? QStringLiteral("sub/Door_%1").arg(i) : QStringLiteral("Door_%1.txt").arg(i);
        QString scan;
        switch (i % 6) {
        case 0: scan = QStringLiteral("Door_%1_0007.sgs").arg(i); break;     // one suffix for all
        case 1: scan = QStringLiteral("Door_%1_P%2.sgs").arg(i).arg(i); break; // more than it numbers
        case 2: scan = QStringLiteral("profiles\\%1.sgs").arg(i); break;    // a PROFILE column's own
        case 3: scan = QString(); break;
        case 4: scan = QStringLiteral("Door_%1_").arg(i); break;              // an empty suffix
        default: scan = QStringLiteral("Door_%1.txt_0007.sgs").arg(i); break; // not the stem
        }
        // Dates repeat every 37 values, giving many equal dates, while i*0.5 makes each value
        // unique.
        added.push_back({id, scan, double(i % 37), i * 0.5});
    }
    TActuals a;
    // The reservation is well below the 400 values added, so the list must grow past it.
    a.Reserve(100);
    for (const Added &v : added)
        a.Add(v.id, 0x20, v.scan, v.value, v.date);

    std::mt19937 random(7);
    std::vector<Added> kept = added;
    std::shuffle(kept.begin(), kept.end(), random);
    // 330 of the 400 values are deleted in random order, leaving 70.
    for (size_t i = 0; i < 330; ++i)
        a.DeleteMeasID(kept[i].id);
    kept.erase(kept.begin(), kept.begin() + 330);
    // A new value with a stem-plus-suffix scan name is added after the deletions, so the count
    // should be 71.
    a.Add("Door_x.txt", 0x20, "Door_x_0007.sgs", 1, 0);

    ASSERT_EQ(int(kept.size()) + 1, a.Count());
    for (const Added &v : kept) {
        const auto actual = a.Find(v.id);
        ASSERT_TRUE(actual) << v.id.toStdString();
        EXPECT_EQ(v.scan, actual->ScanFileName);
        EXPECT_EQ(v.id, actual->MeasID);
        EXPECT_EQ(v.value, actual->Value);
        EXPECT_EQ(v.date, actual->Date);
        EXPECT_EQ(v.id, a.GetItem(a.IndexOf(v.id))->MeasID);
    }
    for (const Added &v : added) {
        const bool isKept = std::any_of(kept.begin(), kept.end(), [&](const Added &k) { return k.id == v.id; });
        EXPECT_EQ(isKept, a.Exists(v.id));
    }
    // Date order must still hold after the deletions.
    for (int i = 1; i < a.Count(); ++i)
        EXPECT_LE(a.DateAt(i - 1), a.DateAt(i));
    EXPECT_EQ("Door_x_0007.sgs", a.Find("Door_x.txt")->ScanFileName);
}

// Applies add, delete, select and unselect in random order and after every step
// compares every figure, read in random order, with a recomputation from a plain
// model of the list.
class MixedOperations : public testing::Test
{
protected:
    // One entry per list position, in the same order as the list.
    struct Value
    {
        double date;
        QString id;
        double value;
        uint32_t status;
        bool selected;
    };

    struct Expected
    {
        QStringList selected;
        int effective = 0, reasonable = 0, ok = 0, nok = 0;
        double mean = NaN, s = NaN, min = NaN, max = NaN, slope = NaN, intercept = NaN;
        QHash<QString, double> regression;
    };

    // Applies the counting rules to the model. Unselected values are skipped entirely, and NaN
    // values are only listed as selected. Unreasonable values are left off the trend line, while
    // values outside the mask are on the trend line but out of the sums and the OK and NOK counts.
    // Sums use long double.
    Expected Recompute() const
    {
        Expected e;
        std::vector<double> inSums;
        std::vector<QString> onTrend;
        for (const Value &v : model) {
            if (!v.selected)
                continue;
            e.selected << v.id;
            if (!std::isfinite(v.value))
                continue;
            ++e.effective;
            if (v.status & asUnreasonable)
                continue;
            onTrend.push_back(v.id);
            if (v.status & asOutsideMask)
                continue;
            inSums.push_back(v.value);
            e.ok += (v.status & asInTolerance) ? 1 : 0;
            e.nok += (v.status & asOutsideTolerance) ? 1 : 0;
        }
        const int n = static_cast<int>(inSums.size());
        e.reasonable = n;
        if (n > 0) {
            long double sum = 0;
            for (double x : inSums)
                sum += x;
            const long double mean = sum / n;
            e.mean = double(mean);
            e.min = *std::min_element(inSums.begin(), inSums.end());
            e.max = *std::max_element(inSums.begin(), inSums.end());
            long double squares = 0, cross = 0, positions = 0;
            // Positions run from 1 to n, so their mean is (n+1)/2; for example, n = 3 gives 2.
            const long double meanPosition = (n + 1) / 2.0L;
            for (int i = 0; i < n; ++i) {
                squares += (inSums[i] - mean) * (inSums[i] - mean);
                cross += (i + 1 - meanPosition) * (inSums[i] - mean);
                positions += (i + 1 - meanPosition) * (i + 1 - meanPosition);
            }
            // S divides by n-1, with a single value taken as 0, as the OneValue test expects.
            e.s = n == 1 ? 0 : double(std::sqrt(squares / (n - 1)));
            if (n >= 2) {
                e.slope = double(cross / positions);
                e.intercept = double(mean - cross / positions * meanPosition);
            }
        }
        // Each trend value is placed at its rank among the values on the trend, using the line
        // fitted from the summed values. It is NaN when the list holds fewer than two entries or
        // fewer than two values are summed.
        for (size_t k = 0; k < onTrend.size(); ++k)
            e.regression.insert(onTrend[k], model.size() >= 2 && n >= 2 ? (k + 1) * e.slope + e.intercept : NaN);
        return e;
    }

    // The tolerance 1e-9 is scaled by |expected| once that exceeds 1, and NaN must match NaN.
    static void ExpectFigure(double expected, double actual, const char *what)
    {
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
        else
            EXPECT_NEAR(expected, actual, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
    }

    // The readers run in a random order, so a figure that is right only after another figure has
    // been read fails on some step.
    void CheckAllFigures(std::mt19937 &random)
    {
        const Expected e = Recompute();
        const TActuals &a = c->Actuals();
        const double lsl = c->KX().Min_Value(), usl = c->KX().Max_Value();
        std::vector<std::function<void()>> readers = {
            [&] { ExpectFigure(e.mean, c->Xbar(), "Xbar"); },
            [&] { ExpectFigure(e.s, c->S(), "S"); },
            [&] { ExpectFigure(CalcCp(e.s, lsl, usl), c->Cp(), "Cp"); },
            [&] { ExpectFigure(CalcCpk(e.s, lsl, usl, e.mean), c->Cpk(), "Cpk"); },
            [&] { ExpectFigure(e.min, c->Min(), "Min"); },
            [&] { ExpectFigure(e.max, c->Max(), "Max"); },
            [&] { ExpectFigure(e.max - e.min, c->Range(), "Range"); },
            [&] { EXPECT_EQ(e.ok, c->OKCount()); },
            [&] { EXPECT_EQ(e.nok, c->NOKCount()); },
            [&] { EXPECT_EQ(e.effective, a.EffectiveCount()); },
            [&] { EXPECT_EQ(e.reasonable, a.ReasonableCount()); },
            [&] { ExpectFigure(e.slope, a.TrendSlope(), "slope"); },
            [&] {
                EXPECT_EQ(e.selected.size(), a.SelectedCount());
                for (int i = 0; i < e.selected.size(); ++i)
                    EXPECT_EQ(e.selected[i], a.GetSelected(i)->MeasID);
            },
            [&] {
                for (const Value &v : model) {
                    ExpectFigure(e.regression.value(v.id, NaN), a.GetRegressionValue(v.id), "regression");
                    if (const auto actual = a.Find(v.id))
                        ExpectFigure(e.regression.value(v.id, NaN), a.GetRegressionValue(*actual),
                                     "regression of the value");
                }
            },
        };
        std::shuffle(readers.begin(), readers.end(), random);
        for (const auto &read : readers)
            read();
        // After the reads, the list must still hold the model's ids in the model's order.
        ASSERT_EQ(static_cast<int>(model.size()), a.Count());
        for (int i = 0; i < a.Count(); ++i)
            ASSERT_EQ(model[i].id, a.GetItem(i)->MeasID);
    }

    // Mirrors Add. A known id is ignored, and a new value goes after every entry whose date is
    // equal or earlier, so equal dates keep the order in which they arrived.
    void AddToModel(const QString &id, double date, double value)
    {
        for (const Value &v : model)
            if (v.id == id)
                return;
        auto at = model.begin();
        while (at != model.end() && !(at->date > date))
            ++at;
        const TKXChar &kx = c->KX();
        // The status is computed from the characteristic's reasonable, mask and tolerance limits,
        // with the two middle arguments left NaN.
        const uint32_t status = ActualStatus(value, kx.RMax_Value(), c->UMask(), kx.Max_Value(), NaN, NaN,
                                             kx.Min_Value(), c->LMask(), kx.RMin_Value());
        model.insert(at, Value{date, id, value, status, true});
    }

    void SetSelectedInModel(const QString &id, bool selected)
    {
        for (Value &v : model)
            if (v.id == id)
                v.selected = selected;
    }

    // Each test gets a fresh characteristic with the limits from MaskedChar.
    std::unique_ptr<TChar> c = MaskedChar();
    std::vector<Value> model;
};

TEST_F(MixedOperations, EveryFigureMatchesAFreshRecomputationAfterEachStep)
{
    // A fixed seed makes a failure repeat on the same step.
    std::mt19937 random(20240611);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto randomId = [&] { return QString("m%1").arg(uniform(0, 60)); };
    int nextId = 0;

    for (int step = 0; step < 1500; ++step) {
        const int op = uniform(0, 99);
        if (op < 40) {
            // Ids cycle through m0 to m60, so after 61 adds they repeat and test the duplicate
            // add. randomId draws from the same range for select, unselect and delete.
            const QString id = QString("m%1").arg(nextId++ % 61);
            // One value in twenty is NaN. The rest, from 3.00 to 5.00, span beyond the reasonable
            // limits, so every status occurs.
            const double value = uniform(0, 19) == 0 ? NaN : uniform(300, 500) / 100.0;
            // Whole days from 0 to 30 plus quarter steps, so equal dates come up often.
            const double date = uniform(0, 30) + uniform(0, 3) / 4.0; // frequent equal dates
            AddToModel(id, date, value);
            c->AddActual(id, date, value, QString());
        } else if (op < 50) {
            // The range -1..size includes one invalid index at each end. The model erases only
            // valid ones, and the list must ignore the others.
            const int index = uniform(-1, static_cast<int>(model.size()));
            if (index >= 0 && index < static_cast<int>(model.size()))
                model.erase(model.begin() + index);
            c->Actuals().Delete(index);
        } else if (op < 55) {
            const QString id = randomId();
            std::erase_if(model, [&](const Value &v) { return v.id == id; });
            c->Actuals().DeleteMeasID(id);
        } else if (op < 75) {
            const QString id = randomId();
            SetSelectedInModel(id, true);
            c->SelectMeasID(id);
        } else if (op < 97) {
            const QString id = randomId();
            SetSelectedInModel(id, false);
            c->UnselectMeasID(id);
        } else {
            for (Value &v : model)
                v.selected = false;
            c->Actuals().UnselectAll();
        }
        SCOPED_TRACE(testing::Message() << "step " << step << ", operation " << op);
        CheckAllFigures(random);
        // The test stops at the first failing step, so the output shows only that step.
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}
