/*
 * Exercises the characteristic and point model: the gauge algorithm table, how a characteristic's
 * source and type come from its algorithm text and formula, the owning lists of characteristics
 * and points, and the searches by project, group, point and label. It also covers the measurement
 * operations a point list passes down to every characteristic. Each test builds its objects in
 * memory. The FeatureSearch fixture builds four points in a fixed order, so searches that return
 * the first match in list order have a known answer.
 */
#include "core/features/KXFeature.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Creates the characteristic through the point's own list and always writes both label
// coordinates. A new definition has BMLabelX 0, so the default of -1 is what makes an untouched
// characteristic report LinePos (-1,-1), the same as an empty point.
TChar *AddChar(TFeature *feature, const QString &label, int labelX = -1, int labelY = -1)
{
    TChar *c = feature->Chars().NewChar(label);
    c->KX().SetBMLabelX(labelX);
    c->KX().SetBMLabelY(labelY);
    return c;
}

} // namespace

TEST(KXFeature, GaugeAlgorithmTable)
{
    // Only some ids in 1..24 are named. Gaps inside that range (12, 15, 18) and values outside it
    // (0, 25, -1) all give an empty name rather than an error.
    EXPECT_EQ("AUTO", KXFeature::AlgorithmName(1));
    EXPECT_EQ("TGAP", KXFeature::AlgorithmName(24));
    for (int unused : {0, 12, 15, 18, 25, -1})
        EXPECT_TRUE(KXFeature::AlgorithmName(unused).isEmpty()) << unused;

    // Name lookup is exact: a different case, a trailing blank or an empty text all give -1.
    EXPECT_EQ(24, KXFeature::AlgorithmFromName("TGAP"));
    EXPECT_EQ(4, KXFeature::AlgorithmFromName("MINGAP"));
    EXPECT_EQ(-1, KXFeature::AlgorithmFromName("tgap"));
    EXPECT_EQ(-1, KXFeature::AlgorithmFromName("TGAP "));
    EXPECT_EQ(-1, KXFeature::AlgorithmFromName(""));

    // A channel list is one '|'-joined text whose first field is the count of the names after it:
    // id 4 gives 3, then MinGap, ProjGap and Angle.
    EXPECT_EQ("3|MinGap|ProjGap|Angle", KXFeature::AlgorithmChannels(4));
    EXPECT_TRUE(KXFeature::AlgorithmChannels(15).isEmpty());
    // Every channel list starts with the number of channels that follow it.
    for (int id = 1; id <= 24; ++id) {
        const QStringList fields = KXFeature::AlgorithmChannels(id).split('|');
        // Unnamed ids are skipped because their list is empty. Splitting an empty text gives one
        // empty field, so the count check would compare "0" with "".
        if (KXFeature::AlgorithmName(id).isEmpty())
            continue;
        EXPECT_EQ(QString::number(fields.size() - 1), fields.first()) << id;
    }
}

TEST(KXFeature, SourceDerivedFromAlgorithmAndFormula)
{
    struct Case
    {
        const char *algorithm;
        const char *formula;
        int sourceIndex;
        const char *source;
    };
    // The name before '(' picks a channel list and the digits of the formula pick an entry. For
    // example, MINGAP(2) with "=S2" gives index 2, the second name after the count, which is
    // ProjGap. An index that reads but has no channel keeps SourceIndex and leaves Source empty.
    const Case cases[] = {
        {"MINGAP(2)", "1", 1, "MinGap"},
        {"MINGAP(2)", "=S2", 2, "ProjGap"},
        {"MINGAP(2)", "4", 4, ""},      // beyond the channels
        {"MINGAP", "1", 1, ""},         // without "(" no algorithm is named
        {"MINGAP(2)", "=S0", 0, ""},    // index 0 is the channel count, not a channel
        {"MINGAP(2)", "S1+S2", 12, ""}, // all digits read together
        {"MINGAP(2)", "=S", -1, ""},
        {"MINGAP(2)", "", -1, ""},
        {"MINGAP(2)", "99999999999", -1, ""}, // does not read as an integer
        {"mingap(2)", "1", 1, ""},            // names are case-sensitive
        {"(2)", "1", 1, ""},
        {"AUTO(x", "=S18", 18, "SEdg2Ln"},
        {"", "1", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.algorithm << " / " << c.formula);
        // A fresh definition per case, because a source once derived is kept (see the next test).
        TKXChar kx;
        kx.SetAlgorithm(c.algorithm);
        kx.SetFormula(c.formula);
        EXPECT_EQ(c.sourceIndex, kx.SourceIndex());
        EXPECT_EQ(QString::fromLatin1(c.source), kx.Source());
        // With no feature set, CharType falls back to the source, so both read the same here.
        EXPECT_EQ(QString::fromLatin1(c.source), kx.CharType());
    }
}

