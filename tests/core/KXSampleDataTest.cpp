/*
 * Tests for the sample measurement file generator. Each test builds characteristics with Char, a
 * file layout with Format and run settings with Options, then calls CreateSampleFiles and checks
 * the written files on disk against the returned TKXSampleResult. FileLines reads a file back as
 * text lines, and DataFiles lists the folder to show what was left behind. The checks cover file
 * names and timestamps, encoding, how the generator avoids files that already exist, one file per
 * SEQ name, reading back through the measurement reader, the spread of values, cancelling and
 * errors.
 */
#include "core/samples/KXSampleData.h"

#include "core/features/KXFeature.h"
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxTextFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace KXSampleData;

namespace {

// Files are stamped one interval after the previous slot, so with the default step the first file
// of a run is 14:01:00 and not this 14:00:00 start.
const kx::TDateTime kStart = kx::EncodeDateTime(2022, 11, 28, 14, 0, 0);

TKXSampleChar Char(const QString &seqName, const QString &group, const QString &point, const QString &label,
                   double nominal, double min, double max, int decimals = 1)
{
    TKXSampleChar c;
    c.SEQName = seqName;
    c.GroupName = group;
    c.PointName = point;
    c.Label = label;
    // The feature is the label from its first underscore on, for example "P01_Gap" gives "Gap".
    c.Feature = label.section(u'_', 1);
    c.Decimals = decimals;
    c.Nominal = nominal;
    c.MinSpec = min;
    c.MaxSpec = max;
    return c;
}

// Three characteristics give three lines per file. P02_Gap has two decimals, so its nominal prints
// as "3,00" where the others print "4,0".
const std::vector<TKXSampleChar> kDoorChars = {
    Char("Door", "Front Page", "P01", "P01_Gap", 4.0, 3.5, 4.5),
    Char("Door", "Front Page", "P01", "P01_Flush", 0.0, -0.5, 0.5),
    Char("Door", "Hinge", "P02", "P02_Gap", 3.0, 2.5, 3.5, 2),
};

TKXSampleFormat Format(QChar separator, const QString &extension, const QStringList &columns)
{
    TKXSampleFormat format;
    format.Layout.FieldSeparator = separator;
    format.Layout.FileExtension = extension;
    format.Layout.Columns = columns;
    return format;
}

// A fixed seed makes the generated values the same on every run. Count is the number of files
// written for each SEQ name.
TKXSampleOptions Options(const QString &dir, int count, const QStringList &seqNames = {"Door"})
{
    TKXSampleOptions options;
    options.Directory = dir;
    options.SEQNames = seqNames;
    options.StartTime = kStart;
    options.Count = count;
    options.Seed = 7;
    return options;
}

QStringList FileLines(const QString &path) { return kx::SplitLines(kx::ReadTextFile(path).Text); }

// Hidden files are listed too, so a leftover temporary file from a write would show up in these
// checks.
QStringList DataFiles(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

} // namespace

TEST(KXSampleDataTest, WritesTheFormatsSeparatorExtensionColumnsAndDates)
{
    kxtest::TempDir dir;
    TKXSampleFormat format =
        Format(u'\t', ".dat", {"SEQNAME", "date", "Time", "LABEL", "NOMINAL", "COMMENT", "USER4", "VALUE"});
    format.DateFormat = "YYYY-MM-DD";
    format.DecimalSeparator = u',';

    const TKXSampleResult result = CreateSampleFiles(kDoorChars, format, Options(dir.path(), 1));

    ASSERT_EQ(result.Files.size(), 1u);
    const TKXSampleFile &file = result.Files[0];
    // The name is the SEQ name, an underscore, the time as yyMMdd HHmmss and the format's
    // extension.
    EXPECT_EQ(file.FileName, dir.file("Door_221128 140100.dat"));
    EXPECT_EQ(DataFiles(dir.path()), QStringList{"Door_221128 140100.dat"}) << "no temporary file is left";
    // The file's modification time is set to its own timestamp, not to when it was written.
    EXPECT_EQ(kx::FileModifiedTime(file.FileName), kx::EncodeDateTime(2022, 11, 28, 14, 1, 0));

    const QByteArray bytes = kxtest::readBytes(file.FileName);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One CRLF-terminated line per characteristic, including the last line.
    EXPECT_EQ(bytes.count("\r\n"), 3);

    const QStringList lines = FileLines(file.FileName);
    ASSERT_EQ(lines.size(), 3);
    const QStringList fields = lines[0].split(u'\t');
    // Eight columns give nine fields because a separator also follows the last value, which leaves
    // an empty ninth field.
    ASSERT_EQ(fields.size(), 9) << "every value is followed by the separator";
    // The date follows DateFormat, TIME is always HHmmss, the nominal uses the comma decimal
    // separator, COMMENT stays empty and USER4 holds "1".
    EXPECT_EQ(fields.mid(0, 7), (QStringList{"Door", "2022-11-28", "140100", "P01_Gap", "4,0", "", "1"}));
    // The value is written with the characteristic's decimals and the format's decimal separator.
    EXPECT_EQ(fields[7], QString::number(file.Values[0].Value, 'f', 1).replace(u'.', u','));
    EXPECT_EQ(fields[8], "");
    EXPECT_TRUE(lines[2].startsWith("Door\t2022-11-28\t140100\tP02_Gap\t3,00\t")) << "each characteristic's decimals";
}

TEST(KXSampleDataTest, NeverOverwritesAFileButMovesOnToTheNextFreeMinute)
{
    kxtest::TempDir dir;
    // This file takes the 14:02 slot before the run starts.
    const QString gaugeFile = dir.write("Door_221128 140200.txt", "written by a gauge\r\n");
    const TKXSampleFormat format = Format(u';', ".txt", {"LABEL", "VALUE"});

    const TKXSampleResult first = CreateSampleFiles(kDoorChars, format, Options(dir.path(), 3));

    QStringList names;
    for (const TKXSampleFile &f : first.Files)
        names << QFileInfo(f.FileName).fileName();
    // The second file wants 14:02, finds it taken and moves to 14:03. The third file follows the
    // moved one at 14:04 rather than going back to the planned 14:03 slot.
    EXPECT_EQ(names, (QStringList{"Door_221128 140100.txt", "Door_221128 140300.txt", "Door_221128 140400.txt"}));
    EXPECT_EQ(first.Files[1].Time, kx::EncodeDateTime(2022, 11, 28, 14, 3, 0));
    // Only the file that had to move is counted, not every file that comes after it.
    EXPECT_EQ(first.MovedFiles, 1);
    EXPECT_EQ(kxtest::readBytes(gaugeFile), "written by a gauge\r\n");

    // A second run over the same minutes keeps every file of the first one and goes on
    // after them.
    QList<QByteArray> before;
    for (const TKXSampleFile &f : first.Files)
        before << kxtest::readBytes(f.FileName);
    const TKXSampleResult second = CreateSampleFiles(kDoorChars, format, Options(dir.path(), 3));
    // Slots 14:01 to 14:04 are all taken, so the first file moves to 14:05 and the next two follow
    // at 14:06 and 14:07. That still counts as one move.
    EXPECT_EQ(second.Files[0].Time, kx::EncodeDateTime(2022, 11, 28, 14, 5, 0));
    EXPECT_EQ(second.Files[2].Time, kx::EncodeDateTime(2022, 11, 28, 14, 7, 0));
    EXPECT_EQ(second.MovedFiles, 1);
    // The folder holds one gauge file and three files from each of the two runs, seven in all.
    EXPECT_EQ(DataFiles(dir.path()).size(), 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kxtest::readBytes(first.Files[i].FileName), before[i]);
    EXPECT_EQ(kxtest::readBytes(gaugeFile), "written by a gauge\r\n");
}

// A gauge may write a file of the same name between the generator's check and its
// write: that file is kept too, and the generator's file moves on with its own time.
TEST(KXSampleDataTest, KeepsAFileThatAppearsWhileTheMeasurementIsWritten)
{
    kxtest::TempDir dir;
    const std::vector<TKXSampleChar> chars = {Char("DoorL", "Front", "P1", "P1_Gap", 4.0, 3.5, 4.5),
                                              Char("DoorR", "Front", "P1", "P1_Gap", 4.2, 3.7, 4.7)};
    TKXSampleOptions options = Options(dir.path(), 1, {"DoorL", "DoorR"});
    QString gaugeFile;
    // The callback runs after each file is written. After the DoorL file it creates the name DoorR
    // is about to use for 14:01.
    options.OnFileWritten = [&](const TKXSampleFile &file) {
        if (file.SEQName == "DoorL")
            gaugeFile = dir.write("DoorR_221128 140100.txt", "gauge\r\n");
    };
    const TKXSampleResult result = CreateSampleFiles(chars, Format(u';', ".txt", {"LABEL", "TIME", "VALUE"}), options);

    ASSERT_EQ(result.Files.size(), 2u);
    EXPECT_EQ(kxtest::readBytes(gaugeFile), "gauge\r\n");
    // DoorR's file moves to the next minute instead of replacing the gauge file.
    EXPECT_EQ(result.Files[1].FileName, dir.file("DoorR_221128 140200.txt"));
    EXPECT_EQ(result.Files[1].Time, kx::EncodeDateTime(2022, 11, 28, 14, 2, 0));
    // The TIME column holds the moved time, so the file's content agrees with its name.
    EXPECT_TRUE(FileLines(result.Files[1].FileName)[0].startsWith("P1_Gap;140200;"));
    EXPECT_EQ(result.MovedFiles, 1);
    // The folder holds DoorL's file, the gauge file and DoorR's moved file.
    EXPECT_EQ(DataFiles(dir.path()).size(), 3) << "no temporary file is left";
}

TEST(KXSampleDataTest, WritesOneFilePerSEQNameWithThatNamesPoints)
{
    kxtest::TempDir dir;
    const std::vector<TKXSampleChar> chars = {
        Char("DoorL", "Front", "P1", "P1_Gap", 4.0, 3.5, 4.5),
        Char("DoorR", "Front", "P1", "P1_Gap", 4.2, 3.7, 4.7),
        Char("", "Front", "P9", "P9_Gap", 5.0, 4.5, 5.5), // belongs to every project
        Char("Hood", "Front", "P5", "P5_Gap", 3.0, 2.5, 3.5),
    };
    // Duplicates and empty names are dropped and the order is kept. "Doors" is only a fallback and
    // is not used here.
    const QStringList names = FileSEQNames("Doors", {"DoorL", "DoorR", "DoorL", ""});
    ASSERT_EQ(names, (QStringList{"DoorL", "DoorR"}));

    const TKXSampleResult result =
        CreateSampleFiles(chars, Format(u';', ".txt", {"SEQNAME", "LABEL", "VALUE"}), Options(dir.path(), 2, names));

    // Two SEQ names times two files each gives four files. Hood's characteristic goes into none of
    // them because Hood is not among the names.
    ASSERT_EQ(result.Files.size(), 4u);
    EXPECT_EQ(DataFiles(dir.path()), (QStringList{"DoorL_221128 140100.txt", "DoorL_221128 140200.txt",
                                                  "DoorR_221128 140100.txt", "DoorR_221128 140200.txt"}));
    const QStringList left = FileLines(dir.file("DoorL_221128 140100.txt"));
    const QStringList right = FileLines(dir.file("DoorR_221128 140200.txt"));
    ASSERT_EQ(left.size(), 2);
    ASSERT_EQ(right.size(), 2);
    EXPECT_TRUE(left[0].startsWith("DoorL;P1_Gap;"));
    EXPECT_TRUE(left[1].startsWith("DoorL;P9_Gap;"));
    EXPECT_TRUE(right[0].startsWith("DoorR;P1_Gap;"));
    EXPECT_TRUE(right[1].startsWith("DoorR;P9_Gap;"));
    // Files are ordered by time slot and then by SEQ name, so Files[1] is DoorR's first file.
    // CharIndex indexes the chars vector, where DoorR's P1_Gap is entry 1.
    EXPECT_EQ(result.Files[1].Values[0].CharIndex, 1) << "the DoorR file holds DoorR's P1_Gap";
}

TEST(KXSampleDataTest, FileSEQNamesFallBackToTheProjectsOwnName)
{
    // When no usable SEQ name is left, the project's own name is used. A name that differs from
    // the project name is kept as it stands.
    EXPECT_EQ(FileSEQNames("Door", {}), QStringList{"Door"});
    EXPECT_EQ(FileSEQNames("Door", {"Door", ""}), QStringList{"Door"});
    EXPECT_EQ(FileSEQNames("Door", {"Hood"}), QStringList{"Hood"});
    EXPECT_EQ(SampleFileName("Do/or:L", kStart, ".txt"), "DoorL_221128 140000.txt")
        << "no path separator from a project file reaches the file name";
    // Slashes are also stripped from the extension, so "./../x" becomes "...x" and cannot point
    // outside the folder.
    EXPECT_EQ(SampleFileName("Door", kStart, "./../x"), "Door_221128 140000...x");
}

// Files written in several formats read back through the measurement-file reader
// with the values, dates and header fields that were written.
TEST(KXSampleDataTest, FilesReadBackThroughTheMeasurementReader)
{
    struct Case
    {
        QChar separator;
        QString extension;
        QString dateFormat;
        QChar decimalSeparator;
    };
    const Case cases[] = {
        {u';', ".txt", "MM/DD/YYYY", u'.'},
        {u',', ".dat", "DD.MM.YYYY", u','}, // values with "," are quoted
        {u'\t', ".TXT", "YYYY-MM-DD", u'.'},
    };
    // PROFILE is one of the written columns, and the reader is configured with the same column
    // list.
    const QStringList columns = {"SEQNAME",   "TRACE",     "DATE",  "TIME",    "USER1", "USER3",
                                 "GROUPNAME", "POINTNAME", "LABEL", "NOMINAL", "VALUE", "PROFILE"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dateFormat.toStdString());
        kxtest::TempDir dir;
        TFeatureList points;
        TFeature *p1 = points.NewFeature("Door", "Front", "P1");
        TFeature *p2 = points.NewFeature("Door", "Rear", "P2");
        for (auto [point, label, decimals, nominal] :
             {std::tuple{p1, "P1_Gap", 2, 4.0}, {p1, "P1_Flush", 2, 0.0}, {p2, "P2_Gap", 1, 5.0}}) {
            TChar *ch = point->Chars().NewChar(label);
            ch->SetDecimals(decimals);
            ch->KX().SetNom_Value(nominal);
            ch->KX().SetMin_Value(nominal - 0.5);
            ch->KX().SetMax_Value(nominal + 0.5);
        }
        TKXSampleFormat format = Format(c.separator, c.extension, columns);
        format.DateFormat = c.dateFormat;
        format.DecimalSeparator = c.decimalSeparator;
        TKXSampleOptions options = Options(dir.path(), 3);
        // With a 90-second step the three files fall at 14:01:30, 14:03:00 and 14:04:30, as
        // checked further down.
        options.IntervalSeconds = 90;
        // User field 1 gets the caption "Line" and user field 3 is numeric, so the headers read
        // "Line1".."Line3" and "1".."3", cycling with the file number.
        options.UserFields[0].Caption = "Line";
        options.UserFields[2] = {"Skid", QString(), 2}; // numeric
        const std::vector<TKXSampleChar> chars = SampleChars(points);
        const TKXSampleResult result = CreateSampleFiles(chars, format, options);
        ASSERT_EQ(result.Files.size(), 3u);

        TKXMeasFileReader reader;
        reader.SetColumns(columns);
        reader.SetFieldSeparator(c.separator);
        reader.SetFileExtension(c.extension);
        reader.SetDateFormat(c.dateFormat);
        reader.SetDecimalSeparator(c.decimalSeparator);
        // The extension ".TXT" in one case checks that scanning the folder finds upper-case
        // extensions as well.
        const auto found = KXMeasFile::ScanFolder(dir.path(), {"Door"}, c.extension);
        EXPECT_EQ(found.size(), 3u) << "the index finds every file";

        for (const TKXSampleFile &file : result.Files) {
            const QString measId = KXMeasFile::GetMeasID(file.FileName);
            const TKXMeasValuesResult read =
                reader.ReadValues(file.FileName, {measId, measId, "Door", 0}, points, /*takeHeader=*/true);
            EXPECT_EQ(read.ValuesAdded, 3);
            ASSERT_TRUE(read.Header && read.Header->Date);
            EXPECT_EQ(*read.Header->Date, file.Time);
            EXPECT_EQ(file.Time, kx::IncSecond(kStart, 90 * (file.Number + 1)));
            EXPECT_EQ(read.Header->Users[0], "Line" + QString::number(file.Number % 3 + 1));
            EXPECT_EQ(read.Header->Users[2], QString::number(file.Number % 3 + 1));
            for (const TKXSampleValue &v : file.Values) {
                const TChar *ch = points.FindChar("Door", QString(), QString(), chars[v.CharIndex].Label);
                ASSERT_NE(ch, nullptr);
                // Each value read back must equal the generated value exactly, so nothing is lost
                // through the decimal separator or the quoting.
                EXPECT_EQ(ch->Actuals().GetValue(measId), v.Value) << chars[v.CharIndex].Label.toStdString();
            }
        }
    }
}

