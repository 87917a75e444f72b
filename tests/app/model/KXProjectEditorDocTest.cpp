/*
 * Checks TKXProjectDoc, which reads ticked SEQ files or a saved project into a TKXCharTable. It
 * numbers groups, points and characteristics across all the files and flags a label met again at a
 * point as ambiguous. Editing commands change the rows, and Undo takes each back within a byte
 * budget. Save writes the project file and its layout file, taking page objects from the SEQ
 * files' layouts or, when editing, from the project's own. Fixture writes two small SEQ files into
 * a temporary folder, and ExampleFixture loads the example's Door.seq; saved output is checked by
 * its bytes, by the program's project reader and by the page renderer.
 */
#include "app/model/KXProjectEditorDoc.h"

#include "core/features/KXFeature.h"
#include "core/project/KXProject.h"
#include "core/project/KXProjectFile.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxTextFile.h"
#include "layout/render/KXReport.h"
#include "support/ExampleProject.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Lets gtest print a QString in a failed comparison as quoted text, not as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// A row as gtest prints it: ids, flags and the texts that are set.
void PrintTo(const TKXCharRow &r, std::ostream *os)
{
    *os << "#" << r.RowId << " " << r.GroupID << "." << r.PointID << "." << r.CharID << " a" << r.Ambiguous << " r"
        << r.ReadState;
    // Prints only the fields that hold text, each under its column name, so a row stays short in a
    // failure message.
    for (int f = 0; f < CharFieldCount; ++f)
        if (!r.Text[f].isEmpty())
            *os << " " << qPrintable(KXProjectEditor::CharFieldName(f)) << "=" << qPrintable(r.Text[f]);
}

namespace {

// Real TABs and CR LF, as the gauges write them.
QByteArray Lines(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *l : lines)
        out += QByteArray(l).replace('>', '\t') + "\r\n";
    return out;
}

// Five keyword lines, the header and three rows: Front Page/P01 has two characteristics and
// Hinge/P02 one, the file that sets the format and pick list taken over by the project.
const QByteArray kDoorSeq = Lines({
    "$PROJECTNAME Door",
    "$SHORTDESC Door left",
    "$FORMAT Std.fmt",
    "$PICKLIST Fields.uif",
    "$DATE 11/28/2022@10:15:00",
    "GROUPNAME>POINTNAME>LABEL>FEATURE>NOM_VALUE>MIN_VALUE>MAX_VALUE>RMIN_VALUE>RMAX_VALUE>BMP_IMAGE>BMP_COL>BMP_ROW>"
    "ID>GAGE",
    "Front Page>P01>P01_Gap>Gap>4.0>3.5>4.5>0.0>9.0>door.png>120>80>D1>G1",
    "Front Page>P01>P01_Flush>Flush>0.0>-0.5>0.5>-5.0>5.0>door.png>120>80>D2>G1",
    "Hinge>P02>P02_Gap>Gap>3.0>2.5>3.5>0.0>9.0>hinge.png>40>50>D3>G1",
});

// Hood has no RMIN/RMAX, ID or GAGE columns, and its Front Page/P01 repeats Door's label P01_Gap,
// which the first test expects to be flagged ambiguous.
const QByteArray kHoodSeq = Lines({
    "$PROJECTNAME Hood",
    "$SHORTDESC Hood",
    "GROUPNAME>POINTNAME>LABEL>FEATURE>NOM_VALUE>MIN_VALUE>MAX_VALUE>BMP_IMAGE>BMP_COL>BMP_ROW",
    "Front Page>P01>P01_Gap>Gap>4.2>3.7>4.7>hood.png>100>90",
    "Front Page>P05>P05_Flush>Flush>0.0>-0.4>0.4>hood.png>200>60",
});

// The exact bytes Save must write for Door and Hood at kSaveTime: the keywords in this order, a
// header with SEQNAME and PROJECT in front and MIN_VALUE before NOM_VALUE, a TAB at the end of
// each line, and Hood's missing values left empty.
const QByteArray kDoorHoodMseq = Lines({
    "$FORMAT Std.fmt",
    "$DATE 11/28/2022@14:05:09",
    "$PROJECTNAME Door/Hood",
    "$PICKLIST Fields.uif",
    "$SEQFILES Door;Hood",
    "SEQNAME>PROJECT>GROUPNAME>POINTNAME>LABEL>FEATURE>MIN_VALUE>NOM_VALUE>MAX_VALUE>RMIN_VALUE>RMAX_VALUE>BMP_IMAGE>"
    "BMP_COL>BMP_ROW>BMLABELX>BMLABELY>SHORTDESC>ID>GAGE>",
    "Door>Door>Front Page>P01>P01_Gap>Gap>3.5>4.0>4.5>0.0>9.0>door.png>120>80>>>Door left>D1>G1>",
    "Door>Door>Front Page>P01>P01_Flush>Flush>-0.5>0.0>0.5>-5.0>5.0>door.png>120>80>>>Door left>D2>G1>",
    "Door>Door>Hinge>P02>P02_Gap>Gap>2.5>3.0>3.5>0.0>9.0>hinge.png>40>50>>>Door left>D3>G1>",
    "Hood>Hood>Front Page>P01>P01_Gap>Gap>3.7>4.2>4.7>>>hood.png>100>90>>>Hood>>>",
    "Hood>Hood>Front Page>P05>P05_Flush>Flush>-0.4>0.0>0.4>>>hood.png>200>60>>>Hood>>>",
});

// A fixed save time makes the $DATE line and so the whole saved file the same on every run.
const kx::TDateTime kSaveTime = kx::EncodeDateTime(2022, 11, 28, 14, 5, 9, 0);

// Rows as "SEQ,GROUPID,POINTID,CHARID,AMBIGUOUS,LABEL" in table order.
QStringList Ids(const TKXCharTable &table)
{
    // Shows SEQ name, the three ids, the ambiguity flag and the label per row, in the table's
    // order, so one string list pins both the numbering and the order.
    QStringList out;
    for (const TKXCharRow &r : table.Rows())
        out << QStringLiteral("%1,%2,%3,%4,%5,%6")
                   .arg(r[cfSeqName])
                   .arg(r.GroupID)
                   .arg(r.PointID)
                   .arg(r.CharID)
                   .arg(r.Ambiguous)
                   .arg(r[cfLabel]);
    return out;
}

// Writes Door.seq, Hood.seq, a format file and a pick list into a fresh temporary folder and
// points doc.Dir at it, so each test reads only its own copies.
struct Fixture
{
    kxtest::TempDir dir;
    TKXProjectDoc doc;
    Fixture()
    {
        dir.write("Door.seq", kDoorSeq);
        dir.write("Hood.seq", kHoodSeq);
        dir.write("Std.fmt", "$EXT=txt\r\n");
        dir.write("Fields.uif", "#FIELD 0\r\nOperator\r\n");
        doc.Dir = dir.path();
    }
    void LoadBoth() { ASSERT_TRUE(doc.LoadCheckedFiles({"Door.seq", "Hood.seq"})); }
    void OpenProject(const QString &name)
    {
        doc.FileName = name;
        ASSERT_TRUE(doc.LoadProjectFile());
    }
};

} // namespace

