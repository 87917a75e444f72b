/*
 * Tests how TKXData selects records and reads their values: single records, select and unselect
 * all, the newest files past an ignore count, ranges by measurement id or bookmark, name patterns,
 * finding the newest selected record, clearing, and reading many files ahead. The fixture writes
 * five files, loads and filters them, and then counts the OnSelectionChanged and OnDataChanged
 * events. Each test drives DataSet or FilesData through DoorIndex. It then compares
 * index.Selected() with a list built by Files(), where the order of the numbers is the expected
 * record order, newest first.
 */
#include "core/measurements/KXData.h"

#include "KXDataTestSupport.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kxdatatest;

namespace {

// Five indexed files Door_1.txt (oldest) … Door_5.txt (newest), nothing selected, with
// counters of the index's events.
class SelectionTest : public ::testing::Test
{
protected:
    // The handlers are attached only after LoadFiles and UpdateFilter, so the counters start at
    // zero and count only the events a test causes.
    void SetUp() override
    {
        index.WriteSeries(5);
        data.LoadFiles("Door", lmUpdateAll);
        data.UpdateFilter();
        data.OnSelectionChanged = [this](TKXData *) { ++selectionChanged; };
        data.OnDataChanged = [this](TKXData *) { ++dataChanged; };
    }

    // The record of a file (in DataSet) as a bookmark.
    kx::TKxRecordId Bookmark(const QString &fileName)
    {
        // EXPECT rather than ASSERT: an unknown name fails the test, but the bookmark of wherever
        // DataSet then stands is still returned. Either way, DataSet is left on that record.
        EXPECT_TRUE(index.GoTo(fileName)) << fileName.toStdString();
        return data.DataSet().GetBookmark();
    }

    // Uses filter slot 0 on the trace id field. An empty list adds no expression, which the range
    // cases use to mean no filter.
    void FilterTraces(const QString &traces)
    {
        data.GetFilter(0)->SetField(phfTraceID);
        data.GetFilter(0)->SetValue(traces);
        data.UpdateFilter();
    }

    // Files({5, 2}) gives "Door_5.txt", "Door_2.txt" in that order.
    static QStringList Files(std::initializer_list<int> numbers)
    {
        QStringList names;
        for (int n : numbers)
            names.append(QStringLiteral("Door_%1.txt").arg(n));
        return names;
    }

    DoorIndex index;
    // Declared after index because members are initialised in declaration order, and this
    // reference binds to index.data.
    TKXData &data = index.data;
    // Tests reset these counters between cases.
    int selectionChanged = 0;
    int dataChanged = 0;
};

} // namespace

TEST_F(SelectionTest, SelectingARecordReadsItOnceAndTellsOnce)
{
    ASSERT_TRUE(index.GoTo("Door_2.txt"));
    data.SelectRecord(&data.DataSet());
    EXPECT_EQ(data.SelectedCount(), 1);
    EXPECT_EQ(selectionChanged, 1);
    // The first selection reads the file, so p1Gap gains one value, marked selected.
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 1);
    EXPECT_TRUE(index.p1Gap->Actuals().Find("Door_2.txt")->Selected);

    // Already selected: no event, nothing read.
    index.p1Gap->Actuals().Clear();
    // After the values are cleared, selecting again reads nothing back, so an already selected
    // record is not read again.
    data.SelectRecord(&data.DataSet());
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 0);
    EXPECT_EQ(data.SelectedCount(), 1);

    // Unselecting keeps the values but unselects them, and tells nothing.
    ASSERT_TRUE(index.GoTo("Door_4.txt"));
    // The first toggle selects Door_4 and raises the second event. The second toggle unselects it
    // without an event, so the count stays 2.
    data.ToggleRecord(&data.DataSet());
    EXPECT_TRUE(index.p2Gap->Actuals().Find("Door_4.txt")->Selected);
    data.ToggleRecord(&data.DataSet());
    EXPECT_FALSE(index.p2Gap->Actuals().Find("Door_4.txt")->Selected);
    EXPECT_EQ(data.SelectedCount(), 1);
    EXPECT_EQ(selectionChanged, 2);
    EXPECT_EQ(index.Selected(), Files({2}));

    // Without a cursor the operations act on FilesData.
    data.FilesData().First();
    // FilesData.First() is Door_5, the newest, so the selection becomes 5 and 2.
    data.SelectRecord(nullptr);
    EXPECT_EQ(index.Selected(), Files({5, 2}));
}

