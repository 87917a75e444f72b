// Loading whole projects: a project file with its format file, user-field file and
// group pictures, written into a temporary folder, read into TKXProject.
#include "core/project/KXProject.h"

#include "core/common/KXLibFiles.h"
#include "core/common/KXMsg.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxZip.h"
#include "support/ExampleProject.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>

namespace {

// Joins the given lines with a CRLF after each one, the last included. For example, {"a", "b"}
// gives "a\r\nb\r\n", and an empty list gives an empty array. The project, picklist and format
// files below are written this way.
QByteArray Lines(std::initializer_list<const char *> lines)
{
    QByteArray text;
    for (const char *line : lines)
        text += QByteArray(line) + "\r\n";
    return text;
}

// 3 x 2 pixels: red, red, red / red, blue, blue.
const QByteArray KxbPicture("\x03\x00\x02\x00\x00\x04\x0C\x02\x09", 9);
// Its header promises 3 x 1 pixels, its run paints five: damaged.
const QByteArray DamagedKxb("\x03\x00\x01\x00\x00\x05\x0C", 7);

// Draws a 2 x 2 image filled with green and encodes it as PNG into memory through a QBuffer, so no
// file is involved. The load test reads pixel (0, 0) back as green. The picture test also writes
// these bytes under a .tif name, where the content is valid and only the extension is refused.
QByteArray PngPicture()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The tab-separated column header. Counting from 0, ID is 0, GROUPNAME 1, POINTNAME 2 and LABEL 3,
// which is the index GetColumnIndex is expected to report.
const char *const DoorHeader = "ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNDECIMALS\tALGORITHM\tFORMULA\tBMP_Image\t"
                               "BMP_Col\tBMP_Row\tBMLabelX\tBMLabelY\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\tRMIN_VALUE\t"
                               "RMAX_VALUE";
// Gives RMIN 0 and RMAX 10. These are the limits the mask test later reads back as LMask 0 and
// UMask 10 once masking is switched on.
const char *const DoorRow1 = "1\tFront\tP1\tP1_Gap\tGap\t2\tMINGAP(2)\t=S1\tdoor.kxb\t120\t80\t140\t60\t4.00\t3.50\t"
                             "4.50\t0\t10";
// Shares group Front and point P1 with the first row. The two rows therefore make one point with
// two characteristics, and the project ends up with 2 points, not 3.
const char *const DoorRow2 = "2\tFront\tP1\tP1_Flush\t\t2\tMINGAP(2)\t=S2\tdoor.kxb\t120\t80\t140\t60\t0\t-0.5\t0.5\t"
                             "-5\t5";
// Leaves ALGORITHM, FORMULA, RMIN and RMAX empty. The empty RMIN is expected to come back as NaN.
// The group Rear takes the PNG picture.
const char *const DoorRow3 = "3\tRear\tP2\tP2_Gap\tGap\t1\t\t\trear.png\t30\t40\t-1\t-1\t5.0\t4.5\t5.5\t\t";

// Ten fields sit between "|:" and ":|", split at ";". That gives 10 columns, LABEL at index 7, ";"
// as the field separator and ".txt" from the $EXT line.
const QByteArray DoorFormat = Lines({"$EXT=txt", "|:$TRACE;$DATE;$TIME;$USER1;$USER2;$GROUPNAME;$POINTNAME;$LABEL;"
                                                 "$VALUE;$PROFILE:|"});

// A session-log line as caption and text, the caption's padding removed.
struct TLogLine
{
    // The first 30 characters of the entry, trimmed.
    QString Caption;
    // Starts at character 31, past the padded caption and one separator character. Only the part
    // before the first CRLF is kept.
    QString Text;
};

// The session log oldest line first; continuation lines of a text are dropped.
std::vector<TLogLine> LogLines()
{
    // Counts down from the last index to 0. This reverses the log's stored order, so callers can
    // compare positions 0, 1, 2 with the order the loader wrote them.
    std::vector<TLogLine> lines;
    const TKXSessionLog &log = KXConst::SessionLog();
    for (int i = log.Count() - 1; i >= 0; --i) {
        // Drops everything up to and including the first tab and keeps the rest of the line.
        const QString entry = log.Line(i).section(u'\t', 1);
        lines.push_back({entry.left(30).trimmed(), entry.mid(31).section(QStringLiteral("\r\n"), 0, 0)});
    }
    return lines;
}

// Keeps only the captions, in LogLines' order, so whole sequences can be compared with one
// QStringList.
QStringList LogCaptions()
{
    QStringList captions;
    for (const TLogLine &line : LogLines())
        captions.append(line.Caption);
    return captions;
}

// Lists group names in list order, the generated "Front Page" included.
QStringList GroupNames(const TKXProject &project)
{
    QStringList names;
    for (const TKXGroup *group : project.Groups())
        names.append(group->Name());
    return names;
}

// Looks a characteristic up by sequence name and label only, leaving the two middle criteria
// empty. The caller gets nullptr when nothing matches, which is why most tests assert on it before
// dereferencing.
const TChar *FindChar(const TKXProject &project, const QString &seqName, const QString &label)
{
    return project.Points().FindChar(seqName, QString(), QString(), label);
}

// Opens the archive read-only with libzip and a consistency check, and lists the entry names in
// stored order.
QStringList ArchiveNames(const QString &path)
{
    QStringList names;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // An archive that cannot be opened yields one marker name instead of an empty list. The
    // comparison then fails with a readable value.
    if (!archive)
        return {QStringLiteral("<unreadable archive>")};
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
    // Releases the handle opened above; nothing is written since the archive is read-only.
    zip_close(archive);
    return names;
}

// Members are built in declaration order. m_dir exists before the constructor body asks it for
// paths, and m_messages exists before m_sinkScope is built from it. Destruction runs the other
// way, so the scope ends before the sink it was given.
class ProjectTest : public ::testing::Test
{
protected:
    // Fixes the language to English so captions, log texts and messages compare as English
    // strings. The project's load callback counts into m_loads.
    ProjectTest() : m_sinkScope(m_messages)
    {
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        // No station picklist of the machine running the tests takes part.
        m_project.SetDefaultUIFName(m_dir.file("no-default/Picklist.dat"));
        // Checks that the callback's sender is the fixture's own project and counts each call.
        // Tests use the count to see whether a load ran, including loads that fail.
        m_project.AfterLoadProject = [this](TKXProject *sender) {
            EXPECT_EQ(sender, &m_project);
            ++m_loads;
        };
        // The session log is reached through KXConst and is shared by every test. Clearing it here
        // keeps one test's lines out of the next.
        KXConst::SessionLog().Clear();
    }

    // Writes the bytes under the temporary folder and returns the path the folder reports. Tests
    // pass that path to LoadFromFile and compare it with logged texts.
    QString Write(const QString &name, const QByteArray &bytes) const { return m_dir.write(name, bytes); }

