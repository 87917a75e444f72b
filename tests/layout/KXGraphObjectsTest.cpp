/*
 * Checks the graph-object library through its free functions and TKXCustomObj. It covers the
 * tables that map a kind value to a caption, language text, class and answers, the factory and the
 * string reader, registration of classes and whole kinds, the comma-separated object string with
 * its defaults and fallbacks, and placement on a page. The fixture sets English and holds a
 * TPlaceholderClasses, so inside it the factory builds placeholders rather than the real classes.
 * objString and richString build input strings from the defaults a new object writes, overriding
 * only the named fields. Tests that register a class or a kind restore the registry before they
 * end, so later tests see the same set of kinds.
 */
#include "layout/objects/KXGraphObjects.h"

#include "core/features/KXFeature.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXGraphObjectsPlaceholder.h"

#include "PlaceholderClasses.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace KXGraphObjects;

// Shows texts as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QChar US(31); // separates the parts of a font text

// An object string with every field the base writes at its default except those
// named, for type `objType`.
QString objString(int objType, std::initializer_list<std::pair<TObjField, QString>> fields = {})
{
    // Starts from ObjFieldCount empty texts, so a field not set below, such as the feature name or
    // the class content, is written as nothing between two commas.
    QStringList parts(ObjFieldCount);
    // These are the texts a freshly made object writes, as
    // TheStringOfANewObjectHasThirtyFieldsAndTheRunningVersion checks by comparing whole strings;
    // a default changed in the base has to change here too.
    parts[ofOblAlign] = "None";
    parts[ofPositionMM] = "()";
    parts[ofObjType] = QString::number(objType);
    parts[ofBorders] = "15";
    parts[ofFont] = "(Arial" + QString(US) + "10" + US + "0" + US + "0)";
    parts[ofLinePoint] = "(-1 -1)";
    parts[ofOptions] = "0";
    parts[ofScope] = "6";
    parts[ofFillColor] = "E5FFFFFF";
    parts[ofPositionDoc] = "()";
    parts[ofLinePos] = "0";
    // Whole-string comparisons against a written object hold only while the running version is
    // written as 4.0.0, since the writer puts the running version here rather than the one it
    // read.
    parts[ofKXMVersion] = "4.0.0";
    // Named fields replace the defaults in the order given, so if a field is named twice the later
    // text wins.
    for (const auto &[field, text] : fields)
        parts[field] = text;
    // The library's own delimited writer joins the texts, so a text with commas or quotes, like
    // the content in richString, is joined in the form the objects write; the exact round trip in
    // PlaceholdersKeepEveryFieldOfTheirType depends on that.
    return KXLib::ArrayToDelimitedStr(parts, u',');
}

// Reads with no owner; the result is null for any string that names no registered kind or is too
// short to hold a type, as StringsThatMakeNoObject lists.
std::unique_ptr<TKXCustomObj> fromString(const QString &s) { return CreateGraphObjFromString(nullptr, s); }

// A string that sets every field, with texts for the class fields that any class
// may hold.
QString richString(int objType)
{
    // Each value differs from its default, so a field the reader drops or the writer forgets
    // changes the written string. The content mixes a CR LF pair, a comma, double quotes and
    // apostrophes to exercise quoting, and the document position becomes the bounds (120, 240,
    // 480, 600) that the round-trip test expects.
    return objString(objType, {{ofPositionMM, "(10 20 30 40)"},
                               {ofBorders, "5"},
                               {ofFont, "(Courier" + QString(US) + "9" + US + "3" + US + "255)"},
                               {ofDataField, "3"},
                               {ofContent, "Line 1\r\nLine 2, \"quoted\" 'x'"},
                               {ofHAlign, "2"},
                               {ofVAlign, "0"},
                               {ofMeasDataView, "1"},
                               {ofLinePoint, "(100 200)"},
                               {ofOptions, "3"},
                               {ofScope, "14"},
                               {ofCustom1, "c1"},
                               {ofCustom5, "12.5"},
                               {ofCustom10, "c10"},
                               {ofColor1, "255"},
                               {ofColor2, "65280"},
                               {ofFillColor, "FF00FF00"},
                               {ofPositionDoc, "(120 240 480 600)"},
                               {ofLinePos, "4"}});
}

// Minimal class that claims the frame kind, used only to see that registering a class for otFrame
// makes the string reader build it instead of the placeholder.
class TTestFrame : public TKXCustomObj
{
public:
    // Class record whose address ClassType returns, so an object's class can be compared by
    // pointer with GraphObjClass and walked with InheritsFrom.
    static const TKXObjClassInfo ClassInfo;
    using TKXCustomObj::TKXCustomObj;
    TKXCustomObjClass ClassType() const override { return &ClassInfo; }
    TObjType ObjType() const override { return otFrame; }
};
// The parent record lets InheritsFrom reach TKXCustomObj::ClassInfo, and CreateObjOf<TTestFrame>
// is the maker the factory calls once this record is registered.
const TKXObjClassInfo TTestFrame::ClassInfo{"TTestFrame", &TKXCustomObj::ClassInfo, &CreateObjOf<TTestFrame>};

// A kind of object the program does not know: its own value, far past the values of
// the program's kinds, its captions and class answers, and a field of its own.
class TGauge : public TKXCustomObj
{
public:
    // ANewKindIsOneClassAndOneRegistration first asserts that no kind holds this value, so a real
    // kind placed here would fail that test at once.
    static constexpr TObjType Type = TObjType(1000);
    static const TKXObjClassInfo ClassInfo;
    using TKXCustomObj::TKXCustomObj;
    TKXCustomObjClass ClassType() const override { return &ClassInfo; }
    TObjType ObjType() const override { return Type; }
    // Both answers differ from the base's, so the placeholder test can see whether a placeholder
    // of this kind reports what the class reports.
    bool IsDashboardObj() const override { return true; }
    bool UsesFont() const override { return false; }
    // Routes ofCustom1 to the member and every other field to the base, so the written string
    // carries the member's text in that field and a read string feeds it back through
    // SetFieldAsString.
    QString GetFieldAsString(TObjField field) const override
    {
        return field == ofCustom1 ? m_needle : TKXCustomObj::GetFieldAsString(field);
    }
    void SetFieldAsString(TObjField field, const QString &value) override
    {
        if (field == ofCustom1)
            m_needle = value;
        else
            TKXCustomObj::SetFieldAsString(field, value);
    }

private:
    // Holds the ofCustom1 text; the round trip of 42 in ANewKindIsOneClassAndOneRegistration
    // depends on both accessors reaching it.
    QString m_needle;
};
// Same pattern as the frame record, with parent TKXCustomObj and maker CreateObjOf<TGauge>; it is
// handed to RegisterObjType rather than RegisterGraphObjClass.
const TKXObjClassInfo TGauge::ClassInfo{"TGauge", &TKXCustomObj::ClassInfo, &CreateObjOf<TGauge>};