TEST(KXFeature, SourceIsRetriedUntilDerivedAndFeatureWinsAsType)
{
    TKXChar kx;
    kx.SetFormula("=S2");
    // With only a formula nothing can be derived yet, so the source stays empty and derivation is
    // tried again on a later read.
    EXPECT_TRUE(kx.Source().isEmpty());
    kx.SetAlgorithm("TGAP(1)");
    EXPECT_EQ("ProjGap", kx.Source());
    kx.SetAlgorithm("AUTO(1)"); // once derived, the source stays
    EXPECT_EQ("ProjGap", kx.Source());

    // A set feature takes precedence over the derived source as the characteristic type.
    kx.SetFeature("Gap");
    EXPECT_EQ("Gap", kx.CharType());
    // SetSource overrides the derived value directly.
    kx.SetSource("Flush");
    EXPECT_EQ("Flush", kx.Source());
}

TEST(KXFeature, NewDefinitionAndIndexedValues)
{
    TKXChar kx;
    // Limits, decimals and label X start at 0. The R limits start as NaN, so "not set" can be told
    // apart from a real zero.
    EXPECT_EQ(0, kx.Min_Value());
    EXPECT_EQ(0, kx.Max_Value());
    EXPECT_EQ(0, kx.NDecimals());
    EXPECT_EQ(0, kx.BMLabelX());
    EXPECT_TRUE(std::isnan(kx.RMin_Value()));
    EXPECT_TRUE(std::isnan(kx.RMax_Value()));

    // C fields are indexed 1 to 4. Writes to 0 or 5 are dropped, and reads outside the range give
    // QChar(0).
    kx.SetC_Field(1, 'a');
    kx.SetC_Field(4, 'd');
    kx.SetC_Field(5, 'x');
    kx.SetC_Field(0, 'x');
    EXPECT_EQ(QChar('a'), kx.GetC_Field(1));
    EXPECT_EQ(QChar('d'), kx.GetC_Field(4));
    EXPECT_EQ(QChar(0), kx.GetC_Field(5));
    EXPECT_EQ(QChar(0), kx.GetC_Field(0));

    // The indexed texts have ranges of their own: S fields reach index 4, but SetXData(4) is
    // dropped, so X data ends at 3. Reads at 0 or a negative index give an empty text.
    kx.SetS_Field(4, "s4");
    kx.SetGText(1, "g1");
    kx.SetXData(3, "x3");
    kx.SetXData(4, "x4");
    EXPECT_EQ("s4", kx.GetS_Field(4));
    EXPECT_EQ("g1", kx.GetGText(1));
    EXPECT_EQ("x3", kx.GetXData(3));
    EXPECT_TRUE(kx.GetS_Field(0).isEmpty());
    EXPECT_TRUE(kx.GetXData(4).isEmpty());
    EXPECT_TRUE(kx.GetGText(-3).isEmpty());
}