    // The door project: two groups with a picture each, a format and a user-field file.
    QString WriteDoorProject(const QString &folder = QStringLiteral("SEQ")) const
    {
        // The companion files go first and the .seq last. The path returned is then the project
        // file's, ready for LoadFromFile.
        Write(folder + "/Door.fmt", DoorFormat);
        // A picklist using both "#FIELD" and "#field" tags. The tests expect "Line" as user field
        // 1 and "Operator" as user field 2, the second numeric.
        Write(folder + "/Picklist.dat", Lines({"#FIELD 0", "Line", "#field 2", "Operator"}));
        Write(folder + "/door.kxb", KxbPicture);
        Write(folder + "/rear.png", PngPicture());
        // Five keyword lines, the header and three rows: 9 lines, which is the size SEQ() is
        // expected to report after a load.
        return Write(folder + "/Door.seq",
                     Lines({"$PROJECTNAME Door Left", "$SHORTDESC Front door, left side", "$FORMAT Door.fmt",
                            "$PICKLIST Picklist.dat", "$DEPENDS Door.fmt door.kxb rear.png", DoorHeader, DoorRow1,
                            DoorRow2, DoorRow3}));
    }

    // The message texts the recording sink received, in the order it got them. An empty list means
    // the load reported nothing.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &message : m_messages.Messages())
            texts.append(message.Msg);
        return texts;
    }

    // The folder every file of a test is written to; each fixture instance has its own.
    kxtest::TempDir m_dir;
    KXMsg::TKXRecordingMsgSink m_messages;
    KXMsg::TKXMsgSinkScope m_sinkScope;
    TKXProject m_project;
    // Incremented by AfterLoadProject. Tests reset it to 0 when they want to count loads from a
    // known point.
    int m_loads = 0;
};

} // namespace

TEST_F(ProjectTest, LoadsProjectWithFormatUserFieldsAndPictures)
{
    const QString seq = WriteDoorProject();
    // LoadFromFile returns a set of result flags, and an empty set means no error. Exactly one
    // load callback follows.
    EXPECT_TRUE(m_project.LoadFromFile(seq).IsEmpty());
    EXPECT_EQ(m_loads, 1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n").toStdString();

    EXPECT_EQ(m_project.Name(), "Door Left");
    EXPECT_EQ(m_project.ShortDescription(), "Front door, left side");
    EXPECT_EQ(m_project.SEQName(), "Door");
    EXPECT_EQ(m_project.SEQDir(), m_dir.file("SEQ/"));
    EXPECT_EQ(m_project.FileName(), seq);
    EXPECT_EQ(m_project.FileType(), pftSensorMaster);
    EXPECT_EQ(m_project.SubSEQNames(), "Door");
    // The 9 lines of the written file, as traced in WriteDoorProject.
    EXPECT_EQ(m_project.SEQ().size(), 9);
    EXPECT_FALSE(m_project.IsEmpty());
    EXPECT_EQ(m_project.GetColumnIndex("LABEL"), 3);
    // Column lookup matches case exactly, so the lower-case name is not found.
    EXPECT_EQ(m_project.GetColumnIndex("label"), -1);

    // "Front Page" carries the first row's picture; the other groups follow in order.
    EXPECT_EQ(GroupNames(m_project), (QStringList{"Front Page", "Front", "Rear"}));
    // Each group, the front page included, must have a decoded bitmap. Front Page and Front share
    // door.kxb.
    for (const TKXGroup *group : m_project.Groups()) {
        SCOPED_TRACE(group->Name().toStdString());
        ASSERT_NE(group->Picture(), nullptr);
        EXPECT_TRUE(group->Picture()->IsBitmap());
    }
    // 3 x 2 is the size the KxbPicture comment promises; the front page takes its picture from the
    // first row.
    EXPECT_EQ(m_project.Groups().GetItem(0)->Picture()->Graphic().size(), QSize(3, 2));
    EXPECT_EQ(m_project.Groups().GetItem(0)->Picture()->FileName(), m_dir.file("SEQ/door.kxb"));
    EXPECT_EQ(m_project.Groups().GetItem(2)->Picture()->Graphic().pixel(0, 0), QColor(Qt::green).rgb());

    // Rows 1 and 2 form P1 and row 3 forms P2, giving 2 points.
    ASSERT_EQ(m_project.Points().Count(), 2);
    const TChar *gap = FindChar(m_project, "Door", "P1_Gap");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->Decimals(), 2);
    EXPECT_DOUBLE_EQ(gap->KX().Min_Value(), 3.5);
    EXPECT_EQ(gap->KX().Project(), "Door Left");
    const TChar *rearGap = FindChar(m_project, "Door", "P2_Gap");
    ASSERT_NE(rearGap, nullptr);
    EXPECT_TRUE(std::isnan(rearGap->KX().RMin_Value()));
    EXPECT_TRUE(std::isnan(rearGap->LMask())) << "not masked unless asked to";
    // P1_Flush has no FEATURE: its type derives from MINGAP's second channel.
    EXPECT_EQ(m_project.CharTypes(), (QStringList{"Gap", "ProjGap"}));

    // User fields are numbered from 1. Field 3 is not named by the picklist and falls back to
    // "User Field 3".
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "Line");
    EXPECT_EQ(m_project.GetUserFields(2).Caption, "Operator");
    EXPECT_TRUE(m_project.GetUserFields(2).IsNumeric());
    EXPECT_EQ(m_project.GetUserFields(3).Caption, "User Field 3");

    // These are the 10 fields of DoorFormat, with LABEL at 7 as traced there.
    EXPECT_EQ(m_project.Data().Columns().size(), 10);
    EXPECT_EQ(m_project.Data().Columns().at(7), "LABEL");
    EXPECT_EQ(m_project.Data().FieldSeparator(), u';');
    EXPECT_EQ(m_project.Data().FileExtension(), ".txt");

    const std::vector<TLogLine> log = LogLines();
    // The loader writes four lines in this order: project, user fields, format, features. The last
    // one counts the front page among the 3 groups.
    ASSERT_EQ(LogCaptions(),
              (QStringList{"Project loaded", "User fields loaded", "Format file loaded", "Features loaded"}));
    EXPECT_EQ(log[0].Text, seq);
    EXPECT_EQ(log[1].Text, m_dir.file("SEQ/Picklist.dat"));
    EXPECT_EQ(log[2].Text, m_dir.file("SEQ/Door.fmt"));
    EXPECT_EQ(log[3].Text, "3 groups, 2 points");
}

