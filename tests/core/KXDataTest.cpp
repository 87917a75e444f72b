#include "core/measurements/KXData.h"

#include "KXDataTestSupport.h"
#include "core/common/KXSessionLog.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxRecordTableModel.h"
#include "core/platform/KxZip.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sys/resource.h>

#include <sys/stat.h>

using namespace kxdatatest;
using kx::EncodeDateTime;

namespace {

const kx::TDateTime kNow = EncodeDateTime(2022, 11, 28, 10, 0, 0); // day 44893

// A session-log line after its time stamp.
QString LogEntry(const QString &caption, const QString &text) { return caption.leftJustified(30) + ' ' + text; }

} // namespace

// --- finding and indexing files ----------------------------------------------------------------

TEST(KXDataLoad, TakesTheFilesOfTheProjectMasksNewestFirst)
{
    DoorIndex index;
    index.Write({"Door_a.txt", Local(2022, 11, 28, 10, 0, 0), "A"});
    index.Write({"door_b.TXT", Local(2022, 11, 28, 10, 1, 0), "B"});      // mask letters ignore case
    index.Write({"Door_Left_c.txt", Local(2022, 11, 28, 10, 2, 0), "C"}); // both masks match it
    index.Write({"DoorX_d.txt", Local(2022, 11, 28, 10, 3, 0), "D"});     // another project
    index.Write({"Door_e.csv", Local(2022, 11, 28, 10, 4, 0), "E"});      // another extension
    index.Write({"Hood_f.txt", Local(2022, 11, 28, 10, 5, 0), "F"});
    QDir(index.dir.path()).mkdir("Door_dir.txt");

    index.data.LoadFiles("Door;Door_Left", lmUpdateAll);
    index.data.UpdateFilter();

    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_Left_c.txt", "door_b.TXT", "Door_a.txt"}));
    // The longer project name claims the file both masks match.
    EXPECT_EQ(index.Column(TKXData::dfSEQName), QStringList({"Door_Left", "Door", "Door"}));
    EXPECT_EQ(index.Column(TKXData::dfMeasID), index.Column(TKXData::dfFileName));
    EXPECT_EQ(index.Column(TKXData::dfID), QStringList({"1", "2", "3"}));
    EXPECT_EQ(index.data.TotalCount(), 3);
    EXPECT_EQ(index.data.LoadedCount(), 3);
    EXPECT_EQ(index.data.MaxFileTimeStamp(), EncodeDateTime(2022, 11, 28, 10, 2, 0));
    EXPECT_EQ(KXConst::SessionLog().Line(1).section('\t', 1),
              LogEntry("Meas. files loaded", index.dir.path() + ", mask: Door;Door_Left, 3 files found"));
}

TEST(KXDataLoad, FilesOfTheSameSecondAreTakenByProjectThenNameDescending)
{
    DoorIndex index;
    const QDateTime second = Local(2022, 11, 28, 10, 0, 0);
    for (const char *name : {"Door_a.txt", "Door_B.txt", "Hood_c.txt", "Hood_a.txt"})
        index.Write({name, second});
    for (int i = 1; i <= 5; ++i) // older ones, counted and passed over
        index.Write({QStringLiteral("Door_old%1.txt").arg(i), second.addSecs(-i)});
    // They are taken in that order: the count cuts off the last one. The same from a
    // listing taken ahead, which comes newest first.
    index.data.SetMaxFileCount(3);
    for (const bool listedAhead : {false, true}) {
        SCOPED_TRACE(listedAhead);
        index.data.Clear();
        if (listedAhead)
            index.data.ListFolderAhead();
        index.data.LoadFiles("Door;Hood", lmUpdateAll);
        EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Hood_c.txt", "Hood_a.txt", "Door_B.txt"}));
        EXPECT_EQ(index.Column(TKXData::dfID), QStringList({"1", "2", "3"}));
        EXPECT_EQ(index.data.TotalCount(), 9);
    }
}

