// The example project in examples/ is what the run command and a new user open: its
// files must read through the program's own readers as a complete project.
#include "core/features/KXFeature.h"
#include "core/project/KXFormatFile.h"
#include "core/measurements/KXMeasFile.h"
#include "core/common/KXPicture.h"
#include "core/project/KXProjectFile.h"
#include "core/samples/KXSampleData.h"
#include "core/platform/KxDateTime.h"
#include "support/ExampleProject.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The example project as the program reads it.
struct ExampleProject
{
    // The keywords come from the head of Door.seq: project name, short description, companion file
    // names and dependencies. The constructor needs them before the table is read.
    TKXProjectKeywords Keywords;
    TKXProjectTable Table;
    // Filled by ReadTable as an out parameter. Each point owns its characteristics, which Chars
    // flattens into one list.
    TFeatureList Points;

    // Reads Door.seq once, from lines to keywords to table. The table options take the project
    // name and description from the keywords, so the keywords must be read first.
    ExampleProject()
    {
        const QString fileName = kxtest::exampleFile("Door.seq");
        const QStringList lines = KXProjectFile::ReadLines(fileName, feDefault);
        Keywords = KXProjectFile::ReadKeywords(lines);
        TKXProjectTableOptions options;
        options.FileType = KXProjectFile::FileTypeOf(fileName);
        options.SEQName = "Door";
        options.ProjectName = Keywords.ProjectName;
        options.ShortDesc = Keywords.ShortDesc;
        Table = KXProjectFile::ReadTable(lines, options, Points);
    }

    // Collects every characteristic, point by point in the order of Points. The pointers are
    // borrowed from Points and stay usable only while this project object lives.
    std::vector<const TChar *> Chars() const
    {
        std::vector<const TChar *> chars;
        for (const TFeature *point : Points)
            for (const TChar *c : point->Chars())
                chars.push_back(c);
        return chars;
    }
};

// Whether the picture has an outline pixel (dark) within two pixels of the point.
bool OnDrawnEdge(const QImage &picture, int x, int y)
{
    // Searches the 5x5 square centred on the point. Gray levels below 80 count as outline. valid()
    // skips pixels off the image, so a point at (0,0) checks only the nine pixels from (0,0) to
    // (2,2) and never reads outside the picture.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (picture.valid(x + dx, y + dy) && qGray(picture.pixel(x + dx, y + dy)) < 80)
                return true;
    return false;
}

} // namespace

TEST(ExampleProjectTest, FilesAreWindowsTextWithCRLF)
{
    // The project, format and user-field files each get the same three checks.
    for (const char *name : {"Door.seq", "Door.fmt", "Door.uif"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = kxtest::readBytes(kxtest::exampleFile(name));
        ASSERT_FALSE(bytes.isEmpty());
        // Each LF must belong to a CRLF: equal counts of "\n" and "\r\n" mean there is no bare LF
        // anywhere.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Every byte is below 0x80, so the files are plain ASCII and read the same under any 8-bit
        // code page.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));
    }
}

TEST(ExampleProjectTest, ProjectFileGivesThreeGroupsTwentyPointsAndSixtyCharacteristics)
{
    const ExampleProject project;
    EXPECT_EQ(project.Keywords.ProjectName, "Door and Bonnet LH");
    EXPECT_EQ(project.Keywords.FormatFileName(), "Door.fmt");
    EXPECT_EQ(project.Keywords.PickList, "Door.uif");
    // The dependency list is compared in order, with the picture names in their lower-case
    // spelling.
    EXPECT_EQ(project.Keywords.Depends, (QStringList{"Door.fmt", "Door.uif", "door.kxb", "bonnet.png", "logo.png"}));
    // Each dependency is resolved against the examples directory the way the program resolves
    // companion files, and it must exist as a regular file.
    for (const QString &file : project.Keywords.Depends)
        EXPECT_TRUE(QFileInfo(KXProjectFile::CompanionPath(kxtest::exampleDir(), file)).isFile()) << file.toStdString();

    // Two of the three groups share door.kxb, so the pictures are fewer than the groups.
    EXPECT_EQ(
        project.Table.Groups,
        (std::vector<TKXGroupEntry>{{"Front Page", "door.kxb"}, {"Front Door", "door.kxb"}, {"Bonnet", "bonnet.png"}}));
    EXPECT_EQ(project.Points.Count(), 20);
    EXPECT_EQ(project.Table.CharTypes, (QStringList{"Flush", "Gap", "Max Flush", "Min Gap"}));

    const auto chars = project.Chars();
    // Sixty characteristics in all across the twenty points. Checking the size with ASSERT stops
    // the loop below from running over a wrong list.
    ASSERT_EQ(chars.size(), 60u);
    for (const TChar *c : chars) {
        SCOPED_TRACE(c->Name().toStdString());
        const TKXChar &kx = c->KX();
        // The limits must form a strict chain: reasonable limits outside the tolerance, and the
        // tolerance around the nominal. Any two equal limits fail the check.
        EXPECT_TRUE(kx.RMin_Value() < kx.Min_Value() && kx.Min_Value() < kx.Nom_Value()
                    && kx.Nom_Value() < kx.Max_Value() && kx.Max_Value() < kx.RMax_Value());
        EXPECT_TRUE(c->Decimals() == 1 || c->Decimals() == 2);
        EXPECT_FALSE(kx.Source().isEmpty()) << "algorithm and formula name an output channel";
        EXPECT_FALSE(kx.Gage().isEmpty());
    }
}

TEST(ExampleProjectTest, PicturesLoadAndEveryPointLiesOnADrawnEdge)
{
    const ExampleProject project;
    const QImage door = KXPicture::LoadPictureFile(kxtest::exampleFile("door.kxb")).Graphic();
    const QImage bonnet = KXPicture::LoadPictureFile(kxtest::exampleFile("bonnet.png")).Graphic();
    EXPECT_EQ(door.size(), QSize(640, 400));
    // door.kxb must load as an 8-bit palette image. Only its size is checked for bonnet.png.
    EXPECT_EQ(door.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bonnet.size(), QSize(640, 400));
    // Both pictures together must stay under 200 KiB.
    EXPECT_LT(QFileInfo(kxtest::exampleFile("door.kxb")).size() + QFileInfo(kxtest::exampleFile("bonnet.png")).size(),
              200 * 1024);

    for (const TChar *c : project.Chars()) {
        SCOPED_TRACE(c->Name().toStdString());
        const TKXChar &kx = c->KX();
        // The project has only these two pictures, as the groups show, so every characteristic not
        // on door.kxb is taken to be on the bonnet.
        const QImage &picture = kx.BMP_Image() == "door.kxb" ? door : bonnet;
        // The marker position must lie on or near a dark outline pixel, while the label position
        // only has to fall inside the picture.
        EXPECT_TRUE(OnDrawnEdge(picture, kx.BMP_Col(), kx.BMP_Row()));
        EXPECT_TRUE(picture.valid(kx.BMLabelX(), kx.BMLabelY()));
    }
}

TEST(ExampleProjectTest, FormatAndUserFieldFilesRead)
{
    // The result is tested as a boolean and then dereferenced, so the ASSERT must come first.
    const auto format = KXFormatFile::ReadFormatFile(kxtest::exampleFile("Door.fmt"));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FileExtension, ".txt");
    EXPECT_EQ(format->FieldSeparator, u';');
    EXPECT_EQ(format->Columns, (QStringList{"SEQNAME", "TRACE", "DATE", "TIME", "USER1", "USER2", "USER3", "GROUPNAME",
                                            "POINTNAME", "LABEL", "FEATURE", "NOMINAL", "MINSPECLIMIT", "MAXSPECLIMIT",
                                            "VALUE", "STATUS", "PROFILE"}));

    const auto userFieldFile = KXFormatFile::ReadUserFieldFile(kxtest::exampleFile("Door.uif"));
    ASSERT_TRUE(userFieldFile);
    TKXUserFields fields;
    userFieldFile->ApplyTo(fields);
    // The user fields are read by index 0 to 2. Only the third has a nonzero value in its last
    // member.
    EXPECT_EQ(fields[0], (TKXUserField{"Line", QString(), 0}));
    EXPECT_EQ(fields[1], (TKXUserField{"Operator", QString(), 0}));
    EXPECT_EQ(fields[2], (TKXUserField{"Skid", QString(), 2}));
}