// Each test gets a fresh fixture, so the language and the placeholder set are in place before the
// test body and the placeholders end with it.
class GraphObjectsTest : public ::testing::Test
{
protected:
    // The expected captions and language texts in the tables are English, so the language is set
    // before each test rather than left to the environment.
    void SetUp() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }

private:
    // Its lifetime is the test's. The nested TPlaceholderClasses in
    // ANewKindIsOneClassAndOneRegistration shows that while one lives the factory builds
    // placeholders even for a registered class, and builds the class again once it is gone.
    kxtest::TPlaceholderClasses m_placeholders; // the base, not the real classes
};

// A value no kind has registered: past the highest in use, so it stays free however
// many kinds are added.
int unregisteredType() { return ObjTypeInfos().back()->Type + 1; }

} // namespace

// --- tables and the factory -------------------------------------------------------------------

TEST_F(GraphObjectsTest, TypeTablesCaptionsAndClassAnswers)
{
    // One row per kind value: its caption and language text, whether the factory has a class for
    // it, and the two class answers the type tables give.
    struct Row
    {
        int type;
        const char *caption;
        const char *langText;
        bool hasClass, dashboard, satellite;
    };
    // otUndef has a caption but no class, and the custom dashboard and shift kinds have neither.
    // -1 and an unregistered value fall back to an empty caption and Miscellaneous. Several kinds
    // show a caption that differs from their language text, such as Meas. Box and Feature Table.
    const Row rows[] = {
        {otUndef, "Other", "Miscellaneous", false, false, false},
        {otDataField, "Data Field", "Data Field", true, false, false},
        {otFeatTable, "Meas. Box", "Feature Table", true, false, true},
        {otLineChart, "Trend Chart", "Trend Chart", true, false, true},
        {otStatsTable, "Statistics", "Stats Table", true, false, true},
        {otProfileChart, "Profile Chart", "Scan Chart", true, false, true},
        {otTextField, "Text Field", "Text Field", true, false, false},
        {otImage, "Image", "Image", true, false, false},
        {otFrame, "Frame", "Frame", true, false, false},
        {otTrendChartGroup, "Trend Chart Group", "Trend Chart", true, false, true},
        {otPareto, "Pareto", "Pareto", true, true, false},
        {otKPIObject, "KPI", "KPI Box", true, true, false},
        {otShiftTable, "Shift Table", "Shift Table", true, true, false},
        {otLineCycleChart, "Line Cycle Chart", "Line Cycle Chart", true, true, false},
        {otCustomDashboardObj, "", "Miscellaneous", false, false, false},
        {otCustomShiftObj, "", "Miscellaneous", false, false, false},
        {-1, "", "Miscellaneous", false, false, false},
        {unregisteredType(), "", "Miscellaneous", false, false, false},
    };
    for (const Row &row : rows) {
        // Tags every failure in this pass with the kind value, since the loop runs all rows in one
        // test.
        SCOPED_TRACE(row.type);
        EXPECT_EQ(ObjTypeCaption(row.type), row.caption);
        EXPECT_EQ(ObjTypeLangId(row.type), row.langText);
        // GraphObjClass and CreateGraphObj have to agree: a kind has a class exactly when the
        // factory returns an object.
        EXPECT_EQ(GraphObjClass(row.type) != nullptr, row.hasClass);
        EXPECT_EQ(IsDashboardObjType(row.type), row.dashboard);
        EXPECT_EQ(IsSatelliteObjType(row.type), row.satellite);
        const auto obj = CreateGraphObj(nullptr, row.type);
        // ASSERT leaves the whole test, not just this row, when the factory and the table
        // disagree, so the body below is reached only with an object.
        ASSERT_EQ(obj != nullptr, row.hasClass);
        if (obj) {
            EXPECT_EQ(obj->ObjType(), row.type);
            EXPECT_EQ(obj->ClassType(), GraphObjClass(row.type));
            EXPECT_TRUE(obj->ClassType()->InheritsFrom(&TKXCustomObj::ClassInfo));
            // Every kind made here reports the name Object.
            EXPECT_EQ(obj->ObjTypeName(), "Object");
        }
    }
}

// Walks the values from otDataField to otLineCycleChart as one contiguous range and dereferences
// each made object, so every value between them needs a class.
TEST_F(GraphObjectsTest, FreeObjectsAndFontUsers)
{
    for (int type = otDataField; type <= otLineCycleChart; ++type) {
        SCOPED_TRACE(type);
        const auto obj = CreateGraphObj(nullptr, type);
        // Only these four kinds count as free objects for IsCustomObj; every other kind in the
        // range answers false.
        const bool free = type == otTextField || type == otDataField || type == otImage || type == otFrame;
        EXPECT_EQ(obj->IsCustomObj(), free);
        // Image and frame are the kinds in this range that report no font use.
        EXPECT_EQ(obj->UsesFont(), type != otImage && type != otFrame);
    }
}

TEST_F(GraphObjectsTest, AlignmentNames)
{
    // The names are indexed by alignment value, so oalNone to oalCenter must be 0 to 5 in this
    // order.
    const char *names[] = {"None", "Left", "Top", "Right", "Bottom", "Center"};
    for (int align = oalNone; align <= oalCenter; ++align) {
        EXPECT_EQ(ObjAlignName(align), names[align]);
        EXPECT_EQ(ObjAlignFromName(names[align]), align);
    }
    // Values on either side of the range are named Unknown rather than indexing past the table.
    EXPECT_EQ(ObjAlignName(6), "Unknown");
    EXPECT_EQ(ObjAlignName(-1), "Unknown");
    EXPECT_EQ(ObjAlignFromName("left"), oalNone); // letter case counts
    // An empty or unknown name reads as oalNone, the same as a name in the wrong letter case.
    EXPECT_EQ(ObjAlignFromName(""), oalNone);
}