TEST(KXDataLoad, FilesYearsApartAreTakenNewestFirst)
{
    // Time stamps that differ in every part of the number, and two of one second.
    DoorIndex index;
    index.Write({"Door_1971.txt", Local(1971, 2, 3, 4, 5, 6)});
    index.Write({"Door_2040.txt", Local(2040, 1, 1, 0, 0, 0)});
    index.Write({"Door_1999.txt", Local(1999, 12, 31, 23, 59, 59)});
    index.Write({"Door_2022a.txt", Local(2022, 11, 28, 10, 0, 1)});
    index.Write({"Door_2022b.txt", Local(2022, 11, 28, 10, 0, 1)});
    index.Write({"Door_2022.txt", Local(2022, 11, 28, 10, 0, 0)});
    index.Write({"Door_2000.txt", Local(2000, 1, 1, 0, 0, 0)});
    index.data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(index.Column(TKXData::dfFileName),
              QStringList({"Door_2040.txt", "Door_2022b.txt", "Door_2022a.txt", "Door_2022.txt", "Door_2000.txt",
                           "Door_1999.txt", "Door_1971.txt"}));
    EXPECT_EQ(index.Column(TKXData::dfID), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(index.data.MaxFileTimeStamp(), EncodeDateTime(2040, 1, 1, 0, 0, 0));
}

TEST(KXDataLoad, ReadsHeadersAtLoadAndValuesAtFirstSelection)
{
    kx::FormatSettingsGuard formats;
    kx::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    DoorIndex index;
    const QString path = index.Write({"Door_221128 101500.txt", Local(2022, 11, 28, 11, 0, 0), "A1001", "Line 1",
                                      "Anna", "4.104", "11/28/2022", "10:15:00"});
    index.dir.write("Door_short.txt", "short;line\r\n"); // too few fields: no header
    kxtest::TempDir::setModified(index.dir.file("Door_short.txt"), Local(2022, 11, 28, 9, 0, 0));

    TKXData &data = index.data;
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();

    kx::TKxCursor &files = data.FilesData();
    ASSERT_TRUE(files.Locate(TKXData::dfFileName, "Door_221128 101500.txt"));
    EXPECT_EQ(files.AsString(TKXData::dfTraceID), "A1001");
    EXPECT_EQ(files.AsString(TKXData::dfUser1), "Line 1");
    EXPECT_EQ(files.AsString(TKXData::dfUser1 + 1), "Anna");
    EXPECT_EQ(files.AsDateTime(TKXData::dfDate), EncodeDateTime(2022, 11, 28, 10, 15, 0)); // DATE and TIME win
    EXPECT_EQ(files.AsInteger(TKXData::dfReadState), TKXData::rsHeaderRead);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 0); // values wait for the selection
    // The time stamp of the file, not its header date, is the newest one seen.
    EXPECT_EQ(data.MaxFileTimeStamp(), EncodeDateTime(2022, 11, 28, 11, 0, 0));

    EXPECT_EQ(data.GetFieldValue(phfTraceID), "A1001");
    EXPECT_EQ(data.GetFieldValue(phfUser2), "Anna");
    EXPECT_EQ(data.GetFieldValue(phfSEQName), "Door");
    EXPECT_EQ(data.GetFieldValue(phfMeasDate), "28/11/2022");
    EXPECT_EQ(data.GetFieldValue(phfMeasDateTime), kx::DateTimeToStr(EncodeDateTime(2022, 11, 28, 10, 15, 0)));
    EXPECT_EQ(data.GetFieldValue(phfGroup), "");

    data.SelectRecord(&files);
    EXPECT_EQ(files.AsInteger(TKXData::dfReadState), TKXData::rsHeaderRead | TKXData::rsValuesRead);
    ASSERT_EQ(index.p1Gap->Actuals().Count(), 1);
    EXPECT_DOUBLE_EQ(index.p1Gap->Actuals().GetItem(0)->Value, 4.10);
    EXPECT_EQ(index.p1Gap->Actuals().GetItem(0)->Date, EncodeDateTime(2022, 11, 28, 10, 15, 0));
    EXPECT_EQ(index.p2Gap->Actuals().Count(), 1);

    // A file without a counting line keeps its file time and is read as empty.
    ASSERT_TRUE(files.Locate(TKXData::dfFileName, "Door_short.txt"));
    EXPECT_EQ(files.AsInteger(TKXData::dfReadState), 0);
    EXPECT_EQ(files.AsDateTime(TKXData::dfDate), EncodeDateTime(2022, 11, 28, 9, 0, 0));
    EXPECT_EQ(data.GetFieldValue(phfTraceID), "");

    // A file that vanished changes nothing when it is read.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(files.Locate(TKXData::dfFileName, "Door_221128 101500.txt"));
    data.UnselectRecord(&files);
    data.OpenCurrentFile(&files);
    EXPECT_EQ(files.AsInteger(TKXData::dfReadState), TKXData::rsHeaderRead | TKXData::rsValuesRead);
}

TEST(KXDataLoad, ReadingValuesLateTakesTheHeaderAndMovesTheRecord)
{
    DoorIndex index;
    index.WriteSeries(2);
    // Door_3.txt is the newest file but empty while the index loads.
    const QString late = index.dir.write("Door_3.txt", "");
    kxtest::TempDir::setModified(late, Local(2022, 11, 28, 10, 30, 0));
    index.data.LoadFiles("Door", lmUpdateAll);
    index.data.UpdateFilter();
    ASSERT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_3.txt", "Door_2.txt", "Door_1.txt"}));

    // Written now, dated before the others by its own DATE and TIME.
    index.Write({"Door_3.txt", Local(2022, 11, 28, 10, 30, 0), "T3", "", "", "4.30", "11/28/2022", "09:00:00"});
    index.data.SelectAllRecords();
    index.data.OpenSelectedFiles(false);
    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_2.txt", "Door_1.txt", "Door_3.txt"}));
    EXPECT_EQ(index.Column(TKXData::dfTraceID), QStringList({"T2", "T1", "T3"}));
    EXPECT_EQ(index.Column(TKXData::dfReadState), QStringList({"3", "3", "3"}));
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 3);
    EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), 3);
}