TEST(KXFeature, NewCharacteristic)
{
    // A characteristic created by name uses that name as its label. It starts with NaN masks and
    // statistics, yet StatsValid is already true.
    TCharList list;
    TChar *c = list.NewChar("P1_Gap");
    EXPECT_EQ("P1_Gap", c->Name());
    EXPECT_EQ("P1_Gap", c->KX().LabelName());
    EXPECT_TRUE(std::isnan(c->LMask()));
    EXPECT_TRUE(std::isnan(c->UMask()));
    EXPECT_TRUE(std::isnan(c->Xbar()));
    EXPECT_TRUE(std::isnan(c->S()));
    EXPECT_TRUE(std::isnan(c->Min()));
    EXPECT_TRUE(std::isnan(c->Range()));
    EXPECT_TRUE(c->StatsValid());

    // SetDecimals keeps the definition's decimals and the actuals' decimals in step.
    c->SetDecimals(3);
    EXPECT_EQ(3, c->KX().NDecimals());
    EXPECT_EQ(3, c->Actuals().Decimals());
}

TEST(KXFeature, OwningListsReplaceAndHandBack)
{
    TCharList list;
    list.NewChar("A");
    list.NewChar("B");

    auto offered = std::make_unique<TChar>();
    TChar *raw = offered.get();
    // SetItem at an index equal to Count does not append. The offered object comes back to the
    // caller, who still owns it, and Count stays 2.
    auto handedBack = list.SetItem(2, std::move(offered));
    EXPECT_EQ(raw, handedBack.get()); // not freed, not taken
    EXPECT_EQ(2, list.Count());

    auto replacement = std::make_unique<TChar>();
    replacement->SetName("C");
    // Within range the list takes ownership and returns null. The characteristic it replaced is
    // not handed back.
    EXPECT_EQ(nullptr, list.SetItem(1, std::move(replacement)));
    EXPECT_EQ("C", list.GetItem(1)->Name());

    // Delete ignores indices outside 0..Count-1, and GetItem past the end returns null instead of
    // throwing.
    list.Delete(5);
    list.Delete(-1);
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(nullptr, list.GetItem(2));
    list.Delete(0);
    EXPECT_EQ("C", list.GetItem(0)->Name());

    // Insert accepts 0..Count. With two items, index 3 is past that range and throws EKXError.
    list.Insert(0, std::make_unique<TChar>());
    EXPECT_EQ(2, list.Count());
    EXPECT_THROW(list.Insert(3, std::make_unique<TChar>()), EKXError);
    list.Clear();
    EXPECT_EQ(0, list.Count());
}

TEST(KXFeature, CharacteristicLookupsInOnePoint)
{
    // Two characteristics share the feature Gap, so lookup order matters. P1_Flush has only an
    // algorithm and a formula, which derive to ProjGap.
    TCharList list;
    TChar *gap = list.NewChar("P1_Gap");
    gap->KX().SetFeature("Gap");
    TChar *flush = list.NewChar("P1_Flush");
    flush->KX().SetAlgorithm("MINGAP(1)");
    flush->KX().SetFormula("=S2");
    TChar *gap2 = list.NewChar("P1_Gap2");
    gap2->KX().SetFeature("Gap");

    // Name lookups are case-sensitive.
    EXPECT_EQ(flush, list.Find("P1_Flush"));
    EXPECT_EQ(nullptr, list.Find("p1_flush"));
    EXPECT_EQ(2, list.IndexOf("P1_Gap2"));
    EXPECT_EQ(-1, list.IndexOf("P9"));
    // FindFeature looks only at the set feature field, not at a derived source, and returns the
    // first match in list order.
    EXPECT_EQ(gap, list.FindFeature("Gap"));
    EXPECT_EQ(nullptr, list.FindFeature("Flush"));
    EXPECT_EQ(flush, list.FindCharType("ProjGap")); // derives the source on the way
    // A feature counts as a type, so Gap finds the first of the two Gap characteristics.
    EXPECT_EQ(gap, list.FindCharType("Gap"));
    EXPECT_EQ(gap, list.FindOrCreate("P1_Gap"));
    // A missing name is appended at the end, here at index 3.
    TChar *created = list.FindOrCreate("P1_New");
    EXPECT_EQ(3, list.IndexOf("P1_New"));
    EXPECT_EQ(created, list.GetItem(3));
}

