/*
 * Tests the in-memory record table sorted by DATE and then FILENAME, both descending, together
 * with the cursors, batches and Qt model built on it. Cursors share one table, and each keeps its
 * own position, filter and edit buffer. A Post through one cursor moves the record to its sorted
 * place, and every other cursor sees the change. Batches hold appended records out of sight until
 * Commit places them and sends one notice. Update holds and BeginUpdate/EndUpdate collapse many
 * changes into one model reset. The model tests check that row signals keep the model's rows equal
 * to the ids the shown cursor lets through.
 */
#include "core/platform/KxCursor.h"
#include "core/platform/KxFilterExpr.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxRecordTable.h"
#include "core/platform/KxRecordTableModel.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <span>

using namespace kx;

namespace {

// These values are field indexes and must follow the order of the definitions in IndexFields.
enum Field { ID, FILENAME, TRACEID, DATE, SELECTED };

QList<TKxFieldDef> IndexFields()
{
    // Each definition gives a name, a type and a display format. Only DATE has a format; with
    // ShortDateFormat set to "yyyy-mm-dd", the model renders it as "2026-01-02 13:45".
    return {{"ID", TKxFieldType::Integer, {}},
            {"FILENAME", TKxFieldType::String, {}},
            {"TRACEID", TKxFieldType::String, {}},
            {"DATE", TKxFieldType::DateTime, "ddddd hh:nn"},
            {"SELECTED", TKxFieldType::Integer, {}}};
}

// Newest first; files of one date by name descending, as the measurement index sorts.
std::shared_ptr<TKxRecordTable> MakeIndexTable()
{
    const QList<TKxFieldDef> fields = IndexFields();
    // Both sort keys are flagged descending: records run newest first, and records of one date run
    // by name descending.
    return std::make_shared<TKxRecordTable>(fields,
                                            TKxRecordTable::OrderByFields(fields, {{DATE, true}, {FILENAME, true}}));
}

// Dates are day counts in which fractions are parts of a day, so Day + 0.5 is half a day later.
// The filter texts 46002 to 46005 are Day + 2 to Day + 5 in the same units.
const TDateTime Day = 46000;

// Append opens a new record, the fields are set, and Post stores it. The bookmark is read
// afterwards, so this relies on the cursor staying on the record it just posted.
TKxRecordId Add(TKxCursor &cursor, const QString &name, TDateTime date, const QString &trace = {})
{
    cursor.Append();
    cursor.SetString(FILENAME, name);
    cursor.SetDateTime(DATE, date);
    cursor.SetString(TRACEID, trace);
    cursor.Post();
    return cursor.GetBookmark();
}

// Leaves the cursor at Eof, which the cursor tests show is still on the last record, so callers
// that walk move their own cursor.
QStringList Walk(TKxCursor &cursor)
{
    QStringList names;
    for (cursor.First(); !cursor.Eof(); cursor.Next())
        names << cursor.AsString(FILENAME);
    return names;
}

class RecordTableTest : public ::testing::Test
{
protected:
    // a (Day+1), b (Day+3), c (Day+2), d (Day+4), e (Day+5): sorted e d b c a.
    void SetUp() override
    {
        // Days 1, 3, 2, 4, 5 make the insertion order differ from the sort order. The ids map
        // keeps each bookmark by name.
        for (auto [name, days] : {std::pair{"a", 1}, {"b", 3}, {"c", 2}, {"d", 4}, {"e", 5}})
            ids[name] = Add(cursor, name, Day + days);
    }
    // The table is declared before the cursor, so it already exists when the cursor is built from
    // it.
    std::shared_ptr<TKxRecordTable> table = MakeIndexTable();
    TKxCursor cursor{table};
    std::map<QString, TKxRecordId> ids;
};

TEST(RecordTableOrderTest, NewestFirstAndEqualDatesByNameDescending)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    // Door_1, Door_2 and Door_3 share Day + 0.5 and sort by name descending. Door_0 at Day + 0.75
    // is newer and comes first, and Door_9 at Day is the oldest dated one.
    Add(cursor, "Door_2.txt", Day + 0.5);
    Add(cursor, "Door_1.txt", Day + 0.5);
    Add(cursor, "Door_3.txt", Day + 0.5);
    Add(cursor, "Door_0.txt", Day + 0.75);
    Add(cursor, "Door_9.txt", Day);
    cursor.Append(); // no date: sorts after every dated record
    cursor.SetString(FILENAME, "undated");
    cursor.Post();
    EXPECT_EQ(Walk(cursor),
              QStringList({"Door_0.txt", "Door_3.txt", "Door_2.txt", "Door_1.txt", "Door_9.txt", "undated"}));
}

TEST_F(RecordTableTest, NextAtTheLastRecordSetsEofAndKeepsIt)
{
    cursor.First();
    // First sets Bof, but Eof only becomes true once a Next goes past the last record.
    EXPECT_TRUE(cursor.Bof());
    EXPECT_FALSE(cursor.Eof());
    // Four steps from e pass d, b and c and land on a, the last record.
    for (int i = 0; i < 4; ++i)
        cursor.Next();
    EXPECT_EQ(cursor.AsString(FILENAME), "a");
    EXPECT_FALSE(cursor.Eof());
    cursor.Next();
    EXPECT_TRUE(cursor.Eof());
    // Eof is set but the cursor stays on a, and further Next calls do nothing.
    EXPECT_EQ(cursor.AsString(FILENAME), "a");
    cursor.Next();
    EXPECT_EQ(cursor.AsString(FILENAME), "a");

    cursor.Prior();
    EXPECT_FALSE(cursor.Eof());
    EXPECT_EQ(cursor.AsString(FILENAME), "c");

    cursor.First();
    // Prior at the first record sets Bof without moving.
    cursor.Prior();
    EXPECT_TRUE(cursor.Bof());
    EXPECT_EQ(cursor.AsString(FILENAME), "e");

    cursor.Last();
    // Last sets Eof as well. The backward walks in this file therefore stop on Bof, which Prior
    // sets only when it is already at the first record.
    EXPECT_TRUE(cursor.Eof());
    EXPECT_FALSE(cursor.Bof());
    EXPECT_EQ(cursor.AsString(FILENAME), "a");
}