TEST_F(SelectionTest, SelectAndUnselectAll)
{
    FilterTraces("T1;T2;T3");
    // Only T1 to T3 are visible, so three records are selected, with a single event.
    data.SelectAllRecords();
    EXPECT_EQ(index.Selected(), Files({3, 2, 1}));
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_3.txt"); // back at the first record

    // Unselecting reaches the records the filter hides too.
    FilterTraces("T5");
    // With only T5 visible, UnselectAllRecords still clears 3, 2 and 1, which the filter now
    // hides.
    data.UnselectAllRecords();
    EXPECT_EQ(index.Selected(), QStringList());
    EXPECT_EQ(data.SelectedCount(), 0);
    EXPECT_EQ(selectionChanged, 1);

    TKXData empty;
    int changed = 0;
    empty.OnSelectionChanged = [&](TKXData *) { ++changed; };
    // On an empty index the event is still raised once, and nothing is selected.
    empty.SelectAllRecords();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(empty.SelectedCount(), 0);
}

TEST_F(SelectionTest, SelectRecentFilesPassesOverTheIgnoredOnes)
{
    struct Case
    {
        int ignore;
        int count;
        QStringList selected;
        int statsRefreshed;
    };
    // Door_5 is the newest. For example, ignore 1 and count 3 pass over 5 and take 4, 3, 2. Count
    // 0 takes every record after the ignored ones, so ignore 4 leaves only 1. Count -1 selects
    // nothing and raises no data event.
    const Case cases[] = {
        {1, 3, Files({4, 3, 2}), 1}, {0, 0, Files({5, 4, 3, 2, 1}), 1},
        {2, 0, Files({3, 2, 1}), 1}, {0, 2, Files({5, 4}), 1},
        {4, 3, Files({1}), 1},       {0, -1, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("ignore %1, count %2").arg(c.ignore).arg(c.count).toStdString());
        // Each case starts from everything selected, so the call must also unselect the records
        // outside its result.
        data.SelectAllRecords();
        selectionChanged = 0;
        dataChanged = 0;
        data.SetIgnoreCount(c.ignore);
        data.SelectRecentFiles(c.count);
        EXPECT_EQ(index.Selected(), c.selected);
        EXPECT_EQ(data.SelectedCount(), c.selected.size());
        // The feature's selected values follow the record selection, not only the record flags.
        EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), c.selected.size());
        EXPECT_EQ(dataChanged, c.statsRefreshed);
        EXPECT_EQ(selectionChanged, 1);
    }
}

TEST_F(SelectionTest, SelectRecentFilesFollowsTheFilterOfFilesData)
{
    // Visible are 5, 3 and 1. Ignore 1 passes over 5, and count 5 takes the two that are left.
    FilterTraces("T1;T3;T5");
    data.SetIgnoreCount(1);
    data.SelectRecentFiles(5);
    EXPECT_EQ(index.Selected(), Files({3, 1}));
}

