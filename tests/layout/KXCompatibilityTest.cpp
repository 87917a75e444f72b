/*
 * Tests converting the old grid header description in Default.kxm into layout objects:
 * ConvertOldHeader reads the "Settings\Header\" sections (column widths and, per cell, field,
 * font, label and borders), creates image, data and text objects in the container and writes them
 * to a [Header] section. The fixture writes the old file, opens it as the renderer does, attaches
 * the container to that file and to the project, then counts the writes made during conversion.
 * Further tests cover the logo's name, out-of-range values, how HasHeaderSection recognises a
 * header, and how PurgeStaleObjects removes feature objects.
 */
#include "layout/page/KXCompatibility.h"

#include "core/common/KXConst.h"
#include "core/project/KXProject.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXDataField.h"
#include "layout/page/KXGraphObjectContainer.h"
#include "layout/objects/KXImageObj.h"
#include "support/TempDir.h"
#include "support/WriteCounter.h"

#include <gtest/gtest.h>

using kx::TKxIniFile;
using namespace KXCompatibility;

// Shows texts as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// An A4 page in landscape with margins of 10 mm, as the renderer lays it out.
const TKXHeaderPage A4Page{TRect{0, 0, 3508, 2480}, 118, QString()};

class CompatibilityTest : public ::testing::Test
{
protected:
    // The project folder is the temporary folder, so Default.kxm sits where the project looks for
    // it.
    CompatibilityTest() : m_path(m_dir.file("Default.kxm")) { m_project.SetCurrentDir(m_dir.path()); }

    // Opens Default.kxm as the renderer does and converts its old header.
    void Convert(const QByteArray &oldGrid, const TKXHeaderPage &page = A4Page)
    {
        // The order matters: the file is written, then opened, and the container is given that
        // file and the project before conversion, so the objects know where to write; the
        // WriteCounter only counts writes made during ConvertOldHeader.
        m_dir.write("Default.kxm", "[Default]\r\nScope=0\r\n" + oldGrid);
        m_ini = std::make_unique<TKxIniFile>(m_path);
        m_objects.SetDefaultIni(m_ini.get());
        m_objects.SetProject(&m_project);
        kxtest::WriteCounter writes(m_path);
        ConvertOldHeader(m_objects, page, *m_ini);
        m_writes = writes.Count();
    }

    TKXDataField *Field(const char *name) const
    {
        // dynamic_cast yields null when the name belongs to an object of another class, which
        // tests catch with ASSERT_NE.
        return dynamic_cast<TKXDataField *>(m_objects.FindObj(otDataField, name));
    }
    TKXTextField *Label(const char *name) const
    {
        return dynamic_cast<TKXTextField *>(m_objects.FindObj(otTextField, name));
    }

    kxtest::TempDir m_dir;
    QString m_path;
    TKXProject m_project;
    std::unique_ptr<TKxIniFile> m_ini;
    TKXGraphObjects m_objects;
    int m_writes = 0;
};

