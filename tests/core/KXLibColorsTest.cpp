/*
 * Tests the colour helpers: system colours resolved through a fixed table, byte order between
 * TColor ($00BBGGRR), the drawing layer's alpha colours and QColor, text colour chosen by
 * brightness, and 16 custom colour slots kept as "ColorA=..." text. ExecuteColorDialog runs
 * through a replaceable chooser function, which ColorDialogOverride installs for the length of a
 * scope.
 */
#include "core/common/KXLibColors.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace KXLib;

namespace {

// Every slot is unset, written as eight digits ffffffff. A slot holding white is written with six
// digits, so the two stay apart.
const QString AllUnset = "ColorA=ffffffff,ColorB=ffffffff,ColorC=ffffffff,ColorD=ffffffff,ColorE=ffffffff,"
                         "ColorF=ffffffff,ColorG=ffffffff,ColorH=ffffffff,ColorI=ffffffff,ColorJ=ffffffff,"
                         "ColorK=ffffffff,ColorL=ffffffff,ColorM=ffffffff,ColorN=ffffffff,ColorO=ffffffff,"
                         "ColorP=ffffffff";

// Installs a chooser for one test and puts the previous one back afterwards.
class ColorDialogOverride
{
public:
    // SetColorDialogFunction returns the chooser it replaces. That chooser is kept and reinstalled
    // by the destructor, so overrides in nested scopes unwind in order.
    explicit ColorDialogOverride(TColorDialogFunction chooser) : m_previous(SetColorDialogFunction(std::move(chooser)))
    {}
    ~ColorDialogOverride() { SetColorDialogFunction(std::move(m_previous)); }

private:
    TColorDialogFunction m_previous;
};

} // namespace

TEST(KXLibColors, SystemColoursResolveThroughTheFixedTable)
{
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clHighlight), 0xD77800); // blue-heavy: $00BBGGRR
    EXPECT_EQ(ColorToRGB(-16777208), clBlack);    // clWindowText as layout files store it
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack) << "an index beyond the table";
    // A plain RGB value passes through unchanged.
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    // An index outside the table gives black.
    EXPECT_EQ(SysColor(-1), clBlack);
}

TEST(KXLibColors, ByteOrderOfTheDrawingLayer)
{
    struct Case
    {
        TColor color;
        TAlphaColor alpha;
    };
    const Case cases[] = {
        {0x00332211, 0x00112233u},        // bytes 11 22 33 00 give 33 22 11 00
        {0x000000FF, 0x00FF0000u},        // pure red
        {clSystemColor | 8, 0xFF080000u}, // the top byte stays
        {clWhite, 0x00FFFFFFu},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColorToAlphaColor(c.color), c.alpha) << std::hex << c.color;
        // Only plain colours round-trip: AlphaColorToColor drops the alpha byte, while a system
        // colour keeps its top byte in the alpha value.
        if (!IsSystemColor(c.color)) {
            EXPECT_EQ(AlphaColorToColor(c.alpha | 0xFF000000u), c.color) << "alpha dropped";
        }
    }

    // TColor keeps red in the low byte, so 0x0000FF is QColor red. The QColor alpha is dropped on
    // the way back.
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_EQ(QColorToColor(QColor(0x11, 0x22, 0x33, 0x80)), 0x332211);
}

TEST(KXLibColors, BrightnessAndTextColour)
{
    struct Case
    {
        TColor background;
        float brightness;
        TColor text;
    };
    // The expected values match the square root of a weighted sum of squared channels with weights
    // 0.241, 0.691 and 0.068. Pure red, for example, gives sqrt(0.241)*255 ≈ 125.18. System
    // colours are resolved first. A brightness above 127 takes black text.
    const Case cases[] = {
        {clBlack, 0.0f, clWhite},     {clWhite, 255.0f, clBlack},    {0x0000FF, 125.18f, clWhite}, // pure red
        {0x00FF00, 211.97f, clBlack},                                                              // pure green
        {0xFF0000, 66.50f, clWhite},                                                               // pure blue
        {0x808080, 128.0f, clBlack},  {0x7F7F7F, 127.0f, clWhite}, // the threshold: 127 or less is dark
        {clWindow, 255.0f, clBlack},  {clWindowText, 0.0f, clWhite}, {clHighlight, 114.43f, clWhite},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(RGBBrightness(c.background), c.brightness, 0.01f) << std::hex << c.background;
        EXPECT_EQ(BackgroundToTextColor(c.background), c.text) << std::hex << c.background;
    }
}

TEST(KXLibColors, CustomColoursRoundTrip)
{
    // NoCustomColors gives all 16 slots unset.
    EXPECT_EQ(CustomColorsToStr(NoCustomColors()), AllUnset);

    TCustomColors colors = NoCustomColors();
    colors[0] = 0x0000FF;
    colors[1] = 0;
    colors[15] = 0xABCDEF;
    // Set slots are written as six lower-case hex digits and unset ones as ffffffff, in slot order
    // A to P. The text reads back to the same array.
    const QString text = CustomColorsToStr(colors);
    EXPECT_TRUE(text.startsWith("ColorA=0000ff,ColorB=000000,ColorC=ffffffff,"));
    EXPECT_TRUE(text.endsWith(",ColorP=abcdef"));
    EXPECT_EQ(StrToCustomColors(text), colors);

    colors[2] = clWindow; // not a colour a slot can hold
    // A system colour in a slot is written as unset.
    EXPECT_TRUE(CustomColorsToStr(colors).contains("ColorC=ffffffff"));
}