TEST(RecordTableEmptyTest, AnEmptyCursorIsAtBothEndsWithEmptyFields)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    cursor.First();
    EXPECT_TRUE(cursor.Eof());
    EXPECT_TRUE(cursor.Bof());
    EXPECT_FALSE(cursor.HasRecord());
    EXPECT_TRUE(cursor.IsEmpty());
    EXPECT_TRUE(cursor.IsNull(FILENAME));
    EXPECT_EQ(cursor.AsString(FILENAME), "");
    EXPECT_EQ(cursor.AsInteger(SELECTED), 0);
    // With no record there is nothing to edit or delete, so both raise, while Next and Prior do
    // nothing.
    EXPECT_THROW(cursor.Edit(), EKxRecordError);
    EXPECT_THROW(cursor.Delete(), EKxRecordError);
    cursor.Next();
    cursor.Prior();
    EXPECT_FALSE(cursor.HasRecord());
}

TEST_F(RecordTableTest, PostedDateChangeMovesTheRecordAndTheCursorsStayOnIt)
{
    ASSERT_TRUE(cursor.GotoBookmark(ids["c"]));
    // The copy starts on the same record as cursor.
    TKxCursor other(cursor);
    cursor.Edit();
    // Day + 9 is newer than every record, so the Post should move c to the top.
    cursor.SetDateTime(DATE, Day + 9);
    // Until Post the stored record keeps its place. Walk moved other, so it is put back on c
    // before the Post.
    EXPECT_EQ(Walk(other), QStringList({"e", "d", "b", "c", "a"})) << "not moved before Post";
    ASSERT_TRUE(other.GotoBookmark(ids["c"]));
    cursor.Post();

    // Both cursors follow c's id to its new place, so Next from it now reaches e.
    EXPECT_EQ(cursor.GetBookmark(), ids["c"]);
    EXPECT_EQ(other.GetBookmark(), ids["c"]);
    other.Next();
    EXPECT_EQ(other.AsString(FILENAME), "e");
    // c is first now, so Prior only sets Bof.
    cursor.Prior();
    EXPECT_TRUE(cursor.Bof());
    EXPECT_EQ(Walk(cursor), QStringList({"c", "e", "d", "b", "a"}));

    // An equal date moves it among files of that date by name.
    ASSERT_TRUE(cursor.GotoBookmark(ids["a"]));
    cursor.Edit();
    // Day + 4 equals d's date, and names of one date sort descending, so a lands after d and
    // before b.
    cursor.SetDateTime(DATE, Day + 4);
    cursor.Post();
    EXPECT_EQ(Walk(cursor), QStringList({"c", "e", "d", "a", "b"}));
}

TEST_F(RecordTableTest, ChangesWithoutKeyChangeKeepThePlace)
{
    // Only SELECTED changes, so no record moves and this loop visits each record exactly once.
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        cursor.Edit();
        cursor.SetInteger(SELECTED, 1);
        cursor.Post();
    }
    EXPECT_EQ(cursor.AsString(FILENAME), "a");
    EXPECT_EQ(Walk(cursor), QStringList({"e", "d", "b", "c", "a"}));
    for (cursor.First(); !cursor.Eof(); cursor.Next())
        EXPECT_EQ(cursor.AsInteger(SELECTED), 1);
}

TEST_F(RecordTableTest, DeleteMovesToTheNextRecordOrToTheNewLast)
{
    // The watcher is a second cursor on the same table, placed on the record about to be deleted.
    TKxCursor watcher(cursor);
    ASSERT_TRUE(cursor.GotoBookmark(ids["b"]));
    ASSERT_TRUE(watcher.GotoBookmark(ids["b"]));
    cursor.Delete();
    // Deleting b moves to the record after it. A cursor elsewhere on b moves the same way, and b's
    // id becomes invalid everywhere.
    EXPECT_EQ(cursor.AsString(FILENAME), "c");
    EXPECT_FALSE(cursor.Eof());
    EXPECT_EQ(watcher.AsString(FILENAME), "c") << "another cursor on the record moves on too";
    EXPECT_FALSE(cursor.BookmarkValid(ids["b"]));
    EXPECT_FALSE(cursor.GotoBookmark(ids["b"]));

    cursor.Last();
    // The remaining order is e d c a. Deleting the last record, a, puts the cursor on the new
    // last, c, with Eof set.
    cursor.Delete();
    EXPECT_EQ(cursor.AsString(FILENAME), "c");
    EXPECT_TRUE(cursor.Eof());
    EXPECT_EQ(table->RecordCount(), 3);

    // The loop a dataset user writes ends, and removes every record.
    cursor.First();
    // Each Delete moves to the next record. Deleting the final record leaves Eof set, which ends
    // the loop with the table empty.
    while (!cursor.Eof())
        cursor.Delete();
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_FALSE(cursor.HasRecord());
    // The watcher went along with every deletion, so it ends empty at both ends.
    EXPECT_FALSE(watcher.HasRecord());
    EXPECT_TRUE(watcher.Eof() && watcher.Bof());
}