// None of the three names given in the project match the case of the files on disk. DEPENDS names
// DOOR.fmt for door.FMT, and the row names pictures\door.kxb for Pictures/Door.KXB. The header
// also spells BMP_IMAGE in upper case.
TEST_F(ProjectTest, CompanionFilesWrittenOnWindowsAreFound)
{
    // Windows names, in another letter case than the files, and an upper-case header.
    Write("SEQ/Pictures/Door.KXB", KxbPicture);
    Write("SEQ/door.FMT", DoorFormat);
    const QString seq = Write("SEQ/Door.seq", Lines({"$DEPENDS DOOR.fmt", "LABEL\tGROUPNAME\tPOINTNAME\tBMP_IMAGE",
                                                     "P1_Gap\tFront\tP1\tpictures\\door.kxb"}));
    EXPECT_TRUE(m_project.LoadFromFile(seq).IsEmpty()) << "the .FMT companion is the format file";
    EXPECT_EQ(m_project.Data().Columns().size(), 10);
    // Front Page plus Front gives 2 groups.
    ASSERT_EQ(m_project.GroupCount(), 2);
    EXPECT_NE(m_project.Groups().GetItem(1)->Picture(), nullptr);
    // The picture name is kept as the row wrote it, backslash and case included, even though the
    // file was found under another spelling.
    EXPECT_EQ(m_project.Groups().GetItem(1)->PictureFileName(), "pictures\\door.kxb");
}

TEST_F(ProjectTest, EmptyLabelRowsAndDuplicateRowsThroughALoad)
{
    Write("SEQ/Door.fmt", DoorFormat);
    // IDs count rows after the header: the first P1_Gap is 1, the row without a label 2, P1_Flush
    // 3 and the second P1_Gap 4. Only two characteristics survive.
    const QString seq = Write("SEQ/Door.seq", Lines({"$FORMAT Door.fmt", "", "label\tPOINTNAME\tGROUPNAME\tNOM_VALUE",
                                                     "P1_Gap\tP1\tFront\t4.0", "\tP1\tFront\t9.9",
                                                     "P1_Flush\tP1\tFront\t0.0", "P1_Gap\tP1\tFront\t4.2"}));
    EXPECT_TRUE(m_project.LoadFromFile(seq).IsEmpty());
    ASSERT_EQ(m_project.Points().Count(), 1);
    EXPECT_EQ(m_project.Points().GetItem(0)->CharCount(), 2);
    const TChar *gap = FindChar(m_project, "Door", "P1_Gap");
    // The repeated label replaces the earlier row's values, taking ID 4 and nominal 4.2 from the
    // last row.
    EXPECT_EQ(gap->KX().ID(), 4) << "the later row wins; the row without label is counted";
    EXPECT_DOUBLE_EQ(gap->KX().Nom_Value(), 4.2);
    EXPECT_EQ(FindChar(m_project, "Door", "P1_Flush")->KX().ID(), 3);
    EXPECT_EQ(m_project.GetColumnIndex("label"), -1) << "the empty line ends the keyword part";
    // Front Page and Front make 2 groups, and the single point P1 holds both labels.
    EXPECT_EQ(LogLines().back().Text, "2 groups, 1 points");
}

TEST_F(ProjectTest, MultiProjectFileGivesPointsPerProjectName)
{
    Write("SEQ/Door.fmt", DoorFormat);
    // An MSEQ file. Its SEQNAME column sends each row to its own sequence, so DoorL and DoorR each
    // get a point P1. Header and rows end with a trailing tab.
    const QString mseq = Write(
        "SEQ/Doors.mseq",
        Lines({"$FORMAT Door.fmt", "$DATE 11/28/2022@10:15:00", "$PROJECTNAME Doors", "$PICKLIST Picklist.dat",
               "$SEQFILES DoorL;DoorR",
               "SEQNAME\tPROJECT\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tMIN_VALUE\tNOM_VALUE\tMAX_VALUE\tRMIN_VALUE\t"
               "RMAX_VALUE\tBMP_IMAGE\tBMP_COL\tBMP_ROW\tBMLABELX\tBMLABELY\tSHORTDESC\tID\tGAGE\t",
               "DoorL\tDoors\tFront\tP1\tP1_Gap\tGap\t3.5\t4\t4.54\t0\t10\tdoor.kxb\t120\t80\t140\t60\tLeft "
               "door\t1\tG1\t",
               "DoorR\tDoors\tFront\tP1\tP1_Gap\tGap\t3.5\t4\t4.54\t0\t10\tdoor.kxb\t120\t80\t140\t60\tRight "
               "door\t2\tG1\t"}));
    // Set before the load because rounding happens while rows are read. 4.54 at 1 decimal becomes
    // 4.5.
    m_project.SetDecimals(1);
    EXPECT_TRUE(m_project.LoadFromFile(mseq).IsEmpty());

    EXPECT_EQ(m_project.FileType(), pftMSEQ);
    EXPECT_EQ(m_project.SEQName(), "Doors");
    // FileName stays empty because no .seq of that name exists, while LoadedFileName still records
    // the .mseq path.
    EXPECT_EQ(m_project.FileName(), "") << "no Doors.seq beside it";
    EXPECT_EQ(m_project.LoadedFileName(), mseq);
    EXPECT_EQ(m_project.SubSEQNames(), "DoorL;DoorR");
    ASSERT_EQ(m_project.Points().Count(), 2);
    EXPECT_EQ(m_project.Points().GetItem(0)->SEQName(), "DoorL");
    EXPECT_EQ(m_project.Points().GetItem(1)->SEQName(), "DoorR");
    const TChar *right = FindChar(m_project, "DoorR", "P1_Gap");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->KX().ProjectShortDesc(), "Right door");
    EXPECT_DOUBLE_EQ(right->KX().Max_Value(), 4.5) << "rounded to the project's default decimals";
}

TEST_F(ProjectTest, MissingFormatFileIsReportedAndTheTableStillLoads)
{
    Write("SEQ/Door.seq", Lines({"$PROJECTNAME Door", "$FORMAT Door.fmt", DoorHeader, DoorRow1}));
    // Door.fmt is never written, so the $FORMAT reference fails. That is the only flag raised.
    const TSEQResults results = m_project.LoadFromFile(m_dir.file("SEQ/Door.seq"));
    EXPECT_EQ(results, (TSEQResults{seqFMTError}));
    EXPECT_EQ(KXConst::SEQResultsToText(results), "Error(s) found:\r\n- Unable to read format file\r\n");
    // Without a format file there are no data columns, yet the row still becomes a point and the
    // load callback still fires.
    EXPECT_TRUE(m_project.Data().Columns().isEmpty());
    EXPECT_EQ(m_project.Points().Count(), 1);
    EXPECT_EQ(m_loads, 1);
    EXPECT_FALSE(LogCaptions().contains("Format file loaded"));
}

