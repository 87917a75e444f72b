/*
 * Checks the dashboard base object and the shift object built on it. A status is first rated under
 * the unmeasured-chars rule, which zeroes, keeps or replaces missing and some composite statuses.
 * Ranking then chooses the worse of two statuses. The measurement fixture rates whole measurements
 * and builds the newest-first list of rated records. That list follows the selection, the filter,
 * the group and the characteristic values as they are at each call. Shift tests fix the clock and
 * look up windows in a shift configuration. They also expect each configuration problem to be
 * reported once, until it is forgotten.
 */
#include "layout/dashboard/KXDashboardObj.h"

#include "DashboardFixture.h"
#include "core/common/KXSessionLog.h"
#include "core/features/ZelStatistics.h"

#include <gtest/gtest.h>

using namespace ZelStatistics;
using kxtest::At;
using kxtest::NoValue;

namespace {

// Indexes the array by enum value, so it serves only the four rules listed, in this order; it only
// labels failure messages.
const char *ruleName(TUnmeasuredChars rule)
{
    static const char *names[] = {"ucIgnore", "ucUnrated", "ucRatedOK", "ucRatedNOK"};
    return names[rule];
}

// Read across the table: ucIgnore turns a missing status and 0x900 into 0, ucRatedOK turns missing
// and 0x820 into 0x20, ucRatedNOK turns missing and 0x900 into 0x100, and ucUnrated keeps every
// status. Composites such as 0x5 and 0x24 are kept under every rule shown.
TEST(DashboardRating, RatedStatusReplacesOnlyMissingAndUnreasonableValues)
{
    struct TCase
    {
        TUnmeasuredChars Rule;
        uint32_t Status;
        uint32_t Rated;
    };
    const TCase cases[] = {
        {ucIgnore, asMissing, 0},
        {ucIgnore, 0x900, 0},
        {ucIgnore, 0x5, 0x5}, // missing without tolerance: not exactly 1, kept
        {ucIgnore, 0x24, 0x24},
        {ucIgnore, 0x100, 0x100},
        {ucRatedOK, asMissing, 0x20},
        {ucRatedOK, 0x820, 0x20},
        {ucRatedNOK, asMissing, 0x100},
        {ucRatedNOK, 0x900, 0x100},
        {ucUnrated, asMissing, asMissing},
        {ucUnrated, 0x820, 0x820},
        {ucUnrated, 0x20, 0x20},
    };
    // One object serves all cases; each case sets its rule first, so each result depends only on
    // that rule and status.
    TKXCustomDashboardObj obj;
    for (const TCase &c : cases) {
        obj.SetUnmeasuredChars(c.Rule);
        EXPECT_EQ(obj.RatedStatus(c.Status), c.Rated) << ruleName(c.Rule) << " status " << c.Status;
    }
}

TEST(DashboardRating, RankingPutsMissingValuesBelowOKOnlyWhenTheyAreRatedOK)
{
    TKXCustomDashboardObj obj;
    // Plain statuses get ranks, e.g. 0 for no status and 7 for 0x800.
    EXPECT_EQ(obj.StatusRank(0), 0);
    EXPECT_EQ(obj.StatusRank(0x800), 7);
    // Under the default rule a missing value outranks one in tolerance.
    EXPECT_EQ(obj.WorseStatus(asMissing, asInTolerance), asMissing);
    EXPECT_EQ(obj.WorseStatus(asInTolerance, asOutsideTolerance), asOutsideTolerance);
    // Composites are not ranked and never win.
    for (uint32_t composite : {0x24u, 0x5u, 0x420u, 0x500u, 0x820u, 0x900u}) {
        EXPECT_EQ(obj.StatusRank(composite), -1) << composite;
        EXPECT_EQ(obj.WorseStatus(composite, asInTolerance), asInTolerance) << composite;
        EXPECT_EQ(obj.WorseStatus(0, composite), 0u) << composite;
    }

    // Rating missing values OK reorders the ranks, so in tolerance now wins over missing and has
    // rank 4.
    obj.SetUnmeasuredChars(ucRatedOK);
    EXPECT_EQ(obj.WorseStatus(asMissing, asInTolerance), asInTolerance);
    EXPECT_EQ(obj.StatusRank(asInTolerance), 4);
    obj.SetCharsWithoutSpecs(ucRatedNOK); // rebuilds the same ranking
    EXPECT_EQ(obj.StatusRank(asInTolerance), 4);
}

// Two points of two groups; values of five measurements.
class DashboardMeasurementTest : public ::testing::Test
{
protected:
    // Gap has limits 3 to 4 and reasonable range 0 to 10, and flush has -0.5 to 0.5 within -5 to
    // 5. So M1 is in tolerance, M2 lacks its gap value and M3's flush 0.9 is out. M4's flush 9
    // lies outside the reasonable range. M5 has no values and is added with false, and the later
    // test treats it as not selected.
    DashboardMeasurementTest()
    {
        TFeature &door = data.AddFeature("Doors", "P1");
        gap = &data.AddChar(door, "P1_Gap", 3.0, 4.0, 0, 10);
        len = &data.AddChar(door, "P1_Len", NoValue, NoValue); // no tolerance: $24
        TFeature &hood = data.AddFeature("Hood", "P2");
        flush = &data.AddChar(hood, "P2_Flush", -0.5, 0.5, -5, 5);

        data.AddMeasurement("M1", At(2022, 11, 28, 7, 0), {{gap, 3.5}, {len, 70}});
        data.AddMeasurement("M2", At(2022, 11, 28, 8, 0), {{gap, NoValue}});
        data.AddMeasurement("M3", At(2022, 11, 28, 9, 0), {{gap, 3.5}, {flush, 0.9}});
        data.AddMeasurement("M4", At(2022, 11, 28, 10, 0), {{flush, 9}}); // unreasonable
        data.AddMeasurement("M5", At(2022, 11, 28, 11, 0), {}, false);
        obj.SetDataSource(&data.Points, &data.Records);
    }