TEST_F(RecordTableTest, DeleteWhileAppendingOnlyCancelsTheNewRecord)
{
    cursor.First();
    cursor.Append();
    cursor.SetString(FILENAME, "new");
    // In Append state Delete discards the unposted record: the state returns to Browse, the count
    // stays 5, and the cursor is back on e, where it was before Append.
    cursor.Delete();
    EXPECT_EQ(cursor.State(), TKxCursor::TState::Browse);
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_EQ(cursor.AsString(FILENAME), "e");
}

TEST_F(RecordTableTest, ClonesKeepTheirOwnPositionAndFilter)
{
    // The filter text is set but filtering is not turned on, so nothing is hidden yet.
    cursor.SetFilter("TRACEID = 'x'");
    cursor.First();
    cursor.Next();
    // The copy takes the position, the filter text and the off state of filtering.
    TKxCursor clone(cursor);
    EXPECT_EQ(clone.GetBookmark(), cursor.GetBookmark());
    EXPECT_EQ(clone.Filter(), "TRACEID = 'x'");
    EXPECT_FALSE(clone.Filtered());

    // 46003 is Day + 3, so b (3), c (2) and a (1) pass, in sort order.
    clone.SetFilter("DATE <= 46003");
    clone.SetFiltered(true);
    EXPECT_EQ(Walk(clone), QStringList({"b", "c", "a"}));
    EXPECT_EQ(clone.RecordCount(), 3);
    EXPECT_FALSE(cursor.Filtered());
    EXPECT_EQ(cursor.Filter(), "TRACEID = 'x'");
    // The original keeps its own position on d and its unfiltered count.
    EXPECT_EQ(cursor.AsString(FILENAME), "d");
    EXPECT_EQ(cursor.RecordCount(), 5);

    // A record added through one cursor is there for the other, within its filter.
    Add(cursor, "f", Day + 2.5);
    EXPECT_EQ(Walk(clone), QStringList({"b", "f", "c", "a"}));
    EXPECT_EQ(clone.RecordCount(), 4);

    TKxCursor assigned(table);
    // Assignment copies the filtering state too, so both walk the same filtered records.
    assigned = clone;
    EXPECT_TRUE(assigned.Filtered());
    EXPECT_EQ(Walk(assigned), Walk(clone));
}

TEST_F(RecordTableTest, BookmarksCompareInSortOrder)
{
    // Inserted a, b, c, d, e; sorted e d b c a.
    EXPECT_LT(cursor.CompareBookmarks(ids["e"], ids["d"]), 0);
    EXPECT_LT(cursor.CompareBookmarks(ids["b"], ids["c"]), 0);
    EXPECT_GT(cursor.CompareBookmarks(ids["a"], ids["b"]), 0);
    EXPECT_EQ(cursor.CompareBookmarks(ids["c"], ids["c"]), 0);
    EXPECT_LT(cursor.CompareBookmarks(TKxRecordId(), ids["e"]), 0);
    EXPECT_EQ(cursor.CompareBookmarks(TKxRecordId(), TKxRecordId()), 0);

    ASSERT_TRUE(cursor.GotoBookmark(ids["b"]));
    EXPECT_FALSE(cursor.Eof() || cursor.Bof());
    EXPECT_EQ(cursor.AsString(FILENAME), "b");
    cursor.Next();
    EXPECT_EQ(cursor.AsString(FILENAME), "c");
}

TEST_F(RecordTableTest, IdsAreNeverReused)
{
    const TKxRecordId old = ids["a"];
    ASSERT_TRUE(cursor.GotoBookmark(old));
    cursor.Delete();
    const TKxRecordId added = Add(cursor, "a2", Day + 1); // takes the freed storage
    // The new record takes the freed storage but gets a new id. Ids are not reused after Clear
    // either.
    EXPECT_FALSE(old == added);
    EXPECT_FALSE(table->Contains(old));
    table->Clear();
    const TKxRecordId afterClear = Add(cursor, "x", Day);
    EXPECT_FALSE(afterClear == ids["e"]);
    EXPECT_FALSE(table->Contains(ids["e"]));
    // Looking up the record of an id the table no longer holds raises rather than returning an
    // empty view.
    EXPECT_THROW(table->Record(ids["e"]), EKxRecordError);
}