TEST(KXSampleDataTest, ValuesLieAroundTheNominalWithAFewOutsideTheTolerance)
{
    kxtest::TempDir dir;
    std::vector<TKXSampleChar> chars = {Char("Door", "Front", "P1", "P1_Gap", 4.0, 3.3, 4.7, 2),
                                        Char("Door", "Front", "P1", "P1_Free", NAN, NAN, NAN, 2)};
    chars[1].ActualMean = NAN; // neither nominal nor earlier values: around 0
    TKXSampleOptions options = Options(dir.path(), 400);
    // NaN makes the generator derive the spread from the tolerance band.
    options.StdDev = NAN; // from the tolerance
    const TKXSampleResult result = CreateSampleFiles(chars, Format(u';', ".txt", {"LABEL", "VALUE"}), options);
    ASSERT_EQ(result.Files.size(), 400u);

    double sum = 0;
    double freeSum = 0;
    int nok = 0;
    for (const TKXSampleFile &file : result.Files) {
        const double gap = file.Values[0].Value;
        sum += gap;
        nok += gap < 3.3 || gap > 4.7;
        // Each value is rounded to two decimals, the characteristic's decimals.
        EXPECT_EQ(gap, std::round(gap * 100) / 100) << "rounded to the decimals";
        freeSum += file.Values[1].Value;
    }
    // Across 400 samples the mean should land within 0.05 of the nominal 4.0, and the free
    // characteristic's mean within 0.05 of 0.
    EXPECT_NEAR(sum / 400, 4.0, 0.05);
    EXPECT_NEAR(freeSum / 400, 0.0, 0.05);
    // Between 1 and 19 of the 400 values should fall outside the 3.3 to 4.7 tolerance.
    EXPECT_GT(nok, 0);
    EXPECT_LT(nok, 20);
}