// A gauge may still be writing a file when it is indexed and read: once the file has
// changed (its size, or its time alone), the next selection reads it anew and its
// values replace the ones read before; an unchanged file is not read again.
TEST(KXDataLoad, AFileChangedSinceItsValuesWereReadIsReadAgain)
{
    DoorIndex index;
    TKXData &data = index.data;
    const QDateTime stamp = Local(2022, 11, 28, 10, 0, 0);
    // Half written: the line of P2 and the last digit of P1's gap are still to come.
    QByteArray full = DoorFile("Door_1.txt", stamp, "T1", "", "", "4.15").Bytes();
    const QString path = index.dir.write("Door_1.txt", full.left(full.indexOf("Rear;")).replace("4.15", "4.1"));
    kxtest::TempDir::setModified(path, stamp);
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectAllRecords();
    data.OpenSelectedFiles(false);
    ASSERT_EQ(index.p1Gap->Actuals().Count(), 1);
    EXPECT_DOUBLE_EQ(index.p1Gap->Actuals().GetItem(0)->Value, 4.10);
    EXPECT_EQ(index.p2Gap->Actuals().Count(), 0);
    EXPECT_FALSE(data.SelectedFilesChanged());

    struct Step
    {
        const char *what;
        QByteArray bytes;
        QDateTime modified;
        double gap;
        int p2Count;
    };
    const QByteArray sameSize = DoorFile("Door_1.txt", stamp, "T1", "", "", "4.25").Bytes();
    for (const Step &step : {Step{"complete, same time", full, stamp, 4.15, 1},
                             Step{"same size, new time", sameSize, stamp.addSecs(2), 4.25, 1}}) {
        SCOPED_TRACE(step.what);
        index.dir.write("Door_1.txt", step.bytes);
        kxtest::TempDir::setModified(path, step.modified);
        EXPECT_TRUE(data.SelectedFilesChanged());
        data.OpenSelectedFiles(false);
        EXPECT_FALSE(data.SelectedFilesChanged());
        ASSERT_EQ(index.p1Gap->Actuals().Count(), 1);
        EXPECT_DOUBLE_EQ(index.p1Gap->Actuals().GetItem(0)->Value, step.gap);
        EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), 1);
        EXPECT_EQ(index.p2Gap->Actuals().Count(), step.p2Count);
    }

    // Unchanged, or gone: not read again (values taken out of the model stay out).
    index.points.DeleteMeasID("Door_1.txt");
    data.OpenSelectedFiles(false);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 0);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(data.SelectedFilesChanged());
}

// A file copied from a station that names files in its code page: its name is no
// UTF-8. It is indexed under its name read as Windows-1252 (as texts are read), and
// its values are read at the selection like any other file's.
TEST(KXDataLoad, NamesThatAreNoUtf8AreIndexedReadAsWindows1252)
{
    DoorIndex index;
    const auto writeRaw = [&](const QByteArray &name, const DoorFile &file) {
        const QByteArray path = QFile::encodeName(index.dir.path()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = file.Bytes();
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    writeRaw("Door_T\xFCr.txt", {"", {}, "A", "", "", "4.20"});
    writeRaw("Door_\xC3\xBC.txt", {"", {}, "B"}); // UTF-8, as before
    for (const int maxFileCount : {0, 5}) {       // every file read as found, or the newest ones once known
        SCOPED_TRACE(maxFileCount);
        index.data.SetMaxFileCount(maxFileCount);
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        QStringList names = index.Column(TKXData::dfFileName);
        names.sort();
        EXPECT_EQ(names, QStringList({QStringLiteral("Door_T\u00FCr.txt"), QStringLiteral("Door_\u00FC.txt")}));
    }
    ASSERT_TRUE(index.GoTo(QStringLiteral("Door_T\u00FCr.txt")));
    EXPECT_EQ(index.data.DataSet().AsString(TKXData::dfTraceID), "A");
    index.data.SelectRecord(&index.data.DataSet());
    ASSERT_EQ(index.p1Gap->Actuals().Count(), 1);
    EXPECT_DOUBLE_EQ(index.p1Gap->Actuals().GetItem(0)->Value, 4.20);
}

TEST(KXDataLoad, LinksAreReadThroughAndFifosPassedOver)
{
    DoorIndex index;
    const QDateTime written = Local(2022, 11, 28, 10, 0, 0);
    index.Write({"Door_a.txt", written, "A"});
    ASSERT_TRUE(QFile::link(index.dir.file("Door_a.txt"), index.dir.file("Door_link.txt")));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(index.dir.file("Door_fifo.txt")).constData(), 0600));

    // Every file read as found, or the newest ones once known, from the folder or from
    // a listing taken ahead.
    for (const auto &[maxFileCount, listedAhead] : {std::pair{0, false}, {5, false}, {5, true}}) {
        SCOPED_TRACE(maxFileCount);
        index.data.SetMaxFileCount(maxFileCount);
        if (listedAhead)
            index.data.ListFolderAhead();
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_link.txt", "Door_a.txt"}));
        EXPECT_EQ(index.Column(TKXData::dfTraceID), QStringList({"A", "A"}));
        EXPECT_EQ(index.Column(TKXData::dfReadState), QStringList({"1", "1"}));
    }
}