TEST_F(RecordTableTest, FilteredWalkLocateAndBookmarks)
{
    ASSERT_TRUE(cursor.GotoBookmark(ids["b"]));
    cursor.Edit();
    cursor.SetString(TRACEID, "T1");
    cursor.Post();
    ASSERT_TRUE(cursor.GotoBookmark(ids["a"]));
    cursor.Edit();
    cursor.SetString(TRACEID, "t1");
    cursor.Post();

    // b holds "T1" and a holds "t1", and the walk shows both. The filter's equality therefore
    // ignores case.
    cursor.SetFilter("TRACEID = 'T1'");
    EXPECT_FALSE(cursor.Filtered());
    EXPECT_EQ(cursor.AsString(FILENAME), "a") << "setting the text alone changes nothing";
    cursor.SetFiltered(true);
    EXPECT_EQ(cursor.AsString(FILENAME), "b") << "filtering goes to the first record";
    EXPECT_EQ(Walk(cursor), QStringList({"b", "a"}));
    EXPECT_EQ(cursor.RecordCount(), 2);
    // d is hidden by the filter, so neither Locate nor GotoBookmark reaches it.
    EXPECT_FALSE(cursor.Locate(FILENAME, QString("d")));
    EXPECT_FALSE(cursor.GotoBookmark(ids["d"]));
    // Without the case flag, Locate compares exactly. Here it needs Qt::CaseInsensitive to match
    // "a" from "A".
    EXPECT_TRUE(cursor.Locate(FILENAME, QString("A"), Qt::CaseInsensitive));
    EXPECT_EQ(cursor.GetBookmark(), ids["a"]);

    // A filter that cannot be read leaves the one in force.
    EXPECT_THROW(cursor.SetFilter("TRACEID = 'T1"), EKxFilterError);
    EXPECT_EQ(cursor.Filter(), "TRACEID = 'T1'");
    EXPECT_EQ(cursor.RecordCount(), 2);

    // Filtering is still on, so a new text applies at once: "nothing" matches no record, and an
    // empty text lets all five through.
    cursor.SetFilter("TRACEID = 'nothing'");
    EXPECT_TRUE(cursor.IsEmpty());
    EXPECT_TRUE(cursor.Eof() && cursor.Bof());
    cursor.SetFilter("");
    EXPECT_EQ(cursor.RecordCount(), 5);

    // The first selected record in sort order, as after a range selection.
    for (const char *name : {"a", "c"}) {
        ASSERT_TRUE(cursor.GotoBookmark(ids[name]));
        cursor.Edit();
        cursor.SetInteger(SELECTED, 1);
        cursor.Post();
    }
    // Locate searches from the first record in sort order, so it finds c, which sorts before a.
    EXPECT_TRUE(cursor.Locate(SELECTED, qint64(1)));
    EXPECT_EQ(cursor.GetBookmark(), ids["c"]);
    EXPECT_FALSE(cursor.Locate(SELECTED, qint64(0))) << "empty is not 0 for Locate";
    // A failed Locate leaves the cursor where it was.
    EXPECT_EQ(cursor.GetBookmark(), ids["c"]);
}

TEST_F(RecordTableTest, ARecordLeavingTheFilterStaysCurrentUntilTheCursorMoves)
{
    // 46002 is Day + 2, so e, d, b and c pass and a is hidden.
    cursor.SetFilter("DATE >= 46002");
    cursor.SetFiltered(true);
    ASSERT_TRUE(cursor.GotoBookmark(ids["b"])); // e d [b] c
    cursor.Edit();
    // Day is older than every other date, so b moves to the end of the whole order and out of the
    // filter.
    cursor.SetDateTime(DATE, Day);
    cursor.Post();
    EXPECT_EQ(cursor.GetBookmark(), ids["b"]);
    EXPECT_EQ(cursor.RecordCount(), 3);
    // b now sorts after a. Prior skips a, which the filter hides, and stops on c.
    cursor.Prior(); // from b's new place, the last of all
    EXPECT_EQ(cursor.AsString(FILENAME), "c");
}

TEST_F(RecordTableTest, EditingBuffersValuesUntilPost)
{
    ASSERT_TRUE(cursor.GotoBookmark(ids["d"]));
    TKxCursor reader(cursor);
    // Setting a field outside Edit or Append raises.
    EXPECT_THROW(cursor.SetString(TRACEID, "x"), EKxRecordError) << "not editing";
    cursor.Edit();
    cursor.SetString(TRACEID, "x");
    cursor.SetInteger(SELECTED, 1);
    EXPECT_EQ(cursor.AsString(TRACEID), "x");
    // Values set during an edit stay in the cursor's buffer. A second cursor on the record still
    // reads the stored values.
    EXPECT_EQ(reader.AsString(TRACEID), "");
    // Cancel throws the buffer away, so TRACEID is empty and SELECTED null again.
    cursor.Cancel();
    EXPECT_EQ(cursor.AsString(TRACEID), "");
    EXPECT_TRUE(cursor.IsNull(SELECTED));
    EXPECT_EQ(cursor.AsInteger(SELECTED), 0) << "an empty integer reads as 0";

    // Post stores the fields set since Edit, not a copy of the whole record, so a
    // change another cursor made meanwhile stays.
    cursor.Edit();
    cursor.SetString(TRACEID, "x");
    // While cursor's edit is open, reader changes a different field and posts it.
    reader.Edit();
    reader.SetInteger(SELECTED, 1);
    reader.Post();
    // Fields not set in cursor's own edit are read from the stored record, so cursor sees the 1
    // that reader posted.
    EXPECT_EQ(cursor.AsInteger(SELECTED), 1);
    cursor.Next(); // moving posts
    EXPECT_EQ(cursor.State(), TKxCursor::TState::Browse);
    // Both changes survive: cursor's posted TRACEID and reader's SELECTED.
    EXPECT_EQ(reader.AsString(TRACEID), "x");
    EXPECT_EQ(reader.AsInteger(SELECTED), 1);

    cursor.Edit();
    // A value of the wrong type for the field, or a field index past the last, raises.
    EXPECT_THROW(cursor.SetString(SELECTED, "1"), EKxRecordError);
    EXPECT_THROW(cursor.SetInteger(FILENAME, 1), EKxRecordError);
    EXPECT_THROW(cursor.SetInteger(99, 1), EKxRecordError);
    cursor.SetString(TRACEID, "");
    // The empty text and the NaN date both store the field as empty.
    cursor.SetDateTime(DATE, NAN);
    cursor.Post();
    EXPECT_TRUE(cursor.IsNull(TRACEID));
    EXPECT_TRUE(cursor.IsNull(DATE));
    EXPECT_EQ(cursor.AsDateTime(DATE), 0);
    // cursor.Next() moved from d to b before this edit. With its date now empty, b sorts after
    // every dated record.
    EXPECT_EQ(cursor.AsString(FILENAME), "b");
    EXPECT_EQ(Walk(cursor).back(), "b") << "an empty date sorts last";
    // Field names are matched ignoring case, and an unknown name raises.
    EXPECT_EQ(cursor.FieldByName(u"selected"), SELECTED);
    EXPECT_THROW(cursor.FieldByName(u"NOPE"), EKxRecordError);
}