// Door gives Front Page group 1 with P01 characteristics 1 and 2, and Hinge group 2. Hood's Front
// Page matches group 1 and its P01 point 1, so its P01_Gap continues as characteristic 3 and is
// flagged, while P05 becomes point 2. KXMItems lists an empty choice first, then one layout per
// SEQ file.
TEST(KXProjectEditorDoc, NewProjectFromTwoSeqFilesAssignsIdsAndFlagsAmbiguous)
{
    Fixture f;
    f.LoadBoth();
    EXPECT_EQ(QStringList({"Door,1,1,1,0,P01_Gap", "Door,1,1,2,0,P01_Flush", "Door,2,1,1,0,P02_Gap",
                           "Hood,1,1,3,1,P01_Gap", "Hood,1,2,1,0,P05_Flush"}),
              Ids(f.doc.Table));
    EXPECT_EQ("Door/Hood", f.doc.ProjectName);
    EXPECT_EQ("Door;Hood", f.doc.FileFilter);
    EXPECT_EQ("Std.fmt", f.doc.Format);
    EXPECT_EQ("Fields.uif", f.doc.PickList);
    EXPECT_EQ(QStringList({"", "Door.kxm", "Hood.kxm"}), f.doc.KXMItems);
    const TKXCharRow &hood = f.doc.Table.Rows()[4];
    EXPECT_EQ("Hood", hood[cfShortDesc]);
    EXPECT_EQ("Hood", hood[cfProject]);
    EXPECT_EQ("200", hood[cfBmpCol]);
}