TEST(KXFeature, PointProperties)
{
    TFeature point;
    // An empty point reports (-1,-1) as its line position and an empty algorithm.
    EXPECT_EQ(QPoint(-1, -1), point.LinePos());
    EXPECT_TRUE(point.Algorithm().isEmpty());

    AddChar(&point, "A");
    TChar *b = AddChar(&point, "B", 140, 60);
    b->KX().SetAlgorithm("TGAP(1)");
    AddChar(&point, "C")->KX().SetAlgorithm("AUTO(1)");
    EXPECT_EQ(3, point.CharCount());
    EXPECT_EQ(QPoint(-1, -1), point.LinePos()); // the first characteristic's, not the first set one
    // The first non-empty algorithm wins: A's empty text is skipped, and C's AUTO(1) is never
    // reached.
    EXPECT_EQ("TGAP(1)", point.Algorithm());

    // LinePos reads only the first characteristic's label coordinates.
    point.Chars().GetItem(0)->KX().SetBMLabelX(7);
    point.Chars().GetItem(0)->KX().SetBMLabelY(8);
    EXPECT_EQ(QPoint(7, 8), point.LinePos());
}

// Shared layout for the search tests: four points in a fixed list order. P2 has an empty project
// and group, so it matches any project and any group.
class FeatureSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        // Door: P1 in Front and in Rear; any project: P2 without a group; Hood: P1 in Front.
        doorFrontP1 = points.NewFeature("Door", "Front", "P1");
        AddChar(doorFrontP1, "Gap");
        doorRearP1 = points.NewFeature("Door", "Rear", "P1");
        AddChar(doorRearP1, "Gap");
        AddChar(doorRearP1, "Flush");
        anyP2 = points.NewFeature("", "", "P2");
        AddChar(anyP2, "Gap");
        AddChar(anyP2, "Angle");
        hoodFrontP1 = points.NewFeature("Hood", "Front", "P1");
        AddChar(hoodFrontP1, "Gap");
        AddChar(hoodFrontP1, "Height");
    }

    // Looks up a label within one point, so each expectation names the exact object a search must
    // return.
    TChar *CharOf(TFeature *f, const QString &label) { return f->Chars().Find(label); }

    TFeatureList points;
    TFeature *doorFrontP1 = nullptr;
    TFeature *doorRearP1 = nullptr;
    TFeature *anyP2 = nullptr;
    TFeature *hoodFrontP1 = nullptr;
};

TEST_F(FeatureSearch, FindPoint)
{
    // Point search compares project, group and name exactly, case included. An empty group in the
    // query is not a wildcard, but empty fields on a stored point are.
    EXPECT_EQ(doorRearP1, points.Find("Door", "Rear", "P1"));
    EXPECT_EQ(hoodFrontP1, points.Find("Hood", "Front", "P1"));
    EXPECT_EQ(nullptr, points.Find("Door", "front", "P1"));
    EXPECT_EQ(nullptr, points.Find("Door", "", "P1")); // a point search needs the group
    EXPECT_EQ(anyP2, points.Find("Roof", "", "P2"));   // no project file matches every one
    // IndexOf follows the same rule: P2, stored with empty fields, sits at index 2 and matches the
    // Hood project with an empty group.
    EXPECT_EQ(2, points.IndexOf("Hood", "", "P2"));
    EXPECT_EQ(-1, points.IndexOf("Roof", "Front", "P1"));

    // FindOrCreate returns an existing point or appends a new one at the end (index 4), with the
    // three names as given and no characteristics.
    EXPECT_EQ(doorFrontP1, points.FindOrCreate("Door", "Front", "P1"));
    TFeature *roof = points.FindOrCreate("Roof", "Front", "P1");
    EXPECT_EQ(4, points.IndexOf("Roof", "Front", "P1"));
    EXPECT_EQ("Roof", roof->SEQName());
    EXPECT_EQ("Front", roof->GroupName());
    EXPECT_EQ("P1", roof->Name());
    EXPECT_EQ(0, roof->CharCount());
}