TEST_F(RecordTableTest, ClearEmptiesEveryCursor)
{
    TKxCursor other(cursor);
    other.Last();
    // The other cursor is left in the middle of an edit when the table is cleared.
    other.Edit();
    table->Clear();
    // Clear ends that edit, so the state drops back to Browse, and it empties every cursor on the
    // table.
    EXPECT_EQ(other.State(), TKxCursor::TState::Browse);
    EXPECT_FALSE(other.HasRecord());
    EXPECT_TRUE(cursor.Eof() && cursor.Bof());
    EXPECT_EQ(cursor.RecordCount(), 0);
    // The cleared table still takes new records, and every cursor sees them.
    Add(other, "new", Day);
    EXPECT_EQ(Walk(cursor), QStringList({"new"}));
}

// Many inserts, changes and removals, at both ends and in between, against a plain
// sorted list: the order must stay right as storage blocks split and merge.
TEST(RecordTableOrderTest, StaysSortedThroughManyChanges)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    // The fixed seed makes every run take the same steps, so a failure repeats.
    std::mt19937 random(7);
    std::vector<std::pair<TDateTime, QString>> expected; // (date, name), sorted newest first
    auto sortExpected = [&] { std::sort(expected.begin(), expected.end(), std::greater<>()); };
    int serial = 0;
    for (int i = 0; i < 6000; ++i) {
        // The first 3000 dates rise, so each new record goes to the front. After that, many
        // records share each of 500 dates and are placed by name.
        const TDateTime date = Day + (i < 3000 ? i : double(random() % 500));
        // The serial makes every name unique, so a (date, name) pair finds exactly one expected
        // entry.
        const QString name = QString::number(serial++);
        Add(cursor, name, date);
        expected.emplace_back(date, name);
    }
    for (int i = 0; i < 4000; ++i) {
        const int action = int(random() % 3);
        // The cursor is placed on the first record again if it has no record.
        if (!cursor.HasRecord())
            cursor.First();
        const int steps = int(random() % 50);
        for (int s = 0; s < steps; ++s)
            (random() % 2) ? cursor.Next() : cursor.Prior();
        const std::pair<TDateTime, QString> current{cursor.AsDateTime(DATE), cursor.AsString(FILENAME)};
        auto found = std::find(expected.begin(), expected.end(), current);
        ASSERT_NE(found, expected.end());
        if (action == 0) {
            cursor.Delete();
            expected.erase(found);
        } else if (action == 1) {
            const TDateTime date = Day + double(random() % 6000);
            cursor.Edit();
            cursor.SetDateTime(DATE, date);
            cursor.Post();
            // The expected entry is changed in place and only sorted once at the end, by the same
            // keys the table uses, descending.
            found->first = date;
        } else {
            const TDateTime date = Day + double(random() % 6000);
            const QString name = QString::number(serial++);
            Add(cursor, name, date);
            expected.emplace_back(date, name);
        }
    }
    sortExpected();
    QStringList names;
    for (const auto &entry : expected)
        names << entry.second;
    ASSERT_EQ(table->RecordCount(), qsizetype(expected.size()));
    EXPECT_EQ(Walk(cursor), names);
    QStringList backwards;
    // A backward walk checks the order through Prior as well as through Next.
    for (cursor.Last(); !cursor.Bof(); cursor.Prior())
        backwards.prepend(cursor.AsString(FILENAME));
    EXPECT_EQ(backwards, names);
}

// --- adding records in a batch ------------------------------------------------------------------

namespace {

// The file names of every record in table order, read through a fresh cursor.
QStringList Names(const std::shared_ptr<TKxRecordTable> &table)
{
    // A fresh cursor is used so the caller's cursors keep their places.
    TKxCursor cursor(table);
    return Walk(cursor);
}

// Appends a record to a batch; a date of NaN leaves DATE empty.
qsizetype AddToBatch(TKxRecordBatch &batch, const QString &name, TDateTime date)
{
    // Append returns the record's index within the batch, not a table id. The id exists only after
    // Commit.
    const qsizetype record = batch.Append();
    batch.SetString(record, FILENAME, name);
    batch.SetDateTime(record, DATE, date);
    return record;
}

} // namespace