TEST(KXDataLoad, AFolderOfManyFilesIndexesAlikeReadAsFoundOrOnceKnown)
{
    // More files than a full load keeps open ahead of its reading, with a link among them.
    DoorIndex index;
    const QDateTime first = Local(2022, 11, 28, 10, 0, 0);
    for (int i = 1; i <= 700; ++i)
        index.Write({QStringLiteral("Door_%1.txt").arg(i), first.addSecs(i), QStringLiteral("T%1").arg(i)});
    ASSERT_TRUE(QFile::link(index.dir.file("Door_7.txt"), index.dir.file("Door_link.txt")));
    index.Write({"Hood_1.txt", first, "H1"}); // another project's
    std::vector<QStringList> loads;
    // Read as found, once known, and once known from a listing taken ahead.
    for (const auto &[maxFileCount, listedAhead] : {std::pair{0, false}, {1000, false}, {1000, true}}) {
        index.data.SetMaxFileCount(maxFileCount);
        if (listedAhead)
            index.data.ListFolderAhead();
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        EXPECT_EQ(index.data.LoadedCount(), 701);
        loads.push_back(index.Column(TKXData::dfFileName) + index.Column(TKXData::dfTraceID)
                        + index.Column(TKXData::dfDate) + index.Column(TKXData::dfReadState));
    }
    EXPECT_EQ(loads[0], loads[1]);
    EXPECT_EQ(loads[0], loads[2]);
    EXPECT_EQ(loads[0].first(3), QStringList({"Door_700.txt", "Door_699.txt", "Door_698.txt"}));

    // A process allowed few open files: the files opened ahead leave room to read the rest.
    rlimit before{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &before));
    const auto openNow = rlim_t(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
    rlimit few = before;
    few.rlim_cur = openNow + 24;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &few));
    index.data.SetMaxFileCount(0);
    index.data.LoadFiles("Door", lmUpdateAll);
    ::setrlimit(RLIMIT_NOFILE, &before);
    index.data.UpdateFilter();
    EXPECT_EQ(index.Column(TKXData::dfFileName) + index.Column(TKXData::dfTraceID) + index.Column(TKXData::dfDate)
                  + index.Column(TKXData::dfReadState),
              loads[0]);
}

TEST(KXDataLoad, AListingTakenAheadServesOneLoadOfItsFolderWhileFresh)
{
    DoorIndex index;
    index.data.SetMaxFileCount(10);
    const QDateTime first = Local(2022, 11, 28, 10, 0, 0);
    index.Write({"Door_1.txt", first});
    const auto loadNames = [&index] {
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        return index.Column(TKXData::dfFileName);
    };

    // A listing serves one load: a file written after that load is found by the next.
    index.data.ListFolderAhead();
    EXPECT_EQ(loadNames(), QStringList({"Door_1.txt"}));
    index.Write({"Door_2.txt", first.addSecs(60)});
    EXPECT_EQ(loadNames(), QStringList({"Door_2.txt", "Door_1.txt"}));

    // A load of another folder lists that one.
    kxtest::TempDir other;
    index.data.ListFolderAhead();
    index.data.SetDirectory(other.path());
    EXPECT_EQ(loadNames(), QStringList());
    index.data.SetDirectory(index.dir.path());

    // The files as the listing found them, once they are listed; a file written later
    // is not among them.
    TKXMeasListingAhead ahead(index.dir.path());
    std::optional<std::vector<TKXMeasListedFile>> listed = ahead.Take(std::chrono::hours(1));
    ASSERT_TRUE(listed);
    index.Write({"Door_3.txt", first.addSecs(120)});
    std::sort(listed->begin(), listed->end(), [](const auto &a, const auto &b) { return a.FileName < b.FileName; });
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->at(1).FileName, "Door_2.txt");
    EXPECT_EQ(listed->at(1).TimeStamp, kx::QDateTimeToDateTime(first.addSecs(60)));
    EXPECT_FALSE(ahead.Take(std::chrono::hours(1))); // handed out once

    // A listing that ended longer ago than a load may trust is not handed out.
    TKXMeasListingAhead stale(index.dir.path());
    EXPECT_FALSE(stale.Take(std::chrono::milliseconds(-1)));
    EXPECT_FALSE(TKXMeasListingAhead(other.file("missing")).Take(std::chrono::hours(1)));
}