    // Statuses of M1 to M5 in that order, matching the case lists below.
    QList<uint32_t> statuses()
    {
        QList<uint32_t> result;
        for (const char *id : {"M1", "M2", "M3", "M4", "M5"})
            result.append(obj.MeasurementStatus(id));
        return result;
    }

    kxtest::TDashboardData data;
    TChar *gap = nullptr;
    TChar *len = nullptr;
    TChar *flush = nullptr;
    TKXCustomDashboardObj obj;
};

TEST_F(DashboardMeasurementTest, MeasurementStatusForEachRating)
{
    struct TCase
    {
        TUnmeasuredChars Rule;
        QList<uint32_t> Statuses; // M1 .. M5
    };
    // M1 and M3 give the same status under every rule, because their worst value is measured; M5
    // has nothing to rate. Only M2 (missing) and M4 (unreasonable) follow the rule. Under
    // ucUnrated M4's kept composite status never wins against anything, so it shows 0.
    const TCase cases[] = {
        {ucIgnore, {0x20, 0, 0x100, 0, 0}},
        {ucUnrated, {0x20, asMissing, 0x100, 0, 0}}, // $900 is not ranked
        {ucRatedOK, {0x20, 0x20, 0x100, 0x20, 0}},
        {ucRatedNOK, {0x20, 0x100, 0x100, 0x100, 0}},
    };
    for (const TCase &c : cases) {
        obj.SetUnmeasuredChars(c.Rule);
        EXPECT_EQ(statuses(), c.Statuses) << ruleName(c.Rule);
    }
}

TEST_F(DashboardMeasurementTest, GroupRestrictionLeavesOtherGroupsOut)
{
    // With a group set, only that group's points count: in M3, Doors sees the gap 3.5 alone and
    // Hood the flush 0.9 alone.
    obj.SetGroupName("Doors");
    EXPECT_EQ(obj.MeasurementStatus("M3"), 0x20u);
    obj.SetGroupName("Hood");
    EXPECT_EQ(obj.MeasurementStatus("M3"), 0x100u);
    // A point without group takes part in every group's dashboard.
    TFeature &loose = data.AddFeature(QString(), "P9");
    TChar *free = &data.AddChar(loose, "P9_Gap", 0, 1);
    free->AddActual("M1", At(2022, 11, 28, 7, 0), 5, QString());
    EXPECT_EQ(obj.MeasurementStatus("M1"), 0x100u);
}

TEST_F(DashboardMeasurementTest, RatedMeasurementsFollowTheSelectionTheFilterAndTheData)
{
    // Formats each rated record as its MEASID and its status in hex, in the list's order.
    auto ids = [&] {
        QStringList result;
        const int measID = data.Table->FieldIndex(u"MEASID");
        for (const TKXRatedMeasurement &m : obj.RatedMeasurements())
            result << data.Table->Record(m.Record).AsString(measID) + ":" + QString::number(m.Status, 16);
        return result;
    };
    obj.SetUnmeasuredChars(ucRatedNOK);
    // The list runs newest first by date; its last entry, M1, carries M1's time in seconds.
    EXPECT_EQ(ids(), QStringList({"M4:100", "M3:100", "M2:100", "M1:20"})); // newest first, M5 not selected
    EXPECT_EQ(obj.RatedMeasurements().back().DateSecond, kx::DateTimeToSeconds(At(2022, 11, 28, 7, 0)));

    // Deselecting shows in the next call without any refresh.
    data.SetSelected("M4", false);
    EXPECT_EQ(ids(), QStringList({"M3:100", "M2:100", "M1:20"}));

    data.SetSelected("M4", true);
    // Under ucIgnore, M4's unreasonable value and M2's missing one rate 0.
    obj.SetUnmeasuredChars(ucIgnore);
    EXPECT_EQ(ids(), QStringList({"M4:0", "M3:100", "M2:0", "M1:20"}));
    // A value read later into the model changes a rating, though no record changed.
    gap->AddActual("M4", At(2022, 11, 28, 10, 0), 3.6, QString());
    EXPECT_EQ(ids(), QStringList({"M4:20", "M3:100", "M2:0", "M1:20"}));

    // The records' filter narrows the list to M2 and M3.
    data.Records.SetFilter("MEASID = 'M2' or MEASID = 'M3'");
    data.Records.SetFiltered(true);
    EXPECT_EQ(ids(), QStringList({"M3:100", "M2:0"}));

    // Restricted to Doors, M3 keeps only its gap value 3.5 and rates 0x20.
    obj.SetGroupName("Doors");
    EXPECT_EQ(ids(), QStringList({"M3:20", "M2:0"}));
}

TEST(DashboardColors, NewObjectsStartGreenAndRedLoadedOnesKeepTheirColours)
{
    TKXCustomDashboardObj obj;
    // The field strings are decimal: 0x00F000 is 61440 and 0x0000F0 is 240.
    EXPECT_EQ(obj.OKColor(), 0x00F000);
    EXPECT_EQ(obj.NOKColor(), 0x0000F0);
    EXPECT_EQ(obj.GetFieldAsString(ofColor1), "61440");
    EXPECT_EQ(obj.GetFieldAsString(ofColor2), "240");

    obj.SetFieldAsString(ofColor1, "0");
    // Negative colour values are accepted and written back unchanged.
    obj.SetFieldAsString(ofColor2, "-16777208"); // a system colour
    EXPECT_EQ(obj.OKColor(), 0);
    EXPECT_EQ(obj.NOKColor(), -16777208);
    EXPECT_EQ(obj.GetFieldAsString(ofColor2), "-16777208");

    // An empty or non-numeric string leaves the colour as it was.
    obj.SetFieldAsString(ofColor1, "");
    obj.SetFieldAsString(ofColor2, "red");
    EXPECT_EQ(obj.OKColor(), 0);
    EXPECT_EQ(obj.NOKColor(), -16777208);
    EXPECT_TRUE(obj.IsDashboardObj());
}

TEST(DashboardColors, OKLimitIsComparedOnTheExactShare)
{
    TKXCustomDashboardObj obj;
    // Percent gives exactly 58 for 29 of 50, which meets the limit; 28 of 50 gives 56, below it.
    obj.SetOKLimit(58);
    EXPECT_EQ(obj.OKLimitColor(KXDashboardObj::Percent(29, 50)), obj.OKColor()); // 29/50*100 would be 57.99..
    EXPECT_EQ(obj.OKLimitColor(KXDashboardObj::Percent(28, 50)), obj.NOKColor());
    // Without a limit even 100 percent takes the NOK colour; Percent of 0 out of 0 is NaN, not a
    // division fault.
    obj.SetOKLimit(NoValue);
    EXPECT_EQ(obj.OKLimitColor(100), obj.NOKColor());
    EXPECT_TRUE(std::isnan(KXDashboardObj::Percent(0, 0)));
}

class ShiftObjTest : public ::testing::Test
{
protected:
    // The problem memory and handler are static, so each test forgets earlier reports and installs
    // a handler that collects them in shown. The destructor removes it again, because the handler
    // captures this.
    ShiftObjTest()
    {
        KXDashboardObj::ForgetShiftConfigProblems();
        KXDashboardObj::SetShiftConfigProblemHandler([this](const QString &text) { shown << text; });
        obj.SetShiftConfig(config.get());
    }
    ~ShiftObjTest() override { KXDashboardObj::SetShiftConfigProblemHandler({}); }