TEST(RecordTableBatchTest, RecordsTakeTheirPlacesWhenCommitted)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    KxRecordTableModel model(cursor);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    TKxRecordBatch batch(*table);
    // Records are appended out of order, and one has no date.
    const qsizetype b = AddToBatch(batch, "b", Day + 2);
    const qsizetype a = AddToBatch(batch, "a", Day + 1);
    const qsizetype undated = AddToBatch(batch, "undated", NAN);
    const qsizetype c = AddToBatch(batch, "c", Day + 3);
    batch.SetInteger(b, ID, 7);
    batch.SetString(a, TRACEID, QStringView(u"T1"));
    batch.SetString(c, TRACEID, QStringView(u"T1"));
    // Setting an empty text leaves TRACEID empty, as the checks after Commit show.
    batch.SetString(b, TRACEID, QString());
    EXPECT_EQ(batch.Count(), 4);

    // Until the commit no cursor, count or id sees them.
    EXPECT_EQ(table->RecordCount(), 0);
    cursor.First();
    EXPECT_FALSE(cursor.HasRecord());
    // Before Commit a batch record has no id, and neither the table count, the cursor nor the
    // model see it.
    EXPECT_TRUE(batch.Id(a).IsNull());
    EXPECT_EQ(model.rowCount(), 0);

    batch.Commit();
    // Commit puts each record in its sorted place, with the undated one last.
    EXPECT_EQ(Names(table), QStringList({"c", "b", "a", "undated"}));
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(resets, 1) << "one notice for the whole batch";
    EXPECT_EQ(model.rowCount(), 4);

    ASSERT_TRUE(cursor.GotoBookmark(batch.Id(b)));
    EXPECT_EQ(cursor.AsString(FILENAME), "b");
    EXPECT_EQ(cursor.AsInteger(ID), 7);
    EXPECT_TRUE(cursor.IsNull(TRACEID)) << "the empty text leaves the field empty";
    EXPECT_TRUE(cursor.IsNull(SELECTED));
    ASSERT_TRUE(cursor.GotoBookmark(batch.Id(undated)));
    EXPECT_TRUE(cursor.IsNull(DATE));
    // Equal texts share their storage.
    EXPECT_EQ(table->Record(batch.Id(a)).AsString(TRACEID), "T1");
    // The two records hold the same data pointer for "T1".
    EXPECT_EQ(table->Record(batch.Id(a)).AsString(TRACEID).constData(),
              table->Record(batch.Id(c)).AsString(TRACEID).constData());

    // The records are the table's like any other.
    ASSERT_TRUE(cursor.GotoBookmark(batch.Id(c)));
    // A committed batch record can be deleted through a cursor like any other.
    cursor.Delete();
    EXPECT_EQ(Names(table), QStringList({"b", "a", "undated"}));
    EXPECT_FALSE(table->Contains(batch.Id(c)));
}

TEST(RecordTableBatchTest, TheOrderGivenIsCheckedNotTrusted)
{
    struct Case
    {
        const char *name;
        int present; // records in the table before
        int added;
        int hint; // 0 none, 1 the right order, 2 the reverse
    };
    const Case cases[] = {
        {"into an empty table", 0, 300, 0}, {"a right order", 0, 300, 1},     {"a wrong order", 0, 300, 2},
        {"a few among many", 600, 5, 2},    {"many among many", 600, 400, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = MakeIndexTable();
        TKxCursor cursor(table);
        std::mt19937 random(11);
        std::vector<std::pair<TDateTime, QString>> expected;
        for (int i = 0; i < c.present; ++i) {
            const TDateTime date = Day + double(random() % 1000);
            const QString name = QStringLiteral("p%1").arg(i);
            Add(cursor, name, date);
            expected.emplace_back(date, name);
        }
        TKxRecordBatch batch(*table);
        std::vector<std::pair<TDateTime, qsizetype>> added;
        for (int i = 0; i < c.added; ++i) {
            const TDateTime date = Day + double(random() % 1000);
            const QString name = QStringLiteral("n%1").arg(i);
            added.emplace_back(date, AddToBatch(batch, name, date));
            expected.emplace_back(date, name);
        }
        // The batch indexes are sorted by date descending. Ties fall to the larger index, which is
        // what the hint lists.
        std::sort(added.begin(), added.end(), std::greater<>()); // newest first: the table's order
        std::vector<qsizetype> order;
        for (const auto &entry : added)
            order.push_back(entry.second);
        if (c.hint == 2)
            std::reverse(order.begin(), order.end());
        // An empty span gives no order. Otherwise the span lists every batch index once, in the
        // order they should take in the table, or in reverse for the wrong-order cases.
        batch.Commit(c.hint == 0 ? std::span<const qsizetype>() : std::span<const qsizetype>(order));

        std::sort(expected.begin(), expected.end(), std::greater<>());
        QStringList names;
        for (const auto &entry : expected)
            names << entry.second;
        EXPECT_EQ(Names(table), names);
        QStringList backwards;
        for (cursor.Last(); !cursor.Bof(); cursor.Prior())
            backwards.prepend(cursor.AsString(FILENAME));
        // The forward and backward walks must both match the fully sorted expected list, whatever
        // hint was given.
        EXPECT_EQ(backwards, names);
    }
}

TEST(RecordTableBatchTest, MisuseRaisesAndUncommittedRecordsVanish)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    {
        TKxRecordBatch batch(*table);
        // A second batch on the same table raises while the first is open.
        EXPECT_THROW({ TKxRecordBatch second(*table); }, EKxRecordError) << "one batch at a time";
        const qsizetype record = AddToBatch(batch, "gone", Day);
        batch.SetInteger(record, ID, 3);
        batch.SetInteger(record, SELECTED, 1);
        EXPECT_THROW(batch.SetString(record, ID, "text"), EKxRecordError);
        // The batch has only one record, so record + 1 is outside it.
        EXPECT_THROW(batch.SetInteger(record + 1, ID, 1), EKxRecordError);
        EXPECT_THROW(batch.SetInteger(record, 99, 1), EKxRecordError);
        const qsizetype twice[] = {record, record};
        // An order that names the same record twice raises. The batch stays uncommitted and is
        // discarded when it goes out of scope.
        EXPECT_THROW(batch.Commit(twice), EKxRecordError) << "an order that does not list every record once";
        // Ends without Commit.
    }
    EXPECT_EQ(table->RecordCount(), 0);

    // The next records take the slots given back, with every field empty again.
    TKxRecordBatch batch(*table);
    const qsizetype record = batch.Append();
    batch.SetString(record, FILENAME, "new");
    batch.Commit();
    // After Commit the batch takes no new records and no field changes, while Id still maps its
    // indexes.
    EXPECT_THROW(batch.Append(), EKxRecordError);
    EXPECT_THROW(batch.SetInteger(record, ID, 1), EKxRecordError) << "committed records change through cursors";
    ASSERT_TRUE(cursor.GotoBookmark(batch.Id(record)));
    EXPECT_EQ(cursor.AsString(FILENAME), "new");
    // The reused slots come back with every field empty; only FILENAME was set.
    for (const int field : {int(ID), int(DATE), int(SELECTED), int(TRACEID)})
        EXPECT_TRUE(cursor.IsNull(field)) << field;

    // Clearing the table takes the records of an open batch with it.
    TKxRecordBatch cleared(*table);
    AddToBatch(cleared, "x", Day);
    table->Clear();
    // Clear took the open batch's record with it, so the Commit adds nothing.
    cleared.Commit();
    EXPECT_EQ(table->RecordCount(), 0);
}