TEST_F(ProjectTest, SharedFormatFileTakesThePlaceOfTheProjectsOwn)
{
    WriteDoorProject();
    const QString fms = Write("Config/Shared.fms", Lines({"|:$LABEL,$VALUE:|"}));
    // SetFMSFileName reads the file straight away and logs "Format file loaded" without any
    // project being loaded.
    m_project.SetFMSFileName(fms); // read at once
    EXPECT_EQ(m_project.Data().Columns(), (QStringList{"LABEL", "VALUE"}));
    EXPECT_EQ(LogCaptions(), QStringList{"Format file loaded"});

    // The later load keeps the shared format's two columns and its "," separator instead of
    // reading Door.fmt.
    EXPECT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.seq")).IsEmpty());
    EXPECT_EQ(m_project.Data().Columns(), (QStringList{"LABEL", "VALUE"}));
    EXPECT_EQ(m_project.Data().FieldSeparator(), u',');

    // Settings hand the name over without reading the file.
    KXConst::SessionLog().Clear();
    TKXProjectSettings settings;
    settings.FMSFile = Write("Config/Other.fms", Lines({"|:$A;$B;$C:|"}));
    // ApplySettings only stores the name. The columns stay those of Shared.fms and nothing is
    // logged.
    m_project.ApplySettings(settings);
    EXPECT_EQ(m_project.FMSFileName(), settings.FMSFile);
    EXPECT_EQ(m_project.Data().Columns(), (QStringList{"LABEL", "VALUE"}));
    EXPECT_FALSE(LogCaptions().contains("Format file loaded"));
}

TEST_F(ProjectTest, GroupPicturesThatCannotBeShownAreReportedOnceAndSkipped)
{
    Write("SEQ/Door.fmt", DoorFormat);
    Write("SEQ/door.kxb", DamagedKxb);
    Write("SEQ/side.tif", PngPicture());
    Write("SEQ/rear.png", PngPicture());
    Write("SEQ/back.kxb", DamagedKxb);
    // Five groups with five kinds of picture: door.kxb is damaged, side.tif has an unsupported
    // extension, roof.png is never written, rear.png is valid and back.kxb is damaged.
    const QString seq = Write("SEQ/Door.seq", Lines({"$FORMAT Door.fmt", "GROUPNAME\tPOINTNAME\tLABEL\tBMP_Image",
                                                     "Front\tP1\tP1_Gap\tdoor.kxb", "Side\tP2\tP2_Gap\tside.tif",
                                                     "Roof\tP3\tP3_Gap\troof.png", "Rear\tP4\tP4_Gap\trear.png",
                                                     "Back\tP5\tP5_Gap\tback.kxb"}));

    // Picture failures raise no result flag and do not stop the load.
    EXPECT_TRUE(m_project.LoadFromFile(seq).IsEmpty());
    EXPECT_EQ(m_loads, 1) << "the load reaches its end";

    // "Front Page" and "Front" share the damaged picture: one message for both. The
    // pictures decode side by side; the messages come in the groups' order.
    const QStringList messages = Messages();
    // Three messages only: the missing roof.png produces none, and the damaged door.kxb is
    // reported once for the two groups using it.
    ASSERT_EQ(messages.size(), 3) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].startsWith("Unable to read file (" + m_dir.file("SEQ/door.kxb") + ")\r\n"));
    EXPECT_TRUE(messages[0].contains("damaged"));
    EXPECT_EQ(messages[1], "Unable to read file (" + m_dir.file("SEQ/side.tif") + ")\r\nFile type not supported: .tif");
    EXPECT_TRUE(messages[2].startsWith("Unable to read file (" + m_dir.file("SEQ/back.kxb") + ")\r\n"));

    ASSERT_EQ(GroupNames(m_project), (QStringList{"Front Page", "Front", "Side", "Roof", "Rear", "Back"}));
    // Index 4 is Rear, the only group whose picture decodes; every other group is left without
    // one.
    for (int i : {0, 1, 2, 3, 5})
        EXPECT_EQ(m_project.Groups().GetItem(i)->Picture(), nullptr) << i;
    EXPECT_NE(m_project.Groups().GetItem(4)->Picture(), nullptr);
}

TEST_F(ProjectTest, NextProjectStartsFromACleanState)
{
    WriteDoorProject();
    // Door is loaded first so that its name, format, picklist and groups are there to be discarded
    // by the next load.
    ASSERT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.seq")).IsEmpty());

    // B names no project, description, format, picklist or companions; its rows take
    // their project text from its own (empty) name, not from Door's.
    const QString other =
        Write("SEQ/Bare.seq", Lines({"LABEL\tPOINTNAME\tGROUPNAME\tBMP_Image", "B_Gap\tB1\tSide\tdoor.kxb"}));
    const TSEQResults results = m_project.LoadFromFile(other);
    // Bare names no format and has no Bare.fmt beside it, so the format error is the only flag.
    EXPECT_EQ(results, (TSEQResults{seqFMTError}));
    EXPECT_EQ(m_project.Name(), "");
    EXPECT_EQ(m_project.ShortDescription(), "");
    EXPECT_EQ(m_project.SEQName(), "Bare");
    EXPECT_EQ(m_project.SubSEQNames(), "Bare");
    EXPECT_TRUE(m_project.Data().Columns().isEmpty());
    // With no picklist the captions fall back to defaults and the options are 0. Door's "Line" and
    // numeric "Operator" are gone.
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "User Field 1");
    EXPECT_EQ(m_project.GetUserFields(2).Options, 0u);
    // In Bare's header GROUPNAME is the third column, index 2, while in Door's it was 1.
    EXPECT_EQ(m_project.GetColumnIndex("GROUPNAME"), 2);
    EXPECT_EQ(GroupNames(m_project), (QStringList{"Front Page", "Side"}));
    ASSERT_EQ(m_project.Points().Count(), 1);
    EXPECT_EQ(FindChar(m_project, "Bare", "B_Gap")->KX().Project(), "");

    // A picklist that names fewer fields than the last one leaves the rest empty.
    Write("SEQ/Short.dat", Lines({"#FIELD 0", "Station"}));
    // Short.seq names no $FORMAT, so the format must come from the other.fmt listed in $DEPENDS.
    Write("SEQ/Short.seq", Lines({"$PICKLIST Short.dat", "$DEPENDS other.fmt", "LABEL", "X"}));
    Write("SEQ/other.fmt", Lines({"|:$LABEL;$VALUE:|"}));
    // Door is reloaded in between so that its $FORMAT and its three-field picklist are the state
    // Short.seq must not inherit.
    ASSERT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.seq")).IsEmpty());
    EXPECT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Short.seq")).IsEmpty())
        << "the companion .fmt is looked for: Door's $FORMAT is gone";
    EXPECT_EQ(m_project.Data().Columns(), (QStringList{"LABEL", "VALUE"}));
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "Station");
    // Field 2 was named by Door's picklist but not by Short.dat, so it falls back to the default
    // caption.
    EXPECT_EQ(m_project.GetUserFields(2).Caption, "User Field 2");
}