    // Returns the id of the shift found, or "none" when FindShift finds nothing.
    QString idAt(const QString &schema, kx::TDateTime time, int offset = 0)
    {
        const std::optional<TKXShiftWindow> shift = obj.FindShift(schema, time, offset);
        return shift ? shift->Id : QStringLiteral("none");
    }

    // config is declared before obj, so it exists when the constructor hands obj its pointer. It
    // is also destroyed after obj.
    std::unique_ptr<TKXShiftConfig> config = kxtest::ShiftConfigOf(kxtest::PlantShiftLines());
    TKXCustomShiftObj obj;
    QStringList shown;
};

TEST_F(ShiftObjTest, ShiftChangesAtTheWholeSecond)
{
    struct TCase
    {
        kx::TDateTime Now;
        const char *Id;
    };
    // Shift 2 begins at exactly 14:30:00.000, a millisecond earlier is still shift 1. Shift 3 runs
    // across midnight up to 06:00.
    const TCase cases[] = {
        {At(2022, 11, 28, 14, 29, 59, 999), "1"},
        {At(2022, 11, 28, 14, 30, 0, 0), "2"},
        {At(2022, 11, 28, 21, 59, 59, 500), "2"},
        {At(2022, 11, 29, 0, 0, 0, 0), "3"}, // midnight inside the night shift
        {At(2022, 11, 29, 5, 59, 59, 999), "3"},
        {At(2022, 11, 29, 6, 0, 0, 0), "1"},
    };
    for (const TCase &c : cases) {
        // Fixes the current time for CurrentShift for as long as the override lives.
        kx::ClockOverride clock(c.Now);
        const std::optional<TKXShiftWindow> shift = obj.CurrentShift("Shifts");
        ASSERT_TRUE(shift) << kx::FormatDateTime(u"hh:nn:ss.zzz", c.Now).toStdString();
        EXPECT_EQ(shift->Id, c.Id);
        // Windows include their start and exclude their end, so consecutive shifts never overlap.
        EXPECT_TRUE(shift->Contains(c.Now));
        EXPECT_FALSE(shift->Contains(shift->EndTime));
        EXPECT_TRUE(shift->Contains(shift->StartTime));
    }
    kx::ClockOverride clock(At(2022, 11, 29, 2, 0));
    // At 02:00 the current window is the night shift, and offset -1 steps back to the late shift
    // of the day before, 14:30 to 22:00.
    const std::optional<TKXShiftWindow> late = obj.CurrentShift("Shifts", -1);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Caption, "Late Shift");
    EXPECT_EQ(late->Offset, -1);
    EXPECT_EQ(late->StartTime, At(2022, 11, 28, 14, 30));
    EXPECT_EQ(late->EndTime, At(2022, 11, 28, 22, 0));
}