TEST_F(GraphObjectsTest, ARegisteredClassReplacesThePlaceholderOfItsType)
{
    // Kept so the same class can be put back; the assertion makes sure it is the placeholder and
    // not a class left by another test.
    const TKXCustomObjClass placeholder = GraphObjClass(otFrame);
    ASSERT_EQ(placeholder, PlaceholderObjClass(otFrame));
    // Registering over an existing kind swaps its class; unlike RegisterObjType, this does not
    // stop the program.
    RegisterGraphObjClass(otFrame, &TTestFrame::ClassInfo);
    const auto obj = fromString(objString(otFrame));
    // Restored straight after the one object is made and before any ASSERT, so a failing check
    // cannot leave TTestFrame registered for later tests.
    RegisterGraphObjClass(otFrame, placeholder);

    ASSERT_NE(obj, nullptr);
    EXPECT_NE(dynamic_cast<TTestFrame *>(obj.get()), nullptr);
    EXPECT_TRUE(TTestFrame::ClassInfo.InheritsFrom(&TKXCustomObj::ClassInfo));
    EXPECT_FALSE(TKXCustomObj::ClassInfo.InheritsFrom(&TTestFrame::ClassInfo));
    // The temporary from CreateGraphObj lives to the end of this expression, long enough for the
    // cast; after the restore the factory makes something other than TTestFrame again.
    EXPECT_EQ(dynamic_cast<TTestFrame *>(CreateGraphObj(nullptr, otFrame).get()), nullptr);
}

TEST_F(GraphObjectsTest, ANewKindIsOneClassAndOneRegistration)
{
    // Precondition: value 1000 must be free, or the registration below would be a clash.
    ASSERT_EQ(ObjTypeInfo(TGauge::Type), nullptr);
    // One record gives the value, the class, the caption and the language-text id; txtKPIObject
    // makes the language text read KPI Box in English.
    RegisterObjType({TGauge::Type, &TGauge::ClassInfo, u"Gauge", ZelLang::txtKPIObject});
    // Unregisters on every way out, including an ASSERT that returns early, so the kind cannot
    // leak into later tests.
    const auto forget = qScopeGuard([] { UnregisterObjType(TGauge::Type); });
    const QString s = objString(TGauge::Type, {{ofCustom1, "42"}});

    const auto gauge = fromString(s);
    ASSERT_NE(dynamic_cast<TGauge *>(gauge.get()), nullptr);
    // The string read is written back unchanged, including the 42 that only TGauge's own accessors
    // carry.
    EXPECT_EQ(gauge->PropsToString(), s);
    EXPECT_EQ(ObjTypeCaption(TGauge::Type), "Gauge");
    EXPECT_EQ(ObjTypeLangId(TGauge::Type), "KPI Box");
    EXPECT_TRUE(IsDashboardObjType(TGauge::Type));

    // Tests of the base get its placeholder, which keeps its fields and answers as its
    // class does; afterwards the class is made again.
    {
        const kxtest::TPlaceholderClasses placeholders;
        // While the nested placeholder set is alive, the same string makes a placeholder instead
        // of a TGauge.
        const auto placeholder = fromString(s);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(dynamic_cast<TGauge *>(placeholder.get()), nullptr);
        // The placeholder keeps the ofCustom1 text as well, so the string survives even while the
        // class is set aside.
        EXPECT_EQ(placeholder->PropsToString(), s);
        EXPECT_TRUE(placeholder->IsDashboardObj());
        EXPECT_FALSE(placeholder->IsSatelliteObj());
        EXPECT_FALSE(placeholder->UsesFont());
    }
    // Once the nested set is gone, the factory builds TGauge again.
    EXPECT_NE(dynamic_cast<TGauge *>(fromString(s).get()), nullptr);

    // After this the kind is gone, the string makes nothing, and the caption and language text
    // fall back as for any unknown value.
    UnregisterObjType(TGauge::Type);
    EXPECT_EQ(fromString(s), nullptr);
    EXPECT_EQ(ObjTypeCaption(TGauge::Type), "");
    EXPECT_EQ(ObjTypeLangId(TGauge::Type), "Miscellaneous");
}

// Runs without the fixture, so the real classes are registered. EXPECT_DEATH runs the call in a
// child process, so the clash never reaches this process's registry. The message names the value
// and both classes.
TEST(GraphObjectsDeathTest, TwoKindsOnOneValueStopTheProgram)
{
    // Layout files would hand the objects of one kind to the other.
    EXPECT_DEATH(RegisterObjType({otFrame, &TGauge::ClassInfo, u"Gauge", ZelLang::txtKPIObject}),
                 "type 8 is registered by TKXFrame and by TGauge");
}

// --- a new object and its string -----------------------------------------------------------------

TEST_F(GraphObjectsTest, ANewObjectHasTheBaseDefaults)
{
    // The defaults a freshly made object holds; objString writes the same values for the fields
    // they share.
    const auto obj = CreateGraphObj(nullptr, otTextField);
    EXPECT_EQ(obj->Color(), 0xE5FFFFFFu);
    EXPECT_EQ(obj->PenColor(), 0xFFA9A9A9u);
    EXPECT_FLOAT_EQ(obj->PenSize(), 0.5f);
    EXPECT_EQ(obj->Scope(), 6u);
    EXPECT_EQ(obj->HotColor(), 0x0072440C); // the default scope is not set through its accessor
    EXPECT_EQ(obj->Decimals(), 1);
    EXPECT_EQ(obj->Align(), oalNone);
    EXPECT_EQ(obj->LinePoint(), (TPoint{-1, -1}));
    EXPECT_EQ(obj->LinePos(), 0);
    EXPECT_EQ(obj->Font(), TFontSpec{});
    EXPECT_EQ(obj->Font().Name, "Arial");
    // A new object counts as saved by the running program, while an object read from a string
    // keeps the version in that string.
    EXPECT_EQ(obj->LastSavedVersion(), KXLib::ProgramVersion());
    // No ini file is set until LoadFromIni or ReadPosFromKXM_31 sets one.
    EXPECT_EQ(obj->IniFile(), nullptr);
    EXPECT_TRUE(obj->ProjectSpecific());
    EXPECT_FALSE(obj->Selected());
}

TEST_F(GraphObjectsTest, TheStringOfANewObjectHasThirtyFieldsAndTheRunningVersion)
{
    const auto obj = CreateGraphObj(nullptr, otTextField);
    const QString s = obj->PropsToString();
    // The whole string of a new text field equals objString with no overrides, which pins every
    // default at once.
    EXPECT_EQ(s, objString(otTextField));
    const QStringList fields = SplitObjectString(s);
    // Thirty fields, counted after splitting the written string.
    ASSERT_EQ(fields.size(), 30);
    EXPECT_EQ(fields[ofFeatureName], "");
    EXPECT_EQ(fields[ofFillColor], "E5FFFFFF");
    EXPECT_EQ(fields[ofKXMVersion], "4.0.0");
    EXPECT_EQ(fields[ofPositionMM], "()");
}