TEST(KXDataLoad, HeadersReadOnWorkerThreadsGiveTheRecordsOfHeadersReadOneByOne)
{
    // Files enough for many chunks on every worker thread, with headers of every kind:
    // user fields that repeat and that change, dates that read, with a fraction of a
    // second in the index's decimal separator, and that do not, files without a counting
    // line, empty files, a link, a FIFO and a folder.
    const kx::FormatSettingsGuard settings;
    kx::FormatSettings().DecimalSeparator = u'.';
    DoorIndex index;
    index.data.SetDecimalSeparator(u',');
    const QDateTime first = Local(2022, 11, 28, 6, 0, 0);
    const QStringList lines = {"Line 1", "Line 2", "Line 3"};
    for (int i = 1; i <= 3000; ++i) {
        const QString name = QStringLiteral("Door_%1.txt").arg(i);
        const QDateTime written = first.addSecs(i / 2); // two files a second
        if (i % 97 == 0) {
            kxtest::TempDir::setModified(index.dir.write(name, i % 2 ? QByteArray("T;x\r\n") : QByteArray()), written);
            continue;
        }
        DoorFile file(name, written, QStringLiteral("T%1").arg(i), lines[(i / 50) % 3], i % 7 ? "Anna" : "");
        if (i % 5 == 0) {
            file.Date = "11/28/2022";
            file.Time = i % 3 == 0 ? "10:15:30,5" : QStringLiteral("%1:00:00").arg(i % 24, 2, 10, QChar(u'0'));
        } else if (i % 11 == 0) {
            file.Date = "28.11.2022.x";
            file.Time = "10:15:30";
        }
        index.Write(file);
    }
    index.Write({QStringLiteral("Door_T\u00FCr.txt"), first, "TU", "Line 9"});
    ASSERT_TRUE(QFile::link(index.dir.file("Door_10.txt"), index.dir.file("Door_link.txt")));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(index.dir.file("Door_fifo.txt")).constData(), 0600));
    ASSERT_TRUE(QDir(index.dir.path()).mkdir("Door_dir.txt"));

    // Every field of every record, in the table's order.
    const auto records = [&] {
        std::vector<QStringList> all;
        kx::TKxCursor cursor(index.data.FilesData());
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            QStringList fields;
            for (int field = 0; field < cursor.Table().FieldCount(); ++field)
                fields.append(cursor.IsNull(field) ? QStringLiteral("<null>") : cursor.DisplayText(field));
            fields.append(QString::number(cursor.AsDateTime(TKXData::dfDate), 'g', 17));
            all.push_back(fields);
        }
        return all;
    };
    std::vector<std::vector<QStringList>> loads;
    for (const int maxFileCount : {0, 100000}) { // read by the scan's workers, or one by one once known
        index.data.SetMaxFileCount(maxFileCount);
        index.data.LoadFiles("Door", lmUpdateAll);
        index.data.UpdateFilter();
        loads.push_back(records());
    }
    ASSERT_EQ(loads[0].size(), 3002u);
    EXPECT_EQ(loads[0], loads[1]);

    // The fraction of a second read with the index's separator, not the process's.
    ASSERT_TRUE(index.GoTo("Door_15.txt"));
    EXPECT_NEAR(index.data.DataSet().AsDateTime(TKXData::dfDate), EncodeDateTime(2022, 11, 28, 10, 15, 30, 500), 1e-9);
    ASSERT_TRUE(index.GoTo("Door_10.txt"));
    EXPECT_EQ(index.data.DataSet().AsString(TKXData::dfUser1), "Line 1");
    EXPECT_EQ(index.data.DataSet().AsDateTime(TKXData::dfDate), EncodeDateTime(2022, 11, 28, 10, 0, 0));
}

TEST(KXDataLoad, DataSetRestsOnTheLastFileTaken)
{
    DoorIndex index;
    index.WriteSeries(5);
    TKXData &data = index.data;
    data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_1.txt");
    EXPECT_EQ(data.DataSet().AsInteger(TKXData::dfID), 5);
    EXPECT_FALSE(data.FilesData().HasRecord());

    data.SetMaxFileCount(3);
    data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(data.DataSet().AsString(TKXData::dfFileName), "Door_3.txt");
    EXPECT_EQ(data.DataSet().AsInteger(TKXData::dfID), 3);
}

// --- trimming ------------------------------------------------------------------------------------

TEST(KXDataLoad, MaxFileCountKeepsTheNewestFiles)
{
    DoorIndex index;
    index.WriteSeries(5);
    TKXData &data = index.data;

    data.SetMaxFileCount(0);
    data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(data.LoadedCount(), 5);

    // A live refresh beyond the count trims the oldest records: their values, selected
    // or not, leave the feature model and the selected count.
    data.SelectAllRecords();
    data.OpenSelectedFiles(false);
    ASSERT_EQ(index.p1Gap->Actuals().Count(), 5);
    ASSERT_EQ(data.SelectedCount(), 5);
    data.SetMaxFileCount(3);
    index.Write({"Door_6.txt", Local(2022, 11, 28, 10, 6, 0), "T6"});
    data.LoadFiles("Door", lmAddNewFiles);
    data.UpdateFilter();
    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_6.txt", "Door_5.txt", "Door_4.txt"}));
    EXPECT_EQ(data.LoadedCount(), 3);
    EXPECT_EQ(data.SelectedCount(), 2);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 2);
    EXPECT_FALSE(index.p1Gap->Actuals().Exists("Door_3.txt"));
    EXPECT_FALSE(index.p2Gap->Actuals().Exists("Door_1.txt"));
    EXPECT_TRUE(index.p2Gap->Actuals().Exists("Door_5.txt"));

    // A fresh load stops after the count.
    data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_6.txt", "Door_5.txt", "Door_4.txt"}));
    EXPECT_EQ(data.TotalCount(), 6);
    EXPECT_EQ(data.SelectedCount(), 0);
    EXPECT_EQ(index.p1Gap->Actuals().Count(), 0);
}

// --- live refresh ----------------------------------------------------------------------------------

TEST(KXDataLoad, LiveRefreshTakesEveryNewFileOnce)
{
    DoorIndex index;
    TKXData &data = index.data;
    const QDateTime newest = Local(2022, 11, 28, 10, 0, 30);
    index.Write({"Door_old.txt", Local(2022, 11, 28, 9, 0, 0)});
    index.Write({"Door_first.txt", newest});
    data.LoadFiles("Door", lmUpdateAll);
    ASSERT_EQ(data.MaxFileTimeStamp(), EncodeDateTime(2022, 11, 28, 10, 0, 30));

    // Files that came after the scan: one in the same second as the newest, one a
    // second earlier, one much earlier (too old for a live refresh), one later.
    index.Write({"Door_same.txt", newest});
    index.Write({"Door_before.txt", newest.addSecs(-1)});
    index.Write({"Door_stale.txt", newest.addSecs(-2)});
    index.Write({"Door_later.txt", newest.addSecs(1)});
    // And an indexed file written again.
    index.Write({"Door_first.txt", newest.addSecs(5)});
    data.LoadFiles("Door", lmAddNewFiles);
    data.UpdateFilter();

    EXPECT_EQ(index.Column(TKXData::dfFileName),
              QStringList({"Door_later.txt", "Door_same.txt", "Door_first.txt", "Door_before.txt", "Door_old.txt"}));
    EXPECT_EQ(data.TotalCount(), 5);
    EXPECT_EQ(data.MaxFileTimeStamp(), EncodeDateTime(2022, 11, 28, 10, 0, 31));

    // Nothing new: nothing changes.
    data.LoadFiles("Door", lmAddNewFiles);
    EXPECT_EQ(data.TotalCount(), 5);
    EXPECT_EQ(data.DataSet().RecordCount(), 5);
}