TEST_F(CompatibilityTest, AnEmptyDefaultFileReceivesTheStandardHeaderInOneWrite)
{
    Convert({});
    EXPECT_EQ(m_writes, 1);
    // Builds one expected line: spaces in the font part become US, and the key, type, fields,
    // colour and bounds are filled in around a fixed middle.
    const QString us(QChar(31));
    const auto line = [&](const char *key, const char *type, const char *font, const char *fields, const char *colour,
                          const char *bounds) {
        return QString::fromLatin1(key) + "=None,()," + type + ",0,(Arial" + us
               + QString::fromLatin1(font).replace(u' ', us) + ")," + fields + ",,(-1 -1),0,2,,,,,,,,,,,,," + colour
               + "," + bounds + ",0,4.0.0\r\n";
    };
    const QString trace = m_project.GetFieldLabel(phfTraceID);
    // The page content runs from 118 to 3390, 3272 units; default columns are logo 118–608, centre
    // 608–2898 and right 2898–3390, whose label splits at 3144; the rows are 118–189 and 201–272.
    const QString expected = "[Default]\r\nScope=0\r\n[Header]\r\n"
                             + line("Hdr00", "7", "10 0 0", ",,0,1,", "00FFFFFF", "(118 118 608 272)")
                             + line("HdrD01", "1", "16 1 0", "1,,1,1,0", "FFFFFFFF", "(608 118 2898 189)")
                             + line("HdrD11", "1", "14 0 0", "3,,1,1,0", "FFFFFFFF", "(608 201 2898 272)")
                             + line("HdrD02", "1", "10 0 0", "6,,2,1,0", "FFFFFFFF", "(3144 118 3390 189)")
                             + line("HdrT02", "6", "10 0 0", ",Meas. Date:,0,1,", "E5FFFFFF", "(2898 118 3144 189)")
                             + line("HdrD12", "1", "10 0 0", "11,,2,1,0", "FFFFFFFF", "(3144 201 3390 272)")
                             + line("HdrT12", "6", "10 0 0", QString(",%1:,0,1,").arg(trace).toLatin1().constData(),
                                    "E5FFFFFF", "(2898 201 3144 272)");
    EXPECT_EQ(QString::fromLatin1(kxtest::readBytes(m_path)), expected);

    // The objects are also in the container, in the header of Default.kxm, and
    // there is no page number: the third row is not converted.
    EXPECT_EQ(m_objects.Count(), 7);
    for (int i = 0; i < m_objects.Count(); ++i) {
        EXPECT_EQ(m_objects.GetItem(i)->Scope(), ScopeDefaultHeader);
        EXPECT_EQ(m_objects.GetItem(i)->IniSection(), "Header");
        EXPECT_EQ(m_objects.GetItem(i)->Project(), &m_project);
    }
    EXPECT_FALSE(m_ini->ValueExists("Header", "HdrD22"));
    EXPECT_TRUE(HasHeaderSection(*m_ini));
}