TEST_F(GraphObjectsTest, TheFeatureNameIsWrittenButNotRead)
{
    // Declared before the object, so it outlives the object that holds its address.
    TFeature feature;
    feature.SetName("P12");
    const auto obj = CreateGraphObj(nullptr, otFeatTable);
    obj->SetFeature(&feature);
    const QString s = obj->PropsToString();
    // The written field takes the feature's name.
    EXPECT_EQ(SplitObjectString(s)[ofFeatureName], "P12");
    // Reading does not look a feature up from the name: the new object has none.
    EXPECT_EQ(fromString(s)->Feature(), nullptr);
}

TEST_F(GraphObjectsTest, PlaceholdersKeepEveryFieldOfTheirType)
{
    for (int type = otDataField; type <= otLineCycleChart; ++type) {
        SCOPED_TRACE(type);
        // Under the fixture every kind should have its placeholder; a kind with a real class in
        // its place is skipped.
        if (GraphObjClass(type) != PlaceholderObjClass(TObjType(type)))
            continue; // the real class has registered: its own tests cover its fields
        const QString rich = richString(type);
        const auto obj = fromString(rich);
        ASSERT_NE(obj, nullptr);
        // A placeholder writes back the rich string exactly, class fields included.
        EXPECT_EQ(obj->PropsToString(), rich);
        // Options is checked through its accessor as well: the text 3 reads as 3.
        EXPECT_EQ(obj->Options(), 3u);
    }
}

TEST_F(GraphObjectsTest, EveryTypeRoundTripsThroughItsString)
{
    for (int type = otDataField; type <= otLineCycleChart; ++type) {
        SCOPED_TRACE(type);
        // The first write may normalise the rich input, so the second write is compared with the
        // first, not with richString; this lets the loop hold for real classes as well as
        // placeholders.
        const auto first = fromString(richString(type));
        ASSERT_NE(first, nullptr);
        const QString written = first->PropsToString();
        const auto second = fromString(written);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->PropsToString(), written);
        EXPECT_EQ(second->ObjType(), type);
        // The bounds come from the document position (120 240 480 600), and the border flags from
        // the ofBorders text 5.
        EXPECT_EQ(second->BoundsRect(), (TRect{120, 240, 480, 600}));
        EXPECT_EQ(second->LinePoint(), (TPoint{100, 200}));
        EXPECT_EQ(second->Scope(), 14u);
        EXPECT_EQ(second->Color(), 0xFF00FF00u);
        EXPECT_EQ(second->LinePos(), 4);
        EXPECT_EQ(second->BorderFlags(), 5);
    }
}

TEST_F(GraphObjectsTest, TheVersionReadIsKeptAndTheRunningOneWritten)
{
    // A string saved by 3.4.5 keeps that version after reading, with a zero fourth part.
    const auto obj = fromString(objString(otFrame, {{ofKXMVersion, "3.4.5"}}));
    EXPECT_EQ(obj->LastSavedVersion(), (KXLib::TProductVersion{3, 4, 5, 0}));
    // Writing puts the running version back, whatever was read.
    EXPECT_EQ(SplitObjectString(obj->PropsToString())[ofKXMVersion], "4.0.0");
}

// --- degenerate strings -------------------------------------------------------------------------

TEST_F(GraphObjectsTest, StringsThatMakeNoObject)
{
    // Strings too short to hold a type; a type that is not a number, is empty or negative, or
    // overflows; values with no class; and free text. None of these makes an object or counts as
    // an object string.
    const QString strings[] = {
        "",
        "None",
        "None,()",
        "None,(),x,15",
        "None,(),,15",
        "None,(),-3,15",
        "None,(),0,15",
        "None,(),14,15",
        "None,(),15,15",
        QString("None,(),%1,15").arg(unregisteredType()),
        "None,(),99999999999,15",
        "not an object string",
    };
    for (const QString &s : strings) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(fromString(s), nullptr);
        EXPECT_FALSE(IsObjectString(s));
    }
    // An unreadable type field gives -1.
    EXPECT_EQ(ObjTypeOfString("None,(),x"), -1);
    // The type field also takes a $ hexadecimal form: $E reads as 14, a value that is listed above
    // among those that make no object.
    EXPECT_EQ(ObjTypeOfString("None,(),$E"), 14);
}

TEST_F(GraphObjectsTest, AShortStringLoadsWithTheDefaultsOfMissingFields)
{
    // Five fields: alignment, millimetre position, type 6, an empty borders field and a font; the
    // rest are missing.
    const auto obj = fromString("None,(10 10 50 30),6,,(Arial" + QString(US) + "12" + US + "0" + US + "0)");
    ASSERT_NE(obj, nullptr);
    // Type 6 makes a text field.
    EXPECT_EQ(obj->ObjType(), otTextField);
    // Missing or empty fields take the reader's defaults, which differ from a new object's for
    // borders (0 against 15) and scope (2 against 6).
    EXPECT_EQ(obj->BorderFlags(), 0);
    EXPECT_EQ(obj->Scope(), 2u);
    EXPECT_EQ(obj->LinePoint(), (TPoint{-1, -1}));
    EXPECT_EQ(obj->LastSavedVersion(), (KXLib::TProductVersion{0, 0, 0, 0}));
    EXPECT_EQ(obj->Font().Size, 12);
    EXPECT_EQ(obj->Color(), 0xE5FFFFFFu);
    // Bounds from the millimetre rectangle, its centre kept, every value truncated.
    EXPECT_EQ(obj->BoundsRect(), (TRect{118, 118, 590, 354}));
    // Field 1 is written back as it was read.
    EXPECT_EQ(SplitObjectString(obj->PropsToString())[ofPositionMM], "(10 10 50 30)");
}