TEST(KXSampleDataTest, CountAndCancelLimitTheFilesWritten)
{
    kxtest::TempDir dir;
    const TKXSampleFormat format = Format(u';', ".txt", {"LABEL", "VALUE"});
    // A count of zero writes no file.
    EXPECT_TRUE(CreateSampleFiles(kDoorChars, format, Options(dir.path(), 0)).Files.empty());

    TKXSampleOptions options = Options(dir.path(), 10);
    // Returning false from progress stops the run. It returns false once two files are done, so
    // exactly two files are written and the result is marked cancelled.
    options.OnProgress = [](int done, int) { return done < 2; };
    int hooked = 0;
    options.OnFileWritten = [&](const TKXSampleFile &file) { hooked += int(file.Values.size()); };
    const TKXSampleResult result = CreateSampleFiles(kDoorChars, format, options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Files.size(), 2u);
    // Two files with three values each, so the hook sees six values in total.
    EXPECT_EQ(hooked, 6);
    EXPECT_EQ(DataFiles(dir.path()).size(), 2);
}

TEST(KXSampleDataTest, AFolderThatCannotBeWrittenRaises)
{
    kxtest::TempDir dir;
    const TKXSampleFormat format = Format(u';', ".txt", {"LABEL", "VALUE"});
    // A folder that does not exist raises EInOutError.
    EXPECT_THROW(CreateSampleFiles(kDoorChars, format, Options(dir.file("missing"), 1)), EInOutError);
    TKXSampleOptions options = Options(dir.path(), 1);
    // A NaN start time cannot be turned into a file name or time, so the run raises EConvertError.
    options.StartTime = NAN;
    EXPECT_THROW(CreateSampleFiles(kDoorChars, format, options), EConvertError);
}
