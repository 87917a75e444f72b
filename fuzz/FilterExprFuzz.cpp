// Arbitrary text as a filter expression over a few fixed records (texts with
// apostrophes, percent signs and other scripts, empty fields, dates at a second's
// edge and beyond the calendar). Properties: parsing raises nothing but
// EKxFilterError and never crashes or hangs; an expression that parses can be
// evaluated on every record; "not (e)" gives the opposite; a cursor filtered by it
// shows exactly the matching records. The text is also tried as a "like" pattern
// against each record's text, held against a plain matcher.
#include "core/platform/KxCursor.h"
#include "core/platform/KxFilterExpr.h"
#include "core/platform/KxRecordTable.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace kx;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

enum Field { NAME, TRACEID, DATE, SELECTED };

struct TFixture
{
    TFixture()
    {
        const QList<TKxFieldDef> fields{{"NAME", TKxFieldType::String, {}},
                                        {"TRACEID", TKxFieldType::String, {}},
                                        {"DATE", TKxFieldType::DateTime, "ddddd hh:nn"},
                                        {"SELECTED", TKxFieldType::Integer, {}}};
        Table = std::make_shared<TKxRecordTable>(fields, TKxRecordTable::OrderByFields(fields, {{DATE, true}}));
        TKxCursor cursor(Table);
        struct TRow
        {
            const char16_t *Name;
            const char16_t *Trace;
            double Date;
            int Selected;
        };
        const TRow rows[] = {
            {u"Door_221128 101500.txt", u"A", 46000.25, 1},
            {u"O'Brien", u"a%b_c", 46000 + 86399.4 / 86400, 0},
            {u"", u"", NAN, -1},
            {u"\u00C4rger \U0001F600", u"''", 1e300, -5},
            {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"Z", -693593.5, 2147483647},
        };
        for (const TRow &row : rows) {
            cursor.Append();
            cursor.SetString(NAME, QString::fromUtf16(row.Name));
            cursor.SetString(TRACEID, QString::fromUtf16(row.Trace));
            cursor.SetDateTime(DATE, row.Date);
            if (row.Selected != -1)
                cursor.SetInteger(SELECTED, row.Selected);
            cursor.Post();
            Ids.push_back(cursor.GetBookmark());
        }
    }
    std::shared_ptr<TKxRecordTable> Table;
    std::vector<TKxRecordId> Ids;
};

bool ReferenceLike(const QString &text, const QString &pattern)
{
    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    auto fold = [](QChar c) { return QChar::toCaseFolded(char32_t(c.unicode())); };
    std::vector<char> previous(size_t(m + 1)), current(size_t(m + 1));
    previous[0] = 1;
    for (qsizetype j = 1; j <= m; ++j)
        previous[size_t(j)] = pattern[j - 1] == u'%' && previous[size_t(j - 1)];
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = 0;
        for (qsizetype j = 1; j <= m; ++j)
            current[size_t(j)] = pattern[j - 1] == u'%'
                                     ? previous[size_t(j)] || current[size_t(j - 1)]
                                     : fold(pattern[j - 1]) == fold(text[i - 1]) && previous[size_t(j - 1)];
        std::swap(previous, current);
    }
    return previous[size_t(m)] != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TFixture fixture;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TKxRecordTable &table = *fixture.Table;

    if (text.size() <= 200) {
        const TKxLikePattern pattern(text);
        for (TKxRecordId id : fixture.Ids) {
            const QString &name = table.Record(id).AsString(NAME);
            Check(pattern.Matches(name) == ReferenceLike(name, text));
        }
    }

    std::optional<TKxFilterExpr> expr;
    try {
        expr.emplace(text, table.Fields());
    } catch (const EKxFilterError &) {
        return 0;
    }
    qsizetype matching = 0;
    std::vector<bool> results;
    for (TKxRecordId id : fixture.Ids) {
        const bool passes = expr->Matches(table.Record(id));
        results.push_back(passes);
        matching += passes ? 1 : 0;
    }
    try {
        const TKxFilterExpr negated("not (" + text + ")", table.Fields());
        for (size_t i = 0; i < fixture.Ids.size(); ++i)
            Check(negated.Matches(table.Record(fixture.Ids[i])) == !results[i]);
    } catch (const EKxFilterError &) {
        // one level deeper than allowed
    }

    TKxCursor cursor(fixture.Table);
    cursor.SetFilter(text);
    cursor.SetFiltered(true);
    Check(cursor.RecordCount() == matching);
    qsizetype walked = 0;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        Check(expr->Matches(table.Record(cursor.GetBookmark())));
        ++walked;
    }
    Check(walked == matching);
    return 0;
}
