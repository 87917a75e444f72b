/*
 * Tests the start parameter helpers, which take a program's command line from raw words to a set
 * of start values. ReadCommandLine strips quotes, and the lookup functions then find NAME=value
 * lines without regard to case. Each option has its own converter with a range rule, and a value
 * outside the rule either yields nothing or the current value the caller passes in.
 * ApplyWindowParam moves or sizes a window rectangle within the screen. ResolveStartParams
 * combines these and fills only the options the list names.
 */
#include "app/model/KXStartParams.h"

#include <gtest/gtest.h>

using namespace KXStartParams;

namespace {
// Converts to std::string so gtest prints a failing value as readable text.
std::string Str(const QString &s) { return s.toStdString(); }
} // namespace

TEST(KXStartParams, CommandLineLinesLoseTheirQuotesAndNamesIgnoreCase)
{
    // Quotes are removed whether they wrap only the value or the whole word. "x=a=b" stays whole,
    // and a word without '=' such as FLAG is kept as a bare name.
    const QStringList params = ReadCommandLine({"project=\"Line 1\"", "Page=3", "\"VIEW=2\"", "x=a=b", "FLAG"});
    EXPECT_EQ(params, QStringList({"project=Line 1", "Page=3", "VIEW=2", "x=a=b", "FLAG"}));
    EXPECT_TRUE(HasParam(params, u"PROJECT"));
    EXPECT_EQ(Str(ParamValue(params, u"PROJECT")), "Line 1");
    EXPECT_EQ(Str(ParamValue(params, u"X")), "a=b") << "the text after the first '='";
    EXPECT_TRUE(HasParam(params, u"flag"));
    EXPECT_EQ(Str(ParamValue(params, u"FLAG")), "");
    // "PROJ" is only a prefix of PROJECT, so a lookup must match the whole name.
    EXPECT_FALSE(HasParam(params, u"PROJ"));

    // Removal works on a copy so params stays intact for the size check. A drop of exactly one
    // shows that only the VIEW line went.
    QStringList once = params;
    RemoveParam(once, u"view");
    EXPECT_FALSE(HasParam(once, u"VIEW"));
    EXPECT_EQ(once.size(), params.size() - 1);
}