TEST(RecordTableBatchTest, HeldUpdatesTellOnceWhenTheHoldEnds)
{
    auto table = MakeIndexTable();
    TKxCursor cursor(table);
    KxRecordTableModel model(cursor);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    {
        // The hold is created before the batch and destroyed after it, so the Commit's notice
        // waits until the hold ends.
        TKxUpdateHold hold(*table);
        TKxRecordBatch batch(*table);
        AddToBatch(batch, "a", Day);
        batch.Commit();
        EXPECT_EQ(resets, 0);
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 1);

    TKxRecordBatch empty(*table);
    // Committing an empty batch sends no notice.
    empty.Commit();
    EXPECT_EQ(resets, 1) << "nothing added, nothing to redraw";
}

// --- the model over a cursor -------------------------------------------------------------------

class RecordTableModelTest : public RecordTableTest
{
protected:
    void SetUp() override
    {
        RecordTableTest::SetUp();
        // The short date format is set after the base SetUp has added the five records.
        FormatSettings().ShortDateFormat = "yyyy-mm-dd";
        // Each kind of model signal is counted, so tests can check whether rows changed one by one
        // or through a reset.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++inserted; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { ++removed; });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this] { ++moved; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }

    QStringList Column(int column)
    {
        // Reads each row's display text in the given column through the model's data.
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column)).toString();
        return texts;
    }

    // The rows the model shows must be the cursor's records, however they changed.
    void ExpectRowsMatchCursor()
    {
        // VisibleIds gives the ids that the shown cursor's filter lets through, in sort order. Row
        // by row they must equal the ids the model reports.
        const std::vector<TKxRecordId> ids = shown.VisibleIds();
        ASSERT_EQ(model.rowCount(), int(ids.size()));
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.RecordIdAt(row), ids[size_t(row)]) << "row " << row;
    }

    FormatSettingsGuard formats;
    // The shown cursor is copied from the fixture's cursor before the records are added, but it
    // shares the table, so it sees them all. The model shows this cursor, not the one the tests
    // edit through.
    TKxCursor shown{cursor};
    KxRecordTableModel model{shown};
    int inserted = 0, removed = 0, moved = 0, resets = 0;
};

TEST_F(RecordTableModelTest, ShowsTheChosenFieldsOfTheFilteredRecords)
{
    // Columns are chosen by field name. Headers default to the field name until SetHeaderCaption
    // replaces one.
    model.SetColumns({"FILENAME", "DATE", "SELECTED"});
    model.SetHeaderCaption(1, "Date");
    ASSERT_TRUE(cursor.GotoBookmark(ids["d"]));
    cursor.Edit();
    cursor.SetDateTime(DATE, EncodeDateTime(2026, 1, 2, 13, 45, 59)); // the newest
    cursor.SetInteger(SELECTED, 1);
    cursor.Post();
    ASSERT_TRUE(cursor.GotoBookmark(ids["a"]));
    cursor.Edit();
    cursor.SetNull(DATE);
    cursor.Post();

    shown.SetFilter("FILENAME <> 'e'");
    shown.SetFiltered(true);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "FILENAME");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Date");
    // e is filtered out, and d now has the newest date. a's empty date puts it last.
    EXPECT_EQ(Column(0), QStringList({"d", "b", "c", "a"}));
    EXPECT_EQ(Column(1).front(), "2026-01-02 13:45");
    EXPECT_EQ(Column(1).back(), "") << "an empty date shows nothing";
    // An empty SELECTED shows as an empty text, not "0".
    EXPECT_EQ(Column(2), QStringList({"1", "", "", ""}));
    EXPECT_EQ(model.RowOf(ids["c"]), 2);
    // A record hidden by the filter has no row.
    EXPECT_EQ(model.RowOf(ids["e"]), -1);
    EXPECT_THROW(model.SetColumns({"NOPE"}), EKxRecordError);

    // Choosing a row moves the shown cursor onto that row's record.
    ASSERT_TRUE(model.SetCurrentRow(1));
    EXPECT_EQ(shown.GetBookmark(), ids["b"]);
    EXPECT_EQ(model.CurrentRow(), 1);
}