TEST_F(ProjectTest, ProjectFileThatCannotBeReadLeavesAnEmptyProject)
{
    // A folder whose name ends in .seq, giving a path that exists but cannot be read as a file.
    QDir().mkpath(m_dir.file("SEQ/Folder.seq"));
    const struct
    {
        const char *what;
        QString fileName;
    } cases[] = {
        {"missing", m_dir.file("SEQ/Gone.seq")},
        {"a folder", m_dir.file("SEQ/Folder.seq")},
    };
    const QString door = WriteDoorProject();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a loaded Door project, with the log and the load counter reset, so
        // whatever is left afterwards comes from the failed load.
        ASSERT_TRUE(m_project.LoadFromFile(door).IsEmpty());
        KXConst::SessionLog().Clear();
        m_loads = 0;

        const TSEQResults results = m_project.LoadFromFile(c.fileName);
        EXPECT_EQ(results, (TSEQResults{seqReadError}));
        // When a file name is passed, the read-error line names that file in parentheses.
        EXPECT_EQ(KXConst::SEQResultsToText(results, c.fileName),
                  "Error(s) found:\r\n- Unable to read file (" + c.fileName + ")\r\n");
        // Even a failed read fires AfterLoadProject once.
        EXPECT_EQ(m_loads, 1) << "listeners learn that the project is empty";
        EXPECT_TRUE(m_project.IsEmpty());
        EXPECT_EQ(m_project.Points().Count(), 0);
        EXPECT_EQ(m_project.GroupCount(), 0);
        EXPECT_TRUE(m_project.CharTypes().isEmpty());
        EXPECT_EQ(m_project.Name(), "");
        EXPECT_EQ(m_project.SEQName(), "");
        // The measurement-file names of the previous project are cleared together with everything
        // else.
        EXPECT_EQ(m_project.SubSEQNames(), "") << "no measurement files of Door either";
        EXPECT_EQ(m_project.GetUserFields(1).Caption, "User Field 1");
        EXPECT_EQ(LogCaptions(), QStringList{"Project not loaded"});
    }
}