TEST(KXLibColors, MalformedCustomColoursReadAsUnset)
{
    struct Case
    {
        const char *why;
        QString text;
        int slot;
        TColor expected;
    };
    // Each case checks one slot. A value needs 1 to 8 plain hex digits and must not exceed ffffff.
    // Names match in any case after blanks are trimmed, quotes around an entry are removed, the
    // first of duplicate names wins, and names other than ColorA to ColorP are ignored.
    const Case cases[] = {
        {"missing text", "", 0, UnsetCustomColor},
        {"empty value", "ColorA=", 0, UnsetCustomColor},
        {"no '='", "ColorA0000ff", 0, UnsetCustomColor},
        {"not hexadecimal", "ColorA=00gg00", 0, UnsetCustomColor},
        {"more than 8 digits", "ColorA=0000000ff", 0, UnsetCustomColor},
        {"above ffffff", "ColorA=1000000", 0, UnsetCustomColor},
        {"system colour", "ColorA=ff000005", 0, UnsetCustomColor},
        {"sign", "ColorA=-1", 0, UnsetCustomColor},
        {"prefix", "ColorA=$ff", 0, UnsetCustomColor},
        {"short value", "ColorA=ff", 0, 0xFF},
        {"blanks around", " ColorA = 0000ff ", 0, 0xFF},
        {"name in other case", "colora=0000ff", 0, 0xFF},
        {"quoted entry", "\"ColorA=0000ff\",ColorB=1", 1, 1},
        {"first of duplicates", "ColorA=000001,ColorA=000002", 0, 1},
        {"unknown names", "ColorQ=000001,Colour=2,Color=3,ColorAA=4", 0, UnsetCustomColor},
        {"only 16 slots", "ColorQ=000001", 15, UnsetCustomColor},
        {"stray commas", ",,ColorB=000002,,", 1, 2},
        {"garbage", "\"\"\"=,=,==ColorA", 0, UnsetCustomColor},
    };
    for (const Case &c : cases) {
        const TCustomColors colors = StrToCustomColors(c.text);
        EXPECT_EQ(colors[std::size_t(c.slot)], c.expected) << c.why;
    }
}

TEST(KXLibColors, ChooserWithoutUnsetSlotsKeepsUnsetSlotsLeftWhite)
{
    // The chooser shows unset slots as white, so a white slot coming back is ambiguous. A slot
    // stays unset if it was unset before and returns white, a slot that was really white stays
    // white, and new colours are taken.
    TCustomColors before = NoCustomColors();
    before[1] = clWhite; // really white
    TCustomColors shown;
    shown.fill(clWhite);
    shown[2] = 0x0000FF; // newly set by the user

    const TCustomColors after = CustomColorsFromChooser(before, shown);
    EXPECT_EQ(after[0], UnsetCustomColor);
    EXPECT_EQ(after[1], clWhite);
    EXPECT_EQ(after[2], 0x0000FF);
}

TEST(KXLibColors, ExecuteColorDialog)
{
    const QString stored = "ColorA=0000ff";
    TColor color = clBtnFace;
    QString custom = stored;

    { // no chooser installed: a cancel
        ColorDialogOverride none{TColorDialogFunction()};
        EXPECT_FALSE(ExecuteColorDialog(color, custom));
    }
    {
        ColorDialogOverride cancel([](TColor &c, TCustomColors &shownSlots) {
            c = clWhite; // whatever a chooser does before a cancel must not leak out
            shownSlots[3] = 1;
            return false;
        });
        // On cancel, neither the caller's colour nor the stored text changes, whatever the chooser
        // did to its copies.
        EXPECT_FALSE(ExecuteColorDialog(color, custom));
        EXPECT_EQ(color, clBtnFace);
        EXPECT_EQ(custom, stored);
    }
    {
        TColor presetColor = 0;
        TCustomColors presetSlots{};
        ColorDialogOverride confirm([&](TColor &c, TCustomColors &shownSlots) {
            presetColor = c;
            presetSlots = shownSlots;
            c = 0x00FF00;
            shownSlots[15] = 0x123456;
            return true;
        });
        // The chooser receives the current colour and the slots parsed from the stored text, with
        // unset slots still UnsetCustomColor. On confirm the colour is taken and the text is
        // rewritten for all 16 slots.
        EXPECT_TRUE(ExecuteColorDialog(color, custom));
        EXPECT_EQ(presetColor, clBtnFace);
        EXPECT_EQ(presetSlots[0], 0x0000FF);
        EXPECT_EQ(presetSlots[1], UnsetCustomColor);
        EXPECT_EQ(color, 0x00FF00);
        EXPECT_EQ(
            custom,
            QString(AllUnset).replace("ColorA=ffffffff", "ColorA=0000ff").replace("ColorP=ffffffff", "ColorP=123456"));
    }
}