TEST(KXStartParams, ValueRules)
{
    // LAYOUT: 0..15, otherwise the current layout stays.
    EXPECT_EQ(LayoutParam("3"), 3);
    // Both ends of 0..15 count as valid.
    EXPECT_EQ(LayoutParam("0"), 0);
    EXPECT_EQ(LayoutParam("15"), 15);
    // One past either end, or a word, gives nullopt, and the caller then keeps the current layout.
    EXPECT_EQ(LayoutParam("16"), std::nullopt);
    EXPECT_EQ(LayoutParam("-1"), std::nullopt);
    EXPECT_EQ(LayoutParam("trend"), std::nullopt);

    // VIEW: 0..2, anything else the normal view.
    for (const auto &[text, mode] : std::initializer_list<std::pair<const char *, int>>{
             {"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"full", 0}, {"", 0}})
        EXPECT_EQ(ViewParam(text), mode) << text;

    // PAGE: below 1 or no number is 1.
    for (const auto &[text, page] : std::initializer_list<std::pair<const char *, int>>{
             {"3", 3}, {"1", 1}, {"0", 1}, {"-5", 1}, {"three", 1}, {"", 1}})
        EXPECT_EQ(PageParam(text), page) << text;

    // PAGESIZE: a code or a short name; unknown codes keep the current, unknown names give A4.
    for (const auto &[text, size] : std::initializer_list<std::pair<const char *, int>>{{"16:9", 259},
                                                                                        {"259", 259},
                                                                                        {"letter", 1},
                                                                                        {"A4", 9},
                                                                                        {"1", 1},
                                                                                        {"5", 257},
                                                                                        {"300", 257},
                                                                                        {"Tabloid", 9},
                                                                                        {"", 9}})
        EXPECT_EQ(PageSizeParam(text, 257), size) << text;

    // TCPPORT: 1..65535, else the current port.
    EXPECT_EQ(TCPPortParam("8080", 777), 8080);
    // 70000 is above 65535, 0 is below 1 and "http" is no number, so each returns the current
    // port, 777.
    EXPECT_EQ(TCPPortParam("70000", 777), 777);
    EXPECT_EQ(TCPPortParam("0", 777), 777);
    EXPECT_EQ(TCPPortParam("http", 777), 777);

    // DAYS and SHIFTS: at least 1.
    EXPECT_EQ(CountParam("7"), 7);
    // 0 is below the minimum of 1 and gives nullopt, just as a word does.
    EXPECT_EQ(CountParam("0"), std::nullopt);
    EXPECT_EQ(CountParam("week"), std::nullopt);

    // Both "YES" and "yes" pass, so the check ignores case; "1" also counts as yes.
    EXPECT_TRUE(AutoRefreshParam("YES"));
    EXPECT_TRUE(AutoRefreshParam("yes"));
    EXPECT_TRUE(AutoRefreshParam("1"));
    EXPECT_FALSE(AutoRefreshParam("NO"));
    EXPECT_FALSE(AutoRefreshParam("0"));
}

TEST(KXStartParams, WindowParametersMoveAndSizeWithinTheScreen)
{
    // The screen is 1920 by 1050 at the origin. Bounds takes left, top, width and height.
    const TRect screen = TRect::Bounds(0, 0, 1920, 1050);
    TRect bounds = TRect::Bounds(100, 100, 800, 600);

    EXPECT_TRUE(ApplyWindowParam(wpLeft, "20", bounds, screen));
    EXPECT_EQ(bounds, TRect::Bounds(20, 100, 800, 600)) << "moving keeps the size";
    // A negative top is kept, so the window may start above the screen edge.
    EXPECT_TRUE(ApplyWindowParam(wpTop, "-10", bounds, screen));
    EXPECT_EQ(bounds, TRect::Bounds(20, -10, 800, 600));
    // 5000 is clamped to the screen width of 1920.
    EXPECT_TRUE(ApplyWindowParam(wpWidth, "5000", bounds, screen));
    EXPECT_EQ(bounds, TRect::Bounds(20, -10, 1920, 600)) << "no wider than the screen";
    // The optional last argument is the smallest width and height. The new height of -3 is raised
    // to its 300, while the width stays 1920.
    EXPECT_TRUE(ApplyWindowParam(wpHeight, "-3", bounds, screen, {400, 300}));
    EXPECT_EQ(bounds, TRect::Bounds(20, -10, 1920, 300)) << "no smaller than the window allows";

    const TRect before = bounds;
    // A value that is no number returns false and leaves bounds untouched.
    EXPECT_FALSE(ApplyWindowParam(wpWidth, "wide", bounds, screen));
    EXPECT_FALSE(ApplyWindowParam(wpLeft, "", bounds, screen));
    EXPECT_EQ(bounds, before) << "no number: unchanged";
}

TEST(KXStartParams, ResolveGivesOnlyWhatIsAskedFor)
{
    // The 9 and 777 are the current page size and TCP port. With an empty list every optional
    // stays unset and AutoRefresh is false.
    const TStartValues none = ResolveStartParams({}, 9, 777);
    EXPECT_FALSE(none.Layout || none.Days || none.Shifts || none.Project || none.TCPPort || none.Page || none.PageSize
                 || none.View);
    EXPECT_FALSE(none.AutoRefresh);

    // TCPPORT=nope still sets TCPPort, to the current 777, and VIEW=3 gives 0. So a named but bad
    // value can yield a set value, unlike LAYOUT=99, which stays nullopt.
    const TStartValues v =
        ResolveStartParams(ReadCommandLine({"PROJECT=Line1", "SEQ=Other", "PAGE=3", "AUTOREFRESH=YES", "LAYOUT=99",
                                            "DAYS=7", "PAGESIZE=16:9", "VIEW=3", "TCPPORT=nope"}),
                           9, 777);
    EXPECT_EQ(v.Project, QString("Line1")) << "PROJECT before SEQ";
    EXPECT_EQ(v.Page, 3);
    EXPECT_TRUE(v.AutoRefresh);
    EXPECT_EQ(v.Layout, std::nullopt) << "out of range: the current layout";
    EXPECT_EQ(v.Days, 7);
    EXPECT_EQ(v.PageSize, 259);
    EXPECT_EQ(v.View, 0);
    EXPECT_EQ(v.TCPPort, 777);

    // A list already in NAME=value form can be passed directly. SEQ alone supplies Project when no
    // PROJECT is given.
    EXPECT_EQ(ResolveStartParams({"SEQ=Door/A.seq"}, 9, 0).Project, QString("Door/A.seq"));
}