TEST(KXProjectEditorDoc, IdAssignmentTable)
{
    struct Case
    {
        const char *name;
        QByteArray seq;
        QStringList ids;
    };
    // The table is in id order, not file order: in the second case the repeated L1 comes after L3
    // as characteristic 3 of point P, flagged ambiguous, and point Q's L2 comes last.
    const Case cases[] = {
        {"lower-case header, empty label skipped, blank lines skipped",
         Lines({"groupname>pointname>label", "G>P>L1", "", "G>P>", "G>P>L2", "G>Q>L3", "H>P>L4"}),
         {"A,1,1,1,0,L1", "A,1,1,2,0,L2", "A,1,2,1,0,L3", "A,2,1,1,0,L4"}},
        {"a point met again later reuses its ids and continues its characteristic numbers",
         Lines({"GROUPNAME>POINTNAME>LABEL", "G>P>L1", "G>Q>L2", "G>P>L3", "G>P>L1"}),
         {"A,1,1,1,0,L1", "A,1,1,2,0,L3", "A,1,1,3,1,L1", "A,1,2,1,0,L2"}},
        {"group names compare without regard to case",
         Lines({"GROUPNAME>POINTNAME>LABEL", "Door>P>L1", "DOOR>P>L2"}),
         {"A,1,1,1,0,L1", "A,1,1,2,0,L2"}},
        {"computed columns in the file are not taken over",
         Lines({"GROUPNAME>POINTNAME>LABEL>CHARID>AMBIGUOUS", "G>P>L1>7>1", "G>P>L2>7>1"}),
         {"A,1,1,1,0,L1", "A,1,1,2,0,L2"}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.dir.write("A.seq", c.seq);
        ASSERT_TRUE(f.doc.LoadCheckedFiles({"A.seq"})) << c.name;
        EXPECT_EQ(c.ids, Ids(f.doc.Table)) << c.name;
    }
}

TEST(KXProjectEditorDoc, ReadingErrors)
{
    Fixture f;
    // A file without a GROUPNAME column and a missing file both throw EKXError, while a position
    // of 12.5 where an integer is needed throws EConvertError.
    f.dir.write("NoGroup.seq", Lines({"POINTNAME>LABEL", "P>L"}));
    f.dir.write("BadCol.seq", Lines({"GROUPNAME>POINTNAME>LABEL>BMP_COL", "G>P>L>12.5"}));
    EXPECT_THROW(f.doc.LoadCheckedFiles({"NoGroup.seq"}), EKXError);
    EXPECT_THROW(f.doc.LoadCheckedFiles({"BadCol.seq"}), EConvertError);
    EXPECT_THROW(f.doc.LoadCheckedFiles({"Missing.seq"}), EKXError);
}

TEST(KXProjectEditorDoc, EncodingsAndNamesWithBlanks)
{
    Fixture f;
    // The file without a BOM holds a byte that is no valid UTF-8 and is read in the code page, and
    // the file with a UTF-8 BOM is read as UTF-8. Names keep their blanks and lose the ".seq" in
    // SeqFiles and FileFilter.
    f.dir.write("Door Left.seq", "$PROJECTNAME T\xfcr\r\nGROUPNAME\tPOINTNAME\tLABEL\r\nSeitent\xfcr\tP\tL\r\n");
    f.dir.write("Bom.seq", "\xEF\xBB\xBFGROUPNAME\tPOINTNAME\tLABEL\r\nG\xC3\xA4\tP\tL\r\n");
    ASSERT_TRUE(f.doc.LoadCheckedFiles({"Bom.seq", "Door Left.seq"}));
    EXPECT_EQ(QString::fromUtf8("Tür"), f.doc.ProjectName);
    EXPECT_EQ("Bom;Door Left", f.doc.FileFilter);
    EXPECT_EQ(QStringList({"Bom", "Door Left"}), f.doc.SeqFiles);
    EXPECT_EQ(QString::fromUtf8("Gä"), f.doc.Table.Rows()[0][cfGroupName]);
    EXPECT_EQ(QString::fromUtf8("Seitentür"), f.doc.Table.Rows()[1][cfGroupName]);
}

TEST(KXProjectEditorDoc, CancelStopsTheWholeLoad)
{
    Fixture f;
    int calls = 0;
    // Update returns true twice and then false; in the progress order tested further down, the
    // third call is the one for P01_Flush, so only P01_Gap has been added.
    f.doc.Progress.Update = [&](int, int, const QString &) { return ++calls < 3; };
    EXPECT_FALSE(f.doc.LoadCheckedFiles({"Door.seq", "Hood.seq"}));
    EXPECT_EQ(1, f.doc.Table.Count()); // rows read before Cancel stay; Hood is not started
}

TEST(KXProjectEditorDoc, SaveReloadIsByteIdenticalAndTheProjectReaderAgrees)
{
    Fixture f;
    f.LoadBoth();
    const QString path = f.dir.file("DoorHood.mseq");
    // The first save must match the expected bytes exactly, and opening and saving that file again
    // must write the same bytes, so reading and writing agree column for column.
    f.doc.Save(path, kSaveTime);
    EXPECT_EQ(kDoorHoodMseq, kxtest::readBytes(path));

    // Opening the saved file and saving it unchanged writes the same bytes.
    TKXProjectDoc again;
    again.Dir = f.dir.path();
    again.FileName = "DoorHood.mseq";
    ASSERT_TRUE(again.LoadProjectFile());
    EXPECT_EQ(Ids(f.doc.Table), Ids(again.Table));
    EXPECT_EQ("Door/Hood", again.ProjectName);
    EXPECT_EQ(QStringList({"Door", "Hood"}), again.SeqFiles);
    again.Save(path, kSaveTime);
    EXPECT_EQ(kDoorHoodMseq, kxtest::readBytes(path));

    // The program's own project reader sees the same points and positions.
    const QStringList lines = KXProjectFile::ReadLines(path, feDefault);
    TKXProjectTableOptions options;
    options.FileType = pftMSEQ;
    options.SEQName = "DoorHood";
    TFeatureList points;
    KXProjectFile::ReadTable(lines, options, points);
    ASSERT_EQ(4, points.Count());
    const TFeature *p05 = points.Find("Hood", "Front Page", "P05");
    ASSERT_NE(nullptr, p05);
    EXPECT_EQ(1, p05->CharCount());
    const TChar *flush = p05->Chars().GetItem(0);
    EXPECT_EQ(200, flush->KX().BMP_Col());
    EXPECT_EQ(60, flush->KX().BMP_Row());
}

TEST(KXProjectEditorDoc, SavedValuesReadBackAndUnmanagedKeywordsStay)
{
    Fixture f;
    // Besides the keywords the editor manages, $SHORTDESC and $DEPENDS are unknown to it and must
    // be written back after $SEQFILES in their own order, and a format path with a folder must be
    // kept and offered in FormatItems.
    f.dir.write("P.mseq", Lines({"$FORMAT sub/Std.fmt", "$DATE 11/28/2022@14:05:09", "$PROJECTNAME P",
                                 "$PICKLIST Picklist.dat", "$SEQFILES A", "$SHORTDESC Door left", "$DEPENDS door.png",
                                 "SEQNAME>GROUPNAME>POINTNAME>LABEL>MIN_VALUE", "A>G 1>P>L>-12.3456789012"}));
    f.OpenProject("P.mseq");
    EXPECT_EQ("sub/Std.fmt", f.doc.Format);
    EXPECT_TRUE(f.doc.FormatItems.contains("sub/Std.fmt"));
    EXPECT_EQ("Picklist.dat", f.doc.PickList);
    const int id = f.doc.Table.Rows()[0].RowId;
    // SetCell refuses a TAB or a line break from the user, but a TAB already in a row must still
    // survive saving and reading back.
    EXPECT_FALSE(f.doc.SetCell(id, cfFeature, "a\tb"));
    EXPECT_FALSE(f.doc.SetCell(id, cfFeature, "a\r\nb"));
    f.doc.Table.Edit(id)->Text[cfFeature] = "a\tb"; // as if it had come from elsewhere
    ASSERT_TRUE(f.doc.SetCell(id, cfID, "\"quoted"));
    ASSERT_TRUE(f.doc.SetCell(id, cfGage, "  G 2 ")); // kept as it reads back: trimmed
    EXPECT_EQ("G 2", f.doc.Table.Find(id)->Text[cfGage]);
    f.doc.Save(f.dir.file("P.mseq"), kSaveTime);
    const QString text = kx::ReadTextFile(f.dir.file("P.mseq")).Text;
    EXPECT_TRUE(text.contains("$SEQFILES A\r\n$SHORTDESC Door left\r\n$DEPENDS door.png\r\nSEQNAME"))
        << qPrintable(text);

    TKXProjectDoc again;
    again.Dir = f.dir.path();
    again.FileName = "P.mseq";
    ASSERT_TRUE(again.LoadProjectFile());
    ASSERT_EQ(1, again.Table.Count());
    const TKXCharRow &row = again.Table.Rows()[0];
    // The minimum is kept as its text with every digit, not reformatted as a number.
    EXPECT_EQ("-12.3456789012", row[cfMinValue]);
    EXPECT_EQ("a\tb", row[cfFeature]);
    EXPECT_EQ("\"quoted", row[cfID]);
    EXPECT_EQ("G 2", row[cfGage]);
    EXPECT_EQ("G 1", row[cfGroupName]);
    EXPECT_EQ("sub/Std.fmt", again.Format);
}

TEST(KXProjectEditorDoc, FailedSaveLeavesOldFilesIntact)
{
    Fixture f;
    f.LoadBoth();
    const QByteArray oldProject = "old project\r\n";
    const QByteArray oldLayout = "[Default]\r\nScope=0\r\n";
    const QString path = f.dir.write("DoorHood.mseq", oldProject);
    f.dir.write("DoorHood.kxm", oldLayout);
    {
        // While the override is alive every layout write throws, so Save fails on the layout file;
        // the old project and layout must then keep their bytes.
        kx::IniWriterOverride failing([](const QString &, QByteArrayView) { throw EInOutError("disk full"); });
        EXPECT_THROW(f.doc.Save(path, kSaveTime), EKXError);
    }
    EXPECT_EQ(oldProject, kxtest::readBytes(path));
    EXPECT_EQ(oldLayout, kxtest::readBytes(f.dir.file("DoorHood.kxm")));
    // A folder that is gone cannot be written either.
    EXPECT_THROW(f.doc.Save(f.dir.file("gone/DoorHood.mseq"), kSaveTime), EKXError);
}

TEST(KXProjectEditorDoc, AProjectFileTheDiskCannotTakeLeavesTheOldOne)
{
    Fixture f;
    f.LoadBoth();
    // Mounts a 64 KiB file system at "full" and fills it, so a write there runs out of room;
    // without permission to mount, the test is skipped.
    kxtest::SmallDisk disk(f.dir.file("full"), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    const QByteArray oldProject = "old project\r\n";
    const QString path = f.dir.write("full/DoorHood.mseq", oldProject);
    disk.Fill();
    // The layout file is written first and fine; then the project file finds no room.
    kx::IniWriterOverride layoutWritten([](const QString &, QByteArrayView) {});
    try {
        f.doc.Save(path, kSaveTime);
        ADD_FAILURE() << "saved";
    } catch (const EInOutError &error) {
        EXPECT_TRUE(error.Message().contains("No space left on device")) << error.what();
    }
    EXPECT_EQ(oldProject, kxtest::readBytes(path));
    // Listing hidden files too shows that the failed save left no other file beside the old
    // project and the filler.
    EXPECT_EQ(QDir(f.dir.file("full")).entryList(QDir::Files | QDir::Hidden), (QStringList{"DoorHood.mseq", "filler"}));
}

TEST(KXProjectEditorDoc, LayoutFileTakesSectionsFromTheSeqLayouts)
{
    Fixture f;
    // Door.kxm brings page and point sections. In its "Front Page|0" only the keys for the
    // project's point P01 and label P01_Gap are expected to be taken over, and Other is left out;
    // Hood's P05 section comes from Hood.kxm.
    f.dir.write("Door.kxm",
                "[Front Page]\r\nTitle=Door\r\n[P01]\r\nX=1\r\n[Front Page|0]\r\nP01=5\r\nP01_Gap=6\r\nOther=7\r\n");
    f.dir.write("Hood.kxm", "[P05]\r\nY=2\r\n");
    f.LoadBoth();
    f.doc.KXMFile = "Door.kxm";
    f.doc.Save(f.dir.file("DoorHood.mseq"), kSaveTime);
    kx::TMemIniFile layout(f.dir.file("DoorHood.kxm"));
    // The saved layout's Default section must hold Scope=1.
    EXPECT_EQ(1, layout.ReadInteger("Default", "Scope", 0));
    EXPECT_EQ("Door", layout.ReadString("Front Page", "Title", ""));
    EXPECT_EQ("1", layout.ReadString("P01", "X", ""));
    EXPECT_EQ("2", layout.ReadString("P05", "Y", ""));
    EXPECT_EQ("5", layout.ReadString("Front Page|0", "P01", ""));
    EXPECT_EQ("6", layout.ReadString("Front Page|0", "P01_Gap", ""));
    EXPECT_FALSE(layout.ValueExists("Front Page|0", "Other"));
}

namespace {

// The example's project folder: Door.seq and its companions, with Door.kxm, the
// layout of every page of the project in every layout.
struct ExampleFixture
{
    kxtest::TempDir dir;
    TKXProjectDoc doc;
    ExampleFixture()
    {
        EXPECT_TRUE(kxtest::copyExample(
            dir.path(), {"Door.seq", "Door.fmt", "Door.uif", "Door.kxm", "door.kxb", "bonnet.png", "logo.png"}));
        // Door.kxm is chosen as the layout file, the one whose first page is taken whole when the
        // project is saved.
        doc.Dir = dir.path();
        EXPECT_TRUE(doc.LoadCheckedFiles({"Door.seq"}));
        doc.KXMFile = "Door.kxm";
    }
};

// The objects of the group pages of a layout file as "section|key=value", in the
// order of the sections' names and, within a section, in the file's (drawing) order;
// the dashboards (shared by every page) and the first page (the chosen layout's,
// taken whole) left out.
QStringList GroupPageObjects(const QString &layoutFile)
{
    kx::TMemIniFile ini(layoutFile);
    QStringList sections = ini.ReadSections();
    // Sections are sorted by name so that two files compare equal whatever the order of their
    // sections; keys within a section keep the file's order, the drawing order.
    sections.sort();
    QStringList out;
    for (const QString &section : sections) {
        if (section == "Default" || section == "Front Page" || section.startsWith("Dashboard|"))
            continue;
        for (const QString &key : ini.ReadSection(section))
            out << section + "|" + key + "=" + ini.ReadString(section, key, "");
    }
    return out;
}

// What the page renderer shows of a project's own page objects: page, layout, name
// and bounds of each, every page in every feature layout.
QStringList RenderedObjects(const QString &projectFile, const QString &layoutFile)
{
    TKXProject project;
    TKXProjectSettings settings;
    // The project is read with its own folder as SEQ folder, so the files it names are found
    // beside it.
    settings.SeqDir = QFileInfo(projectFile).absolutePath();
    project.ApplySettings(settings);
    EXPECT_TRUE(project.LoadFromFile(projectFile).IsEmpty()) << projectFile.toStdString();
    TKXReport report(&project);
    report.ApplySettings({settings.SeqDir, 1, QString()});
    report.SetKXMFileName(layoutFile);
    QStringList out;
    // Page numbers run from 1 and the group index from 0, so each page is shown in all five
    // feature layouts and its objects are recorded with their bounds.
    for (int page = 1; page <= project.GroupCount(); ++page) {
        project.SetGroupIndex(page - 1);
        report.SetPageNo(page);
        for (TObjType layout : {otFeatTable, otLineChart, otStatsTable, otProfileChart, otTrendChartGroup}) {
            report.SetLayout(layout);
            report.LoadObjects();
            for (int i = 0; i < report.ObjectCount(); ++i) {
                const TKXCustomObj *obj = report.Objects().GetItem(i);
                const TRect b = obj->BoundsRect();
                out << QString("%1 %2 %3 (%4 %5 %6 %7)")
                           .arg(page)
                           .arg(int(layout))
                           .arg(obj->ObjName())
                           .arg(b.Left)
                           .arg(b.Top)
                           .arg(b.Right)
                           .arg(b.Bottom);
            }
        }
    }
    return out;
}

} // namespace

// A project made from the example's SEQ file keeps the example's layout: every object
// of every page stands where it stood, with its size and settings, in every layout.
TEST(KXProjectEditorDoc, ANewProjectKeepsTheLayoutOfItsSeqFile)
{
    ExampleFixture f;
    const QString before = f.dir.file("Door.kxm");
    const QStringList shown = RenderedObjects(f.dir.file("Door.seq"), before);
    // One known object checks that the renderer really draws from the layout, and more than 100
    // objects keep the comparisons below from passing on near-empty lists.
    ASSERT_TRUE(shown.contains("2 2 Door|Front Door|D01 (118 965 542 1248)"));
    const QStringList seqPages = GroupPageObjects(before);
    ASSERT_GT(seqPages.size(), 100);

    f.doc.Save(f.dir.file("DoorSet.mseq"), kSaveTime);
    EXPECT_EQ(GroupPageObjects(f.dir.file("DoorSet.kxm")), seqPages);
    kx::TMemIniFile door(before);
    kx::TMemIniFile saved(f.dir.file("DoorSet.kxm"));
    // The first page is compared value for value, and the rendered objects of the saved project
    // must equal those of Door.seq with Door.kxm on every page and layout.
    EXPECT_EQ(saved.ReadSectionValues("Front Page"), door.ReadSectionValues("Front Page"));
    EXPECT_EQ(RenderedObjects(f.dir.file("DoorSet.mseq"), f.dir.file("DoorSet.kxm")), shown);
}

// The objects follow a row's names as the editor leaves them: a renamed group, a
// renamed point, cleared SEQ names; a moved point keeps its object.
TEST(KXProjectEditorDoc, ObjectsFollowTheNamesTheRowsGetInTheEditor)
{
    TKXCharFilter door;
    door.SeqName = "Door";
    const struct
    {
        const char *name;
        std::function<void(TKXProjectDoc &)> edit;
        // Where an object of Door.kxm ("section|key=value") is in the new layout.
        std::function<QString(QString)> moved;
    } cases[] = {
        {"rename group", [&](TKXProjectDoc &doc) { EXPECT_TRUE(doc.RenameGroup(door, "Front Door", "Doors")); },
         [](QString o) { return o.replace("Front Door|", "Doors|"); }},
        {"move point", [](TKXProjectDoc &doc) { EXPECT_TRUE(doc.MovePoint("Bonnet", "B08", "Bonnet", "B01")); },
         [](QString o) { return o; }},
        {"clear SEQ names", [](TKXProjectDoc &doc) { doc.ClearSeqNames({}); },
         [](QString o) { return o.replace("|Door|", "||"); }},
        {"rename point",
         [](TKXProjectDoc &doc) {
             // The loop walks a copy of the rows, since SetCell changes the table that it would
             // otherwise be walking.
             for (const TKXCharRow &row : std::vector<TKXCharRow>(doc.Table.Rows()))
                 if (row[cfPointName] == "D07") {
                     EXPECT_TRUE(doc.SetCell(row.RowId, cfPointName, "D07a"));
                 }
         },
         [](QString o) { return o.replace("|D07=", "|D07a="); }},
    };
    // Each case starts from a fresh example folder. The expected objects are Door.kxm's own,
    // renamed as the edit renames them, and both lists are sorted again because a renamed section
    // changes where its objects fall in name order.
    for (const auto &c : cases) {
        ExampleFixture f;
        c.edit(f.doc);
        f.doc.Save(f.dir.file("DoorSet.mseq"), kSaveTime);
        QStringList expected;
        for (const QString &o : GroupPageObjects(f.dir.file("Door.kxm")))
            expected << c.moved(o);
        QStringList saved = GroupPageObjects(f.dir.file("DoorSet.kxm"));
        std::sort(expected.begin(), expected.end());
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, expected) << c.name;
    }
}

// Editing a project takes its objects from its own layout file, where its pages were
// arranged, not again from its SEQ files' layouts.
TEST(KXProjectEditorDoc, AnEditedProjectKeepsItsOwnArrangement)
{
    ExampleFixture f;
    const QString path = f.dir.file("DoorSet.mseq");
    f.doc.Save(path, kSaveTime);
    // An object string for D01 on page section "Front Door|2" that differs from Door.kxm's,
    // written into the saved layout before the project is edited.
    const QString moved =
        "None,(),2,15,(Arial900),,,,,,,(542 1106),0,14,,,,,,,,,,,,,E5FFFFFF,(200 900 624 1183),0,4.0.0";
    {
        kx::TMemIniFile layout(f.dir.file("DoorSet.kxm"));
        layout.WriteString("Front Door|2", "Door|Front Door|D01", moved);
        layout.UpdateFile();
    }
    TKXProjectDoc edit;
    // In EditProject mode the page objects come from the project's own DoorSet.kxm, so the object
    // moved above must follow the renamed group to "Doors|2" as written.
    edit.Mode = TKXProjectDoc::EditProject;
    edit.Dir = f.dir.path();
    edit.FileName = "DoorSet.mseq";
    ASSERT_TRUE(edit.LoadProjectFile());
    TKXCharFilter door;
    door.SeqName = "Door";
    ASSERT_TRUE(edit.RenameGroup(door, "Front Door", "Doors"));
    edit.Save(path, kSaveTime);

    kx::TMemIniFile layout(f.dir.file("DoorSet.kxm"));
    EXPECT_EQ(layout.ReadString("Doors|2", "Door|Doors|D01", ""), moved);
    kx::TMemIniFile seq(f.dir.file("Door.kxm"));
    // Objects of other layouts and the group picture were never changed in DoorSet.kxm, so they
    // must still equal Door.kxm's.
    EXPECT_EQ(layout.ReadString("Doors|4", "Door|Doors|D01", ""),
              seq.ReadString("Front Door|4", "Door|Front Door|D01", "x"));
    EXPECT_EQ(layout.ReadString("Doors|2", "GroupImage", ""), seq.ReadString("Front Door|2", "GroupImage", "x"));
}

TEST(KXProjectEditorDoc, EveryCommandIsUndoneExactly)
{
    Fixture f;
    f.LoadBoth();
    // Finds a row by SEQ name and label; 0 means not found, which the commands then pass on as a
    // row id.
    const auto rowId = [&](const char *seq, const char *label) {
        for (const TKXCharRow &r : f.doc.Table.Rows())
            if (r[cfSeqName] == seq && r[cfLabel] == label)
                return r.RowId;
        return 0;
    };
    TKXCharFilter door;
    door.SeqName = "Door";
    TKXCharFilter p01;
    p01.SeqName = "Door";
    p01.GroupName = "Front Page";
    p01.PointName = "P01";
    const std::vector<std::pair<const char *, std::function<void()>>> commands = {
        {"move down", [&] { EXPECT_TRUE(f.doc.MoveChar(rowId("Door", "P01_Gap"), true)); }},
        {"move up", [&] { EXPECT_TRUE(f.doc.MoveChar(rowId("Door", "P01_Flush"), false)); }},
        {"delete rows", [&] { EXPECT_TRUE(f.doc.DeleteRows({rowId("Door", "P02_Gap")})); }},
        {"delete node", [&] { EXPECT_TRUE(f.doc.DeleteView(door)); }},
        {"move group", [&] { EXPECT_TRUE(f.doc.MoveGroup("Hinge", "Front Page")); }},
        {"move point", [&] { EXPECT_TRUE(f.doc.MovePoint("Front Page", "P05", "Front Page", "P01")); }},
        {"rename", [&] { EXPECT_TRUE(f.doc.RenameGroup(door, "Front Page", "Front")); }},
        {"clear SEQ names", [&] { f.doc.ClearSeqNames({}); }},
        {"clear group names", [&] { f.doc.ClearGroupNames(door); }},
        {"merge", [&] { f.doc.MergeAmbiguous({}); }},
        {"picture", [&] { f.doc.SetPicture(p01, "x.png"); }},
        {"position", [&] { f.doc.SetPointPosition(p01, 3, 4); }},
        {"cell", [&] { EXPECT_TRUE(f.doc.SetCell(rowId("Door", "P02_Gap"), cfGroupName, "*")); }},
        {"add",
         [&] {
             f.dir.write("C.seq", Lines({"GROUPNAME>POINTNAME>LABEL", "Hinge>P09>L9"}));
             EXPECT_EQ(1, f.doc.AddChars("C", {0}));
         }},
    };
    // Each command starts from the table the previous one left after its Undo, that is the table
    // as loaded. It must change the rows, and Undo must bring back every row field by field, ids
    // and flags included.
    for (const auto &[name, run] : commands) {
        const std::vector<TKXCharRow> before = f.doc.Table.Rows();
        run();
        EXPECT_NE(before, f.doc.Table.Rows()) << name;
        EXPECT_TRUE(f.doc.Undo()) << name;
        EXPECT_EQ(before, f.doc.Table.Rows()) << name;
    }
}

TEST(KXProjectEditorDoc, CommandResults)
{
    Fixture f;
    f.LoadBoth();
    // Move down swaps the ids, so the flush now comes first.
    const int gap = f.doc.Table.Rows()[0].RowId;
    // Moving down swaps the characteristic ids of the two rows, so the table in id order now
    // starts with P01_Flush and P01_Gap has id 2.
    ASSERT_TRUE(f.doc.MoveChar(gap, true));
    EXPECT_EQ("P01_Flush", f.doc.Table.Rows()[0][cfLabel]);
    EXPECT_EQ(2, f.doc.Table.Find(gap)->CharID);
    // The last characteristic of a point does not move into the next point.
    EXPECT_FALSE(f.doc.MoveChar(gap, true));

    // Moving a group renumbers it in every SEQ file.
    ASSERT_TRUE(f.doc.MoveGroup("Hinge", "Front Page"));
    // Hinge takes group 1 and Front Page group 2, both in Door and in Hood, and characteristic and
    // point ids stay as they were.
    EXPECT_EQ(QStringList({"Door,1,1,1,0,P02_Gap", "Door,2,1,1,0,P01_Flush", "Door,2,1,2,0,P01_Gap",
                           "Hood,2,1,3,1,P01_Gap", "Hood,2,2,1,0,P05_Flush"}),
              Ids(f.doc.Table));
    // A group name that does not exist changes nothing and returns false.
    EXPECT_FALSE(f.doc.MoveGroup("Nope", "Hinge"));

    // Merge keeps the first occurrence for every SEQ file and removes the later one.
    f.doc.MergeAmbiguous({});
    // Of the two P01_Gap rows the first, Door's, is kept with its SEQ name cleared, which puts it
    // first in the table, and Hood's flagged copy is removed.
    EXPECT_EQ(
        QStringList({",2,1,2,0,P01_Gap", "Door,1,1,1,0,P02_Gap", "Door,2,1,1,0,P01_Flush", "Hood,2,2,1,0,P05_Flush"}),
        Ids(f.doc.Table));
    // The kept row takes the project's name, "Door/Hood", in its PROJECT field.
    EXPECT_EQ("Door/Hood", f.doc.Table.Rows()[0][cfProject]);
}

TEST(KXProjectEditorDoc, MergeNeverDeletesTheLastCopy)
{
    Fixture f;
    f.LoadBoth();
    // the first occurrence is gone: the flagged copy stays, unflagged, for every SEQ file
    for (const TKXCharRow &r : f.doc.Table.Rows())
        if (r[cfSeqName] == "Door" && r[cfLabel] == "P01_Gap")
            f.doc.DeleteRows({r.RowId});
    // With Door's row deleted, Hood's flagged copy is the only one left, so the merge must keep it
    // and clear its SEQ name and ambiguity flag.
    f.doc.MergeAmbiguous({});
    int copies = 0;
    for (const TKXCharRow &r : f.doc.Table.Rows())
        if (r[cfLabel] == "P01_Gap") {
            ++copies;
            EXPECT_EQ("", r[cfSeqName]);
            EXPECT_EQ(0, r.Ambiguous);
        }
    EXPECT_EQ(1, copies);
}

TEST(KXProjectEditorDoc, ReloadUpdatesSpecsAndKeepsNames)
{
    Fixture f;
    f.LoadBoth();
    TKXCharFilter hood;
    hood.SeqName = "Hood";
    // Hood's rows get another picture first, so the positions read again from hood.png rows below
    // must not replace theirs.
    f.doc.SetPicture(hood, "other.png");
    f.dir.write(
        "Hood.seq",
        Lines({"$PROJECTNAME Hood",
               "GROUPNAME>POINTNAME>LABEL>FEATURE>NOM_VALUE>MIN_VALUE>MAX_VALUE>BMP_IMAGE>BMP_COL>BMP_ROW>SHORTDESC",
               "Front Page>P01>P01_Gap>Gap>4.2>3.6>4.7>hood.png>1>1>Hood front",
               "Front Page>P05>P05_Flush>Flush>0.0>-0.4>0.4>hood.png>2>2>"}));
    ASSERT_TRUE(f.doc.ReloadSeqFiles());
    const TKXCharRow &gap = f.doc.Table.Rows()[3];
    const TKXCharRow &flush = f.doc.Table.Rows()[4];
    // The new minimum and short description are taken over and the row is marked with ReadState 1;
    // the position stays 100 because the row's picture differs from the file's.
    EXPECT_EQ("3.6", gap[cfMinValue]);
    EXPECT_EQ("100", gap[cfBmpCol]); // another picture: the position stays
    EXPECT_EQ("Hood front", gap[cfShortDesc]);
    EXPECT_EQ(1, gap.ReadState);
    // An empty short description in the file keeps the row's "Hood", and a row with nothing taken
    // over keeps ReadState 0, as do Door's rows.
    EXPECT_EQ("Hood", flush[cfShortDesc]); // no value anywhere: kept
    EXPECT_EQ(0, flush.ReadState);
    EXPECT_EQ(0, f.doc.Table.Rows()[0].ReadState);
}

TEST(KXProjectEditorDoc, AddCharsSkipsDuplicatesAndBlankLines)
{
    Fixture f;
    f.LoadBoth();
    // the lines after keywords and header, numbered from 0 as the dialog lists them
    const auto lines = f.doc.ReadSeqLines("Door");
    ASSERT_EQ(3, lines.Lines.size());
    f.dir.write("More.seq", Lines({"$PROJECTNAME More", "$SHORTDESC More", "GROUPNAME>POINTNAME>LABEL",
                                   "Hinge>P02>P02_Gap", "Hinge>P03>P02_Gap", "", "Hinge>P03>>x", "$DATE 11/28/2022"}));
    EXPECT_EQ(2, f.doc.AddChars("More.seq", {0, 1, 2, 3, 1, 4}));
    EXPECT_EQ(QStringList({"Door", "Hood", "More"}), f.doc.SeqFiles);
    EXPECT_EQ(QStringList({"More,2,1,2,0,P02_Gap", "More,2,2,1,0,P02_Gap"}), Ids(f.doc.Table).mid(5, 2));
    EXPECT_EQ("More", f.doc.Table.Rows()[5][cfShortDesc]);
}

TEST(KXProjectEditorDoc, ProjectFieldNames)
{
    // Project columns are numbered 0 to 18, and a number outside that range gives an empty name.
    EXPECT_EQ("SEQNAME", KXProjectEditor::ProjectFieldName(0));
    EXPECT_EQ("GAGE", KXProjectEditor::ProjectFieldName(18));
    EXPECT_EQ("", KXProjectEditor::ProjectFieldName(19));
    EXPECT_EQ("", KXProjectEditor::ProjectFieldName(-1));
}

TEST(KXProjectEditorDoc, AFailedReadLeavesTheProjectExactlyAsItWas)
{
    // The second data row of Bad.seq has a position that is no integer.
    const QByteArray bad = Lines({"$PROJECTNAME Bad", "GROUPNAME>POINTNAME>LABEL>BMP_COL", "G>P>L1>1", "G>P>L2>12.5"});
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> run;
    };
    const Case cases[] = {
        {"ticking a file",
         [](Fixture &f) {
             f.doc.LoadCheckedFiles({"Door.seq", "Hood.seq", "Bad.seq"});
         }},
        {"adding characteristics",
         [](Fixture &f) {
             f.doc.AddChars("Bad", {0, 1});
         }},
        {"reloading from the SEQ files",
         [&](Fixture &f) {
             // Door's new limit is read before Hood's bad row ends the reading.
             f.dir.write("Door.seq", QByteArray(kDoorSeq).replace(">3.5>", ">3.4>"));
             f.dir.write("Hood.seq",
                         Lines({"GROUPNAME>POINTNAME>LABEL>BMP_IMAGE>BMP_COL", "Front Page>P01>P01_Gap>hood.png>1.5"}));
             f.doc.ReloadSeqFiles();
         }},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.dir.write("Bad.seq", bad);
        f.LoadBoth();
        // One edit made before the failing read, so the test can check that the undo history is
        // neither lost nor added to.
        ASSERT_TRUE(f.doc.SetCell(f.doc.Table.Rows()[0].RowId, cfFeature, "edited"));
        const std::vector<TKXCharRow> rows = f.doc.Table.Rows();
        // Each case must throw EConvertError and leave the rows, names, file lists, format and
        // layouts as they were.
        EXPECT_THROW(c.run(f), EConvertError) << c.name;
        EXPECT_EQ(rows, f.doc.Table.Rows()) << c.name;
        EXPECT_EQ("Door/Hood", f.doc.ProjectName) << c.name;
        EXPECT_EQ(QStringList({"Door", "Hood"}), f.doc.SeqFiles) << c.name;
        EXPECT_EQ("Door;Hood", f.doc.FileFilter) << c.name;
        EXPECT_EQ("Std.fmt", f.doc.Format) << c.name;
        EXPECT_EQ(QStringList({"", "Door.kxm", "Hood.kxm"}), f.doc.KXMItems) << c.name;
        // the edit before is still the one Undo takes back
        ASSERT_EQ(1, f.doc.Table.UndoCount()) << c.name;
        EXPECT_TRUE(f.doc.Undo());
        EXPECT_EQ("Gap", f.doc.Table.Rows()[0][cfFeature]) << c.name;
    }
}