TEST_F(ProjectTest, ResultsText)
{
    // Each results set is paired with the text SEQResultsToText must give. An empty set gives an
    // empty text.
    const struct
    {
        TSEQResults results;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{seqFMTError}, "Error(s) found:\r\n- Unable to read format file\r\n"},
        {{seqFMSError}, "Error(s) found:\r\n- Unable to read format file\r\n"},
        {{seqFMTError, seqAmbiguousPoints},
         "Error(s) found:\r\n- File contains ambiguous point names.\r\n- Unable to read format file\r\n"},
        {{seqReadError}, "Error(s) found:\r\n- Unable to read file\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXConst::SEQResultsToText(c.results), c.text) << int(c.results.Bits());
    // The FMS and FMT flags occupy bits 2 and 3, so together they give 0b1100, which is 12.
    EXPECT_EQ((TSEQResults{seqFMSError, seqFMTError}).Bits(), 0b1100);
}

TEST_F(ProjectTest, GroupIndexIsClampedToTheGroups)
{
    // Each case is a group count, a requested index and the index expected back.
    const struct
    {
        bool withGroups;
        int value, expected;
    } cases[] = {
        {true, 1, 1}, {true, 5, 2}, {true, -3, 0}, {true, -1, 0}, {false, 5, -1}, {false, 0, -1}, {false, -3, -1},
    };
    const QString door = WriteDoorProject();
    for (const auto &c : cases) {
        // The project is reloaded or cleared before each case, so an index set by one case does
        // not carry into the next.
        if (c.withGroups)
            m_project.LoadFromFile(door);
        else
            m_project.Clear();
        m_project.SetGroupIndex(c.value);
        EXPECT_EQ(m_project.GroupIndex(), c.expected) << c.withGroups << " " << c.value;
    }
}

TEST_F(ProjectTest, FieldCaptionsAndLabels)
{
    const struct
    {
        // Each field value is paired with its expected caption.
        TKXField field;
        const char *caption;
    } cases[] = {
        {phfNone, "None"},
        {phfProject, "Project"},
        {phfSEQName, "SEQ Name"},
        {phfGroup, "Group"},
        {phfLayout, "Layout"},
        {phfImage, "Image"},
        {phfMeasDate, "Meas. Date"},
        {phfMeasDateTime, "Meas. Date/Time"},
        {phfPageNo, "Page"},
        {phfPageOfPages, "Page / Pages"},
        {phfFeature, "Feature"},
        {phfTraceID, "Trace ID"},
        {phfUser1, "User Field 1"},
        {phfUser10, "User Field 10"},
        {phfCurrentDate, "Current Date"},
        {TKXField(99), "Unknown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXConst::FieldCaption(c.field), c.caption) << int(c.field);

    WriteDoorProject();
    m_project.LoadFromFile(m_dir.file("SEQ/Door.seq"));
    // User fields take their label from the project's picklist, falling back to the default
    // caption. Other fields use FieldCaption.
    EXPECT_EQ(m_project.GetFieldLabel(phfUser2), "Operator");
    EXPECT_EQ(m_project.GetFieldLabel(phfUser3), "User Field 3");
    EXPECT_EQ(m_project.GetFieldLabel(phfTraceID), "Trace ID");
}

TEST_F(ProjectTest, FieldValuesOfTheProjectAndThePage)
{
    kx::FormatSettingsGuard formats;
    // The short date format uses "/" and the separator is set to ".". The expected "28.11.2022"
    // shows the separator replacing the slashes.
    kx::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    kx::FormatSettings().DateSeparator = u'.';
    // Fixes the current time so that phfCurrentDate has a known value.
    const kx::ClockOverride clock(kx::EncodeDateTime(2022, 11, 28, 10, 15, 0));

    WriteDoorProject();
    m_project.LoadFromFile(m_dir.file("SEQ/Door.seq"));
    m_project.SetGroupIndex(0);
    // Index 0 is the generated front page: the group name is empty, and it is page 1 of the 3
    // groups.
    EXPECT_EQ(m_project.GetFieldValue(phfGroup, floCurrentRecord), "") << "the front page names no group";
    EXPECT_EQ(m_project.GetFieldValue(phfPageOfPages, floCurrentRecord), "1 / 3");
    // Index 2 is Rear, the third and last page.
    m_project.SetGroupIndex(2);

    const struct
    {
        TKXField field;
        const char *value;
    } cases[] = {
        {phfProject, "Door Left"},
        {phfSEQName, "Door"},
        {phfGroup, "Rear"},
        {phfImage, "<Image>"},
        {phfPageNo, "3"},
        {phfPageOfPages, "3 / 3"},
        {phfCurrentDate, "28.11.2022"},
        {phfNone, ""},
        {phfLayout, ""},
        {phfFeature, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_project.GetFieldValue(c.field, floCurrentRecord), c.value) << int(c.field);
}

TEST_F(ProjectTest, FilterContentOfIndexFields)
{
    kx::FormatSettingsGuard formats;
    kx::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    kx::FormatSettings().DateSeparator = u'.';
    kx::FormatSettings().LongTimeFormat = "hh:nn:ss";

    TKXData &data = m_project.Data();
    // No project is loaded and no filter is set, so index fields report "All".
    EXPECT_EQ(m_project.GetFieldValue(phfTraceID, floFilterContent), "All") << "no filter on the field";
    EXPECT_EQ(m_project.GetFieldValue(phfMeasDate, floFilterContent), "All") << "no date window";

    data.GetFilter(1)->SetField(phfTraceID);
    // Filter 1 holds only spaces and filter 2 holds "B" for the same field. The expected "All"
    // shows that the first filter on a field decides, and that blanks count as no filter.
    data.GetFilter(1)->SetValue("  ");
    data.GetFilter(2)->SetField(phfTraceID);
    data.GetFilter(2)->SetValue("B");
    data.GetFilter(3)->SetField(phfUser2);
    data.GetFilter(3)->SetValue("Anna;Ben");
    EXPECT_EQ(m_project.GetFieldValue(phfTraceID, floFilterContent), "All") << "the first filter is blank";
    EXPECT_EQ(m_project.GetFieldValue(phfUser2, floFilterContent), "Anna;Ben");
    // Distinct-record values come from loaded measurement data, and there is none here, so the
    // result is empty.
    EXPECT_EQ(m_project.GetFieldValue(phfUser2, floDistinctRecords), "");

    data.SetDateTimeFilter(dtfDate);
    data.SetStartDate(kx::EncodeDateTime(2022, 11, 1, 6, 0, 0));
    data.SetEndDate(kx::EncodeDateTime(2022, 11, 28, 22, 30, 0));
    // The start and end times are dropped for the date field, and both are kept with
    // LongTimeFormat for the date/time field.
    EXPECT_EQ(m_project.GetFieldValue(phfMeasDate, floFilterContent), "01.11.2022 - 28.11.2022");
    EXPECT_EQ(m_project.GetFieldValue(phfMeasDateTime, floFilterContent), "01.11.2022 06:00:00 - 28.11.2022 22:30:00");
}

TEST_F(ProjectTest, ChangingMaskUnreasonableAsksForALoad)
{
    const QString door = WriteDoorProject();
    m_project.LoadFromFile(door);
    // Masking is already off, so setting it off again keeps the loaded points.
    m_project.SetMaskUnreasonable(false);
    EXPECT_EQ(m_project.Points().Count(), 2) << "unchanged";
    // Switching masking on clears the points until the next load.
    m_project.SetMaskUnreasonable(true);
    EXPECT_EQ(m_project.Points().Count(), 0);

    m_project.LoadFromFile(door);
    const TChar *gap = FindChar(m_project, "Door", "P1_Gap");
    ASSERT_NE(gap, nullptr);
    // After the reload, P1_Gap's masks are its RMIN 0 and RMAX 10 from DoorRow1.
    EXPECT_DOUBLE_EQ(gap->LMask(), 0);
    EXPECT_DOUBLE_EQ(gap->UMask(), 10);
}

TEST_F(ProjectTest, SettingsReachProjectAndIndex)
{
    TKXProjectSettings settings;
    settings.Decimals = 3;
    // Encoding 2 is expected to map to feUTF8 for project files.
    settings.SEQEncoding = 2;
    settings.SeqDir = m_dir.file("SEQ");
    settings.SeqFieldSeparator = u';';
    settings.MeasCharIdentification = ciLabel;
    settings.MeasDir = m_dir.file("Data");
    settings.MeasEncoding = 7; // unknown: by byte-order mark
    settings.MeasMaxFileCount = 42;
    settings.ScanFileNameFormat = sffCharLabel;
    m_project.ApplySettings(settings);

    EXPECT_EQ(m_project.Decimals(), 3);
    EXPECT_EQ(m_project.FileEncoding(), feUTF8);
    EXPECT_EQ(m_project.SEQRootDir(), m_dir.file("SEQ"));
    EXPECT_EQ(m_project.SEQFieldSeparator(), u';');
    EXPECT_EQ(m_project.Data().CharIdentification(), ciLabel);
    EXPECT_EQ(m_project.Data().Directory(), m_dir.file("Data"));
    // The unknown encoding number 7 falls back to feDefault, as its comment says.
    EXPECT_EQ(m_project.Data().FileEncoding(), feDefault);
    EXPECT_EQ(m_project.Data().MaxFileCount(), 42);
    EXPECT_EQ(m_project.Data().ScanFileNameFormat(), sffCharLabel);

    // The table is split at ";" now and takes the default decimals.
    Write("SEQ/Semi.seq", Lines({"LABEL;POINTNAME;NOM_VALUE", "G1;P1;1.23456"}));
    m_project.LoadFromFile(m_dir.file("SEQ/Semi.seq"));
    const TChar *c = FindChar(m_project, "Semi", "G1");
    ASSERT_NE(c, nullptr);
    // 1.23456 at the 3 default decimals becomes 1.235.
    EXPECT_DOUBLE_EQ(c->KX().Nom_Value(), 1.235);
}

TEST_F(ProjectTest, DefaultUserFieldFileServesProjectsWithoutOne)
{
    // The standard picklist path is built from the public folder with a trailing separator added.
    EXPECT_EQ(TKXProject::StandardUIFName(),
              KXLib::AddBackSlash(KXLib::GetPublicDir()) + "Kestrix/FieldEditor/Picklist.dat");

    const QString fallback = Write("Config/Picklist.dat", Lines({"#FIELD 0", "Shift"}));
    // Replaces the missing path the fixture set, and reads the file at once.
    m_project.SetDefaultUIFName(fallback);
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "Shift") << "setting the name reads the file";

    Write("SEQ/Plain.seq", Lines({"LABEL", "X"}));
    // Plain.seq names no picklist, so the default one keeps supplying field 1.
    m_project.LoadFromFile(m_dir.file("SEQ/Plain.seq"));
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "Shift");
    WriteDoorProject();
    m_project.LoadFromFile(m_dir.file("SEQ/Door.seq"));
    EXPECT_EQ(m_project.GetUserFields(1).Caption, "Line") << "the project's own picklist wins";
}

TEST_F(ProjectTest, ClearEmptiesTheProject)
{
    m_project.LoadFromFile(WriteDoorProject());
    // Bottom-up order and folder-level names are set so that Clear can be seen to keep them.
    m_project.SetLoadOrder(loBottomUp);
    m_project.SetSubSEQNames("Door;Bonnet");
    m_project.Clear();
    EXPECT_TRUE(m_project.IsEmpty());
    EXPECT_EQ(m_project.SEQName(), "");
    EXPECT_EQ(m_project.FileName(), "");
    EXPECT_EQ(m_project.Name(), "");
    EXPECT_EQ(m_project.Points().Count(), 0);
    EXPECT_EQ(m_project.GroupCount(), 0);
    // Under bottom-up loading the names belong to the folder, not the project, so Clear keeps them
    // together with the load order.
    EXPECT_EQ(m_project.SubSEQNames(), "Door;Bonnet") << "set by the cross-project view";
    EXPECT_EQ(m_project.Data().LoadOrder(), loBottomUp);

    m_project.SetLoadOrder(loTopDown);
    // Under top-down loading Clear empties the names as well.
    m_project.Clear();
    EXPECT_EQ(m_project.SubSEQNames(), "");
}

TEST_F(ProjectTest, BottomUpLoadKeepsTheFoldersProjectNames)
{
    WriteDoorProject();
    // Overwrites WriteDoorProject's Door.seq with one whose $SEQFILES differs from the names set
    // for the folder below.
    Write("SEQ/Door.seq", Lines({"$FORMAT Door.fmt", "$SEQFILES Door;Other", "LABEL", "X"}));
    m_project.SetLoadOrder(loBottomUp);
    m_project.SetCurrentDir(m_dir.file("SEQ"));
    m_project.SetSubSEQNames("Door;Bonnet");
    EXPECT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.seq")).IsEmpty());
    // Under bottom-up loading the names set for the folder win over the file's $SEQFILES.
    EXPECT_EQ(m_project.SubSEQNames(), "Door;Bonnet");
    // The current folder comes back with a trailing separator added.
    EXPECT_EQ(m_project.CurrentDir(), m_dir.file("SEQ/"));
}

TEST_F(ProjectTest, ExportPacksTheLoadedFileAndItsCompanionsOnce)
{
    WriteDoorProject();
    Write("secret.txt", "not part of any project");
    // $DEPENDS lists door.fmt, another case of Door.fmt; rear.png; a file one folder up; and a
    // file that does not exist. The rows give no picture.
    Write("SEQ/Door.mseq",
          Lines({"$FORMAT Door.fmt", "$PICKLIST Picklist.dat", "$DEPENDS door.fmt rear.png ..\\secret.txt missing.kxb",
                 "SEQNAME\tLABEL", "Door\tP1_Gap"}));
    const QString fms = Write("Config/Shared.fms", Lines({"|:$LABEL,$VALUE:|"}));
    // Hands the shared format over through settings, which stores the name without reading it.
    m_project.ApplySettings([&] {
        TKXProjectSettings settings;
        settings.FMSFile = fms;
        return settings;
    }());
    ASSERT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.mseq")).IsEmpty());

    KXConst::SessionLog().Clear();
    const QString archive = m_dir.file("export.zip");
    {
        kx::TKxZipWriter zip(archive);
        m_project.AddToZipFile(zip);
        EXPECT_TRUE(zip.SkippedFiles().isEmpty()) << zip.SkippedFiles().join(", ").toStdString();
        zip.Commit();
    }
    // Each file is packed once. The differently cased door.fmt does not add a second entry, and
    // the shared format follows the project's own files.
    EXPECT_EQ(ArchiveNames(archive), (QStringList{"Door.mseq", "Door.fmt", "Picklist.dat", "rear.png", "Shared.fms"}));
    ASSERT_EQ(LogCaptions(), QStringList{"File not exported"});
    // Only the file outside the project folder is logged. The missing missing.kxb leaves no entry
    // and no log line.
    EXPECT_TRUE(LogLines()[0].Text.startsWith(m_dir.file("secret.txt")));

    // A single-project file is packed under its own name too.
    ASSERT_TRUE(m_project.LoadFromFile(m_dir.file("SEQ/Door.seq")).IsEmpty());
    {
        kx::TKxZipWriter zip(archive);
        m_project.AddToZipFile(zip);
        zip.Commit();
    }
    // The second export replaces the first archive: Door.mseq is gone, and door.kxb comes in
    // through the .seq's rows and $DEPENDS.
    EXPECT_EQ(ArchiveNames(archive),
              (QStringList{"Door.seq", "Door.fmt", "Picklist.dat", "door.kxb", "rear.png", "Shared.fms"}));
}

TEST_F(ProjectTest, IndexFieldsAndSelectedFilesOfTheProject)
{
    kx::FormatSettingsGuard formats;
    kx::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    kx::FormatSettings().DateSeparator = u'.';

    m_project.LoadFromFile(WriteDoorProject());
    for (int i = 1; i <= 3; ++i) {
        // Fills TRACE, DATE, TIME, USER1 and USER2 of DoorFormat, leaving DATE and TIME empty.
        // Each file holds one line for P1_Gap and one for P2_Gap.
        const QString head = QStringLiteral("T%1;;;Line 1;Anna;").arg(i);
        const QString file = Write(QStringLiteral("Data/Door_%1.txt").arg(i),
                                   (head + "Front;P1;P1_Gap;4.1;\r\n" + head + "Rear;P2;P2_Gap;5.0;\r\n").toUtf8());
        // Modification times one minute apart, so Door_3.txt is the newest.
        kxtest::TempDir::setModified(file, QDateTime(QDate(2022, 11, 28), QTime(10, i, 0)));
    }
    TKXProjectSettings settings;
    settings.MeasDir = m_dir.file("Data");
    m_project.ApplySettings(settings);
    TKXData &data = m_project.Data();
    data.LoadFiles(m_project.SubSEQNames(), lmUpdateAll);
    data.UpdateFilter();
    // Selects the two newest files, Door_3 and Door_2, so P1_Gap gets 2 actual values.
    data.SelectRecentFiles(2);
    EXPECT_EQ(m_loads, 1) << "a top-down project never reloads on selection";
    EXPECT_EQ(FindChar(m_project, "Door", "P1_Gap")->Actuals().Count(), 2);

    EXPECT_EQ(m_project.GetFieldValue(phfTraceID, floCurrentRecord), "T3");
    // All selected records are listed newest first, each ending in CRLF.
    EXPECT_EQ(m_project.GetFieldValue(phfTraceID, floAllSelectedRecords), "T3\r\nT2\r\n");
    EXPECT_EQ(m_project.GetFieldValue(phfUser2, floCurrentRecord), "Anna");
    // The DATE column is empty in every line, and the expected date matches the files'
    // modification day.
    EXPECT_EQ(m_project.GetFieldValue(phfMeasDate, floCurrentRecord), "28.11.2022");

    const QString archive = m_dir.file("export.zip");
    kx::TKxZipWriter zip(archive);
    m_project.AddToZipFile(zip);
    zip.Commit();
    // The selected measurement files follow the project's own files, newest first. Door_1.txt, not
    // selected, is left out.
    EXPECT_EQ(ArchiveNames(archive), (QStringList{"Door.seq", "Door.fmt", "Picklist.dat", "door.kxb", "rear.png",
                                                  "Door_3.txt", "Door_2.txt"}));
}

TEST_F(ProjectTest, CrossProjectViewLoadsTheProjectOfTheCurrentMeasurement)
{
    WriteDoorProject();
    // A second project in the same folder that reads its measurements through Door.fmt.
    Write("SEQ/Bonnet.seq",
          Lines({"$PROJECTNAME Bonnet", "$FORMAT Door.fmt", "GROUPNAME\tPOINTNAME\tLABEL", "Hood\tB1\tB1_Gap"}));
    const struct
    {
        const char *name;
        const char *line;
        int minute;
    } files[] = {
        {"Door_1.txt", "T1;;;L;A;Front;P1;P1_Gap;4.1;", 1},
        {"Bonnet_1.txt", "T2;;;L;A;Hood;B1;B1_Gap;3.3;", 2},
    };
    // Bonnet's file is a minute newer than Door's, which makes it the current one after a one-file
    // selection.
    for (const auto &f : files) {
        const QString path = Write(QString("Data/") + f.name, QByteArray(f.line) + "\r\n");
        kxtest::TempDir::setModified(path, QDateTime(QDate(2022, 11, 28), QTime(10, f.minute, 0)));
    }
    TKXProjectSettings settings;
    settings.MeasDir = m_dir.file("Data");
    m_project.ApplySettings(settings);
    // Gives the measurement files their columns while no project is loaded yet.
    m_project.SetFMSFileName(m_dir.file("SEQ/Door.fmt"));

    // What the main window does for a folder: clear, bottom-up, the folder's projects.
    m_project.Clear();
    m_project.SetLoadOrder(loBottomUp);
    m_project.SetCurrentDir(m_dir.file("SEQ"));
    m_project.SetSubSEQNames("Door;Bonnet");
    TKXData &data = m_project.Data();
    data.LoadFiles(m_project.SubSEQNames(), lmUpdateAll);
    data.UpdateFilter();

    // Selecting Bonnet's file loads Bonnet.seq, the first load counted since the Clear.
    data.SelectRecentFiles(1); // the newest measurement, Bonnet's, is current
    EXPECT_EQ(m_loads, 1);
    EXPECT_EQ(m_project.SEQName(), "Bonnet");
    EXPECT_EQ(m_project.Name(), "Bonnet");
    EXPECT_EQ(m_project.SubSEQNames(), "Door;Bonnet");
    data.OpenSelectedFiles(true); // the values go into the points just loaded
    const TChar *hood = FindChar(m_project, "Bonnet", "B1_Gap");
    ASSERT_NE(hood, nullptr);
    EXPECT_EQ(hood->Actuals().Count(), 1);

    ASSERT_TRUE(data.FilesData().Locate(TKXData::dfFileName, QStringLiteral("Door_1.txt")));
    // Making Door_1 the current record loads Door.seq, and the folder's names stay as set.
    data.SelectRecord(nullptr);
    EXPECT_EQ(m_loads, 2);
    EXPECT_EQ(m_project.SEQName(), "Door");
    EXPECT_EQ(GroupNames(m_project), (QStringList{"Front Page", "Front", "Rear"}));

    data.SelectRecentFiles(-1); // the selection changes, the project does not
    EXPECT_EQ(m_loads, 2);

    // A measurement whose project file is gone empties the project.
    QFile::remove(m_dir.file("SEQ/Bonnet.seq"));
    ASSERT_TRUE(data.FilesData().Locate(TKXData::dfFileName, QStringLiteral("Bonnet_1.txt")));
    data.SelectRecord(nullptr);
    EXPECT_EQ(m_loads, 3);
    EXPECT_TRUE(m_project.IsEmpty());
    EXPECT_EQ(m_project.SubSEQNames(), "Door;Bonnet");
}

TEST(KXGroupTest, ZoomStepIsKeptPerGroupAndPicture)
{
    // An in-memory ini store, so nothing touches the disk.
    kx::TMemIniFile kxm;
    const TKXGroup front("Front", "door.kxb");
    front.WriteImageToKXM(kxm, "Zoom", 3);
    // The value sits under a key made of the group name, "=" and the picture name.
    EXPECT_EQ(kxm.ReadString("Front=door.kxb", "Zoom", ""), "3");

    int zoom = 7;
    EXPECT_TRUE(front.ReadImageFromKXM(kxm, "Zoom", zoom));
    EXPECT_EQ(zoom, 3);
    zoom = 7;
    // The read succeeds for another picture but leaves the caller's 7 untouched, since only
    // "Front=door.kxb" holds a value.
    EXPECT_TRUE(TKXGroup("Front", "other.png").ReadImageFromKXM(kxm, "Zoom", zoom));
    EXPECT_EQ(zoom, 7) << "another picture starts from the caller's value";
}

TEST(KXGroupTest, ListFindsGroupsByExactName)
{
    TKXGroupList groups;
    // Add returns the new item's index.
    EXPECT_EQ(groups.Add("Front Page", "door.kxb"), 0);
    EXPECT_EQ(groups.Add("Front", "door.kxb"), 1);
    EXPECT_EQ(groups.IndexOf("Front"), 1);
    // Name lookups match case exactly.
    EXPECT_EQ(groups.IndexOf("front"), -1);
    EXPECT_EQ(groups.Find("Front Page"), groups.GetItem(0));
    EXPECT_EQ(groups.Find("Rear"), nullptr);
    auto spare = std::make_unique<TKXGroup>("Rear");
    TKXGroup *rear = spare.get();
    // Index 5 is past the two items. SetItem hands the same object back in its unique_ptr rather
    // than keeping it.
    EXPECT_EQ(groups.SetItem(5, std::move(spare)).get(), rear) << "handed back outside the list";
}

TEST_F(ProjectTest, LoadsTheExampleProject)
{
    // The example project shipped with the tests; its location comes from the support helper.
    const QString seq = kxtest::exampleFile("Door.seq");
    ASSERT_TRUE(QFileInfo::exists(seq)) << seq.toStdString();

    EXPECT_TRUE(m_project.LoadFromFile(seq).IsEmpty());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n").toStdString();
    EXPECT_EQ(m_project.Name(), "Door and Bonnet LH");
    EXPECT_EQ(GroupNames(m_project), (QStringList{"Front Page", "Front Door", "Bonnet"}));
    for (const TKXGroup *group : m_project.Groups())
        EXPECT_NE(group->Picture(), nullptr) << group->Name().toStdString();
    // The example gives 20 points holding 60 characteristics between them.
    EXPECT_EQ(m_project.Points().Count(), 20);
    int chars = 0;
    for (const TFeature *point : m_project.Points())
        chars += point->CharCount();
    EXPECT_EQ(chars, 60);
    EXPECT_EQ(m_project.GetFieldLabel(phfUser3), "Skid");
    // The example's picklist names user field 3 "Skid" and marks it numeric; its format gives 17
    // columns.
    EXPECT_TRUE(m_project.GetUserFields(3).IsNumeric());
    EXPECT_EQ(m_project.Data().Columns().size(), 17);
}