TEST(KXDataLoad, LiveRefreshFindsNewFilesUnderTheNamesOfOldOnes)
{
    // Refreshes take the files they found too old as seen, by the folder's file number
    // and the name: a new file under an old name is a new file all the same.
    DoorIndex index;
    TKXData &data = index.data;
    const QDateTime newest = Local(2022, 11, 28, 10, 0, 30);
    index.Write({"Door_first.txt", newest});
    data.LoadFiles("Door", lmUpdateAll);
    for (int i = 0; i < 3; ++i)
        index.Write({QStringLiteral("Door_old%1.txt").arg(i), newest.addSecs(-600 - i)});
    data.LoadFiles("Door", lmAddNewFiles); // finds them too old
    data.LoadFiles("Door", lmAddNewFiles);
    ASSERT_EQ(data.TotalCount(), 1);

    // Written elsewhere and renamed over an old one, as gauges and copies do.
    index.Write({"Door_new.part", newest.addSecs(5)});
    ASSERT_TRUE(QFile::remove(index.dir.file("Door_old0.txt")));
    ASSERT_TRUE(QFile::rename(index.dir.file("Door_new.part"), index.dir.file("Door_old0.txt")));
    data.LoadFiles("Door", lmAddNewFiles);
    EXPECT_EQ(data.TotalCount(), 2);
    data.UpdateFilter();
    EXPECT_EQ(index.Column(TKXData::dfFileName).value(0), "Door_old0.txt");

    // Written anew in place: taken in after a while.
    index.Write({"Door_old1.txt", newest.addSecs(9)});
    int refreshes = 0;
    while (data.TotalCount() < 3 && refreshes++ < 200)
        data.LoadFiles("Door", lmAddNewFiles);
    EXPECT_EQ(data.TotalCount(), 3);

    // A full load takes them all, old ones too.
    data.LoadFiles("Door", lmUpdateAll);
    EXPECT_EQ(data.TotalCount(), 4);
}

// --- the filter and the date window ----------------------------------------------------------------

TEST(KXDataFilter, FieldFiltersGiveTheirExpression)
{
    DoorIndex index;
    TKXData &data = index.data;
    EXPECT_EQ(data.FilterCount(), 5);
    EXPECT_EQ(data.GetFilter(5), nullptr);
    EXPECT_EQ(data.GetFilter(-1), nullptr);
    EXPECT_FALSE(data.ActiveFilters());

    data.GetFilter(0)->SetField(phfTraceID);
    data.GetFilter(0)->SetValue("A;B");
    data.GetFilter(1)->SetField(phfUser3); // a field without a value adds nothing
    data.GetFilter(2)->SetField(phfUser2);
    data.GetFilter(2)->SetValue("X");
    data.GetFilter(3)->SetValue("ignored"); // no field
    EXPECT_TRUE(data.ActiveFilters());
    EXPECT_EQ(data.FilterText(), "(TRACEID = 'A' or TRACEID = 'B') and (USER2 = 'X')");

    // Parts stay as typed; an empty part is the empty value; an apostrophe is doubled.
    data.GetFilter(0)->SetValue("A; b;");
    data.GetFilter(2)->SetValue("O'Brien");
    EXPECT_EQ(data.FilterText(), "(TRACEID = 'A' or TRACEID = ' b' or TRACEID = '') and (USER2 = 'O''Brien')");

    data.ClearFilters();
    EXPECT_EQ(data.FilterText(), "");
    EXPECT_EQ(data.GetFilter(0)->Field(), phfTraceID);
    EXPECT_FALSE(data.ActiveFilters());
}

TEST(KXDataFilter, FilterFieldsOfTheMainWindowChoice)
{
    EXPECT_EQ(TKXData::FilterFieldFromIndex(0), phfNone);
    EXPECT_EQ(TKXData::FilterFieldFromIndex(1), phfTraceID);
    EXPECT_EQ(TKXData::FilterFieldFromIndex(2), phfUser1);
    EXPECT_EQ(TKXData::FilterFieldFromIndex(11), phfUser10);
    EXPECT_EQ(TKXData::FilterFieldFromIndex(12), phfNone);
    EXPECT_EQ(TKXData::FilterFieldName(phfUser10), "USER10");
    EXPECT_EQ(TKXData::FilterFieldName(phfSEQName), "");
}