TEST(KXProjectEditorDoc, RowsTooShortForARequiredColumnAreErrors)
{
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> run;
        const char *message;
    };
    const Case cases[] = {
        {"loading",
         [](Fixture &f) {
             f.doc.LoadCheckedFiles({"Door.seq", "Short.seq"});
         },
         "Line 4 of Short.seq has 2 fields: too few to reach the column LABEL"},
        {"adding",
         [](Fixture &f) {
             f.doc.AddChars("Short", {0, 1, 2});
         },
         "Line 4 of Short.seq has 2 fields: too few to reach the column LABEL"},
        {"reloading, where the picture is required too",
         [](Fixture &f) {
             f.dir.write("Hood.seq", Lines({"GROUPNAME>POINTNAME>LABEL>BMP_IMAGE", "", "Front Page>P01>P01_Gap"}));
             f.doc.ReloadSeqFiles();
         },
         "Line 3 of Hood.seq has 3 fields: too few to reach the column BMP_IMAGE"},
    };
    for (const Case &c : cases) {
        Fixture f;
        // a blank line is no row; a row that stops before the label is a broken one
        f.dir.write("Short.seq", Lines({"GROUPNAME>POINTNAME>LABEL", "G>P>L1", "", "G>P"}));
        f.LoadBoth();
        const std::vector<TKXCharRow> rows = f.doc.Table.Rows();
        try {
            c.run(f);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EKXError &e) {
            // The message must name the file, its line, the number of fields and the first column
            // out of reach, and the table must stay as before.
            EXPECT_EQ(c.message, e.Message()) << c.name;
        }
        EXPECT_EQ(rows, f.doc.Table.Rows()) << c.name;
    }
}

