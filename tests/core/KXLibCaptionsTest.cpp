/*
 * Checks the captions for characteristic fields and aggregation levels in the current ZelLang
 * language, and the length unit abbreviation. Each test sets the language it expects before
 * comparing any text.
 */
#include "core/common/KXLibCaptions.h"

#include "core/common/ZelLang.h"

#include <gtest/gtest.h>

using namespace KXLib;

namespace {

// Runs a test in one language and restores the process-wide language afterwards.
class KXLibCaptions : public testing::Test
{
protected:
    void TearDown() override { ZelLang::SetCurrentLanguage(m_saved); }

private:
    // Captured when the fixture is constructed, before the test body changes the language.
    ZelLang::TLanguageCode m_saved = ZelLang::CurrentLanguage();
};

} // namespace

TEST_F(KXLibCaptions, CharacteristicFieldsByBit)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    struct Case
    {
        int field;
        const char *caption;
    };
    // Only single bits that have a field get a caption, and 0 reads "None". Other bits,
    // combinations such as 3, negative values and bits above 1024 all read "Unknown".
    const Case cases[] = {
        {0, "None"},
        {1, "Project"},
        {2, "Project Short Desc."},
        {4, "Group"},
        {16, "Point"},
        {64, "Label"},
        {256, "Feature"},
        {512, "ID"},
        {1024, "Gage"},
        // bits without a field of their own, combinations and nonsense
        {8, "Unknown"},
        {32, "Unknown"},
        {128, "Unknown"},
        {3, "Unknown"},
        {-1, "Unknown"},
        {2048, "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CharFieldCaption(c.field), QString(c.caption)) << c.field;

    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    EXPECT_EQ(CharFieldCaption(16), "Messpunkt");
    EXPECT_EQ(CharFieldCaption(8), "Unbekannt");
}

TEST_F(KXLibCaptions, AggregationLevels)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    EXPECT_EQ(AggregationCaption(agActual), "Actuals");
    EXPECT_EQ(AggregationCaption(agItem), "Samples");
    EXPECT_EQ(AggregationCaption(agFeature), "Points");
    EXPECT_EQ(AggregationCaption(agCharacteristic), "Characteristics");
    // Values outside the four levels give an empty caption, not the "Unknown" text that field
    // captions use.
    EXPECT_EQ(AggregationCaption(TKXAggregation(4)), "");
    EXPECT_EQ(AggregationCaption(TKXAggregation(-1)), "");

    ZelLang::SetCurrentLanguage(ZelLang::LangItalian);
    EXPECT_EQ(AggregationCaption(agFeature), "Punti");
}

TEST_F(KXLibCaptions, LengthUnits)
{
    // Only 1 gives inches. 0, 2 and 255 all give mm, so mm is not tied to 0 alone.
    EXPECT_EQ(MeasUnitsToStr(1), "in");
    for (int units : {0, 2, 255})
        EXPECT_EQ(MeasUnitsToStr(uint8_t(units)), "mm") << units;
}