TEST_F(CompatibilityTest, TheOldGridDecidesFieldsFontsLabelsBordersAndWidths)
{
    m_project.Groups().Add("Front", QString());
    Convert("[Settings\\Header\\]\r\nCol Width Left=20\r\nCol Width Center=60\r\nCol Width Right=20\r\n"
            "[Settings\\Header\\R0C1]\r\nField ID=2\r\nFont Name=Arial\r\nFont Size=18\r\n"
            "[Settings\\Header\\R0C1\\Font Style]\r\nBold=1\r\nItalic=0\r\nUnderline=1\r\n"
            "[Settings\\Header\\R1C1]\r\nFont Size=12\r\n"
            "[Settings\\Header\\R1C1\\Font Style]\r\nItalic=1\r\n"
            "[Settings\\Header\\R1C0]\r\nField ID=11\r\nShow Label=1\r\nBorders=15\r\n"
            "[Settings\\Header\\R0C2]\r\nShow Label=0\r\nFont Name=Courier New\r\n");

    // Columns of 654, 1963 and the rest (655) of 3272 units.
    auto *logo = dynamic_cast<TKXImageObj *>(m_objects.FindObj(otImage, "Hdr00"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->BoundsRect(), (TRect{118, 118, 772, 272}));

    TKXDataField *seqName = Field("HdrD01");
    ASSERT_NE(seqName, nullptr);
    EXPECT_EQ(seqName->Field(), phfSEQName);
    EXPECT_EQ(seqName->Font().Size, 18);
    // Bold and Underline are 1 and Italic 0 in the style section, so exactly those two flags are
    // set.
    EXPECT_EQ(seqName->Font().Style, TFontStyles(TFontStyle::fsBold) | TFontStyle::fsUnderline);
    EXPECT_EQ(seqName->BoundsRect(), (TRect{772, 118, 2735, 189}));

    // A style section names the flags that hold; a missing one keeps the default.
    EXPECT_EQ(Field("HdrD11")->Font().Style, TFontStyles(TFontStyle::fsItalic));
    EXPECT_EQ(Field("HdrD11")->Font().Size, 12);

    // A label where the default has none: the value in the right half without its
    // left side, the label in the left half without its right side.
    TKXDataField *trace = Field("HdrD10");
    TKXTextField *traceLabel = Label("HdrT10");
    ASSERT_NE(trace, nullptr);
    ASSERT_NE(traceLabel, nullptr);
    EXPECT_EQ(trace->BoundsRect(), (TRect{445, 201, 772, 272}));
    EXPECT_EQ(trace->BorderFlags(), 14);
    EXPECT_EQ(trace->HTextAlign(), zsaFar);
    EXPECT_EQ(traceLabel->BoundsRect(), (TRect{118, 201, 445, 272}));
    EXPECT_EQ(traceLabel->BorderFlags(), 11);
    EXPECT_EQ(traceLabel->HTextAlign(), zsaNear);
    EXPECT_EQ(traceLabel->Text(), m_project.GetFieldLabel(phfTraceID) + ":");

    // No label where the file says so: the whole column, aligned to the far side.
    TKXDataField *date = Field("HdrD02");
    EXPECT_EQ(date->BoundsRect(), (TRect{2735, 118, 3390, 189}));
    EXPECT_EQ(date->HTextAlign(), zsaFar);
    EXPECT_EQ(date->Font().Name, "Courier New");
    EXPECT_EQ(Label("HdrT02"), nullptr);
}

// The logo spans both rows: wherever the old grid put it, it is "Hdr0" and its
// column, at the top margin; two logos of one column are one object under one key,
// the second row's.
TEST(CompatibilityLogo, TheLogoIsNamedAfterTheFirstRowAndItsColumn)
{
    // Field ID 0 in R0C0 takes the logo away from its default cell.
    const QByteArray noDefaultLogo = "[Settings\\Header\\R0C0]\r\nField ID=0\r\n";
    const struct
    {
        const char *name;
        QByteArray grid;
        QStringList logos; // the header's image objects, in the file's order
        int borders;       // of the last of them
    } cases[] = {
        {"default place", {}, {"Hdr00"}, 0},
        {"second row, first column", noDefaultLogo + "[Settings\\Header\\R1C0]\r\nField ID=5\r\n", {"Hdr00"}, 0},
        {"second row, right column", noDefaultLogo + "[Settings\\Header\\R1C2]\r\nField ID=5\r\n", {"Hdr02"}, 0},
        {"both rows of a column", "[Settings\\Header\\R1C0]\r\nField ID=5\r\nBorders=15\r\n", {"Hdr00"}, 15},
        {"first row, centre", "[Settings\\Header\\R0C1]\r\nField ID=5\r\n", {"Hdr00", "Hdr01"}, 0},
    };
    for (const auto &c : cases) {
        kxtest::TempDir dir;
        TKXProject project;
        dir.write("Default.kxm", "[Default]\r\nScope=0\r\n" + c.grid);
        TKxIniFile ini(dir.file("Default.kxm"));
        TKXGraphObjects objects;
        objects.SetDefaultIni(&ini);
        objects.SetProject(&project);
        ConvertOldHeader(objects, A4Page, ini);

        QStringList inFile;
        // The header's image objects are found in the file by the type field 7 at the front of
        // their values, in the file's order, and compared with the container's.
        for (const QString &key : ini.ReadSection("Header"))
            if (ini.ReadString("Header", key, "").startsWith("None,(),7,"))
                inFile << key;
        EXPECT_EQ(inFile, c.logos) << c.name;
        QStringList inContainer;
        for (int i = 0; i < objects.Count(); ++i) {
            const TKXCustomObj *obj = objects.GetItem(i);
            if (obj->ObjType() != otImage)
                continue;
            inContainer << obj->ObjName();
            EXPECT_EQ(obj->BoundsRect().Top, A4Page.Margins) << c.name;
            if (obj->ObjName() == c.logos.last()) {
                EXPECT_EQ(obj->BorderFlags(), c.borders) << c.name;
            }
        }
        EXPECT_EQ(inContainer, c.logos) << c.name;
    }
}

TEST_F(CompatibilityTest, OddWidthsAndFontSizesStayOnThePage)
{
    Convert("[Settings\\Header\\]\r\nCol Width Left=-50\r\nCol Width Center=300\r\nCol Width Right=2147483647\r\n"
            "[Settings\\Header\\R0C1]\r\nFont Size=100000\r\n"
            "[Settings\\Header\\R1C1]\r\nFont Size=-3\r\n");
    ASSERT_EQ(m_objects.Count(), 7);
    for (int i = 0; i < m_objects.Count(); ++i) {
        const TRect b = m_objects.GetItem(i)->BoundsRect();
        EXPECT_GE(b.Left, 118) << m_objects.GetItem(i)->ObjName().toStdString();
        EXPECT_LE(b.Right, 3390) << m_objects.GetItem(i)->ObjName().toStdString();
        EXPECT_GE(b.Width(), 0);
    }
    // Left -50 and right 2147483647 cannot keep a centre of 300 percent on the page, so HdrD01
    // spans the whole width from 118 to 3390.
    EXPECT_EQ(Field("HdrD01")->BoundsRect(), (TRect{118, 118, 3390, 189}));
    // A size of 100000 is capped at 1000, while -3 falls back to the default of 14 for that cell.
    EXPECT_EQ(Field("HdrD01")->Font().Size, 1000);
    EXPECT_EQ(Field("HdrD11")->Font().Size, 14);
}

TEST_F(CompatibilityTest, AnEmptyHeaderSectionCountsAsAHeader)
{
    // A [Header] section counts even when empty, and the name match ignores case; the old grid
    // section alone does not count.
    const std::pair<const char *, bool> files[] = {
        {"[Default]\r\nScope=0\r\n", false},
        {"[Default]\r\nScope=0\r\n[Header]\r\n", true},
        {"[Default]\r\nScope=0\r\n[header]\r\nDef2=x\r\n", true},
        {"[Settings\\Header\\]\r\nCol Width Left=20\r\n", false},
    };
    for (const auto &[text, hasHeader] : files) {
        kx::TMemIniFile ini;
        ini.LoadFromBytes(text);
        EXPECT_EQ(HasHeaderSection(ini), hasHeader) << text;
    }
}

TEST_F(CompatibilityTest, StaleFeatureObjectsLeaveThePageButKeepTheirKeys)
{
    m_dir.write("Line1.kxm", "");
    TKxIniFile project(m_dir.file("Line1.kxm"));
    m_objects.SetProjectIni(&project);
    m_objects.SetPageSectionName("Doors|3");
    const std::pair<int, const char *> objects[] = {
        {otLineChart, "P1"}, {otLineChart, "Line1|Doors|P1"}, {otFeatTable, "P2"}, {otLineChart, "P3"}};
    for (const auto &[type, name] : objects) {
        TKXCustomObj *obj = m_objects.CreateItem(&m_project, type, ScopeProjectPage, "x|y");
        obj->SetObjName(name);
    }
    TKXCustomObj *text = m_objects.CreateItem(&m_project, otTextField, ScopeProjectPage, QString());

    // The objects are registered under section "Doors|3" of the project file; purging by a
    // non-feature type removes nothing.
    PurgeStaleObjects(otTextField, m_objects); // no feature layout: nothing
    EXPECT_EQ(m_objects.Count(), 5);
    // Only line charts with bare names go, P1 and P3; the one with a full name and the feature
    // table of another type stay, and the project file still lists every key, the removed ones
    // included.
    PurgeStaleObjects(otLineChart, m_objects);
    ASSERT_EQ(m_objects.Count(), 3);
    EXPECT_EQ(m_objects.GetItem(0)->ObjName(), "Line1|Doors|P1");
    EXPECT_EQ(m_objects.GetItem(1)->ObjName(), "P2");
    EXPECT_EQ(m_objects.GetItem(2), text);
    EXPECT_EQ(project.ReadSection("Doors|3"), (QStringList{"P1", "Line1|Doors|P1", "P2", "P3", text->ObjName()}));
}

} // namespace
