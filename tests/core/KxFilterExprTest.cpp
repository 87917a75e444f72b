/*
 * Checks the filter-expression evaluator and the LIKE matcher. A fixture fills a record table,
 * ordered by file name, with five records r1 to r5 that differ in a few fields. Matching parses an
 * expression against the table's fields and walks a cursor over every record, collecting the names
 * that pass. Further tests build one-field tables to check dates at whole-second boundaries, parse
 * errors that must give a position, nesting limits set against long flat chains, and
 * TKxLikePattern compared with a plain reference matcher and with patterns that are slow for
 * backtracking.
 */
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxFilterExpr.h"
#include "core/platform/KxRecordTable.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace kx;

namespace {

// Column numbers in the same order as Fields(), so each enumerator is the index passed to the
// cursor's setters.
enum Field { FILENAME, MEASID, TRACEID, USER1, USER2, DATE, SELECTED };

// Base day of the records' dates. The expression texts write it literally as 46000, so the two
// must stay equal.
const TDateTime Day = 46000;
// Fraction of a day at 23:59:59, that is 86399 of the 86400 seconds.
const TDateTime LastSecondOfDay = 86399.0 / 86400;

// One row of the fixture; a negative Selected leaves SELECTED unset, while a NaN Date is still
// passed to the cursor.
struct TRecord
{
    const char *Name;
    const char *MeasId;
    const char *TraceId;
    const char *User1;
    const char *User2;
    TDateTime Date; // NaN: empty
    int Selected;   // -1: empty
};

// Records named after what sets them apart; the table sorts them by name.
class FilterExprTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // r5's date is 23:59:59.4 on Day, 0.4 s past the last whole second, so a window ending
        // just before 23:59:59 must still take it in.
        const TRecord records[] = {
            {"r1", "Door_221128 101500", "A", "Line 1", "X", Day + 0.25, 1},
            {"r2", "door_221128 101600", "b", "O'Brien", "X", Day - 1 + 0.5, 0},
            {"r3", "Hood_221128", "", "", "x", Day + 2, -1},
            {"r4", "Door 1", "C", "100%", "Y", NAN, 0},
            {"r5", "Door_1_2", "A", "a_b", "", Day + LastSecondOfDay + 0.4 / 86400, 1},
        };
        for (const TRecord &r : records) {
            cursor.Append();
            cursor.SetString(FILENAME, r.Name);
            cursor.SetString(MEASID, r.MeasId);
            cursor.SetString(TRACEID, r.TraceId);
            cursor.SetString(USER1, r.User1);
            cursor.SetString(USER2, r.User2);
            cursor.SetDateTime(DATE, r.Date);
            // Skipping the setter leaves r3 with no SELECTED value, which the empty-number test
            // relies on.
            if (r.Selected >= 0)
                cursor.SetInteger(SELECTED, r.Selected);
            cursor.Post();
        }
    }

    // The names of the records that pass `text`, in order.
    QStringList Matching(const QString &text)
    {
        // Parsing happens in the constructor, so an unreadable text throws here before any record
        // is examined.
        const TKxFilterExpr expr(text, table->Fields());
        QStringList names;
        TKxCursor walker(table);
        // Records come in the table's FILENAME order, which is why every expected list is in
        // ascending name order.
        for (walker.First(); !walker.Eof(); walker.Next())
            if (expr.Matches(table->Record(walker.GetBookmark())))
                names << walker.AsString(FILENAME);
        return names;
    }

    static QList<TKxFieldDef> Fields()
    {
        return {{"FILENAME", TKxFieldType::String, {}}, {"MEASID", TKxFieldType::String, {}},
                {"TRACEID", TKxFieldType::String, {}},  {"USER1", TKxFieldType::String, {}},
                {"USER2", TKxFieldType::String, {}},    {"DATE", TKxFieldType::DateTime, {}},
                {"SELECTED", TKxFieldType::Integer, {}}};
    }

    std::shared_ptr<TKxRecordTable> table =
        std::make_shared<TKxRecordTable>(Fields(), TKxRecordTable::OrderByFields(Fields(), {{FILENAME}}));
    TKxCursor cursor{table};
};

struct TCase
{
    const char *Expression;
    QStringList Expected;
};

