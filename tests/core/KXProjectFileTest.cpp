/*
 * Tests the reading and writing of measurement project files: ".seq" tables and multi-project
 * ".mseq" tables with a leading block of "$KEYWORD" lines. `ReadKeywords` parses that block, and
 * `ReadTable` turns the rows after it into a `TFeatureList` of points with characteristics, plus
 * the group and type summaries. The options decide the file type, separators, default decimals and
 * masking. `ReadLines` and `CompanionPath` cover decoding files and resolving names on disk. The
 * writing half builds rows with `DoorsRow`, writes them with `MseqText`/`WriteMseqFile`, checks
 * the exact layout, quoting and encoding, and reads them back through the same reading path to
 * compare column by column.
 */
#include "core/project/KXProjectFile.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxTextFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Lines written with "\t" for TAB and one line per element.
QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList result;
    for (const char *line : lines)
        result.append(QString::fromUtf8(line));
    return result;
}

// Five keyword lines, then an 18-column header, then three rows. The first two rows share group
// "Front" and point "P1", so they become one point with two characteristics; the third row starts
// point "P2" in group "Rear".
const QStringList kDoorSeq = Lines({
    "$PROJECTNAME Door Left",
    "$SHORTDESC Front door, left side",
    "$FORMAT Door.fmt",
    "$PICKLIST Picklist.dat",
    "$DEPENDS Door.fmt door.kxb rear.png",
    "ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNDECIMALS\tALGORITHM\tFORMULA\tBMP_Image\tBMP_Col\tBMP_"
    "Row\tBMLabelX\tBMLabelY\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\tRMIN_VALUE\tRMAX_VALUE",
    "1\tFront\tP1\tP1_Gap\tGap\t2\tMINGAP(2)\t=S1\tdoor.kxb\t120\t80\t140\t60\t4.00\t3.50\t4.50\t0\t10",
    "2\tFront\tP1\tP1_Flush\t\t2\tMINGAP(2)\t=S2\tdoor.kxb\t120\t80\t140\t60\t0\t-0.5\t0.5\t-5\t5",
    "3\tRear\tP2\tP2_Gap\tGap\t1\t\t\trear.png\t30\t40\t-1\t-1\t5.0\t4.5\t5.5\t\t",
});

// The exact text `MseqText` must produce for `DoorsKeywords` and two `DoorsRow` rows: CR LF line
// ends and a separator after every value, including the last.
const char kDoorsMseq[] =
    "$FORMAT Door.fmt\r\n"
    "$DATE 11/28/2022@10:15:00\r\n"
    "$PROJECTNAME Doors\r\n"
    "$PICKLIST Picklist.dat\r\n"
    "$SEQFILES DoorL;DoorR\r\n"
    "SEQNAME\tPROJECT\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tMIN_VALUE\tNOM_VALUE\tMAX_VALUE\tRMIN_VALUE\tRMAX_"
    "VALUE\tBMP_IMAGE\tBMP_COL\tBMP_ROW\tBMLABELX\tBMLABELY\tSHORTDESC\tID\tGAGE\t\r\n"
    "DoorL\tDoors\tFront\tP1\tP1_Gap\tGap\t3.5\t4\t4.5\t0\t10\tdoor.kxb\t120\t80\t140\t60\tLeft door\t1\tG1\t\r\n"
    "DoorR\tDoors\tFront\tP1\tP1_Gap\tGap\t3.5\t4\t4.5\t0\t10\tdoor.kxb\t120\t80\t140\t60\tRight door\t2\tG1\t\r\n";

// Options for a ".seq" table, whose rows carry no project or short description of their own.
TKXProjectTableOptions SeqOptions(const QString &seqName = "Door")
{
    TKXProjectTableOptions options;
    options.SEQName = seqName;
    options.ProjectName = "Door Left";
    options.ShortDesc = "Front door, left side";
    return options;
}

// The table of a file: a keyword line, the header and the rows.
QStringList Table(const char *header, std::initializer_list<const char *> rows)
{
    QStringList lines{"$PROJECTNAME T", QString::fromUtf8(header)};
    for (const char *row : rows)
        lines.append(QString::fromUtf8(row));
    return lines;
}