TEST_F(SelectionTest, RangeByMeasurementIds)
{
    struct Case
    {
        const char *name;
        QString traceFilter;
        QString from;
        QString to;
        QStringList selected;
    };
    // The order of the ends does not matter. An unknown end selects only the known one. An end
    // hidden by the filter (Door_4 under T1;T2;T3) likewise selects only the other end. Records
    // that the filter hides inside a range stay unselected.
    const Case cases[] = {
        {"forward", "", "Door_4.txt", "Door_2.txt", Files({4, 3, 2})},
        {"backward", "", "Door_2.txt", "Door_4.txt", Files({4, 3, 2})},
        {"equal ends", "", "Door_3.txt", "Door_3.txt", Files({3})},
        {"from unknown", "", "Door_9.txt", "Door_2.txt", Files({2})},
        {"to unknown", "", "Door_4.txt", "Door_9.txt", Files({4})},
        {"both unknown", "", "Door_8.txt", "Door_9.txt", {}},
        {"end filtered out", "T1;T2;T3", "Door_4.txt", "Door_2.txt", Files({2})},
        {"filtered range", "T1;T3;T5", "Door_5.txt", "Door_1.txt", Files({5, 3, 1})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FilterTraces(c.traceFilter);
        data.UnselectAllRecords();
        // Selecting everything first shows that the range replaces the earlier selection rather
        // than adding to it.
        data.SelectAllRecords(); // the range replaces what was selected
        selectionChanged = 0;
        data.Select(c.from, c.to);
        EXPECT_EQ(index.Selected(), c.selected);
        EXPECT_EQ(data.SelectedCount(), c.selected.size());
        EXPECT_EQ(selectionChanged, 1);
        // The cursors are checked only when something was selected.
        if (!c.selected.isEmpty()) {
            // Both cursors end on the newest selected record.
            EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), c.selected.first());
            EXPECT_EQ(data.FilesData().AsString(TKXData::dfFileName), c.selected.first());
        }
    }
}

TEST_F(SelectionTest, RangeByBookmarksTogglesBetweenTheEnds)
{
    ASSERT_TRUE(index.GoTo("Door_3.txt"));
    data.SelectRecord(&data.DataSet());
    selectionChanged = 0;

    // To three records after From: both ends selected, the two between toggled.
    data.Select(Bookmark("Door_5.txt"), Bookmark("Door_2.txt"));
    // Door_3 was selected. The ends 5 and 2 are set, and 4 and 3 between them are toggled: 4 goes
    // on, 3 goes off.
    EXPECT_EQ(index.Selected(), Files({5, 4, 2}));
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_2.txt");

    // Backward.
    data.Select(Bookmark("Door_1.txt"), Bookmark("Door_4.txt"));
    // Ends 1 and 4 are set, and between them 3 (off) goes on and 2 (on) goes off, giving 5, 4, 3,
    // 1.
    EXPECT_EQ(index.Selected(), Files({5, 4, 3, 1}));

    // Equal bookmarks select that record only.
    data.UnselectAllRecords();
    data.Select(Bookmark("Door_3.txt"), Bookmark("Door_3.txt"));
    EXPECT_EQ(index.Selected(), Files({3}));

    // An end the cursor does not show: only the other end.
    const kx::TKxRecordId hidden = Bookmark("Door_4.txt");
    const kx::TKxRecordId shown = Bookmark("Door_1.txt");
    FilterTraces("T1;T2;T3;T5");
    data.UnselectAllRecords();
    data.Select(shown, hidden);
    EXPECT_EQ(index.Selected(), Files({1}));
    data.UnselectAllRecords();
    // A default-constructed bookmark is an end the cursor cannot show, so only Door_1 is selected.
    data.Select(kx::TKxRecordId(), shown);
    EXPECT_EQ(index.Selected(), Files({1}));
}

TEST_F(SelectionTest, PatternSelectsMatchingRecordsWithinTheFilter)
{
    index.Write({"Door_it's.txt", Local(2022, 11, 28, 9, 0, 0), "Q"});
    index.Write({"Door_1x5.txt", Local(2022, 11, 28, 9, 1, 0), "Q"});
    // Reloads so the two extra files, both with trace Q, are indexed.
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    selectionChanged = 0;

    // % matches any run of characters. Door_5 and Door_1x5 match.
    data.Select("door_%5%"); // letter case ignored
    EXPECT_EQ(index.Selected(), QStringList({"Door_5.txt", "Door_1x5.txt"}));
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_FALSE(data.DataSet().Filtered());
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_5.txt");

    // Within a filter, which stays as it was.
    data.UnselectAllRecords();
    // Visible are Door_1, Door_2, Door_it's and Door_1x5, which makes four records. "%1%" matches
    // two of them.
    FilterTraces("T1;T2;Q");
    const QString filter = data.DataSet().Filter();
    data.Select("%1%");
    EXPECT_EQ(index.Selected(), QStringList({"Door_1.txt", "Door_1x5.txt"}));
    EXPECT_EQ(data.DataSet().Filter(), filter);
    EXPECT_TRUE(data.DataSet().Filtered());
    EXPECT_EQ(data.DataSet().RecordCount(), 4);

    // "_" is an ordinary character, an apostrophe stands for itself, and the pattern
    // cannot reach into the filter language.
    struct Case
    {
        QString pattern;
        QStringList selected;
    };
    // Door_1_5.txt must not match Door_1x5.txt. The quoted texts match no name. A pattern one
    // character over MaxPatternLength selects nothing, while one within it still works. Each case
    // still raises one event.
    const Case cases[] = {
        {"Door_it's.txt", {"Door_it's.txt"}},
        {"Door_1_5.txt", {}},
        {"%' or MEASID like '%", {}},
        {"%') or (MEASID like '%", {}},
        {QString(TKXData::MaxPatternLength + 1, '%'), {}},
        {QString(TKXData::MaxPatternLength - 10, '%') + "Door_3.txt", {"Door_3.txt"}},
    };
    // With no filter, every record is a candidate for the pattern.
    data.ClearFilters();
    data.UpdateFilter();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.left(40).toStdString());
        data.UnselectAllRecords();
        selectionChanged = 0;
        data.Select(c.pattern);
        EXPECT_EQ(index.Selected(), c.selected);
        EXPECT_EQ(selectionChanged, 1);
        EXPECT_FALSE(data.DataSet().Filtered());
    }
}