TEST_F(FilterExprTest, TheIndexFilterTexts)
{
    // In the first case r1 has TRACEID A, USER2 X and date 46000.25, so it passes. r5 has TRACEID
    // A but an empty USER2. r2's b equals B because case is ignored, but its date 45999.5 is below
    // 46000.
    const TCase cases[] = {
        // What the index writes for field filters and date windows.
        {"(TRACEID = 'A' or TRACEID = 'B') and (USER2 = 'X') and (DATE >= 46000)", {"r1"}},
        {"(TRACEID = 'A' or TRACEID = '')", {"r1", "r3", "r5"}},
        {"(TRACEID = 'A') and (DATE >= 46000 and DATE <= 46000.9999884259)", {"r1", "r5"}},
        {"(USER1 = 'O''Brien')", {"r2"}},
        {"USER1 = ''''", {}},
        // The live refresh's pattern, alone and added to a filter in force.
        {"MEASID like 'Door%'", {"r1", "r2", "r4", "r5"}},
        {"(TRACEID = 'A' or TRACEID = 'C') and (MEASID like 'Door_%')", {"r1", "r5"}},
        {"MEASID like 'Door_1_2'", {"r5"}},
        {"MEASID like '%101%'", {"r1", "r2"}},
        {"MEASID like '%'", {"r1", "r2", "r3", "r4", "r5"}},
        {"USER1 like '100%%'", {"r4"}},
        {"USER1 like 'a_b'", {"r5"}},
        {"USER1 like 'axb'", {}},
        // Letter case counts nowhere: not in texts, keywords or field names.
        {"traceid = 'a' OR TraceId = 'c'", {"r1", "r4", "r5"}},
        {"USER2 = 'x' And Not (MEASID LIKE 'DOOR%')", {"r3"}},
        {"USER2 >= 'x'", {"r1", "r2", "r3", "r4"}},
        // The other operators, names in brackets, constants on either side.
        {"TRACEID <> 'A'", {"r2", "r3", "r4"}},
        {"TRACEID != 'A' and [USER2] < 'y'", {"r2", "r3"}},
        {"'A' = TRACEID", {"r1", "r5"}},
        {"SELECTED = 1", {"r1", "r5"}},
        {"SELECTED = '1'", {"r1", "r5"}},
        {"SELECTED < 1", {"r2", "r4"}},
        {"SELECTED <> 5", {"r1", "r2", "r4", "r5"}},
        {"DATE > -1.5 and DATE < 46001", {"r1", "r2", "r5"}},
        {"not not (DATE >= 46001)", {"r3"}},
        {"((((TRACEID = 'C'))))", {"r4"}},
    };
    // In the LIKE cases only '%' is a wildcard and '_' stands for itself, as in ReferenceLike; so
    // 'Door_%' leaves out r4's 'Door 1'.
    for (const TCase &c : cases)
        EXPECT_EQ(Matching(c.Expression), c.Expected) << c.Expression;
}

// Each pair of conditions covers every value, so only a record whose field is empty can fail both.
TEST_F(FilterExprTest, EmptyNumbersPassNoComparison)
{
    // r3 has no SELECTED, r4 no DATE; an empty text equals ''.
    EXPECT_EQ(Matching("SELECTED = 0 or SELECTED <> 0"), QStringList({"r1", "r2", "r4", "r5"}));
    EXPECT_EQ(Matching("DATE <= 99999 or DATE > 99999"), QStringList({"r1", "r2", "r3", "r5"}));
    // An empty text field matches '' instead of failing like an empty number; only r5 has an empty
    // USER2.
    EXPECT_EQ(Matching("USER2 = ''"), QStringList({"r5"}));
}