namespace {

// Records what a reading shows: "+bar max caption", "bar position caption", "-".
struct TProgressRecorder
{
    QStringList events;
    int bars = 0;
    TKXEditorProgress Progress()
    {
        TKXEditorProgress p;
        // AddBar records the bar's range and caption and returns its index; bars counts how deep
        // the bars are nested, so RemoveBar must bring it back to 0.
        p.AddBar = [this](int max, const QString &caption) {
            events << QStringLiteral("+%1 0..%2 %3").arg(bars).arg(max).arg(caption);
            return bars++;
        };
        p.Update = [this](int bar, int position, const QString &caption) {
            events << QStringLiteral("%1 %2 %3").arg(bar).arg(position).arg(caption);
            return true;
        };
        p.RemoveBar = [this] {
            events << "-";
            --bars;
        };
        return p;
    }
};

} // namespace

TEST(KXProjectEditorDoc, ProgressBarsRunOverLinesAndFiles)
{
    Fixture f;
    TProgressRecorder recorder;
    f.doc.Progress = recorder.Progress();
    f.LoadBoth();
    // one bar per file over its lines, moved to the line of each row
    EXPECT_EQ(QStringList({"+0 0..9 Open...", "0 0 Open...", "0 6 Front Page | P01_Gap", "0 7 Front Page | P01_Flush",
                           "0 8 Hinge | P02_Gap", "-", "+0 0..5 Open...", "0 0 Open...", "0 3 Front Page | P01_Gap",
                           "0 4 Front Page | P05_Flush", "-"}),
              recorder.events);

    // Reloading: an outer bar over the files, an inner one over each file's lines.
    recorder.events.clear();
    ASSERT_TRUE(f.doc.ReloadSeqFiles());
    // Reloading nests a bar of the file's lines inside a bar over the two files, captions carrying
    // the SEQ name; the final check on bars shows each bar was removed.
    EXPECT_EQ(
        QStringList({"+0 0..2 ", "0 0 Door", "+1 0..9 ", "1 6 Door | Front Page | P01_Gap",
                     "1 7 Door | Front Page | P01_Flush", "1 8 Door | Hinge | P02_Gap", "-", "0 1 Hood", "+1 0..5 ",
                     "1 3 Hood | Front Page | P01_Gap", "1 4 Hood | Front Page | P05_Flush", "-", "-"}),
        recorder.events);
    EXPECT_EQ(0, recorder.bars);
}