TEST_F(ShiftObjTest, SchemasAcrossTheDayStartAndWithLetterIds)
{
    // The Across schema's day starts at 04:00: 03:59:59 still belongs to C, A runs 04:00 to 12:00,
    // and the shift before A is C.
    EXPECT_EQ(idAt("Across", At(2022, 11, 28, 5, 0)), "A");
    EXPECT_EQ(idAt("Across", At(2022, 11, 28, 3, 59, 59)), "C");
    const std::optional<TKXShiftWindow> dawn = obj.FindShift("Across", At(2022, 11, 28, 5, 0), 0);
    ASSERT_TRUE(dawn);
    EXPECT_EQ(dawn->StartTime, At(2022, 11, 28, 4, 0));
    EXPECT_EQ(dawn->EndTime, At(2022, 11, 28, 12, 0));
    EXPECT_EQ(idAt("Across", At(2022, 11, 28, 5, 0), -1), "C");

    EXPECT_EQ(idAt("Letters", At(2022, 11, 28, 23, 0)), "N");
    // Position and count come from the schema's list; an unknown id gives -1 and an unknown schema
    // finds no shift.
    EXPECT_EQ(obj.ShiftPosition("Letters", "N"), 2);
    EXPECT_EQ(obj.ShiftPosition("Letters", "X"), -1);
    EXPECT_EQ(obj.ShiftCount("Letters"), 3);
    EXPECT_EQ(idAt("Unknown", At(2022, 11, 28, 23, 0)), "none");
}

