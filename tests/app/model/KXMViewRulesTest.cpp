// Rules of the file list, the status bar and the page view that need no window.
#include "app/model/KXMViewRules.h"

#include "core/common/ZelLang.h"

#include <gtest/gtest.h>

using namespace KXMViewRules;

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// Ten pixels a character: widths in the tables read as character counts.
int TenPerChar(const QString &text) { return int(text.size()) * 10; }

// Month-first short dates with '/' and ':' as separators, so the expected texts below read as U.S.
// dates; every other setting keeps its default.
kx::TFormatSettings UsFormats()
{
    kx::TFormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    settings.DateSeparator = u'/';
    settings.TimeSeparator = u':';
    return settings;
}

// Sets English for each test and restores the language found before, so texts built by the rules
// are compared in one language whatever an earlier test left set.
class ViewRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_language = ZelLang::CurrentLanguage();
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    }
    void TearDown() override { ZelLang::SetCurrentLanguage(m_language); }

private:
    ZelLang::TLanguageCode m_language = ZelLang::LangEnglish;
};

} // namespace

// The last extension goes first. Then a leading SEQ name, compared without regard to case, goes
// with exactly one following separator ('_', '-' or a blank). A name with another prefix, or with
// no SEQ given, only loses its extension, and an empty name stays empty.
TEST_F(ViewRulesTest, MeasurementDisplayNameDropsExtensionProjectAndOneSeparator)
{
    const struct
    {
        const char *File, *SEQ, *Shown;
    } cases[] = {
        {"PROJ_0012.txt", "PROJ", "0012"},
        {"proj-0012.txt", "PROJ", "0012"}, // the prefix in another case
        {"PROJ 0012.txt", "PROJ", "0012"},
        {"PROJ__0012.txt", "PROJ", "_0012"}, // only one separator goes
        {"OTHER_0012.txt", "PROJ", "OTHER_0012"},
        {"PROJ_0012", "PROJ", "0012"}, // no extension
        {"Door_221128 101500.txt", "", "Door_221128 101500"},
        {"a.b.txt", "", "a.b"},
        {"", "PROJ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(MeasurementDisplayName(c.File, c.SEQ)), c.Shown) << c.File;
}

// Each call applies only the first rule that matches, in the order the cases step through: the
// time and AM/PM first, then "yyyy" to "yy", then "mm"/"dd" to "m"/"d", then the year. An empty
// result means no rule matched, and a format in capitals matches none.
TEST_F(ViewRulesTest, DateFormatShortensOneRuleAtATime)
{
    const struct
    {
        const char *Format, *Shorter;
    } cases[] = {
        {"mm/dd/yyyy hh:nn", "mm/dd/yyyy"},
        {"m/d/yyyy hh:nn AM/PM", "m/d/yyyy /"}, // AM and PM each go once, without regard to case
        {"mm/dd/yyyy", "mm/dd/yy"},
        {"mm/dd/yy", "m/d/yy"},
        {"dd.mm.yy", "d.m.yy"},
        {"m/d/yy", "m/d"},
        {"yy-m-d", "m-d"},
        {"d.m.yy", "d.m."},
        {"m/d", ""},        // nothing left to drop: the age is shown
        {"YYYY/MM/DD", ""}, // the rules are case-sensitive
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(ShortenDateFormat(c.Format)), c.Shorter) << c.Format;
}

// At ten pixels a character, 160 holds the 16 characters of "03/05/2022 10:15" and 159 does not,
// so the time goes; 90 holds "03/05/22" (80) and 59 holds "3/5" (30). At 29 even "3/5" does not
// fit, so the age is shown: two days back gives "2D", 23:00 yesterday to noon gives "13h", 90
// minutes rounds down to "1h", and a date ahead of now gives "0h".
TEST_F(ViewRulesTest, DateCellTextFollowsTheColumnWidth)
{
    const kx::TDateTime now = kx::EncodeDateTime(2022, 11, 28, 12, 0, 0, 0);
    const struct
    {
        int Width;
        kx::TDateTime Date;
        const char *Text;
    } cases[] = {
        {160, kx::EncodeDateTime(2022, 3, 5, 10, 15, 0, 0), "03/05/2022 10:15"},
        {159, kx::EncodeDateTime(2022, 3, 5, 10, 15, 0, 0), "03/05/2022"},
        {90, kx::EncodeDateTime(2022, 3, 5, 10, 15, 0, 0), "03/05/22"},
        {79, kx::EncodeDateTime(2022, 3, 5, 10, 15, 0, 0), "3/5/22"},
        {59, kx::EncodeDateTime(2022, 3, 5, 10, 15, 0, 0), "3/5"},
        // Too narrow even for day and month: the age.
        {29, kx::EncodeDateTime(2022, 11, 26, 9, 0, 0, 0), "2D"},   // the day before yesterday
        {29, now - 1.5 * kx::OneHour, "1h"},                        // 90 minutes ago, never negative
        {29, kx::EncodeDateTime(2022, 11, 27, 23, 0, 0, 0), "13h"}, // yesterday, less than a day before today
        {29, now + kx::OneHour, "0h"},                              // a gauge clock ahead of ours
    };
    const kx::TFormatSettings settings = UsFormats();
    for (const auto &c : cases)
        EXPECT_EQ(Str(FileDateText(c.Date, now, c.Width, TenPerChar, settings)), c.Text) << c.Width;
}

TEST_F(ViewRulesTest, TheDateColumnFormatIsFoundOncePerWidthAndFont)
{
    // Format is kept per pair of width and font. The counting measure shows that the second
    // identical call measures nothing, that width 20 is kept too even with the empty result, and
    // that a new font is a new entry, which makes three.
    TKXMDateColumnFormat formats;
    int measured = 0;
    const auto counting = [&measured](const QString &text) {
        ++measured;
        return TenPerChar(text);
    };
    const kx::TFormatSettings settings = UsFormats();
    EXPECT_EQ(Str(formats.Format(90, "Arial,13", counting, settings)), "mm/dd/yy");
    const int first = measured;
    EXPECT_GT(first, 0);
    EXPECT_EQ(Str(formats.Format(90, "Arial,13", counting, settings)), "mm/dd/yy");
    EXPECT_EQ(measured, first); // kept, not measured again
    EXPECT_EQ(Str(formats.Format(20, "Arial,13", counting, settings)), "");
    EXPECT_EQ(Str(formats.Format(90, "Arial,16", counting, settings)), "mm/dd/yy");
    EXPECT_EQ(formats.CachedCount(), 3);
    // An empty format, as Format gives for a column too narrow for any date, makes DateCellText
    // show the age instead.
    EXPECT_EQ(Str(DateCellText(kx::EncodeDateTime(2022, 11, 26, 9, 0, 0, 0),
                               kx::EncodeDateTime(2022, 11, 28, 12, 0, 0, 0), QString(), settings)),
              "2D");
}

// A warning is removed only where it is a whole entry between ", " separators, and one separator
// goes with it, so single ", " stay between the rest. That is why "A" leaves "XA" untouched. An
// entry that itself holds ", " is still matched whole, and an empty name removes nothing.
TEST_F(ViewRulesTest, RemovingAWarningKeepsTheSeparatorsRight)
{
    const struct
    {
        const char *Warnings, *Remove, *Left;
    } cases[] = {
        {"FMS/FMT: No format file loaded", "FMS/FMT", ""},
        {"FMS/FMT: No format file loaded, File not found", "FMS/FMT", "File not found"},
        {"File not found, FMS/FMT: No format file loaded", "FMS/FMT", "File not found"},
        {"A, FMS/FMT: none, B", "FMS/FMT", "A, B"},
        {"A, B", "FMS/FMT", "A, B"},
        {"", "FMS/FMT", ""},
        {"A, B", "", "A, B"},
        // a whole warning that holds the separator (a file name with ", ")
        {"A, Unable to write file /s/Door, LH.kxm: full, B", "Unable to write file /s/Door, LH.kxm: full", "A, B"},
        {"A, Unable to write file /s/Door, LH.kxm: full", "Unable to write file /s/Door, LH.kxm: full", "A"},
        {"Unable to write file /s/Door, LH.kxm: full, B", "Unable to write file /s/Door, LH.kxm: full", "B"},
        {"XA, A", "A", "XA"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(RemoveStatusWarning(c.Warnings, c.Remove)), c.Left) << c.Warnings;
}

// The new warning is appended after ", ", or stands alone when there were none; one already
// present is not added again, and an empty one adds nothing.
TEST_F(ViewRulesTest, AWarningIsAddedAtTheEndOnce)
{
    const struct
    {
        const char *Warnings, *Add, *Result;
    } added[] = {
        {"", "Layout: full", "Layout: full"},
        {"FMS/FMT: none", "Layout: full", "FMS/FMT: none, Layout: full"},
        {"FMS/FMT: none, Layout: full", "Layout: full", "FMS/FMT: none, Layout: full"},
        {"A", "", "A"},
    };
    for (const auto &c : added)
        EXPECT_EQ(Str(AddStatusWarning(c.Warnings, c.Add)), c.Result) << c.Warnings;
}

TEST_F(ViewRulesTest, PagesAreClampedAndFullScreenKeysWrap)
{
    // ClampPage brings the page into 1..count, and a count of 0 gives page 1, not 0.
    EXPECT_EQ(ClampPage(0, 3), 1);
    EXPECT_EQ(ClampPage(-5, 3), 1);
    EXPECT_EQ(ClampPage(2, 3), 2);
    EXPECT_EQ(ClampPage(99, 3), 3);
    EXPECT_EQ(ClampPage(5, 0), 1);

    // Right on the last page wraps to 1 and Left on the first wraps to the last; Home and End go
    // to the ends; with no pages the answer is 1, and a key with no meaning gives 0.
    const struct
    {
        int Key, Page, Count, Goes;
    } keys[] = {
        {Qt::Key_Right, 3, 3, 1}, {Qt::Key_Left, 1, 3, 3}, {Qt::Key_Right, 1, 3, 2}, {Qt::Key_Left, 2, 3, 1},
        {Qt::Key_Home, 2, 3, 1},  {Qt::Key_End, 1, 3, 3},  {Qt::Key_Right, 1, 0, 1}, {Qt::Key_A, 1, 3, 0},
    };
    for (const auto &k : keys)
        EXPECT_EQ(FullScreenKeyPage(k.Key, k.Page, k.Count), k.Goes) << k.Key << " on " << k.Page;
}

TEST_F(ViewRulesTest, SwipeFlipsAtThreeQuartersAndHoldsAtTheEnds)
{
    const int w = 400;
    {
        // To the left on page 1 of 3: the page follows, flips at 300 px.
        TKXMSwipe swipe{1000};
        // Three quarters of w = 400 is 300 px. The drag from 1000 to 900 only shifts the page to
        // -100, with the next page following at -100 + 600. The drag to 700 reaches 300, flips to
        // the next page and moves Start to 400, so the next step measures from there.
        TKXMSwipeStep step = PageSwipe(swipe, 900, w, 1, 3);
        EXPECT_EQ(step.PageLeft, -100);
        EXPECT_EQ(step.NextPageLeft, -100 + 600);
        EXPECT_EQ(step.PageDelta, 0);
        step = PageSwipe(swipe, 700, w, 1, 3);
        EXPECT_EQ(step.PageDelta, 1);
        EXPECT_EQ(step.PageLeft, 300);
        EXPECT_EQ(swipe.Start, 400);
    }
    {
        // On the last page the page moves a quarter of its width at most, never flips.
        TKXMSwipe swipe{1000};
        // A 500 px drag on the last page is held at a quarter of 400, so the page stands at -100
        // and no flip is reported.
        const TKXMSwipeStep step = PageSwipe(swipe, 500, w, 3, 3);
        EXPECT_EQ(step.PageDelta, 0);
        EXPECT_EQ(step.PageLeft, -100);
    }
    {
        // To the right on page 1 likewise; on page 2 it flips back.
        TKXMSwipe swipe{0};
        // Dragging right on page 1 is held the same way: 350 px moves the page only 100. On page 2
        // the same drag of 300 reaches three quarters and flips back one page.
        EXPECT_EQ(PageSwipe(swipe, 350, w, 1, 3).PageLeft, 100);
        TKXMSwipe back{0};
        const TKXMSwipeStep step = PageSwipe(back, 300, w, 2, 3);
        EXPECT_EQ(step.PageDelta, -1);
        EXPECT_EQ(step.PageLeft, -300);
        EXPECT_EQ(step.NextPageLeft, -300 - 600);
    }
}

TEST_F(ViewRulesTest, DashboardNamesMustBePlainFileNames)
{
    // Blanks, letters outside ASCII, '-' and '_' are allowed. Empty or blank-only names, "..", a
    // leading "..", either path separator, a colon, wildcard and redirection characters, quotes
    // and a TAB are all refused.
    for (const char *good : {"Line 1", "Schicht-Übersicht", "KPI_2"})
        EXPECT_TRUE(IsValidDashboardName(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", " ", "..", "../x", "a/b", "a\\b", "/abs", "x:y", "a*b", "a?b", "a|b", "\"q\"", "<x>",
                            "tab\there", "..hidden"})
        EXPECT_FALSE(IsValidDashboardName(QString::fromUtf8(bad))) << bad;
}

TEST(ViewRules, DaysFieldTakesOnlyCountsThatGiveARealDate)
{
    // MaxFilterDays is the largest count for which the window still starts on a real date: today
    // moved back by max - 1 days lands on the first day of year 1, and one day more throws.
    // MaxFilterShifts is that count in whole weeks.
    const kx::TDateTime today = kx::EncodeDate(2026, 12, 13);
    const int max = MaxFilterDays(today);
    EXPECT_EQ(kx::IncDay(today, 1 - max), kx::EncodeDate(1, 1, 1)) << "the longest window starts on the first day";
    EXPECT_ANY_THROW(kx::IncDay(today, -max)) << "one more is no date";
    EXPECT_EQ(MaxFilterShifts(today), max / 7);
    const struct
    {
        QString Text;
        std::optional<int> Count;
    } cases[] = {{"7", 7},    {" 12 ", 12}, {QString::number(max), max},    {"0", {}},          {"-3", {}},
                 {"abc", {}}, {"", {}},     {QString::number(max + 1), {}}, {"99999999999", {}}};
    // FilterCountOf trims blanks and accepts 1..max only. Zero, negatives, non-numbers, empty
    // text, max + 1 and a number too large for an int all give no value.
    for (const auto &c : cases)
        EXPECT_EQ(FilterCountOf(c.Text, max), c.Count) << c.Text.toStdString();
}

TEST(ViewRules, StoredPanelSizesLeaveEveryPartAUsefulMinimum)
{
    const struct
    {
        // A stored size is kept when it leaves both parts MinPanelPart; otherwise it is held
        // between MinPanelPart and Total - MinPanelPart, and a total of 200 that cannot give both
        // their minimum is split in halves of 100.
        int Stored, Total, Shown;
    } cases[] = {
        {600, 650, 650 - MinPanelPart}, // a file list kept from 1080 rows, at 768: the tree keeps its rows
        {300, 650, 300},                // fits: as stored
        {10, 650, MinPanelPart},        // dragged almost shut
        {0, 650, MinPanelPart},
        {200, 200, 100}, // too small for both: halves
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClampPanelPart(c.Stored, c.Total), c.Shown) << c.Stored << " of " << c.Total;
}

TEST_F(ViewRulesTest, FilterInputsAndCounts)
{
    // FilterPanelColumnWidth(250) gives 100, and a width of 20 gives a column of 0.
    EXPECT_EQ(FilterPanelColumnWidth(250), 100);
    EXPECT_EQ(FilterPanelColumnWidth(20), 0);
    // DecDays steps down but not below 1, and text that is no number counts as the default 7, so
    // "x" gives 6.
    EXPECT_EQ(DecDays("5", 7, 100), 4);
    EXPECT_EQ(DecDays("1", 7, 100), 1);
    EXPECT_EQ(DecDays("x", 7, 100), 6);
    EXPECT_EQ(IncDays("x", 7, 100), 8);
    EXPECT_EQ(IncDays(" 3 ", 7, 100), 4);
    // IncDays stops at the bound 100, and "500" past the bound is read as the default 7, giving 8.
    EXPECT_EQ(IncDays("100", 7, 100), 100) << "never past the bound";
    EXPECT_EQ(IncDays("500", 7, 100), 8) << "a number past the bound counts as the current one";
    // The format's 'm' month letters become the picker's 'M'; at width 80 "mm/dd/yyyy" gets the
    // month as "MMM" and a two-digit year instead.
    EXPECT_EQ(Str(DatePickerFormat("m/d/yyyy", 110)), "M/d/yyyy");
    EXPECT_EQ(Str(DatePickerFormat("mm/dd/yyyy", 80)), "MMM/dd/yy");
    EXPECT_EQ(Str(DatePickerFormat("dd.mm.yyyy", 120)), "dd.MM.yyyy");
    // FileCountText joins its three counts with '/' in the order given.
    EXPECT_EQ(Str(FileCountText(2, 10, 125)), "2/10/125");
}