// A date window's end is written to 15 digits, a hair before 23:59:59; comparing whole
// seconds keeps the files of that last second inside, and nothing of the next day.
TEST(FilterExprDateTest, DateBoundariesAtWholeSeconds)
{
    const QList<TKxFieldDef> fields{{"DATE", TKxFieldType::DateTime, {}}};
    auto table = std::make_shared<TKxRecordTable>(fields);
    TKxCursor cursor(table);
    // Each call appends a fresh record and tests only that record's date.
    auto passes = [&](const QString &expression, TDateTime date) {
        cursor.Append();
        cursor.SetDateTime(0, date);
        cursor.Post();
        return TKxFilterExpr(expression, fields).Matches(table->Record(cursor.GetBookmark()));
    };
    const TDateTime day = EncodeDate(2022, 11, 28);
    // The literal day count in the expression texts below depends on this value.
    ASSERT_EQ(day, 44893);
    const QString end = "DATE <= 44893.9999884259";
    EXPECT_TRUE(passes(end, EncodeDateTime(2022, 11, 28, 23, 59, 59)));
    EXPECT_TRUE(passes(end, EncodeDateTime(2022, 11, 28, 23, 59, 59, 400)));
    EXPECT_TRUE(passes(end, EncodeDateTime(2022, 11, 28, 23, 59, 59, 999)));
    EXPECT_FALSE(passes(end, EncodeDate(2022, 11, 29)));
    const QString start = "DATE >= 44893";
    EXPECT_TRUE(passes(start, day));
    EXPECT_FALSE(passes(start, EncodeDateTime(2022, 11, 27, 23, 59, 59, 999)));
    // 12:00:00.300 counts as noon, since the fraction of a second is dropped before comparing.
    EXPECT_TRUE(passes("DATE = 44893.5", EncodeDateTime(2022, 11, 28, 12, 0, 0, 300)));
    // Values far outside any calendar date still compare as plain numbers.
    EXPECT_TRUE(passes("DATE > 1e300", 2e300)) << "beyond the calendar still compares";
    EXPECT_FALSE(passes("DATE < -1e300", -5));
}

TEST(FilterExprParseTest, UnreadableExpressionsRaiseWithThePlace)
{
    const QList<TKxFieldDef> fields{
        {"TRACEID", TKxFieldType::String, {}}, {"DATE", TKxFieldType::DateTime, {}}, {"ID", TKxFieldType::Integer, {}}};
    // Among these are a number compared with a text field, LIKE on a date or against a field, a
    // word as a date, a number beyond double range, and double quotes.
    const char *bad[] = {
        "",
        "TRACEID",
        "TRACEID = 'A",
        "TRACEID =",
        "TRACEID = 'A' or",
        "(TRACEID = 'A'",
        "TRACEID = 'A')",
        "TRACEID = 'A' TRACEID = 'B'",
        "NOSUCH = 'A'",
        "[TRACEID = 'A'",
        "TRACEID = 5",
        "DATE like '4%'",
        "TRACEID like TRACEID",
        "DATE >= 'yesterday'",
        "DATE >= 1e999",
        "ID = 1.2.3",
        "TRACEID # 'A'",
        "TRACEID = \"A\"",
        "and",
        "not",
        "()",
    };
    // Returns the error message, or "accepted" when parsing succeeds, so a wrongly accepted text
    // fails with that word in its report.
    auto errorOf = [&](const QString &text) -> QString {
        try {
            TKxFilterExpr expr(text, fields);
        } catch (const EConvertError &error) { // the specific EKxFilterError is one
            return error.Message();
        }
        return "accepted";
    };
    for (const char *text : bad)
        EXPECT_TRUE(errorOf(text).contains("at position")) << text << ": " << errorOf(text).toStdString();
    // Positions count from 1: the N of NOSUCH is the 19th character. The unclosed case names the
    // '(' at 1 and the end at 15, one past the 14 characters.
    EXPECT_EQ(errorOf("TRACEID = 'A' and NOSUCH = 'B'"),
              "Invalid filter expression: field \"NOSUCH\" not found at position 19");
    EXPECT_EQ(errorOf("(TRACEID = 'A'"),
              "Invalid filter expression: \")\" expected for the \"(\" at position 1, found end of the expression "
              "at position 15");
}

// Nesting of parentheses or 'not' beyond MaxNesting throws EKxFilterError, while exactly
// MaxNesting levels are accepted. A flat chain of 20000 'or' terms has no such limit.
TEST(FilterExprParseTest, NestingIsBoundedButChainsAreNot)
{
    const QList<TKxFieldDef> fields{{"TRACEID", TKxFieldType::String, {}}};
    const QString deep = QString("(").repeated(100000) + "TRACEID = 'A'" + QString(")").repeated(100000);
    EXPECT_THROW(TKxFilterExpr(deep, fields), EKxFilterError);
    EXPECT_THROW(TKxFilterExpr(QString("not ").repeated(100000) + "TRACEID = 'A'", fields), EKxFilterError);
    const QString nested = QString("(").repeated(TKxFilterExpr::MaxNesting) + "TRACEID = 'A'"
                           + QString(")").repeated(TKxFilterExpr::MaxNesting);
    EXPECT_NO_THROW(TKxFilterExpr(nested, fields));

    QStringList terms;
    for (int i = 0; i < 20000; ++i)
        terms << QString("TRACEID = '%1'").arg(i);
    const TKxFilterExpr chain("(" + terms.join(" or ") + ") and TRACEID <> ''", fields);
    auto table = std::make_shared<TKxRecordTable>(fields);
    TKxCursor cursor(table);
    cursor.Append();
    cursor.SetString(0, "19999");
    cursor.Post();
    // Only the last of the 20000 terms matches "19999", so the whole chain must be evaluated.
    EXPECT_TRUE(chain.Matches(table->Record(cursor.GetBookmark())));
}