// Each row puts one bad or edge-case text into an otherwise default frame string and checks that
// field as written back.
TEST_F(GraphObjectsTest, FieldsThatCannotBeReadTakeTheirDefaults)
{
    struct Row
    {
        TObjField field;
        const char *text;
        const char *written; // the field as written back
    };
    // Scope 0 and unreadable scope read as 2, and 1 as 6, while other numbers are kept. The fill
    // colour is hexadecimal, is padded to eight digits and is refused past 32 bits. The document
    // position needs four numbers and is held to plus or minus 1000000, as is the line point,
    // whose missing second value becomes -1.
    const Row rows[] = {
        {ofBorders, "abc", "0"},
        {ofBorders, "", "0"},
        {ofScope, "x", "2"},
        {ofScope, "0", "2"},
        {ofScope, "1", "6"},
        {ofScope, "10", "10"},
        {ofScope, "-5", "-5"}, // every scope reads back as written
        {ofFillColor, "zz", "E5FFFFFF"},
        {ofFillColor, "", "E5FFFFFF"},
        {ofFillColor, "1FFFFFFFF", "E5FFFFFF"}, // more than 32 bits
        {ofFillColor, "FF000000", "FF000000"},  // the full unsigned range
        {ofFillColor, "ff", "000000FF"},
        {ofPositionDoc, "junk", "()"},
        {ofPositionDoc, "(1 2 3)", "()"},
        {ofPositionDoc, "(-5000000 0 5000000 10)", "(-1000000 0 1000000 10)"}, // kept in range
        {ofLinePos, "q", "0"},
        {ofLinePoint, "(5)", "(5 -1)"},
        {ofLinePoint, "", "(-1 -1)"},
        {ofLinePoint, "(2147483647 -2147483648)", "(1000000 -1000000)"},
        {ofPositionMM, "(1 2 x 4)", "()"},
        {ofOptions, "q", "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text) + " in field " + std::to_string(row.field));
        // Built on a frame string so every other field keeps its default and only the named one
        // changes.
        const auto obj = fromString(objString(otFrame, {{row.field, row.text}}));
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(SplitObjectString(obj->PropsToString())[row.field], row.written);
    }
}

TEST_F(GraphObjectsTest, TheScopeFieldLeavesTheFocusColourAloneAndTheAccessorSetsIt)
{
    // Scope 1 reads as 6, yet the focus colour keeps the new-object value, because the reader
    // stores the scope without going through the accessor.
    const auto obj = fromString(objString(otFrame, {{ofScope, "1"}}));
    EXPECT_EQ(obj->Scope(), 6u);
    EXPECT_EQ(obj->HotColor(), 0x0072440C);

    // Only scopes 6 and 14 have a focus colour of their own here; 2, 10 and 0 get the same colour
    // a new object has.
    const std::pair<uint32_t, TColor> colours[] = {
        {6, 0x001B15AF}, {14, 0x000070F0}, {2, 0x0072440C}, {10, 0x0072440C}, {0, 0x0072440C}};
    for (const auto &[scope, colour] : colours) {
        obj->SetScope(scope);
        EXPECT_EQ(obj->HotColor(), colour) << scope;
    }
    obj->SetScope(14);
    // Project specific follows the scope that was set: true for 14, false for 10.
    EXPECT_TRUE(obj->ProjectSpecific());
    obj->SetScope(10);
    EXPECT_FALSE(obj->ProjectSpecific());
}

TEST_F(GraphObjectsTest, OptionsThatCannotBeReadKeepTheirValue)
{
    // An object with options 7, reloaded from a string whose options cannot be read, keeps 7,
    // unlike a new object, which writes 0 in that case.
    const auto obj = fromString(objString(otPareto, {{ofOptions, "7"}}));
    EXPECT_EQ(obj->Options(), 7u);
    // LoadFromString on an object already loaded reads into it in place.
    obj->LoadFromString(objString(otPareto, {{ofOptions, "q"}}));
    EXPECT_EQ(obj->Options(), 7u);
}

TEST_F(GraphObjectsTest, ClassFieldsWithQuotesApostrophesAndLineBreaks)
{
    struct Row
    {
        QString field;   // field 6 as it stands in the string
        QString content; // what the object holds
        QString written; // field 6 as the object writes it
    };
    const QString twoLines = "Line 1" + QString(US) + "Line 2"; // the text field's own line code
    // Double quotes are removed on reading and put back on writing when the text holds a comma.
    // Single quotes are removed and not put back. $D$A reads as CR LF and is written again as
    // $D$A. Doubled apostrophes inside single quotes read as one.
    const Row rows[] = {
        {"\"Hello, world\"", "Hello, world", "\"Hello, world\""},
        {"'Hello'", "Hello", "Hello"},
        {"Line 1$D$ALine 2", "Line 1\r\nLine 2", "Line 1$D$ALine 2"},
        {twoLines, twoLines, twoLines},
        {"'''Note'''", "'Note'", "'''Note'''"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.field.toStdString());
        // The field goes in through @ after joining, so its quotes and markers reach the string
        // exactly as listed rather than passing through the joiner.
        const auto obj = fromString(objString(otTextField, {{ofContent, "@"}}).replace("@", row.field));
        ASSERT_NE(obj, nullptr);
        // GetFieldAsString shows what the object holds after reading.
        EXPECT_EQ(obj->GetFieldAsString(ofContent), row.content);
        EXPECT_EQ(obj->PropsToString(), objString(otTextField, {{ofContent, "@"}}).replace("@", row.written));
    }

    // Whatever a class field holds, the string has no line break and reads back.
    const auto obj = CreateGraphObj(nullptr, otTextField);
    // Each literal is copied into a QString; obj is reused, so every pass overwrites the content
    // set by the one before.
    for (const QString text : {"'A' and 'B'", "'Note'", "a\nb\rc\r\nd", "literal $D$A", "\"q\",x"}) {
        obj->SetFieldAsString(ofContent, text);
        const QString s = obj->PropsToString();
        EXPECT_FALSE(s.contains(u'\r') || s.contains(u'\n')) << s.toStdString();
        // Any mix of line ends reads back as CR LF: a\nb\rc\r\nd becomes a, b, c and d joined by
        // CR LF. The literal $D$A reads back as written, so the writer keeps it apart from an
        // encoded line break.
        EXPECT_EQ(fromString(s)->GetFieldAsString(ofContent),
                  QString(text).replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n"));
    }
}

TEST_F(GraphObjectsTest, LoadingAnEmptyStringChangesNothing)
{
    const auto obj = fromString(objString(otFrame, {{ofPositionDoc, "(1 2 3 4)"}}));
    // An empty string loads nothing and returns false.
    EXPECT_FALSE(obj->LoadFromString(""));
    EXPECT_EQ(obj->BoundsRect(), (TRect{1, 2, 3, 4}));
}

// --- placement ------------------------------------------------------------------------------------

namespace {

// A feature table with the given bounds; the placement tests use it as a plain object with a line
// point.
std::unique_ptr<TKXCustomObj> objAt(const TRect &bounds)
{
    auto obj = CreateGraphObj(nullptr, otFeatTable);
    obj->SetBoundsRect(bounds);
    return obj;
}

// The page is 3000 wide and 2000 high, with its corner at the origin.
const TRect kPage{0, 0, 3000, 2000};

} // namespace

TEST_F(GraphObjectsTest, RealignChoosesTheNearestSideWithin100Units)
{
    struct Row
    {
        TRect bounds;
        TObjAlign align;
    };
    // TRect::Bounds takes left, top, width and height, so the second row spans 30 to 530 across
    // and 30 to 330 down, which is 30 from the left and 30 from the top.
    const Row rows[] = {
        {TRect::Bounds(120, 120, 2760, 1760), oalNone}, // 120 from every side
        {TRect::Bounds(30, 30, 500, 300), oalLeft},     // left and top tie: left is tested first
        {TRect::Bounds(500, 30, 500, 300), oalTop},
        {TRect::Bounds(2480, 500, 500, 300), oalRight},  // 20 from the right
        {TRect::Bounds(500, 1699, 500, 300), oalBottom}, // 1 from the bottom
        {TRect::Bounds(2450, 1650, 500, 300), oalRight}, // right 50, then bottom 50 is not smaller
        {TRect::Bounds(500, 500, 100, 100), oalNone},
        {TRect::Bounds(-50, 500, 100, 100), oalLeft}, // outside counts as near
        {TRect::Bounds(100, 500, 100, 100), oalNone}, // exactly 100 is not near
    };
    for (const Row &row : rows) {
        const auto obj = objAt(row.bounds);
        // Set to centre first, so a row expecting oalNone shows that Realign clears an alignment
        // rather than leaving it.
        obj->SetAlign(oalCenter);
        obj->Realign(kPage);
        EXPECT_EQ(obj->Align(), row.align) << row.bounds.Left << "," << row.bounds.Top;
    }
}

TEST_F(GraphObjectsTest, UpdateLinePointFacesTheFeature)
{
    // A 200 x 100 object with its centre at (1100, 1050).
    const TRect bounds{1000, 1000, 1200, 1100};
    struct Row
    {
        const char *what;
        TPoint feature;
        TObjAlign align;
        TPoint linePoint;
    };
    // For (1300, 950) the offset from the centre is (200, -100), the same ratio as the half sizes
    // 100 and 50, so the corner (1200, 1000) is chosen. A steep (50, -550) gives the top middle.
    // The same steep offset with oalLeft still gives the top-right corner.
    const Row rows[] = {
        {"straight above", {1100, 500}, oalNone, {1100, 1000}},
        {"straight below", {1100, 1500}, oalNone, {1100, 1100}},
        {"inside", {1010, 1010}, oalNone, {1100, 1050}},
        {"right", {2000, 1050}, oalNone, {1200, 1050}},
        {"left", {200, 1060}, oalNone, {1000, 1050}},
        {"right, up along the diagonal", {1300, 950}, oalNone, {1200, 1000}},
        {"right, down along the diagonal", {1300, 1150}, oalNone, {1200, 1100}},
        {"left, up along the diagonal", {900, 950}, oalNone, {1000, 1000}},
        {"left, down along the diagonal", {900, 1150}, oalNone, {1000, 1100}},
        {"right, steeply up", {1150, 500}, oalNone, {1100, 1000}},
        {"left, steeply down", {1050, 1600}, oalNone, {1100, 1100}},
        // An object aligned to a side keeps the line on the edge facing the feature.
        {"aligned left, feature up right", {1250, 500}, oalLeft, {1200, 1000}},
        {"aligned top, feature below right", {2000, 1200}, oalTop, {1200, 1100}},
        {"aligned right, feature up left", {950, 500}, oalRight, {1000, 1000}},
        {"aligned bottom, feature above", {1100, 500}, oalBottom, {1100, 1000}},
        {"aligned left, feature left", {200, 1060}, oalLeft, {1000, 1050}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto obj = objAt(bounds);
        // The feature position is what the line point faces; (0, 0) reads as unknown, as the next
        // test shows.
        obj->SetFeaturePos(row.feature);
        obj->SetAlign(row.align);
        obj->UpdateLinePoint(kPage);
        EXPECT_EQ(obj->LinePoint(), row.linePoint);
    }
}

TEST_F(GraphObjectsTest, AFixedLinePosOrAnUnknownFeatureDecideTheLinePoint)
{
    const TRect bounds{1000, 1000, 1200, 1100};
    // Going by these rows, the values combine 1 left, 2 top, 4 right and 8 bottom, so 3 is the
    // top-left corner and 12 the bottom-right. The far feature at (5, 5) is ignored once a
    // position is fixed.
    const std::pair<int, TPoint> fixed[] = {{1, {1000, 1050}}, {2, {1100, 1000}}, {3, {1000, 1000}},
                                            {4, {1200, 1050}}, {6, {1200, 1000}}, {8, {1100, 1100}},
                                            {9, {1000, 1100}}, {12, {1200, 1100}}};
    for (const auto &[linePos, point] : fixed) {
        const auto obj = objAt(bounds);
        obj->SetFeaturePos({5, 5});
        obj->SetLinePos(linePos);
        obj->UpdateLinePoint(kPage);
        EXPECT_EQ(obj->LinePoint(), point) << linePos;
    }
    // Combinations of opposite sides, as well as 15 and -1, give no point at all.
    for (const int linePos : {5, 7, 15, -1}) {
        const auto obj = objAt(bounds);
        obj->SetFeaturePos({5, 5});
        obj->SetLinePos(linePos);
        obj->UpdateLinePoint(kPage);
        EXPECT_EQ(obj->LinePoint(), (TPoint{-1, -1})) << linePos;
    }
    const auto obj = objAt(bounds);
    obj->UpdateLinePoint(kPage); // feature position (0, 0): unknown
    EXPECT_EQ(obj->LinePoint(), (TPoint{-1, -1}));
}

TEST_F(GraphObjectsTest, UpdateLinePointOfAnObjectWithoutHeightOrWidth)
{
    struct Row
    {
        TRect bounds;
        TPoint feature;
        TPoint linePoint;
    };
    // A flat object has its top and bottom on one line, so a feature up-right and a feature
    // down-right both give (1100, 1000); a feature level with it gives the right middle.
    const Row rows[] = {
        {{1000, 1000, 1200, 1000}, {2000, 500}, {1100, 1000}},  // flat, feature up right: top middle
        {{1000, 1000, 1200, 1000}, {2000, 1500}, {1100, 1000}}, // flat, feature down right: bottom middle
        {{1000, 1000, 1200, 1000}, {2000, 1000}, {1200, 1000}}, // flat, level: right middle
        {{1000, 1000, 1000, 1200}, {2000, 1100}, {1000, 1100}}, // no width: aspect 1000, right middle
    };
    for (const Row &row : rows) {
        const auto obj = objAt(row.bounds);
        obj->SetFeaturePos(row.feature);
        obj->UpdateLinePoint(kPage);
        EXPECT_EQ(obj->LinePoint(), row.linePoint) << row.feature.X << "," << row.feature.Y;
    }
}

TEST_F(GraphObjectsTest, AdjustPositionPushesInsideAndPlacesTheLinePoint)
{
    // The object is kept inside outer; inner is the area the line point leans toward.
    const TRect outer{100, 100, 3000, 2000};
    const TRect inner{600, 600, 2500, 1500};
    struct Row
    {
        const char *what;
        TRect bounds;
        TObjAlign align;
        TRect result;
        TPoint linePoint;
    };
    // An unaligned object is pushed just inside outer and points from its centre. An aligned
    // object moves to that side of outer and points from its edge facing inner. Along that edge
    // the point takes the middle, or the end nearest inner when the object lies beyond it: at y
    // 300 to 400, above inner's top of 600, the point is at 400.
    const Row rows[] = {
        {"none, pushed in at the top left",
         TRect::Bounds(50, 20, 200, 100),
         oalNone,
         TRect::Bounds(100, 100, 200, 100),
         {200, 150}},
        {"none, pushed in at the bottom right",
         TRect::Bounds(2900, 1950, 200, 100),
         oalNone,
         TRect::Bounds(2800, 1900, 200, 100),
         {2900, 1950}},
        {"left", TRect::Bounds(400, 800, 200, 100), oalLeft, TRect::Bounds(100, 800, 200, 100), {300, 850}},
        {"left, above the inner area",
         TRect::Bounds(400, 300, 200, 100),
         oalLeft,
         TRect::Bounds(100, 300, 200, 100),
         {300, 400}},
        {"left, below the inner area",
         TRect::Bounds(400, 1700, 200, 100),
         oalLeft,
         TRect::Bounds(100, 1700, 200, 100),
         {300, 1700}},
        {"right", TRect::Bounds(400, 800, 200, 100), oalRight, TRect::Bounds(2800, 800, 200, 100), {2800, 850}},
        {"top", TRect::Bounds(1000, 800, 200, 100), oalTop, TRect::Bounds(1000, 100, 200, 100), {1100, 200}},
        {"top, left of the inner area",
         TRect::Bounds(150, 800, 200, 100),
         oalTop,
         TRect::Bounds(150, 100, 200, 100),
         {350, 200}},
        {"top, right of the inner area",
         TRect::Bounds(2700, 800, 200, 100),
         oalTop,
         TRect::Bounds(2700, 100, 200, 100),
         {2700, 200}},
        {"bottom", TRect::Bounds(1000, 800, 200, 100), oalBottom, TRect::Bounds(1000, 1900, 200, 100), {1100, 1900}},
        {"center keeps the line point",
         TRect::Bounds(1000, 800, 200, 100),
         oalCenter,
         TRect::Bounds(1000, 800, 200, 100),
         {7, 7}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto obj = objAt(row.bounds);
        // Set beforehand so the centre row can show that AdjustPosition leaves the line point
        // alone.
        obj->SetLinePoint({7, 7});
        obj->AdjustPosition(inner, outer, row.align);
        // The alignment given is stored whether or not the object moves.
        EXPECT_EQ(obj->Align(), row.align);
        EXPECT_EQ(obj->BoundsRect(), row.result);
        EXPECT_EQ(obj->LinePoint(), row.linePoint);
    }
}

TEST_F(GraphObjectsTest, MoveToLinePointPlacesTheObjectOutsideTheEdgeOfThePoint)
{
    const TRect inner{590, 626, 2918, 2008};
    const TSize size{472, 354};
    struct Row
    {
        TPoint point;
        TObjAlign align;
        TRect bounds;
    };
    // The object goes on the outer side of the point's edge, centred on the point: for (590, 1000)
    // on inner's left edge, left is 590 - 472 = 118 and top is 1000 - 177 = 823.
    const Row rows[] = {
        {{590, 1000}, oalLeft, TRect::Bounds(118, 823, 472, 354)},
        {{2918, 1000}, oalRight, TRect::Bounds(2918, 823, 472, 354)},
        {{1000, 626}, oalTop, TRect::Bounds(764, 272, 472, 354)},
        {{1000, 2008}, oalBottom, TRect::Bounds(764, 2008, 472, 354)},
        {{590, 626}, oalLeft, TRect::Bounds(118, 449, 472, 354)}, // a corner: left is tested first
        {{1000, 1000}, oalNone, TRect::Bounds(1, 2, 3, 4)},       // on no edge: the bounds stay
    };
    for (const Row &row : rows) {
        const auto obj = objAt(TRect::Bounds(1, 2, 3, 4));
        obj->MoveToLinePoint(row.point, inner, size);
        EXPECT_EQ(obj->Align(), row.align) << row.point.X << "," << row.point.Y;
        EXPECT_EQ(obj->BoundsRect(), row.bounds) << row.point.X << "," << row.point.Y;
        // The line point is taken as given in every row, even when the point lies on no edge.
        EXPECT_EQ(obj->LinePoint(), row.point);
    }
}

TEST_F(GraphObjectsTest, DraggingMovesAndResizesFromWhereTheDragStarted)
{
    struct Row
    {
        int button;
        TRect result;
    };
    // Dragged by (+30, -20) from (500, 500).
    const Row rows[] = {
        {1, {130, 200, 400, 300}}, {2, {100, 180, 400, 300}}, {4, {100, 200, 430, 300}},
        {8, {100, 200, 400, 280}}, {3, {130, 180, 400, 300}}, {12, {100, 200, 430, 280}},
        {9, {130, 200, 400, 280}}, {6, {100, 180, 430, 300}}, {5, {130, 200, 460, 300}}, // 4 after 1
    };
    // The buttons are edge flags, as the rows show: 1 left, 2 top, 4 right, 8 bottom. Each flagged
    // edge moves by the drag offset (+30, -20) measured from the start point.
    for (const Row &row : rows) {
        const auto obj = objAt({100, 200, 400, 300});
        // StartMouseOperation records the start point that ChangeSizeTo and MoveTo measure from.
        obj->StartMouseOperation({500, 500});
        obj->ChangeSizeTo(row.button, {530, 480});
        EXPECT_EQ(obj->BoundsRect(), row.result) << row.button;
    }

    const auto obj = objAt({100, 200, 400, 300});
    obj->SetLinePoint({1, 2});
    obj->StartMouseOperation({500, 500});
    // MoveTo shifts every edge by (530, 480) minus (500, 500).
    obj->MoveTo({530, 480});
    EXPECT_EQ(obj->BoundsRect(), (TRect{130, 180, 430, 280}));
    // Move shifts by the given amounts and leaves the line point as it was.
    obj->Move(-30, 20);
    EXPECT_EQ(obj->BoundsRect(), (TRect{100, 200, 400, 300}));
    EXPECT_EQ(obj->LinePoint(), (TPoint{1, 2}));
    // ChangeSize applies the amounts directly to the flagged edges: left +10, bottom +5.
    obj->ChangeSize(1 | 8, 10, 5);
    EXPECT_EQ(obj->BoundsRect(), (TRect{110, 200, 400, 305}));
    // Top takes -5 and right -10; the other edges stay.
    obj->ChangeSize(2 | 4, -10, -5);
    EXPECT_EQ(obj->BoundsRect(), (TRect{110, 195, 390, 305}));
}

TEST_F(GraphObjectsTest, InitPositionPutsTheObjectAwayFromThePageCentre)
{
    const auto obj = objAt(TRect::Bounds(0, 0, 200, 100));
    obj->SetLinePoint({2000, 1500}); // right of and below the centre (1500, 1000)
    // The object goes to the side of the line point away from the page centre (1500, 1000): a
    // point right of and below the centre puts the object's top-left corner on it.
    obj->InitPosition(kPage);
    EXPECT_EQ(obj->BoundsRect(), TRect::Bounds(2000, 1500, 200, 100));
    obj->SetLinePoint({500, 400});
    obj->InitPosition(kPage);
    // A point left of and above the centre puts the bottom-right corner on it: 500 - 200 and 400 -
    // 100 give (300, 300).
    EXPECT_EQ(obj->BoundsRect(), TRect::Bounds(300, 300, 200, 100));
}

// --- positions from layout files -------------------------------------------------------------------

TEST_F(GraphObjectsTest, TheOldPositionFormatGivesAlignmentAndPosition)
{
    // In this in-memory ini the section is the feature name and the key is the kind's caption:
    // Meas. Box for otFeatTable and Trend Chart for otLineChart.
    kx::TMemIniFile ini;
    ini.WriteString("P12", "Meas. Box", "Left,(12 40)");
    ini.WriteString("P12", "Trend Chart", "Top");
    TFeature feature;
    feature.SetName("P12");

    const auto table = CreateGraphObj(nullptr, otFeatTable);
    table->SetBoundsRect(TRect::Bounds(0, 0, 472, 354));
    table->SetFeature(&feature);
    // The point (12 40) becomes left 142 and top 472 with the size kept, and the ini file is
    // remembered.
    EXPECT_TRUE(table->ReadPosFromKXM_31(&ini));
    EXPECT_EQ(table->IniFile(), &ini);
    EXPECT_EQ(table->Align(), oalLeft);
    EXPECT_EQ(table->BoundsRect(), TRect::Bounds(142, 472, 472, 354));

    const auto chart = CreateGraphObj(nullptr, otLineChart);
    chart->SetFeature(&feature);
    EXPECT_FALSE(chart->ReadPosFromKXM_31(&ini)); // an alignment without a point
    // The alignment is still taken even though the read fails.
    EXPECT_EQ(chart->Align(), oalTop);

    const auto stats = CreateGraphObj(nullptr, otStatsTable);
    EXPECT_FALSE(stats->ReadPosFromKXM_31(&ini)); // no feature
    stats->SetFeature(&feature);
    EXPECT_FALSE(stats->ReadPosFromKXM_31(&ini)); // no key
}

TEST_F(GraphObjectsTest, ReadPosFromIniTakesLeftAndTopOfAnotherLayout)
{
    kx::TMemIniFile ini;
    // Doors|3 holds a full line-chart string whose document position supplies the corner.
    ini.WriteString("Doors|3", "L|Doors|P1", objString(otLineChart, {{ofPositionDoc, "(300 400 900 800)"}}));
    ini.WriteString("Doors|4", "L|Doors|P1", "");
    const auto obj = objAt(TRect::Bounds(0, 0, 472, 354));
    obj->SetLinePoint({5, 5});
    // An empty value, a null file and an empty key each fail without touching the line point.
    EXPECT_FALSE(obj->ReadPosFromIni(&ini, "Doors|4", "L|Doors|P1"));
    EXPECT_FALSE(obj->ReadPosFromIni(nullptr, "Doors|3", "L|Doors|P1"));
    EXPECT_FALSE(obj->ReadPosFromIni(&ini, "Doors|3", ""));
    EXPECT_EQ(obj->LinePoint(), (TPoint{5, 5}));
    EXPECT_TRUE(obj->ReadPosFromIni(&ini, "Doors|3", "L|Doors|P1"));
    // Only left and top come across; the size stays 472 by 354.
    EXPECT_EQ(obj->BoundsRect(), TRect::Bounds(300, 400, 472, 354));
    // A successful read resets the line point to (-1, -1), the unset value.
    EXPECT_EQ(obj->LinePoint(), (TPoint{-1, -1}));
}

TEST_F(GraphObjectsTest, LoadFromIniTakesTheScopeOfTheFile)
{
    kx::TMemIniFile ini;
    // The object string carries scope 14.
    ini.WriteString("Header", "Obj2", objString(otFrame, {{ofScope, "14"}}));
    const auto obj = CreateGraphObj(nullptr, otFrame);
    EXPECT_TRUE(obj->LoadFromIni(&ini, "Header", "Obj2"));
    EXPECT_EQ(obj->Scope(), 14u); // the file says nothing
    EXPECT_EQ(obj->IniFile(), &ini);
    EXPECT_EQ(obj->IniSection(), "Header");

    // A Default Scope entry in the file wins over the scope in the string.
    ini.WriteString("Default", "Scope", "1");
    EXPECT_TRUE(obj->LoadFromIni(&ini, "Header", "Obj2"));
    EXPECT_EQ(obj->Scope(), 6u);
    // This scope sets the focus colour, unlike the scope field read from a string.
    EXPECT_EQ(obj->HotColor(), 0x001B15AF);
    // A missing key returns false.
    EXPECT_FALSE(obj->LoadFromIni(&ini, "Header", "Missing"));
}