namespace {

// The values of the project file's columns, PROJECT aside (a row without one takes the
// file's project name when read), one row a line, sorted.
QStringList SavedValues(const TKXCharTable &table)
{
    // One line per row with every project column except PROJECT, joined with '|' and sorted, so
    // the comparison does not depend on row order.
    QStringList rows;
    for (const TKXCharRow &r : table.Rows()) {
        QStringList values;
        for (int c = 0; c < KXProjectEditor::ProjectFieldCount; ++c)
            if (KXProjectEditor::ProjectField(c) != cfProject)
                values << r[KXProjectEditor::ProjectField(c)];
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

// Reads the text as a SEQ file, saves the project and reads the saved text again.
void ExpectRoundTrip(const QString &seqText, const char *name)
{
    TKXProjectDoc doc;
    int counter = 0;
    // The counter starts at 0 for each reading, and FileFilter is set from SeqFiles before the
    // project text is built.
    ASSERT_TRUE(doc.LoadSeqLines("X.seq", kx::SplitLines(seqText), counter)) << name;
    doc.FileFilter = TKXProjectDoc::JoinSeqNames(doc.SeqFiles);
    const QString saved = doc.ProjectFileText(kSaveTime);
    TKXProjectDoc again;
    again.Mode = TKXProjectDoc::EditProject;
    counter = 0;
    // The saved text is read back in EditProject mode as a project file; a non-empty table and
    // equal values show that nothing was lost or changed by quoting.
    ASSERT_TRUE(again.LoadSeqLines("X.mseq", kx::SplitLines(saved), counter)) << name;
    EXPECT_FALSE(doc.Table.IsEmpty()) << name;
    EXPECT_EQ(SavedValues(doc.Table), SavedValues(again.Table)) << name << "\n" << qPrintable(saved);
}

} // namespace

TEST(KXProjectEditorDoc, ASavedProjectReadsBackAsSaved)
{
    // Values the saver has to write in apostrophes or quotes, as they come from a SEQ file.
    ExpectRoundTrip(QString::fromUtf8(Lines({"GROUPNAME>POINTNAME>LABEL>FEATURE>ID", "G>'P'>''>a$D$Ab>x", "G>P>'L>'>'",
                                             "G>P2>L2>$D$A>''''", "$G>P3>L3>>", "G>\"P4\">L4>\"a\"\"b\">c\"d"})),
                    "apostrophes, quotes and the line-break code");
    // A lone CR ends the header; what follows it is a row of quotes (and, in the whole
    // of this fuzzed file, a row too short to hold a label, which is refused).
    const QByteArray fuzzed = QByteArray::fromHex(
        "2450524f4a4543544e414d4520446f6f720d0a2453484f52544445534320446f6f72206c6566740d0a47524f55504e414d4509504f"
        "494e544e414d45094c4142454c094d494e5f56414c554509424d505f434f4c0d0927279d27272709272709090a46726f6e31320927"
        "300d0a46726f6e7420506167");
    // Only the bytes before "Fron12" are used, so this round trip leaves out the short row that
    // the full bytes below must be refused for.
    ExpectRoundTrip(kx::DecodeText(fuzzed.first(fuzzed.indexOf("Fron12"))).Text, "quotes after a lone CR");
    TKXProjectDoc doc;
    int counter = 0;
    EXPECT_THROW(doc.LoadSeqLines("X.seq", kx::SplitLines(kx::DecodeText(fuzzed).Text), counter), EKXError);
}

TEST(KXProjectEditorDoc, UndoKeepsWhatCommandsChangeWithinItsBudget)
{
    Fixture f;
    QByteArray seq = Lines({"GROUPNAME>POINTNAME>LABEL>FEATURE>BMP_IMAGE>BMP_COL>BMP_ROW"});
    // 2000 rows: 20 groups of 100, points of five characteristics, each with its own position.
    for (int i = 0; i < 2000; ++i)
        seq += QStringLiteral("G%1\tP%2\tL%3\tGap\tdoor.png\t%3\t%3\r\n").arg(i / 100).arg(i / 5).arg(i).toUtf8();
    f.dir.write("Big.seq", seq);
    ASSERT_TRUE(f.doc.LoadCheckedFiles({"Big.seq"}));
    const std::vector<TKXCharRow> loaded = f.doc.Table.Rows();

    // A cell edit keeps the old value, not a copy of the 2,000 rows.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(f.doc.SetCell(f.doc.Table.Rows()[(i * 7) % 2000].RowId, i % 2 ? cfFeature : cfMinValue,
                                  QString::number(i)));
    // 200 single-cell edits are 200 undo steps, yet together they stay under 200 KiB, far less
    // than 200 copies of 2000 rows would need.
    EXPECT_EQ(200, f.doc.Table.UndoCount());
    EXPECT_LT(f.doc.Table.UndoBytes(), 200 * 1024);
    while (f.doc.Undo()) {
    }
    EXPECT_EQ(loaded, f.doc.Table.Rows());