TEST_F(SelectionTest, LocateFirstSelectedFindsTheNewest)
{
    // Nothing is selected yet, so the search fails.
    EXPECT_FALSE(data.LocateFirstSelected());
    ASSERT_TRUE(index.GoTo("Door_2.txt"));
    data.SelectRecord(&data.DataSet());
    ASSERT_TRUE(index.GoTo("Door_4.txt"));
    data.SelectRecord(&data.DataSet());
    // The cursor is moved away first, so the check shows that LocateFirstSelected moves both
    // cursors to Door_4, the newest selected record.
    data.DataSet().Last();
    EXPECT_TRUE(data.LocateFirstSelected());
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_4.txt");
    EXPECT_EQ(data.FilesData().AsString(TKXData::dfFileName), "Door_4.txt");
}

TEST_F(SelectionTest, ClearingTheIndexEmptiesTheSelection)
{
    // Count 0 with no ignore count selects all five files.
    data.SelectRecentFiles(0);
    ASSERT_EQ(data.SelectedCount(), 5);
    // Clear also resets the counts, the newest time stamp and the read values.
    data.Clear();
    EXPECT_EQ(data.SelectedCount(), 0);
    EXPECT_EQ(data.LoadedCount(), 0);
    EXPECT_EQ(data.TotalCount(), 0);
    EXPECT_EQ(data.MaxFileTimeStamp(), 0);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 0);
    // Selecting on an empty index does nothing.
    data.SelectRecord(nullptr);
    data.ToggleRecord(&data.DataSet());
    EXPECT_EQ(data.SelectedCount(), 0);
}