TEST(KXDataFilter, DateWindowsGiveTheirBoundsAndExpressions)
{
    const kx::ClockOverride clock(kNow);
    TKXShiftConfig shifts;
    shifts.SetStrings(
        {"[Shifts]", "1=06:00;14:30;Early Shift", "2=14:30;22:00;Late Shift", "3=22:00;06:00;Night Shift"});
    const kx::TDateTime endOfToday = 44893 + KXMeasFile::LastSecondOfDay;

    struct Case
    {
        const char *name;
        TKXDateTimeFilter mode;
        TKXShiftConfig *config;
        QString schema;
        kx::TDateTime start;
        kx::TDateTime end;
        QString expression;
    };
    const Case cases[] = {
        {"off", dtfOff, nullptr, {}, 0, 44894, ""},
        {"date", dtfDate, nullptr, {}, 44887, endOfToday, "(DATE >= 44887 and DATE <= 44893.9999884259)"},
        {"days", dtfDays, nullptr, {}, 44887, endOfToday, "(DATE >= 44887)"},
        {"hours", dtfHours, nullptr, {}, kNow, kx::IncMinute(kNow), ""},
        // Two shifts: the early shift of today and the night shift before it.
        {"shifts", dtfShifts, &shifts, "Shifts", EncodeDateTime(2022, 11, 27, 22, 0, 0),
         EncodeDateTime(2022, 11, 28, 14, 30, 0), "(DATE >= 44892.9166666667)"},
        {"shifts without configuration", dtfShifts, nullptr, "Shifts", kx::IncMinute(kNow), kx::IncMinute(kNow),
         "(DATE >= 44893.4166666667)"},
        {"unknown schema", dtfShifts, &shifts, "Rounds", 0, 0, "(DATE >= 0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKXData data;
        data.SetShiftConfig(c.config);
        data.SetFilterShiftSchema(c.schema);
        data.SetFilterShifts(2);
        data.SetStartDate(44887);
        data.SetEndDate(endOfToday);
        data.SetDateTimeFilter(c.mode);
        EXPECT_DOUBLE_EQ(data.StartDate(), c.start);
        EXPECT_DOUBLE_EQ(data.EndDate(), c.end);
        EXPECT_EQ(data.FilterText(), c.expression);
    }
}

TEST(KXDataFilter, DateWindowEndingTodaySetsTheDays)
{
    const kx::ClockOverride clock(kNow);
    TKXData data;
    EXPECT_EQ(data.FilterDays(), 7);
    EXPECT_EQ(data.EndDate(), 44894); // dtfOff: tomorrow
    data.SetDateTimeFilter(dtfDate);
    EXPECT_EQ(data.StartDate(), 0);
    EXPECT_EQ(data.EndDate(), 44893 + KXMeasFile::LastSecondOfDay); // stored at creation: today's last second

    data.SetStartDate(44890);
    EXPECT_EQ(data.FilterDays(), 4); // 25 … 28 November
    data.SetEndDate(44880.5);        // not today: the days stay as set
    EXPECT_EQ(data.FilterDays(), 4);
    data.SetDateTimeFilter(dtfDays);
    data.SetFilterDays(3);
    EXPECT_EQ(data.FilterDays(), 3);
    EXPECT_EQ(data.FilterText(), "(DATE >= 44891)");
}

TEST(KXDataFilter, FilteringShowsMatchingRecordsAtWholeSeconds)
{
    const kx::ClockOverride clock(kNow);
    DoorIndex index;
    TKXData &data = index.data;
    index.Write({"Door_1.txt", Local(2022, 11, 29, 0, 5, 0), "A", "", "", "4.1", "11/28/2022", "23:59:59"});
    index.Write({"Door_2.txt", Local(2022, 11, 29, 0, 6, 0), "B", "", "", "4.1", "11/29/2022", "00:00:00"});
    index.Write({"Door_3.txt", Local(2022, 11, 27, 0, 0, 0), "O'Brien"});
    index.Write({"Door_4.txt", Local(2022, 11, 26, 0, 0, 0), "a"});
    data.LoadFiles("Door", lmUpdateAll);

    data.SetDateTimeFilter(dtfDate);
    data.SetStartDate(44892);
    data.SetEndDate(44893 + KXMeasFile::LastSecondOfDay);
    data.UpdateFilter();
    // The record of 23:59:59 lies inside the window that ends that day.
    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_1.txt", "Door_3.txt"}));
    EXPECT_EQ(data.LoadedCount(), 2);
    EXPECT_EQ(data.DataSet().Filter(), data.FilesData().Filter());
    EXPECT_EQ(KXConst::SessionLog().Line(0).section('\t', 1),
              LogEntry("File filter updated", "(DATE >= 44892 and DATE <= 44893.9999884259)"));

    data.SetDateTimeFilter(dtfOff);
    data.GetFilter(0)->SetField(phfTraceID);
    data.GetFilter(0)->SetValue("O'Brien;A");
    data.UpdateFilter();
    // Values match without regard to case.
    EXPECT_EQ(index.Column(TKXData::dfFileName), QStringList({"Door_1.txt", "Door_3.txt", "Door_4.txt"}));

    data.ClearFilters();
    data.UpdateFilter();
    EXPECT_FALSE(data.FilesData().Filtered());
    EXPECT_FALSE(data.DataSet().Filtered());
    EXPECT_EQ(data.LoadedCount(), 4);
}

// --- reading the selected files ---------------------------------------------------------------------

TEST(KXDataRead, OpenSelectedFilesReportsProgressAndCanBeCancelled)
{
    DoorIndex index;
    index.WriteSeries(3);
    TKXData &data = index.data;
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectRecentFiles(3);
    ASSERT_EQ(index.p1Gap->Actuals().SelectedCount(), 3);

    struct Event
    {
        TKXProgressState state;
        int current;
        int total;
    };
    std::vector<Event> events;
    int cancelAt = -1; // the progress call that cancels
    int dataChanged = 0;
    data.OnProgress = [&](TKXData *, TKXProgressState state, int current, int total, bool &cancel) {
        events.push_back({state, current, total});
        cancel = int(events.size()) - 1 == cancelAt;
    };
    data.OnDataChanged = [&](TKXData *) { ++dataChanged; };

    // Cancelled at the start: nothing changes.
    cancelAt = 0;
    data.OpenSelectedFiles(false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].state, lpsStart);
    EXPECT_EQ(events[0].total, 3);
    EXPECT_EQ(dataChanged, 0);
    EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), 3);

    // Cancelled at the second file: the first file's values stay selected, the
    // statistics are refreshed and the end is reported.
    events.clear();
    cancelAt = 2;
    data.OpenSelectedFiles(false);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].state, lpsChange);
    EXPECT_EQ(events[1].current, 1);
    EXPECT_EQ(events[2].current, 2);
    EXPECT_EQ(events[3].state, lpsEnd);
    EXPECT_EQ(events[3].current, 2);
    EXPECT_EQ(dataChanged, 1);
    EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), 1);
    EXPECT_TRUE(index.p1Gap->Actuals().Find("Door_3.txt")->Selected);
    EXPECT_TRUE(index.p1Gap->StatsValid());

    // Uncancelled: every selected file's values are selected again.
    events.clear();
    cancelAt = -1;
    data.OpenSelectedFiles(true);
    EXPECT_EQ(events.size(), 5u);
    EXPECT_EQ(index.p1Gap->Actuals().SelectedCount(), 3);
    EXPECT_DOUBLE_EQ(index.p1Gap->Xbar(), 4.02);
}