// Returns the single characteristic of a single point, or null when the shape differs; the point
// count is also checked, so callers only need to assert the pointer.
TChar *OnlyChar(const TFeatureList &points)
{
    EXPECT_EQ(1, points.Count());
    if (points.Count() != 1 || points.GetItem(0)->CharCount() != 1)
        return nullptr;
    return points.GetItem(0)->Chars().GetItem(0);
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

TEST(KXProjectFile, FileTypeFromExtension)
{
    // Only a final ".mseq" suffix, in any case, gives `pftMSEQ`; "mseq" with no dot and
    // ".mseq.bak" fall back to `pftSensorMaster`.
    EXPECT_EQ(pftMSEQ, KXProjectFile::FileTypeOf("/p/Doors.mseq"));
    EXPECT_EQ(pftMSEQ, KXProjectFile::FileTypeOf("Doors.MSeq"));
    EXPECT_EQ(pftSensorMaster, KXProjectFile::FileTypeOf("Door.seq"));
    EXPECT_EQ(pftSensorMaster, KXProjectFile::FileTypeOf("Door.mseq.bak"));
    EXPECT_EQ(pftSensorMaster, KXProjectFile::FileTypeOf("mseq"));
}

TEST(KXProjectFile, KeywordLines)
{
    // The keyword block ends at the first line not starting with "$", and that line is split into
    // `HeaderColumns`.
    const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(kDoorSeq);
    EXPECT_EQ("Door Left", keywords.ProjectName);
    EXPECT_EQ("Front door, left side", keywords.ShortDesc);
    EXPECT_EQ("Door.fmt", keywords.FormatFile);
    EXPECT_EQ("Picklist.dat", keywords.PickList);
    EXPECT_TRUE(keywords.SEQFiles.isEmpty());
    EXPECT_EQ(QStringList({"Door.fmt", "door.kxb", "rear.png"}), keywords.Depends);
    EXPECT_EQ(18, keywords.HeaderColumns.size());
    EXPECT_EQ("BMP_Image", keywords.HeaderColumns[8]);

    // Keywords are matched case-sensitively at the start of the line; "$DATE" sets none of the
    // checked fields.
    const TKXProjectKeywords odd = KXProjectFile::ReadKeywords(Lines({
        "$PROJECTNAME "
        "123456789012345678901234567890123456789012345678901234567890",
        "$DEPENDS   a.kxb  x.FMT y.fmt ",
        "$SHORTDESC  two blanks ", // the value is not trimmed
        "$projectname lower case is no keyword",
        "$DATE 11/28/2022@10:15:00",
        "$SEQFILES A;B",
        "$SEQFILES C;D", // the later line wins
        "$FORMATX.fmt",  // recognised by the start of the line
        "",              // even an empty line ends the keyword part
        "$PICKLIST Late.dat",
        "LABEL;POINTNAME",
    }));
    // The project name is cut to its first 50 characters.
    EXPECT_EQ("12345678901234567890123456789012345678901234567890", odd.ProjectName);
    EXPECT_EQ(QStringList({"a.kxb", "x.FMT", "y.fmt"}), odd.Depends);
    EXPECT_EQ(" two blanks ", odd.ShortDesc);
    EXPECT_EQ("C;D", odd.SEQFiles);
    // The value starts after the eight characters of "$FORMAT ", so "$FORMATX.fmt" yields ".fmt".
    EXPECT_EQ(".fmt", odd.FormatFile);
    // The empty line already ended the block, so "$PICKLIST" below it is never read, and the empty
    // line becomes the single empty header column.
    EXPECT_TRUE(odd.PickList.isEmpty());
    EXPECT_EQ(QStringList({""}), odd.HeaderColumns);

    // The format file: "$FORMAT", else the first ".fmt" companion in any case.
    TKXProjectKeywords fallback;
    // Without "$FORMAT", the first `Depends` entry ending in ".fmt", compared without regard to
    // case, is taken: "x.FMT" comes before "y.fmt".
    fallback.Depends = QStringList{"door.kxb", "x.FMT", "y.fmt"};
    EXPECT_EQ("x.FMT", fallback.FormatFileName());
    fallback.FormatFile = "Door.fmt";
    EXPECT_EQ("Door.fmt", fallback.FormatFileName());
    EXPECT_TRUE(TKXProjectKeywords().FormatFileName().isEmpty());

    // A 50-character cut never leaves half of a surrogate pair.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // 49 'x' plus the two UTF-16 units of the clef make 51 units. Cutting at 50 would keep only
    // the high surrogate, so the whole character is dropped and 49 remain.
    const TKXProjectKeywords emoji = KXProjectFile::ReadKeywords({"$PROJECTNAME " + QString(49, 'x') + clef});
    EXPECT_EQ(QString(49, 'x'), emoji.ProjectName);
}

TEST(KXProjectFile, DoorSeqBuildsPointsGroupsAndTypes)
{
    TFeatureList points;
    // `points` is filled in place, and the return value carries the summaries.
    const TKXProjectTable table = KXProjectFile::ReadTable(kDoorSeq, SeqOptions(), points);

    // A "Front Page" group always comes first and borrows the picture of the first row; the named
    // groups follow in order of first appearance, each with its first picture.
    const std::vector<TKXGroupEntry> groups{{"Front Page", "door.kxb"}, {"Front", "door.kxb"}, {"Rear", "rear.png"}};
    EXPECT_EQ(groups, table.Groups);
    EXPECT_EQ(QStringList({"Gap", "ProjGap"}), table.CharTypes);
    // The group count includes "Front Page": two named groups plus one give 3.
    EXPECT_EQ("3 groups, 2 points", table.FeaturesLoadedText);

    ASSERT_EQ(2, points.Count());
    const TFeature *p1 = points.GetItem(0);
    EXPECT_EQ("P1", p1->Name());
    EXPECT_EQ("Front", p1->GroupName());
    EXPECT_EQ("Door", p1->SEQName());
    EXPECT_EQ("Door Left", p1->Project());
    ASSERT_EQ(2, p1->CharCount());

    const TChar *gap = p1->Chars().GetItem(0);
    const TKXChar &kx = gap->KX();
    EXPECT_EQ("P1_Gap", gap->Name());
    EXPECT_EQ(2, gap->Decimals());
    EXPECT_EQ("P1", kx.PointName());
    EXPECT_EQ("Front", kx.GroupName());
    EXPECT_EQ("Door Left", kx.Project());
    EXPECT_EQ("Front door, left side", kx.ProjectShortDesc());
    EXPECT_EQ(1, kx.ID());
    EXPECT_EQ("1", kx.IDText());
    EXPECT_EQ("MINGAP(2)", kx.Algorithm());
    EXPECT_EQ(1, kx.SourceIndex());
    EXPECT_EQ("door.kxb", kx.BMP_Image());
    // The picture name is stored, but its index stays -1 because reading does not resolve it.
    EXPECT_EQ(-1, kx.BMP_ImageIndex());
    EXPECT_EQ(120, kx.BMP_Col());
    EXPECT_EQ(80, kx.BMP_Row());
    // `LinePos` is (BMLabelX, BMLabelY) taken from the row.
    EXPECT_EQ(QPoint(140, 60), p1->LinePos());
    EXPECT_DOUBLE_EQ(4.0, kx.Nom_Value());
    EXPECT_DOUBLE_EQ(3.5, kx.Min_Value());
    EXPECT_DOUBLE_EQ(4.5, kx.Max_Value());
    EXPECT_DOUBLE_EQ(0.0, kx.RMin_Value());
    EXPECT_DOUBLE_EQ(10.0, kx.RMax_Value());
    EXPECT_TRUE(std::isnan(gap->LMask())) << "masks stay off unless the project masks unreasonable values";

    // The second row has an empty FEATURE, yet its type reads "ProjGap"; this value is also the
    // second entry of `CharTypes` above.
    EXPECT_EQ("ProjGap", p1->Chars().GetItem(1)->KX().CharType());

    const TChar *rear = points.GetItem(1)->Chars().GetItem(0);
    EXPECT_EQ(3, rear->KX().ID());
    EXPECT_EQ(1, rear->Decimals());
    EXPECT_EQ(-1, rear->KX().BMLabelX());
    // Empty reasonable-limit cells give NaN rather than 0.
    EXPECT_TRUE(std::isnan(rear->KX().RMin_Value()));
    EXPECT_TRUE(std::isnan(rear->KX().RMax_Value()));
}

TEST(KXProjectFile, DoorsMseqKeepsTheProjectOfEachRow)
{
    // The header line ends with a tab, so splitting gives 19 names plus one empty name.
    const QStringList lines = kx::SplitLines(QString::fromUtf8(kDoorsMseq));
    const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(lines);
    EXPECT_EQ("DoorL;DoorR", keywords.SEQFiles);
    EXPECT_EQ("Door.fmt", keywords.FormatFile);
    EXPECT_EQ(20, keywords.HeaderColumns.size()) << "the trailing separator adds an unnamed column";

    TKXProjectTableOptions options;
    options.FileType = pftMSEQ;
    options.SEQName = "Doors";
    options.Decimals = 3;
    TFeatureList points;
    // For `pftMSEQ` the SEQNAME column picks the project file of each point, so the two identical
    // rows become two points.
    const TKXProjectTable table = KXProjectFile::ReadTable(lines, options, points);
    ASSERT_EQ(2, points.Count());
    EXPECT_EQ("DoorL", points.GetItem(0)->SEQName());
    EXPECT_EQ("DoorR", points.GetItem(1)->SEQName());
    const TChar *right = points.GetItem(1)->Chars().GetItem(0);
    EXPECT_EQ(3, right->Decimals()) << "without NDECIMALS the project default applies";
    EXPECT_EQ(2, right->KX().ID());
    EXPECT_EQ("Right door", right->KX().ProjectShortDesc());
    EXPECT_EQ("G1", right->KX().Gage());
    EXPECT_EQ(120, right->KX().BMP_Col());
    EXPECT_EQ("door.kxb", right->KX().BMP_Image());
    EXPECT_EQ("2 groups, 2 points", table.FeaturesLoadedText);

    // The same file named ".seq" ignores the SEQNAME column: one point.
    options.FileType = pftSensorMaster;
    KXProjectFile::ReadTable(lines, options, points);
    ASSERT_EQ(1, points.Count());
    EXPECT_EQ("Doors", points.GetItem(0)->SEQName());
    EXPECT_EQ(2, points.GetItem(0)->Chars().GetItem(0)->KX().ID()) << "the later row wins";
}

// Rows find their point as a search of the list would: the first point of that group
// and name whose project file is the row's or none (a point without project file
// serves every project file); each characteristic once per point.
TEST(KXProjectFile, MseqRowsFindTheFirstPointOfTheirProjectFileOrOfNone)
{
    TKXProjectTableOptions options;
    options.FileType = pftMSEQ;
    TFeatureList points;
    const TKXProjectTable table =
        KXProjectFile::ReadTable(Table("SEQNAME\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE",
                                       {
                                           "A\tG\tP1\tL1\tgap",   // point 0: A
                                           "\tG\tP1\tL2\tFlush",  // point 1: no project file
                                           "B\tG\tP1\tL3\tGap",   // B finds point 1
                                           "A\tG\tP1\tL4\tflush", // A finds point 0, before point 1
                                           "\tG\tP1\tL5\t",       // none finds point 1
                                           "C\tH\tP1\tL6\tGap",   // point 2: another group
                                           "A\tG\tP1\tL1\tGap",   // the same characteristic of point 0 again
                                       }),
                                 options, points);
    // Rows L2, L3 and L5 land on the point without project file, and the repeated L1 row replaces
    // point 0's first characteristic instead of adding one.
    ASSERT_EQ(3, points.Count());
    const auto labels = [&](int index) {
        QStringList names;
        for (const TChar *c : points.GetItem(index)->Chars())
            names.append(c->Name());
        return names;
    };
    EXPECT_EQ(QStringList({"L1", "L4"}), labels(0));
    EXPECT_EQ(QStringList({"L2", "L3", "L5"}), labels(1));
    EXPECT_EQ(QStringList({"L6"}), labels(2));
    EXPECT_EQ(7, points.GetItem(0)->Chars().GetItem(0)->KX().ID()) << "the later row wins";
    // Types are compared without regard to case and keep the spelling first met: "gap" before
    // "Gap", "Flush" before "flush". They are then sorted, with the empty type first.
    EXPECT_EQ(QStringList({"", "Flush", "gap"}), table.CharTypes) << "sorted, each once as first spelt";
}

TEST(KXProjectFile, ColumnsFoundByNameInAnyOrderAndCase)
{
    TFeatureList points;
    // Header names match in any case and order; columns that are absent keep their defaults.
    KXProjectFile::ReadTable(
        Table("nom_value\tbmp_image\tlabel\tGroupName\tPOINTNAME\tbmlabelx", {"4.25\tpic.png\tL1\tG\tP\t7"}),
        SeqOptions(), points);
    const TChar *c = OnlyChar(points);
    ASSERT_TRUE(c);
    EXPECT_EQ("pic.png", c->KX().BMP_Image());
    EXPECT_EQ("G", c->KX().GroupName());
    // `SeqOptions` leaves the default of one decimal, so 4.25 rounds half away from zero to 4.3.
    EXPECT_DOUBLE_EQ(4.3, c->KX().Nom_Value()) << "rounded to the default decimal, halves away from zero";
    EXPECT_EQ(7, c->KX().BMLabelX());
    EXPECT_EQ(-1, c->KX().BMLabelY()) << "a missing column gives -1";
    EXPECT_TRUE(std::isnan(c->KX().Min_Value())) << "a missing column gives NaN";
    EXPECT_TRUE(c->KX().Feature().isEmpty());
}

TEST(KXProjectFile, RowsWithoutLabelsDuplicatesAndShortRows)
{
    TFeatureList points;
    // IDs count rows, including the label-less row but not empty, keyword or blank lines. So A is
    // row 1, the blank label row 2, B row 3, and the repeated A row 4.
    const TKXProjectTable table =
        KXProjectFile::ReadTable(Table("GROUPNAME\tPOINTNAME\tLABEL\tNOM_VALUE\tGAGE",
                                       {
                                           "Front Page\tP1\tA\t1\tG1",
                                           "Front Page\tP1\t \t2\tG2", // no label: skipped, but counted
                                           "",                         // empty lines are not counted
                                           "$DATE inside the table",   // nor are keyword lines
                                           "   \t  ",                  // a line of blanks is empty
                                           "Front Page\tP1\tB",        // too short for NOM_VALUE and GAGE
                                           "Front Page\tP1\tA\t3\tG3", // the same characteristic again
                                       }),
                                 SeqOptions(), points);
    ASSERT_EQ(1, points.Count());
    const TFeature *p1 = points.GetItem(0);
    ASSERT_EQ(2, p1->CharCount());
    const TChar *a = p1->Chars().GetItem(0);
    // The repeated A row overwrites the first one: ID 4, nominal 3 and gage G3.
    EXPECT_EQ(4, a->KX().ID());
    EXPECT_DOUBLE_EQ(3.0, a->KX().Nom_Value());
    EXPECT_EQ("G3", a->KX().Gage());
    const TChar *b = p1->Chars().GetItem(1);
    EXPECT_EQ(3, b->KX().ID());
    EXPECT_TRUE(std::isnan(b->KX().Nom_Value()));
    EXPECT_TRUE(b->KX().Gage().isEmpty());

    const std::vector<TKXGroupEntry> groups{{"Front Page", ""}};
    // The first row's group already is "Front Page", so no named group is added. Its picture is
    // empty because there is no BMP_IMAGE column.
    EXPECT_EQ(groups, table.Groups) << "a first row in \"Front Page\" adds no second group";
    EXPECT_EQ(QStringList({""}), table.CharTypes) << "an empty type counts too";
}

TEST(KXProjectFile, GroupsInOrderOfAppearanceWithTheirFirstPicture)
{
    TFeatureList points;
    const TKXProjectTable table = KXProjectFile::ReadTable(
        Table("GROUPNAME\tPOINTNAME\tLABEL\tBMP_IMAGE\tFEATURE",
              {"Roof\tP1\tA\troof.kxb\tgap", "Door\tP2\tA\tdoor.kxb\tFlush", "Roof\tP3\tA\tother.kxb\tGAP",
               "door\tP4\tA\t\tflush", "Door\tP5\t\tignored.kxb\tx"}),
        SeqOptions(), points);
    const std::vector<TKXGroupEntry> groups{
        {"Front Page", "roof.kxb"}, {"Roof", "roof.kxb"}, {"Door", "door.kxb"}, {"door", ""}};
    // "Door" and "door" stay separate groups. Roof keeps "roof.kxb" from its first row, not
    // "other.kxb", and the label-less P5 row adds nothing.
    EXPECT_EQ(groups, table.Groups) << "group names compare exactly";
    EXPECT_EQ(QStringList({"Flush", "gap"}), table.CharTypes) << "types compare without regard to case";
    EXPECT_EQ("4 groups, 4 points", table.FeaturesLoadedText);

    // `ReadTable` clears `points` before reading, and no lines at all gives no groups, not even
    // "Front Page".
    KXProjectFile::ReadTable(Table("LABEL", {}), SeqOptions(), points);
    EXPECT_EQ(0, points.Count()) << "the points are emptied first";
    EXPECT_TRUE(KXProjectFile::ReadTable({}, SeqOptions(), points).Groups.empty());
}

TEST(KXProjectFile, DecimalsOutsideTheRangeUseTheProjectDefault)
{
    struct Case
    {
        const char *ndecimals;
        int decimals;
        double nominal;
    };
    // NDECIMALS from 0 to 15 is used as given; larger, negative or non-numeric values fall back to
    // `options.Decimals`. The nominal is then rounded: 2.5555555 gives 3 at 0 decimals, 2.556 at 3
    // and 2.56 at 2.
    const Case cases[] = {
        {"0", 0, 3.0},   {"3", 3, 2.556},  {"15", 15, 2.5555555}, {"16", 2, 2.56}, {"300", 2, 2.56},
        {"-1", 2, 2.56}, {"255", 2, 2.56}, {"abc", 2, 2.56},      {"", 2, 2.56},
    };
    TKXProjectTableOptions options = SeqOptions();
    options.Decimals = 2;
    for (const Case &c : cases) {
        TFeatureList points;
        KXProjectFile::ReadTable(
            Table("LABEL\tNDECIMALS\tNOM_VALUE", {QString("L\t%1\t2.5555555").arg(c.ndecimals).toUtf8().constData()}),
            options, points);
        const TChar *ch = OnlyChar(points);
        ASSERT_TRUE(ch) << c.ndecimals;
        EXPECT_EQ(c.decimals, ch->Decimals()) << c.ndecimals;
        EXPECT_DOUBLE_EQ(c.nominal, ch->KX().Nom_Value()) << c.ndecimals;
    }
}

TEST(KXProjectFile, NumbersUseTheProjectDecimalSeparator)
{
    struct Case
    {
        QChar separator;
        const char *text;
        double value; // NaN: not a number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only the option's decimal separator is accepted. Values round to one decimal, half away from
    // zero (4.56 to 4.6, -0.05 to -0.1). Exponents parse, but NaN, infinity, overflow and trailing
    // text give NaN.
    const Case cases[] = {
        {'.', "4.56", 4.6},   {'.', "4,56", nan}, {',', "4,56", 4.6}, {',', "4.56", nan},
        {'.', "-0.05", -0.1}, {'.', "1e2", 100},  {'.', "nan", nan},  {'.', "inf", nan},
        {'.', "1e999", nan},  {'.', "$10", nan},  {'.', "4.5x", nan},
    };
    for (const Case &c : cases) {
        TKXProjectTableOptions options = SeqOptions();
        options.DecimalSeparator = c.separator;
        options.FieldSeparator = ';';
        kx::FormatSettingsGuard guard;
        // The global setting is set to the other separator, so a parse that consulted it would
        // flip the results.
        kx::FormatSettings().DecimalSeparator = c.separator == '.' ? ',' : '.'; // must not matter
        TFeatureList points;
        // The number is quoted, so quotes are stripped before parsing.
        KXProjectFile::ReadTable(Table("LABEL;MIN_VALUE", {QString("L;\"%1\"").arg(c.text).toUtf8().constData()}),
                                 options, points);
        const TChar *ch = OnlyChar(points);
        ASSERT_TRUE(ch);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(ch->KX().Min_Value())) << c.text;
        else
            EXPECT_DOUBLE_EQ(c.value, ch->KX().Min_Value()) << c.text;
    }
}

TEST(KXProjectFile, DelimitedFieldsWithOddSeparators)
{
    struct Case
    {
        QChar separator;
        const char *header;
        const char *row;
        const char *label;
        const char *point;
    };
    // Double quotes protect separators and are doubled inside; apostrophes quote too, with '' for
    // one apostrophe; "$D$A" decodes to CR LF. Fields are trimmed, and a trailing separator adds
    // an ignored empty column.
    const Case cases[] = {
        {';', "LABEL;POINTNAME;", "\"A;B\";\" P \";", "A;B", "P"},
        {',', "LABEL,POINTNAME", "'x''y', P1", "x'y", "P1"},
        {'|', "LABEL|POINTNAME", "Line 1$D$ALine 2|P", "Line 1\r\nLine 2", "P"},
        {' ', "LABEL POINTNAME", "\"two words\" P", "two words", "P"},
        {'$', "LABEL$POINTNAME", "L$P", "L", "P"},
        {'\t', "LABEL\tPOINTNAME", "\"say \"\"hi\"\"\"\tP", "say \"hi\"", "P"},
    };
    for (const Case &c : cases) {
        TKXProjectTableOptions options = SeqOptions();
        options.FieldSeparator = c.separator;
        TFeatureList points;
        KXProjectFile::ReadTable(Table(c.header, {c.row}), options, points);
        const TChar *ch = OnlyChar(points);
        ASSERT_TRUE(ch) << c.row;
        EXPECT_EQ(QString::fromUtf8(c.label), ch->Name()) << c.row;
        EXPECT_EQ(QString::fromUtf8(c.point), points.GetItem(0)->Name()) << c.row;
    }
}

TEST(KXProjectFile, MaskLimitsFromTheReasonableLimits)
{
    TKXProjectTableOptions options = SeqOptions();
    options.MaskUnreasonable = true;
    TFeatureList points;
    // Masks come from RMIN/RMAX rounded to the characteristic's one decimal: -5.04 gives -5.0 and
    // 5.06 gives 5.1. Row B has neither limit as a number, so both of its masks stay NaN.
    KXProjectFile::ReadTable(Table("LABEL\tNDECIMALS\tRMIN_VALUE\tRMAX_VALUE", {"A\t1\t-5.04\t5.06", "B\t1\t\tx"}),
                             options, points);
    ASSERT_EQ(1, points.Count());
    const TChar *a = points.GetItem(0)->Chars().GetItem(0);
    EXPECT_DOUBLE_EQ(-5.0, a->LMask());
    EXPECT_DOUBLE_EQ(5.1, a->UMask());
    const TChar *b = points.GetItem(0)->Chars().GetItem(1);
    EXPECT_TRUE(std::isnan(b->LMask()));
    EXPECT_TRUE(std::isnan(b->UMask()));
}

TEST(KXProjectFile, ReadLinesInTheProjectEncoding)
{
    kxtest::TempDir dir;
    // 0xFC is not valid UTF-8, so default mode decodes it as ANSI; CR LF, lone LF and lone CR each
    // end a line.
    const QString ansi = dir.write("Ansi.seq", "$PROJECTNAME T\xFCr\r\nLABEL\nA\rB");
    EXPECT_EQ(QStringList({QString::fromUtf8("$PROJECTNAME T\xC3\xBCr"), "LABEL", "A", "B"}),
              KXProjectFile::ReadLines(ansi, feDefault));

    // Bytes that happen to be valid UTF-8 are UTF-8 unless the project reads ANSI.
    const QString utf8 = dir.write("Utf8.seq", "$PROJECTNAME T\xC3\xBCr\r\n");
    EXPECT_EQ(QStringList({QString::fromUtf8("$PROJECTNAME T\xC3\xBCr")}), KXProjectFile::ReadLines(utf8, feDefault));
    EXPECT_EQ(QStringList({QString::fromUtf8("$PROJECTNAME T\xC3\xBCr")}), KXProjectFile::ReadLines(utf8, feUTF8));
    // Forcing ANSI turns each UTF-8 byte into its own character, so the two bytes of "ü" become
    // two characters.
    EXPECT_EQ(QStringList({QString::fromUtf8("$PROJECTNAME T\xC3\x83\xC2\xBCr")}),
              KXProjectFile::ReadLines(utf8, feAnsi));
    // A byte-order mark decides in every mode.
    const QString bom = dir.write("Bom.seq", "\xEF\xBB\xBF$PROJECTNAME T\xC3\xBCr");
    // The byte-order mark makes the file UTF-8 even when ANSI is requested, and it is removed from
    // the first line.
    EXPECT_EQ(QStringList({QString::fromUtf8("$PROJECTNAME T\xC3\xBCr")}), KXProjectFile::ReadLines(bom, feAnsi));

    EXPECT_THROW(KXProjectFile::ReadLines(dir.file("Missing.seq"), feDefault), EInOutError);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.seq"));
    // A folder named like a project file raises the same I/O error as a missing file.
    EXPECT_THROW(KXProjectFile::ReadLines(dir.file("Folder.seq"), feDefault), EInOutError);
}

TEST(KXProjectFile, CompanionPathsAreWindowsNames)
{
    kxtest::TempDir dir;
    const QString format = dir.write("Formats/Door.fmt", "|:A:|");
    // Backslashes act as separators, letter case is matched against the files on disk, and
    // trailing dots and blanks are dropped.
    EXPECT_EQ(format, KXProjectFile::CompanionPath(dir.path(), "formats\\DOOR.FMT"));
    EXPECT_EQ(format, KXProjectFile::CompanionPath(dir.path(), "Formats\\Door.fmt . "));
    EXPECT_EQ(dir.file("Missing.fmt"), KXProjectFile::CompanionPath(dir.path(), "Missing.fmt"));
    // A name with no file on disk is joined to the folder as given, ".." included; an empty name
    // gives an empty path.
    EXPECT_EQ(dir.path() + "/..", KXProjectFile::CompanionPath(dir.path(), ".."));
    EXPECT_TRUE(KXProjectFile::CompanionPath(dir.path(), "").isEmpty());
}

// --- writing --------------------------------------------------------------------------------------

namespace {

// The 19 values follow the MSEQ column order, with label, short description and ID varying.
TKXMseqRow DoorsRow(const char *seqName, const char *shortDesc, const char *id)
{
    return {seqName, "Doors",    "Front", "P1", "P1_Gap", "Gap", "3.5",     "4", "4.5", "0",
            "10",    "door.kxb", "120",   "80", "140",    "60",  shortDesc, id,  "G1"};
}

TKXMseqKeywords DoorsKeywords()
{
    TKXMseqKeywords keywords;
    keywords.FormatFile = "Door.fmt";
    keywords.ProjectName = "Doors";
    keywords.PickList = "Picklist.dat";
    keywords.SEQFiles = "DoorL;DoorR";
    // The date serialises as "11/28/2022@10:15:00" with '/' and ':' as separators.
    keywords.Date = kx::EncodeDateTime(2022, 11, 28, 10, 15, 0);
    return keywords;
}

// A characteristic read back as the row it came from.
TKXMseqRow RowOf(const TFeature &point, const TChar &c)
{
    const TKXChar &kx = c.KX();
    // Numbers are formatted with the characteristic's own decimals and '.', matching how expected
    // values are normalised below.
    const auto number = [&](double value) { return KXLib::DoubleToStr(value, c.Decimals(), '.'); };
    // -1 marks an absent position and maps back to an empty cell.
    const auto position = [](int value) { return value == -1 ? QString() : QString::number(value); };
    return {point.SEQName(),
            kx.Project(),
            point.GroupName(),
            point.Name(),
            c.Name(),
            kx.Feature(),
            number(kx.Min_Value()),
            number(kx.Nom_Value()),
            number(kx.Max_Value()),
            number(kx.RMin_Value()),
            number(kx.RMax_Value()),
            kx.BMP_Image(),
            position(kx.BMP_Col()),
            position(kx.BMP_Row()),
            position(kx.BMLabelX()),
            position(kx.BMLabelY()),
            kx.ProjectShortDesc(),
            kx.IDText(),
            kx.Gage()};
}

// What reading gives for a written value: trimmed, line breaks as CR LF.
QString AsRead(QString value)
{
    // Every break style is first turned into LF and then into CR LF, so "\r\n" does not become
    // "\r\r\n".
    value.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return value.trimmed();
}

} // namespace

TEST(KXProjectFile, MseqTextIsTheEditorsLayout)
{
    kx::FormatSettingsGuard guard;
    kx::FormatSettings().DateSeparator = '/';
    kx::FormatSettings().TimeSeparator = ':';
    const std::vector<TKXMseqRow> rows{DoorsRow("DoorL", "Left door", "1"), DoorsRow("DoorR", "Right door", "2")};
    // Keywords come before the header in a fixed order, even when the table is empty.
    EXPECT_EQ(QString::fromUtf8(kDoorsMseq), KXProjectFile::MseqText(DoorsKeywords(), rows, '\t'));

    kx::FormatSettings().DateSeparator = '.';
    kx::FormatSettings().TimeSeparator = '-';
    // Five keyword lines plus the header make six lines with no rows.
    const QStringList lines = kx::SplitLines(KXProjectFile::MseqText(DoorsKeywords(), {}, ';'));
    ASSERT_EQ(6, lines.size());
    // The date takes the separators from the format settings but keeps month/day/year order.
    EXPECT_EQ("$DATE 11.28.2022@10-15-00", lines[1]);
    EXPECT_TRUE(lines[5].startsWith("SEQNAME;PROJECT;GROUPNAME;"));
    EXPECT_TRUE(lines[5].endsWith("ID;GAGE;"));
    EXPECT_EQ("SEQNAME", KXProjectFile::MseqColumnName(mcSEQName));
    EXPECT_EQ("GAGE", KXProjectFile::MseqColumnName(18));
    // Names exist for columns 0 to 18 only; 19 and -1 give an empty string.
    EXPECT_TRUE(KXProjectFile::MseqColumnName(19).isEmpty());
    EXPECT_TRUE(KXProjectFile::MseqColumnName(-1).isEmpty());
}

TEST(KXProjectFile, MseqQuotesOnlyValuesThatWouldNotReadBack)
{
    struct Case
    {
        const char *value;
        const char *written;
    };
    // Values are quoted only when the reader would change them. Values containing the separator or
    // starting with a double quote get double quotes. A value that looks like the line-break code,
    // or is enclosed in apostrophes, gets apostrophes with inner apostrophes doubled. Line breaks
    // are written as "$D$A".
    const Case cases[] = {
        {"plain", "plain"},
        {"it's", "it's"},
        {"say \"hi\"", "say \"hi\""}, // a double quote inside reads as it stands
        {"50$", "50$"},
        {"a;b", "\"a;b\""},                   // the separator
        {"a\r\nb", "a$D$Ab"},                 // a line break
        {"\"quoted\"", "\"\"\"quoted\"\"\""}, // begins with a double quote
        {"'x'", "'''x'''"},                   // enclosed in apostrophes
        {"a$D$Ab", "'a$D'$Ab'"},              // the line-break code itself
    };
    for (const Case &c : cases) {
        TKXMseqRow row;
        row[mcLabel] = QString::fromUtf8(c.value);
        row[mcSEQName] = "S";
        const QStringList lines = kx::SplitLines(KXProjectFile::MseqText({}, {row}, ';'));
        ASSERT_EQ(7, lines.size()) << c.value;
        // The label is column 4, after four separators, and 15 more separators close columns 4 to
        // 18.
        EXPECT_EQ("S;;;;" + QString::fromUtf8(c.written) + QString(15, ';'), lines[6]) << c.value;
    }

    // A row of blanks would read as an empty line and no longer count as a row.
    TKXMseqRow labelled;
    labelled[mcLabel] = "L";
    for (const QChar separator : {QChar('\t'), QChar(' ')}) {
        // An all-empty row is written with "" in its first column, so the reader sees a non-empty
        // line.
        const QString text = KXProjectFile::MseqText({}, {TKXMseqRow{}, labelled}, separator);
        EXPECT_EQ("\"\"" + QString(19, separator), kx::SplitLines(text)[6]);
        TFeatureList points;
        // The brace list sets, in member order, the `pftMSEQ` file type, three empty strings, one
        // decimal and the separator.
        KXProjectFile::ReadTable(kx::SplitLines(text), {pftMSEQ, "", "", "", 1, separator}, points);
        ASSERT_EQ(1, points.Count());
        // ID 2 proves the blank row was counted as row 1.
        EXPECT_EQ(2, points.GetItem(0)->Chars().GetItem(0)->KX().ID());
    }
}

TEST(KXProjectFile, MseqWrittenAndReadBackGivesTheSameRows)
{
    // The rows mix separator characters, quotes, apostrophes, "$" at the start, line breaks, the
    // "$D$A" code and blank-only cells, to test every quoting case against every separator below.
    const std::vector<TKXMseqRow> rows{
        DoorsRow("DoorL", "Left door", "1"),
        {"DoorR", "Doors", "Front", "P1", "Tab\there", "Gap", "-0.5", "0", "0.5", "", "", "door.kxb", "", "", "", "",
         "semi;colon, comma|pipe", "x", ""},
        {"$Dollar", "Multi\r\nline", "Fr\"ont", "'P2'", "a$D$Ab", "\"q\"", "1.25", "", "", "", "", "", "1", "2", "3",
         "4", "O'Brien", "'", "g g"},
        {"", "Doors", "G", "P3", "L", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"\r\n", "Doors", "G", "P4", "Only break", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {" ", "Doors", "G", "P5", "$Label", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    };
    kx::FormatSettingsGuard guard;
    kx::FormatSettings().DecimalSeparator = '.';
    kxtest::TempDir dir;
    // Each separator, even '$' and the apostrophe, must survive a write and read.
    for (const QChar separator :
         {QChar('\t'), QChar(';'), QChar(','), QChar(' '), QChar('|'), QChar('$'), QChar('\'')}) {
        const QString path = dir.file("Doors.mseq");
        KXProjectFile::WriteMseqFile(path, DoorsKeywords(), rows, separator);

        // `feAnsi` works because the writer uses the ANSI code page or else marks UTF-8 with a
        // byte-order mark, which the reader honours.
        const QStringList lines = KXProjectFile::ReadLines(path, feAnsi);
        const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(lines);
        EXPECT_EQ("Doors", keywords.ProjectName);
        EXPECT_EQ("DoorL;DoorR", keywords.SEQFiles);
        TKXProjectTableOptions options;
        options.FileType = KXProjectFile::FileTypeOf(path);
        options.FieldSeparator = separator;
        options.Decimals = 2;
        TFeatureList points;
        KXProjectFile::ReadTable(lines, options, points);

        ASSERT_EQ(int(rows.size()), points.Count()) << "separator " << int(separator.unicode());
        for (int i = 0; i < points.Count(); ++i) {
            const TFeature *point = points.GetItem(i);
            ASSERT_EQ(1, point->CharCount());
            const TChar *c = point->Chars().GetItem(0);
            // In this data the expected ID always equals the row's position, counted from 1, so a
            // blank row that was lost would shift every later ID.
            EXPECT_EQ(i + 1, c->KX().ID()) << "every row is read as a row";
            TKXMseqRow expected = rows[size_t(i)];
            for (QString &value : expected)
                value = AsRead(value);
            // Numeric cells are rounded to the two decimals used in reading before being compared.
            for (int n : {mcMinValue, mcNomValue, mcMaxValue, mcRMinValue, mcRMaxValue})
                if (!expected[size_t(n)].isEmpty())
                    expected[size_t(n)] = KXLib::DoubleToStr(KXLib::StrToDouble(expected[size_t(n)], 2), 2, '.');
            const TKXMseqRow read = RowOf(*point, *c);
            for (int n = 0; n < MseqColumnCount; ++n)
                EXPECT_EQ(expected[size_t(n)], read[size_t(n)])
                    << "separator " << int(separator.unicode()) << ", row " << i << ", "
                    << KXProjectFile::MseqColumnName(n).toStdString();
        }
    }
}

TEST(KXProjectFile, MseqFileEncodingAndRefusals)
{
    kxtest::TempDir dir;
    TKXMseqRow row;
    // "ü" and "€" both exist in Windows-1252, as bytes 0xFC and 0x80.
    row[mcLabel] = QString::fromUtf8("T\xC3\xBCr \xE2\x82\xAC");
    const QString path = dir.file("A.mseq");
    KXProjectFile::WriteMseqFile(path, DoorsKeywords(), {row}, '\t');
    const QByteArray ansi = kxtest::readBytes(path);
    EXPECT_TRUE(ansi.startsWith("$FORMAT Door.fmt\r\n")) << "Windows-1252 without byte-order mark";
    EXPECT_TRUE(ansi.endsWith("\t\t\t\tT\xFCr \x80\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n"));

    // A character the code page lacks: UTF-8 with a byte-order mark, nothing lost.
    row[mcLabel] = QString::fromUtf8("\xCE\xA9");
    KXProjectFile::WriteMseqFile(path, DoorsKeywords(), {row}, '\t');
    EXPECT_TRUE(kxtest::readBytes(path).startsWith("\xEF\xBB\xBF$FORMAT"));
    TFeatureList points;
    TKXProjectTableOptions options;
    options.FileType = pftMSEQ;
    KXProjectFile::ReadTable(KXProjectFile::ReadLines(path, feAnsi), options, points);
    ASSERT_EQ(1, points.Count());
    EXPECT_EQ(QString::fromUtf8("\xCE\xA9"), points.GetItem(0)->Chars().GetItem(0)->Name());

    // What cannot be written raises and leaves the file as it was.
    const QByteArray before = kxtest::readBytes(path);
    // CR, LF and the double quote cannot serve as separators, because the reader splits or
    // unquotes on them.
    for (const QChar separator : {QChar('\r'), QChar('\n'), QChar('"')})
        EXPECT_THROW(KXProjectFile::WriteMseqFile(path, DoorsKeywords(), {row}, separator), EConvertError);
    TKXMseqKeywords broken = DoorsKeywords();
    // A line break inside a keyword value would end the keyword line, so writing it is refused.
    broken.ProjectName = "Two\nlines";
    EXPECT_THROW(KXProjectFile::WriteMseqFile(path, broken, {row}, '\t'), EConvertError);
    // A lone high surrogate cannot be encoded in either encoding.
    row[mcLabel] = QString(QChar(0xD800));
    EXPECT_THROW(KXProjectFile::WriteMseqFile(path, DoorsKeywords(), {row}, '\t'), EConvertError);
    EXPECT_EQ(before, kxtest::readBytes(path));
}