TEST_F(ShiftObjTest, UnreadableConfigurationCountsAsNoShiftAndIsReportedOnce)
{
    // Three lookups stand for repaints: the handler fires once, one line goes to the session log,
    // and the remembered problems equal what was shown. The message quotes the schema and its
    // unreadable line.
    const int logLines = KXConst::SessionLog().Count();
    for (int repaint = 0; repaint < 3; ++repaint)
        EXPECT_EQ(idAt("Broken", At(2022, 11, 28, 10, 0)), "none");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("[Broken] 1=6h;14:30;Bad")) << shown[0].toStdString();
    EXPECT_EQ(KXConst::SessionLog().Count(), logLines + 1);
    EXPECT_EQ(KXDashboardObj::ShiftConfigProblems(), shown);
    // The readable schemas still work.
    EXPECT_EQ(idAt("Shifts", At(2022, 11, 28, 10, 0)), "1");
    // After the configuration was edited, problems are reported again.
    KXDashboardObj::ForgetShiftConfigProblems();
    EXPECT_EQ(idAt("Broken", At(2022, 11, 28, 10, 0)), "none");
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ShiftObjTest, WithoutConfigurationThereIsNoShift)
{
    // No configuration was set on this object.
    TKXCustomShiftObj bare;
    EXPECT_FALSE(bare.FindShift("Shifts", At(2022, 11, 28, 10, 0), 0));
    EXPECT_EQ(bare.ShiftCount("Shifts"), 0);
    EXPECT_EQ(bare.ShiftPosition("Shifts", "1"), -1);
}

TEST(ShiftObj, AnEmptyConfigurationReceivesTheDefaultSchemas)
{
    TKXShiftConfig empty;
    TKXCustomShiftObj obj;
    // SetShiftConfig writes into the empty configuration it was given: two schemas, Shifts with 3
    // shifts and Rounds with 12.
    obj.SetShiftConfig(&empty);
    EXPECT_EQ(empty.SchemaCount(), 2);
    EXPECT_EQ(empty.GetShiftCount("Shifts"), 3);
    EXPECT_EQ(empty.GetShiftCount("Rounds"), 12);
    // A configuration that has schemas is left alone.
    auto own = kxtest::ShiftConfigOf({"[Only]", "1=06:00;06:00;Day"});
    obj.SetShiftConfig(own.get());
    EXPECT_EQ(own->SchemaCount(), 1);
}

TEST(ShiftObj, ObjectStringCarriesTheSchemaInField14)
{
    TKXCustomShiftObj obj;
    // The schema name is kept in ofCustom1 and read back both ways.
    obj.SetFieldAsString(ofCustom1, "Rounds");
    EXPECT_EQ(obj.ShiftType(), "Rounds");
    EXPECT_EQ(obj.GetFieldAsString(ofCustom1), "Rounds");
    EXPECT_EQ(obj.ObjType(), otShiftTable);
    EXPECT_EQ(obj.KPI(), asInTolerance);
    EXPECT_TRUE(obj.ClassType()->InheritsFrom(&TKXCustomDashboardObj::ClassInfo));
}

TEST(ShiftObj, CountMeasurementByRating)
{
    struct TCase
    {
        TUnmeasuredChars Rule;
        uint32_t Kpi;
        uint32_t Status;
        int Count;
        int Total;
    };
    // Each case uses a new object and new values, so Count and Total hold only what one call adds.
    // Under ucIgnore a missing status adds nothing, while under ucUnrated it adds to Total only.
    // ucRatedOK counts a missing status when the KPI is asMissing.
    const TCase cases[] = {
        {ucIgnore, 0x20, 0x20, 1, 1},        {ucIgnore, 0x20, 0x100, 0, 1},
        {ucIgnore, 0x20, asMissing, 0, 0},   {ucUnrated, 0x20, asMissing, 0, 1},
        {ucRatedNOK, 0x20, asMissing, 0, 0}, {ucRatedOK, asMissing, asMissing, 1, 1},
        {ucRatedOK, 0x20, asMissing, 0, 1},  {ucUnrated, 0x20, 0x920, 0, 1},
    };
    for (const TCase &c : cases) {
        TKXCustomShiftObj obj;
        obj.SetUnmeasuredChars(c.Rule);
        obj.SetKPI(c.Kpi);
        TKXPercentValues values;
        obj.CountMeasurement(c.Status, values);
        EXPECT_EQ(values.Count, c.Count) << ruleName(c.Rule) << " " << c.Status;
        EXPECT_EQ(values.Total, c.Total) << ruleName(c.Rule) << " " << c.Status;
    }
}

} // namespace