// Sample measurements of the example project, as the run command writes them, give
// every characteristic a value through the measurement index's reader.
TEST(ExampleProjectTest, SampleMeasurementsReadBack)
{
    // Not const, because reading the values below adds actuals to the characteristics held in
    // project.Points.
    ExampleProject project;
    const auto layout = KXFormatFile::ReadFormatFile(kxtest::exampleFile("Door.fmt"));
    ASSERT_TRUE(layout);
    kxtest::TempDir dir;
    TKXSampleFormat format;
    format.Layout = *layout;
    TKXSampleOptions options;
    options.Directory = dir.path();
    // The SEQ files named in the keywords are split on ';' and passed to FileSEQNames together
    // with "Door".
    options.SEQNames = KXSampleData::FileSEQNames("Door", project.Keywords.SEQFiles.split(u';'));
    options.StartTime = kx::EncodeDateTime(2024, 5, 6, 5, 50, 0);
    options.Count = 5;
    // Five files, each 600 seconds after the one before it.
    options.IntervalSeconds = 600;
    options.StdDev = NAN;
    // A fixed seed makes the generated values the same on every run.
    options.Seed = 11;
    const TKXSampleResult result =
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(project.Points), format, options);
    ASSERT_EQ(result.Files.size(), 5u);

    TKXMeasFileReader reader;
    // The reader is configured from the same layout the files were written with: columns,
    // separator and extension.
    reader.SetColumns(layout->Columns);
    reader.SetFieldSeparator(layout->FieldSeparator);
    reader.SetFileExtension(layout->FileExtension);
    // Scanning the temporary folder for "Door" files with the layout's extension must find exactly
    // the five written files.
    ASSERT_EQ(KXMeasFile::ScanFolder(dir.path(), {"Door"}, layout->FileExtension).size(), 5u);
    for (const TKXSampleFile &file : result.Files) {
        const QString measId = KXMeasFile::GetMeasID(file.FileName);
        // The measurement id taken from the file name fills both of the first two fields. The
        // final true is passed as it stands.
        const auto read = reader.ReadValues(file.FileName, {measId, measId, "Door", 0}, project.Points, true);
        // Sixty values per file, that is, one for each characteristic of the project.
        EXPECT_EQ(read.ValuesAdded, 60);
        ASSERT_TRUE(read.Header && read.Header->Date);
        // The date read from each file's header must equal the time the generator recorded for
        // that file.
        EXPECT_EQ(*read.Header->Date, file.Time);
    }
    // After five reads, each characteristic holds exactly five actuals. This shows every file
    // reached every characteristic and no value was added twice.
    for (const TChar *c : project.Chars())
        EXPECT_EQ(c->Actuals().Count(), 5) << c->Name().toStdString();
}