TEST_F(FeatureSearch, FindChar)
{
    struct Case
    {
        const char *seq, *group, *point, *label;
        TChar *expected;
    };
    // Unlike the point search, FindChar treats an empty group or point in the query as any. It
    // walks the points in list order and moves on past points that lack the label.
    const Case cases[] = {
        {"Door", "Rear", "P1", "Gap", CharOf(doorRearP1, "Gap")},
        {"Door", "", "P1", "Gap", CharOf(doorFrontP1, "Gap")},    // any group: first in list order
        {"Door", "", "P1", "Flush", CharOf(doorRearP1, "Flush")}, // a point without it does not end the search
        {"Door", "", "", "Gap", CharOf(doorFrontP1, "Gap")},      // any point
        {"Door", "", "", "Angle", CharOf(anyP2, "Angle")},
        {"Door", "Rear", "P2", "Gap", CharOf(anyP2, "Gap")}, // a point without group is in every group
        {"Hood", "Front", "P1", "Gap", CharOf(hoodFrontP1, "Gap")},
        {"Hood", "", "", "Height", CharOf(hoodFrontP1, "Height")},
        {"Door", "", "", "Height", nullptr},    // another project's point
        {"Door", "Rear", "P1", "gap", nullptr}, // case-sensitive
        {"Roof", "", "", "Gap", CharOf(anyP2, "Gap")},
        {"Door", "Side", "P1", "Gap", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seq << "/" << c.group << "/" << c.point << "/" << c.label);
        EXPECT_EQ(c.expected, points.FindChar(c.seq, c.group, c.point, c.label));
    }
}

TEST_F(FeatureSearch, OperationsOnEveryCharacteristic)
{
    for (TFeature *f : points)
        for (TChar *c : f->Chars()) {
            // Every characteristic gets limits 3.5..4.5 and two actuals: m1 at 4.0 (within the
            // limits) and m2 at 5.0 (above them). While both are selected, every characteristic
            // counts as NOK, so doorRearP1 reports 2.
            c->KX().SetMin_Value(3.5);
            c->KX().SetMax_Value(4.5);
            c->AddActual("m1", 100, 4.0, QString());
            c->AddActual("m2", 101, 5.0, QString());
        }
    TChar *gap = CharOf(doorRearP1, "Gap");
    EXPECT_TRUE(doorRearP1->HasNOKChars());
    EXPECT_EQ(2, doorRearP1->Chars().NOKCount());

    // Unselecting m2 through the list reaches every characteristic. The mean falls to the
    // remaining 4.0 and nothing is NOK.
    points.UnselectMeasID("m2");
    EXPECT_FALSE(doorRearP1->HasNOKChars());
    EXPECT_EQ(0, doorRearP1->Chars().NOKCount());
    EXPECT_DOUBLE_EQ(4.0, gap->Xbar());

    // With nothing selected the statistics are NaN. Selecting m2 alone gives a maximum of 5.0 and
    // one NOK.
    points.UnselectAllMeasIDs();
    EXPECT_TRUE(std::isnan(gap->Xbar()));
    points.SelectMeasID("m2");
    EXPECT_DOUBLE_EQ(5.0, gap->Max());
    EXPECT_EQ(1, gap->NOKCount());

    // ClearSelection leaves the statistics valid but NaN, with no selected actuals.
    points.ClearSelection();
    EXPECT_TRUE(gap->StatsValid());
    EXPECT_TRUE(std::isnan(gap->Xbar()));
    EXPECT_EQ(0, gap->Actuals().SelectedCount());

    // DeleteMeasID removes m2's actual entirely, so one actual remains and the maximum comes from
    // m1 alone.
    points.SelectMeasID("m1");
    points.SelectMeasID("m2");
    points.DeleteMeasID("m2");
    EXPECT_EQ(1, gap->Actuals().Count());
    EXPECT_DOUBLE_EQ(4.0, gap->Max());

    // InvalidateStats marks every characteristic stale until UpdateStats recomputes them.
    points.InvalidateStats();
    EXPECT_FALSE(gap->StatsValid());
    points.UpdateStats(false);
    EXPECT_TRUE(gap->StatsValid());

    // ClearActuals empties every characteristic, and its statistics return to NaN.
    points.ClearActuals();
    EXPECT_EQ(0, gap->Actuals().Count());
    EXPECT_TRUE(std::isnan(gap->Xbar()));
}