TEST_F(RecordTableModelTest, FollowsInsertsRemovalsAndMovesRowByRow)
{
    shown.SetFilter("TRACEID <> 'hidden'");
    shown.SetFiltered(true);
    // Signals sent while the filter was turned on are not counted.
    resets = 0;
    Add(cursor, "f", Day + 2.5);
    // g is hidden by the filter, so of the two Adds only f inserts a row.
    Add(cursor, "g", Day + 9, "hidden");
    EXPECT_EQ(inserted, 1);
    ExpectRowsMatchCursor();

    ASSERT_TRUE(cursor.GotoBookmark(ids["a"]));
    cursor.Edit();
    // Day + 8 is newer than every shown record, so a moves to the first row in one move.
    cursor.SetDateTime(DATE, Day + 8); // a moves to the top
    cursor.Post();
    EXPECT_EQ(moved, 1);
    ExpectRowsMatchCursor();
    cursor.Edit();
    cursor.SetDateTime(DATE, Day); // and back to the end
    cursor.Post();
    EXPECT_EQ(moved, 2);
    ExpectRowsMatchCursor();

    ASSERT_TRUE(cursor.GotoBookmark(ids["b"]));
    cursor.Edit();
    // Leaving the filter removes b's row, and passing it again inserts the row back.
    cursor.SetString(TRACEID, "hidden"); // leaves the filter
    cursor.Post();
    EXPECT_EQ(removed, 1);
    cursor.Edit();
    cursor.SetString(TRACEID, "back");
    cursor.Post();
    EXPECT_EQ(inserted, 2);
    ExpectRowsMatchCursor();

    // cursor is still on b, so the deletion removes its row.
    cursor.Delete();
    EXPECT_EQ(removed, 2);
    ExpectRowsMatchCursor();
    // None of these changes cost a reset.
    EXPECT_EQ(resets, 0);
}

TEST_F(RecordTableModelTest, HeldUpdatesSendOneResetAtTheEnd)
{
    {
        // While the hold lasts the model sends no signals and keeps its old row count. A removed
        // record's row returns an invalid value instead of data.
        TKxUpdateHold hold(*table);
        cursor.First();
        cursor.Delete();
        Add(cursor, "f", Day + 7);
        // 46005 is Day + 5. e was deleted and f at Day + 7 fails, which leaves d, b, c and a after
        // the hold.
        shown.SetFilter("DATE < 46005");
        shown.SetFiltered(true);
        EXPECT_EQ(model.rowCount(), 5) << "the last state until the hold ends";
        EXPECT_FALSE(model.data(model.index(0, FILENAME)).isValid()) << "a removed record shows nothing";
        EXPECT_EQ(resets + inserted + removed, 0);
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserted + removed, 0);
    ExpectRowsMatchCursor();
    EXPECT_EQ(model.rowCount(), 4);

    table->BeginUpdate();
    // A BeginUpdate and EndUpdate pair with no change in between sends no reset.
    table->EndUpdate();
    EXPECT_EQ(resets, 1) << "nothing changed, nothing to redraw";
}

TEST_F(RecordTableModelTest, ADestroyedCursorLeavesNoRows)
{
    auto temporary = std::make_unique<TKxCursor>(cursor);
    KxRecordTableModel temporaryModel(*temporary);
    EXPECT_EQ(temporaryModel.rowCount(), 5);
    // Once its cursor is destroyed the model has no rows, and later records do not bring rows
    // back.
    temporary.reset();
    EXPECT_EQ(temporaryModel.rowCount(), 0);
    Add(cursor, "f", Day);
    EXPECT_EQ(temporaryModel.rowCount(), 0);
    EXPECT_EQ(temporaryModel.CurrentRow(), -1);
}

} // namespace

// Records committed out of their order are moved to their places with every value they
// have, and with no value they lack.
TEST(RecordTableBatchTest, RecordsKeepAllTheirValuesWhenMovedIntoOrder)
{
    // A second batch starts part of the way into a block of slots, behind the first.
    auto table = MakeIndexTable();
    // A fixed seed makes the same dates each run.
    std::mt19937 random(5);
    int total = 0;
    // The second pass adds to a table that already holds the first 300 records.
    for (const int count : {300, 1000}) {
        SCOPED_TRACE(count);
        TKxRecordBatch batch(*table);
        std::vector<TDateTime> dates;
        for (int i = 0; i < count; ++i) {
            // Dividing by 7 gives fractional dates, with some dates shared between records.
            dates.push_back(Day + double(random() % 5000) / 7);
            const qsizetype record = AddToBatch(batch, QStringLiteral("f%1").arg(i), dates.back());
            // ID is left empty on every third record and TRACEID on every fifth, so a moved record
            // must keep its empty fields empty too.
            if (i % 3 != 0)
                batch.SetInteger(record, ID, i);
            if (i % 5 != 0)
                batch.SetString(record, TRACEID, QStringLiteral("T%1").arg(i % 7));
        }
        batch.Commit();
        total += count;
        ASSERT_EQ(table->RecordCount(), total);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            // batch.Id(i) uses i as the batch index, which relies on Append returning 0, 1, 2 and
            // so on in order.
            const TKxRecordView record = table->Record(batch.Id(i));
            EXPECT_EQ(record.AsString(FILENAME), QStringLiteral("f%1").arg(i));
            EXPECT_EQ(record.AsDateTime(DATE), dates[size_t(i)]);
            EXPECT_EQ(record.IsNull(ID), i % 3 == 0);
            EXPECT_EQ(record.AsInteger(ID), i % 3 != 0 ? i : 0);
            EXPECT_EQ(record.AsString(TRACEID), i % 5 != 0 ? QStringLiteral("T%1").arg(i % 7) : QString());
        }
        TKxCursor cursor(table);
        // Starting from infinity lets the first date pass. Every record has a date, so each later
        // date must be at most the one before.
        TDateTime previous = INFINITY;
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            EXPECT_LE(cursor.AsDateTime(DATE), previous);
            previous = cursor.AsDateTime(DATE);
        }
    }
}