// A plain dynamic-programming matcher to hold the fast one against.
bool ReferenceLike(const QString &text, const QString &pattern)
{
    const QString t = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    // match[i][j] holds whether the first i text characters match the first j pattern characters;
    // the table has (text+1)×(pattern+1) cells.
    std::vector<std::vector<bool>> match(size_t(t.size() + 1), std::vector<bool>(size_t(p.size() + 1)));
    match[0][0] = true;
    for (qsizetype j = 1; j <= p.size(); ++j)
        match[0][size_t(j)] = p[j - 1] == u'%' && match[0][size_t(j - 1)];
    for (qsizetype i = 1; i <= t.size(); ++i)
        for (qsizetype j = 1; j <= p.size(); ++j)
            match[size_t(i)][size_t(j)] = p[j - 1] == u'%'
                                              ? match[size_t(i - 1)][size_t(j)] || match[size_t(i)][size_t(j - 1)]
                                              : p[j - 1] == t[i - 1] && match[size_t(i - 1)][size_t(j - 1)];
    return match[size_t(t.size())][size_t(p.size())];
}

TEST(LikePatternTest, AgreesWithAPlainMatcher)
{
    // A fixed seed keeps the 20000 cases the same on every run, so a failure can be repeated.
    std::mt19937 random(11);
    const QString alphabet = "aAb%_";
    auto randomText = [&](int maxLength) {
        QString text;
        for (int i = int(random() % unsigned(maxLength + 1)); i > 0; --i)
            text += alphabet[int(random() % unsigned(alphabet.size()))];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString pattern = randomText(8);
        // '%' is stripped from texts so a wildcard never meets a literal '%', while '_' may appear
        // on both sides.
        const QString text = randomText(10).remove(u'%');
        ASSERT_EQ(TKxLikePattern(pattern).Matches(text), ReferenceLike(text, pattern))
            << "text '" << text.toStdString() << "' pattern '" << pattern.toStdString() << "'";
    }
    // Case folding must reach past ASCII: capital A with diaeresis matches its lower-case form.
    EXPECT_TRUE(TKxLikePattern(u"\u00C4RGER").Matches(u"\u00E4rger"));
}

// Patterns that make a backtracking matcher take exponential or quadratic time: each
// must finish in one pass over the text (a hang here is the failure).
TEST(LikePatternTest, HostilePatternsOverLongTexts)
{
    const QString text = QString("a").repeated(200000);
    // With no 'b' in the text, every way of placing the 2000 'a's must be ruled out.
    EXPECT_FALSE(TKxLikePattern(QString("%a").repeated(2000) + "%b%").Matches(text));
    EXPECT_FALSE(TKxLikePattern("%" + QString("a").repeated(5000) + "b%").Matches(text));
    EXPECT_TRUE(TKxLikePattern(QString("%a").repeated(2000) + "%").Matches(text));
    // The pattern needs at least 1001 'a's, well within the 200000 of the text.
    EXPECT_TRUE(TKxLikePattern(QString("a%").repeated(1000) + "a").Matches(text));
    const QString almost = (QString("ab").repeated(2999) + "a").repeated(50); // no run of 3000 "ab"
    // Every block ends in an 'a' and the next begins with 'a', so 'aab' breaks each run; 3000
    // pairs are never found, while 2999 are.
    EXPECT_FALSE(TKxLikePattern("%" + QString("ab").repeated(3000) + "%").Matches(almost));
    EXPECT_TRUE(TKxLikePattern("%" + QString("ab").repeated(2999) + "%").Matches(almost));
}

} // namespace