// --- values of records -----------------------------------------------------------------------------

TEST(KXDataValues, FieldValueListsOfEveryKind)
{
    DoorIndex index;
    TKXData &data = index.data;
    index.Write({"Door_1.txt", Local(2022, 11, 28, 10, 1, 0), "T1", "b"});
    index.Write({"Door_2.txt", Local(2022, 11, 28, 10, 2, 0), "T2", "A"});
    index.Write({"Door_3.txt", Local(2022, 11, 28, 10, 3, 0), "T3", "b"});
    index.Write({"Door_4.txt", Local(2022, 11, 28, 10, 4, 0), "T4", "B"});
    data.LoadFiles("Door", lmUpdateAll);
    data.GetFilter(0)->SetField(phfTraceID);
    data.GetFilter(0)->SetValue("T1;T2;T3");
    data.UpdateFilter();
    data.SelectAllRecords(); // T3, T2, T1

    struct Case
    {
        TFieldListOption option;
        QString list;
    };
    const Case cases[] = {
        {floCurrentRecord, ""},
        {floFilterContent, ""},
        {floAllSelectedRecords, "b\r\nA\r\nb\r\n"},
        {floDistinctSelectedRecords, "A\r\nb\r\n"},
        {floAllRecords, "B\r\nb\r\nA\r\nb\r\n"}, // the filter switched off
        {floDistinctRecords, "\r\nA\r\nB\r\n"},  // an empty entry first; b and B are one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.option));
        EXPECT_EQ(data.GetFieldValues(phfUser1, c.option), c.list);
        EXPECT_TRUE(data.DataSet().Filtered());
    }
    // The walk leaves DataSet on its last record.
    EXPECT_TRUE(data.DataSet().Eof());
    EXPECT_EQ(data.GetFieldValue(phfTraceID, &data.DataSet()), "T1");

    // The trace ids of the selection, oldest first; the cursor stays.
    data.DataSet().First();
    EXPECT_EQ(data.GetTraceIDList(), "T1\r\nT2\r\nT3\r\n");
    EXPECT_EQ(data.GetFieldValue(phfTraceID, &data.DataSet()), "T3");

    TKXData empty;
    EXPECT_EQ(empty.GetFieldValue(phfTraceID), "");
    EXPECT_EQ(empty.GetFieldValues(phfUser1, floDistinctRecords), "\r\n");
    EXPECT_EQ(empty.GetTraceIDList(), "");
}

TEST(KXDataValues, AddToZipFilePacksTheSelectedFiles)
{
    DoorIndex index;
    index.WriteSeries(3);
    index.data.LoadFiles("Door", lmUpdateAll);
    index.data.UpdateFilter();
    index.data.SelectRecentFiles(2);
    kxtest::TempDir out;
    kx::TKxZipWriter zip(out.file("export.zip"));
    index.data.AddToZipFile(zip);
    EXPECT_EQ(zip.EntryNames(), QStringList({"Door_3.txt", "Door_2.txt"}));
}

TEST(KXDataValues, FileGridModelShowsNameDateAndSelection)
{
    kx::FormatSettingsGuard formats;
    kx::FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    kx::FormatSettings().DateSeparator = '.';
    DoorIndex index;
    index.WriteSeries(2);
    std::unique_ptr<kx::KxRecordTableModel> model(index.data.NewFileGridModel());
    index.data.LoadFiles("Door", lmUpdateAll);
    index.data.UpdateFilter();
    index.data.SelectRecentFiles(1);

    ASSERT_EQ(model->columnCount(), 3);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Door_2.txt");
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "28.11.2022 10:02");
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "1");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "");
}