    // Commands beyond the budget forget the oldest; the newest is always kept.
    f.doc.SetPicture({}, "a.png");
    const qsizetype onePicture = f.doc.Table.UndoBytes();
    // A budget of two and a half pictures holds two picture commands, so the oldest of three is
    // forgotten; a budget of 1 byte still keeps the newest.
    f.doc.Table.SetUndoBudget(onePicture * 5 / 2);
    f.doc.SetPicture({}, "b.png");
    f.doc.SetPicture({}, "c.png");
    EXPECT_EQ(2, f.doc.Table.UndoCount());
    EXPECT_LE(f.doc.Table.UndoBytes(), onePicture * 5 / 2);
    f.doc.Table.SetUndoBudget(1);
    EXPECT_EQ(1, f.doc.Table.UndoCount());
    EXPECT_TRUE(f.doc.Undo());
    // Undoing the newest, c.png, brings back b.png, and nothing older is left to undo.
    EXPECT_EQ("b.png", f.doc.Table.Rows()[0][cfBmpImage]);
    EXPECT_FALSE(f.doc.Undo());
}

TEST(KXProjectEditorDoc, CommandsUndoneInTurnBringBackEveryTableBetween)
{
    Fixture f;
    f.LoadBoth();
    f.dir.write("C.seq", Lines({"GROUPNAME>POINTNAME>LABEL", "Hinge>P09>L9", "Aa>P1>L1"}));
    const auto first = [&](const char *label) {
        for (const TKXCharRow &r : f.doc.Table.Rows())
            if (r[cfLabel] == label)
                return r.RowId;
        return 0;
    };
    TKXCharFilter hood;
    hood.SeqName = "Hood";
    const std::vector<std::function<void()>> commands = {
        [&] {
            f.doc.AddChars("C", {0, 1});
        },
        [&] { f.doc.MoveChar(first("P01_Gap"), true); },
        [&] { f.doc.SetCell(first("P02_Gap"), cfSeqName, "Zed"); }, // moves the row to the end
        [&] {
            f.doc.DeleteRows({first("P01_Flush"), first("L9")});
        },
        [&] { f.doc.MoveGroup("Hinge", "Front Page"); },
        [&] { f.doc.MergeAmbiguous({}); },
        [&] { f.doc.RenameGroup({}, "Front Page", "Front"); },
        [&] { f.doc.SetPointPosition({}, 1, 2); },
        [&] { f.doc.ClearSeqNames(hood); },
    };
    std::vector<std::vector<TKXCharRow>> tables;
    // The table before each command is kept, and each command in turn must change the table left
    // by the one before.
    for (const auto &run : commands) {
        tables.push_back(f.doc.Table.Rows());
        run();
        EXPECT_NE(tables.back(), f.doc.Table.Rows()) << tables.size();
    }
    // Undo in reverse must give back each kept table in turn, and once all nine are undone there
    // is nothing left to take back.
    while (!tables.empty()) {
        ASSERT_TRUE(f.doc.Undo()) << tables.size();
        EXPECT_EQ(tables.back(), f.doc.Table.Rows()) << tables.size();
        tables.pop_back();
    }
    EXPECT_FALSE(f.doc.Undo());
}