// Selecting every file of a folder reads them ahead on worker threads: the values, their
// order, dates and scan-file names, and what each record shows, are those of reading
// the files one at a time, also for a file gone since it was indexed, one with a line
// repeated (the first wins), one that names its scan file and one whose header read
// comes with its values.
TEST(SelectingManyFiles, ReadingAheadGivesWhatReadingOneByOneGives)
{
    // Runs the same steps on both indexes, so they differ only in the selection call made below.
    const auto fill = [](DoorIndex &index) {
        index.WriteSeries(60);
        // The same lines in another order, and one of a point the project lacks first.
        DoorFile reordered("Door_45.txt", Local(2022, 11, 28, 10, 45, 0), "T45", "Line 1", "Anna", "4.45");
        QList<QByteArray> lines = reordered.Bytes().split('\n');
        std::reverse(lines.begin(), lines.end());
        // Adds a copy of the P1 gap line under point P9 with another value, ahead of the reversed
        // lines. P1_Gap must still read 4.45.
        const QByteArray otherPoint = QByteArray(lines[3]).replace(";P1;P1_Gap;4.45;", ";P9;P1_Gap;9.99;");
        index.dir.write(reordered.Name, otherPoint + '\n' + lines.join('\n') + '\n');
        kxtest::TempDir::setModified(index.dir.file(reordered.Name), reordered.Modified);
        DoorFile repeated("Door_61.txt", Local(2022, 11, 28, 11, 1, 0), "T61", "Line 2", "Bea", "4,5");
        // Appends a second P1_Gap line with another value. The first line wins, so the value read
        // is 4.5.
        index.dir.write(repeated.Name, repeated.Bytes() + "T61;;;;;Front;P1;P1_Gap;9.99;\r\n");
        kxtest::TempDir::setModified(index.dir.file(repeated.Name), repeated.Modified);
        const QString named = index.Write({"Door_62.txt", Local(2022, 11, 28, 11, 2, 0), "T62"});
        // Rewrites Door_62 as a single line that names its scan file, so it holds only P1_Gap.
        index.dir.write("Door_62.txt", QByteArray("T62;;;;;Front;P1;P1_Gap;4.2;prof\\62.sgs\r\n"));
        kxtest::TempDir::setModified(named, Local(2022, 11, 28, 11, 2, 0));
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        // Removed after indexing, so Door_30 is in the index but gone when the values are read.
        QFile::remove(index.dir.file("Door_30.txt"));
        index.Write({"Door_63.txt", Local(2022, 11, 28, 11, 3, 0), "T63", "", "", "4.3", "11/28/2022", "11:03:30"});
    };
    DoorIndex ahead, oneByOne;
    fill(ahead);
    fill(oneByOne);
    // Door_63.txt is found by a later load, its header not read yet.
    ahead.data.LoadFiles("Door", lmAddNewFiles);
    oneByOne.data.LoadFiles("Door", lmAddNewFiles);
    ahead.data.UpdateFilter();
    oneByOne.data.UpdateFilter();

    // Two different selection calls over the same files. Every comparison below expects their
    // results to match.
    ahead.data.SelectRecentFiles(0);
    oneByOne.data.SelectAllRecords();

    EXPECT_EQ(ahead.Selected(), oneByOne.Selected());
    EXPECT_EQ(ahead.Column(TKXData::dfReadState), oneByOne.Column(TKXData::dfReadState));
    EXPECT_EQ(ahead.Column(TKXData::dfDate), oneByOne.Column(TKXData::dfDate));
    const std::pair<TChar *, TChar *> chars[] = {
        {ahead.p1Gap, oneByOne.p1Gap}, {ahead.p1Flush, oneByOne.p1Flush}, {ahead.p2Gap, oneByOne.p2Gap}};
    for (const auto &[a, b] : chars) {
        ASSERT_EQ(a->Actuals().Count(), b->Actuals().Count());
        // Door_30.txt is gone; Door_62.txt holds P1_Gap alone.
        EXPECT_EQ(a->Actuals().Count(), a == ahead.p1Gap ? 62 : 61);
        for (int i = 0; i < a->Actuals().Count(); ++i) {
            // Copies, so the comparisons cannot touch the lists.
            const TActual x = *a->Actuals().GetItem(i);
            const TActual y = *b->Actuals().GetItem(i);
            EXPECT_EQ(x.MeasID, y.MeasID);
            EXPECT_EQ(x.Date, y.Date);
            EXPECT_EQ(x.Value, y.Value) << x.MeasID.toStdString();
            EXPECT_EQ(x.ScanFileName, y.ScanFileName);
            EXPECT_EQ(x.Status, y.Status);
            EXPECT_TRUE(x.Selected);
        }
    }
    EXPECT_DOUBLE_EQ(ahead.p1Gap->Actuals().GetValue("Door_61.txt"), 4.5);
    EXPECT_DOUBLE_EQ(ahead.p1Gap->Actuals().GetValue("Door_45.txt"), 4.45);
    EXPECT_DOUBLE_EQ(ahead.p1Flush->Actuals().GetValue("Door_45.txt"), -0.25);
    EXPECT_EQ(ahead.p1Gap->Actuals().Find("Door_62.txt")->ScanFileName, "prof\\62.sgs");
    // For Door_5, the scan-file name comes from the file as DoorFile writes it.
    EXPECT_EQ(ahead.p1Flush->Actuals().Find("Door_5.txt")->ScanFileName, "Door_5_0002.sgs");
}
