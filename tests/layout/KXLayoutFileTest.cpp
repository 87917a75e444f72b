/*
 * Tests the helpers that keep graphic objects as keys of INI-style layout files: preparing project
 * and default files on open, building page section and object names, loading, saving, renaming and
 * moving object keys, and the clipboard text form of objects. Each test writes a file into a
 * temporary directory, works on it through TKxIniFile, and then compares the file's exact bytes,
 * so line ends, key order and untouched lines all count. WriteCounter checks how often a file was
 * written. Objects read from a file keep a pointer to that TKxIniFile, so it must outlive every
 * save of those objects.
 */
#include "layout/objects/KXLayoutFile.h"

#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/objects/KXGraphObjects.h"
#include "support/TempDir.h"
#include "support/WriteCounter.h"

#include "PlaceholderClasses.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using kx::TKxIniFile;
using namespace KXLayoutFile;

// Shows texts as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QChar US(31);

// Object strings as a station of this or an older version writes them.
QByteArray objLine(const char *key, int objType, int scope, const char *bounds, const char *version = "4.0.0",
                   const char *content = "")
{
    // The fields come in a fixed order: type third, scope after "(-1 -1),0,", colour, bounds and
    // version last, and each line ends in CR LF. The font's parts are joined by character 31, and
    // the literal is split after each \x1F so the hex escape does not take in the digits that
    // follow it.
    return QByteArray(key) + "=None,()," + QByteArray::number(objType)
           + ",15,(Arial\x1F"
             "12\x1F"
             "0\x1F"
             "0),,"
           + content + ",0,1,,,(-1 -1),0," + QByteArray::number(scope) + ",,,,,,,,,,,,,E5FFFFFF," + bounds + ",0,"
           + version + "\r\n";
}

using kxtest::WriteCounter;

// Each test gets its own TempDir. Write stores raw bytes under a name and returns the path, and
// Read returns the raw bytes, so results are compared byte for byte rather than through the INI
// parser.
class LayoutFileTest : public ::testing::Test
{
protected:
    QString Write(const QString &name, const QByteArray &bytes) { return m_dir.write(name, bytes); }
    QByteArray Read(const QString &path) { return kxtest::readBytes(path); }

    kxtest::TempDir m_dir;

private:
    // Held for the whole test, so objects made by the factory during the test use the placeholder
    // classes.
    kxtest::TPlaceholderClasses m_placeholders; // the files' own behaviour, not the real classes'
};

// The pointers are borrowed from the unique_ptrs in loaded and are valid only while loaded lives.
std::vector<TKXCustomObj *> pointers(const TLoadedObjects &loaded)
{
    std::vector<TKXCustomObj *> objects;
    for (const auto &obj : loaded.Objects)
        objects.push_back(obj.get());
    return objects;
}

} // namespace

// --- opening -----------------------------------------------------------------------------------------

TEST_F(LayoutFileTest, OpeningMarksTheFileWithItsScope)
{
    const QString project = m_dir.file("Line1.kxm");
    {
        TKxIniFile ini(project);
        // A new project file gets only a [Default] section with Scope=1.
        PrepareProjectLayoutFile(ini);
    }
    EXPECT_EQ(Read(project), "[Default]\r\nScope=1\r\n");

    const QString shared = Write("Default.kxm", "[Header]\r\n" + objLine("Def2", 6, 2, "(1 2 3 4)"));
    TKxIniFile ini(shared);
    // The default file keeps its existing sections and key unchanged; [Default] with Scope=0 is
    // appended at the end.
    PrepareDefaultLayoutFile(ini);
    EXPECT_EQ(Read(shared), "[Header]\r\n" + objLine("Def2", 6, 2, "(1 2 3 4)") + "[Default]\r\nScope=0\r\n");
}

TEST_F(LayoutFileTest, OpeningAProjectFileErasesTheSectionsOfOlderVersionsInOneWrite)
{
    const QString path = Write("Line1.kxm", "[Default]\r\nScope=1\r\n"
                                            "[PointBox]\r\nWidth=40\r\n"
                                            "[Front]\r\nX=1\r\n"
                                            "[statstable]\r\nRows=4\r\n"
                                            "[TrendChart]\r\nanything=removed on open\r\n"
                                            "[Doors=Doors.jpg]\r\nMeas. Box=10\r\n");
    // Three sections without objects are erased here, and the test requires them to go in a single
    // write of the file rather than one write per section.
    WriteCounter writes(path);
    TKxIniFile ini(path);
    PrepareProjectLayoutFile(ini);
    EXPECT_EQ(Read(path), "[Default]\r\nScope=1\r\n[Front]\r\nX=1\r\n[Doors=Doors.jpg]\r\nMeas. Box=10\r\n");
    EXPECT_EQ(writes.Count(), 1);
}

TEST_F(LayoutFileTest, ALegacyNamedSectionHoldingObjectsIsAGroupPageAndStays)
{
    // TrendChart is a legacy name, but because it holds an object string it is kept as a group
    // page, while the PointBox section is still erased.
    const QByteArray page = "[TrendChart]\r\n" + objLine("Obj2", 6, 14, "(1 2 300 400)");
    const QString path = Write("Line1.kxm", "[Default]\r\nScope=1\r\n" + page + "[PointBox]\r\nWidth=40\r\n");
    TKxIniFile ini(path);
    PrepareProjectLayoutFile(ini);
    EXPECT_EQ(Read(path), "[Default]\r\nScope=1\r\n" + page);

    // Legacy names, names with spaces around them, "Default" and the empty name are refused; a
    // "group|page" name is accepted.
    EXPECT_FALSE(IsSafePageSectionName("TrendChart"));
    EXPECT_FALSE(IsSafePageSectionName(" header "));
    EXPECT_FALSE(IsSafePageSectionName("Default"));
    EXPECT_FALSE(IsSafePageSectionName(""));
    EXPECT_TRUE(IsSafePageSectionName("Doors|2"));
}

// --- names ----------------------------------------------------------------------------------------------

TEST_F(LayoutFileTest, PageSectionNames)
{
    // A layout type, page number and group, with the section name expected for them.
    struct Row
    {
        int layout;
        int pageNo;
        const char *group;
        const char *section;
    };
    // The section can depend on the layout type as well as on the page: a stats table on page 3 of
    // Roof gives "Roof|4", while a feature table on page 2 of Doors gives "Doors|2". Shift tables
    // and Pareto charts go to Dashboard sections whatever the group and page, and an undefined
    // type, a custom shift object or page 0 give an empty name.
    const Row rows[] = {
        {otStatsTable, 3, "Roof", "Roof|4"},        {otStatsTable, 1, "Front", "Front"},
        {otFeatTable, 2, "Doors", "Doors|2"},       {otLineChart, 1, "Front", "Front"},
        {otShiftTable, 1, "Front", "Dashboard|12"}, {otShiftTable, 3, "Roof", "Dashboard|12"},
        {otPareto, 2, "Doors", "Dashboard|10"},     {otUndef, 2, "Doors", ""},
        {otCustomShiftObj, 2, "Doors", ""},         {otFeatTable, 0, "Doors", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PageSectionName(row.layout, row.pageNo, row.group), row.section) << row.layout << " " << row.pageNo;
}

TEST_F(LayoutFileTest, ObjectNames)
{
    EXPECT_EQ(FeatureObjName("Line1", "Doors", "P12"), "Line1|Doors|P12");
    EXPECT_EQ(NumberedObjName(true, 8), "Obj8");
    EXPECT_EQ(NumberedObjName(false, 2), "Def2");
    // A name with no number after its prefix, a non-digit suffix, another name or the empty name
    // all give 1.
    const std::pair<const char *, int> numbers[] = {
        {"Obj7", 7}, {"Def12", 12}, {"Obj100000", 100000}, {"Obj", 1}, {"Objx", 1}, {"GroupImage", 1}, {"", 1}};
    for (const auto &[name, number] : numbers)
        EXPECT_EQ(ObjNameNumber(name), number) << name;

    // A key containing '=' or starting with '[' could not be read back as a key, so it is refused
    // with EKxIniWriteError.
    EXPECT_NO_THROW(CheckKeyName("Line1|Doors|P12"));
    EXPECT_THROW(CheckKeyName("P=12"), EKxIniWriteError);
    EXPECT_THROW(CheckKeyName("[P12"), EKxIniWriteError);
}

// --- loading and saving -------------------------------------------------------------------------------

TEST_F(LayoutFileTest, ALoadAndSaveKeepsEveryByteItDoesNotRewrite)
{
    // Another writer's file: a comment, blank lines, a line without object, LF-only
    // line ends in one section, a section name with '=' and no break at the end.
    const QByteArray before = "; written by another station\r\n"
                              "\r\n"
                              "[Default]\r\n"
                              "Scope=1\r\n"
                              "\r\n"
                              "[Front]\r\n"
                              + objLine("Obj2", 6, 14, "(118 300 1298 418)", "3.9.1", "\"Hello, world\"")
                              + "Broken=not an object string\r\n"
                              + objLine("Obj3", 8, 14, "(2950 700 3350 1200)", "3.9.1")
                              + "\r\n"
                                "[Other]\n"
                                "Key=1\n"
                                "[Doors=Doors.jpg]\r\n"
                                "Meas. Box=10";
    const QString path = Write("Line1.kxm", before);

    TKxIniFile ini(path);
    // Only the Front section is read; the comment line, blank lines, the LF-only section and the
    // section with no final line break are not touched.
    const TLoadedObjects loaded = LoadSectionObjects(ini, "Front", ScopeProjectPage, nullptr);
    ASSERT_EQ(loaded.Objects.size(), 2u);
    // HadLines is set because the section has lines, even though one of them is not an object
    // string.
    EXPECT_TRUE(loaded.HadLines);
    EXPECT_FALSE(loaded.WriteError);
    EXPECT_EQ(loaded.Objects[0]->ObjName(), "Obj2");
    EXPECT_EQ(loaded.Objects[1]->ObjName(), "Obj3");

    // Every object is written back in the running version, in file order, after the
    // line that holds no object.
    const QByteArray after = "; written by another station\r\n"
                             "\r\n"
                             "[Default]\r\n"
                             "Scope=1\r\n"
                             "\r\n"
                             "[Front]\r\n"
                             "Broken=not an object string\r\n"
                             + objLine("Obj2", 6, 14, "(118 300 1298 418)", "4.0.0", "\"Hello, world\"")
                             + objLine("Obj3", 8, 14, "(2950 700 3350 1200)", "4.0.0")
                             + "\r\n"
                               "[Other]\n"
                               "Key=1\n"
                               "[Doors=Doors.jpg]\r\n"
                               "Meas. Box=10";
    // Loading alone has already rewritten the file: both objects were stored by version 3.9.1, so
    // their keys are written again in the running version and move after the Broken line, while
    // every other byte is left as it was.
    EXPECT_EQ(Read(path), after);

    // The keys now match what the objects would write, so saving again leaves the file unchanged.
    SaveObjects(pointers(loaded));
    EXPECT_EQ(Read(path), after);
}

TEST_F(LayoutFileTest, EveryTypeRoundTripsThroughALayoutFile)
{
    const QString path = m_dir.file("Line1.kxm");
    std::vector<QString> written;
    {
        TKxIniFile ini(path);
        // Every object type from otDataField to otLineCycleChart is created and stored under "Obj"
        // plus one more than its type number.
        for (int type = otDataField; type <= otLineCycleChart; ++type) {
            auto obj = KXGraphObjects::CreateGraphObj(nullptr, type);
            obj->SetBoundsRect(TRect::Bounds(10 * type, 20, 300, 200));
            obj->SetFieldAsString(ofContent, "text of " + QString::number(type));
            obj->SetFieldAsString(ofCustom3, "3");
            obj->SetScope(ScopeProjectPage);
            obj->SetIniSection("Doors|2");
            obj->SetIniFile(&ini);
            // Section and file are set first, so setting the name is what writes the key.
            obj->SetObjName(NumberedObjName(true, type + 1));
            written.push_back(obj->PropsToString());
        }
    }
    // A second TKxIniFile reads the file from disk, so the comparison goes through the stored text
    // rather than the first instance.
    TKxIniFile reopened(path);
    const TLoadedObjects loaded = LoadSectionObjects(reopened, "Doors|2", ScopeProjectPage, nullptr);
    ASSERT_EQ(loaded.Objects.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(loaded.Objects[i]->PropsToString(), written[i]);
        // Objects come back in file order, which is creation order, so index i holds type
        // otDataField + i.
        EXPECT_EQ(loaded.Objects[i]->ObjType(), int(i) + otDataField);
    }
}

TEST_F(LayoutFileTest, LoadingAndSavingWriteEachFileOnce)
{
    QByteArray section = "[Doors|2]\r\n";
    for (int i = 2; i < 12; ++i)
        section += objLine(QByteArray("Obj" + QByteArray::number(i)).constData(), 6, 14, "(1 2 300 400)", "3.0.0");
    const QString projectPath = Write("Line1.kxm", section);
    const QString defaultPath = Write("Default.kxm", "[Header]\r\n" + objLine("Def2", 6, 2, "(1 2 300 400)"));
    WriteCounter projectWrites(projectPath);
    WriteCounter defaultWrites(defaultPath);

    TKxIniFile project(projectPath);
    TKxIniFile shared(defaultPath);
    const TLoadedObjects page = LoadSectionObjects(project, "Doors|2", ScopeProjectPage, nullptr);
    EXPECT_EQ(page.Objects.size(), 10u);
    // Ten rewritten keys still cost only one write of the project file.
    EXPECT_EQ(projectWrites.Count(), 1);

    const TLoadedObjects header = LoadSectionObjects(shared, "Header", ScopeDefaultHeader, nullptr);
    std::vector<TKXCustomObj *> all = pointers(page);
    all.push_back(header.Objects.at(0).get());
    // Def2 already carries version 4.0.0, so loading the default file writes nothing.
    EXPECT_EQ(defaultWrites.Count(), 0) << "its key was in the running version already";
    SaveObjects(all); // every key as the files hold it: nothing to write
    EXPECT_EQ(projectWrites.Count(), 1);
    EXPECT_EQ(defaultWrites.Count(), 0);
    // Moving every object by one unit changes every key, which gives exactly one more write of
    // each file.
    for (TKXCustomObj *obj : all)
        obj->SetLeft(obj->Left() + 1);
    SaveObjects(all);
    EXPECT_EQ(projectWrites.Count(), 2);
    EXPECT_EQ(defaultWrites.Count(), 1);

    all.front()->SetLeft(7);
    all.front()->SaveToIni(); // a delete and a write: still one write of the file
    EXPECT_EQ(projectWrites.Count(), 3);
}

// Loading wrote nothing here, because both keys are already in version 4.0.0. Saving Obj2 deletes
// its key and appends it again, so it ends up after Obj3 while the Roof section stays as it was.
TEST_F(LayoutFileTest, ARewrittenKeyMovesToTheEndOfItsSection)
{
    const QString path = Write("Line1.kxm", "[Front]\r\n" + objLine("Obj2", 6, 14, "(1 2 300 400)")
                                                + objLine("Obj3", 8, 14, "(5 6 300 400)") + "[Roof]\r\nX=1\r\n");
    TKxIniFile ini(path);
    TLoadedObjects loaded = LoadSectionObjects(ini, "Front", ScopeProjectPage, nullptr);
    loaded.Objects[0]->SaveToIni();
    EXPECT_EQ(Read(path), "[Front]\r\n" + objLine("Obj3", 8, 14, "(5 6 300 400)")
                              + objLine("Obj2", 6, 14, "(1 2 300 400)") + "[Roof]\r\nX=1\r\n");

    // Without a name or a section nothing is written.
    auto pasted = KXGraphObjects::CreateGraphObj(nullptr, otFrame);
    pasted->SetIniFile(&ini);
    pasted->SetObjName("Obj9");
    // The pasted object has a file and a name but no section, so setting them created neither an
    // empty section nor a key.
    EXPECT_FALSE(ini.SectionExists(""));
    EXPECT_FALSE(ini.ValueExists("Front", "Obj9"));
    // Passing the file and section explicitly is enough to write the key.
    pasted->SaveToIni(&ini, "Front");
    EXPECT_TRUE(ini.ValueExists("Front", "Obj9"));
}

TEST_F(LayoutFileTest, TheFactoryGivesTheCallersScopeAndRewritesTheKey)
{
    // Def2 is stored with scope field "1" and version 3.0.0, and Def3 is not an object string.
    const QString path =
        Write("Default.kxm", "[Header]\r\n" + objLine("Def2", 6, 1, "(1 2 300 400)", "3.0.0") + "Def3=x\r\n");
    TKxIniFile ini(path);
    const auto obj = KXGraphObjects::CreateGraphObjFromIni(nullptr, &ini, "Header", ScopeDefaultHeader, "Def2");
    ASSERT_NE(obj, nullptr);
    // The scope comes from the caller's ScopeDefaultHeader, not from the stored field.
    EXPECT_EQ(obj->Scope(), 2u);
    EXPECT_EQ(obj->HotColor(), 0x0072440C);
    EXPECT_EQ(obj->IniFile(), &ini);
    EXPECT_EQ(obj->IniSection(), "Header");
    EXPECT_EQ(obj->ObjName(), "Def2");
    // Field 13 "1" was read as scope 6 when the key was stored again.
    EXPECT_EQ(Read(path), "[Header]\r\nDef3=x\r\n" + objLine("Def2", 6, 6, "(1 2 300 400)"));
    // A key that is not an object string and a key that does not exist both give nullptr.
    EXPECT_EQ(KXGraphObjects::CreateGraphObjFromIni(nullptr, &ini, "Header", 2, "Def3"), nullptr);
    EXPECT_EQ(KXGraphObjects::CreateGraphObjFromIni(nullptr, &ini, "Header", 2, "Missing"), nullptr);
}

TEST_F(LayoutFileTest, NamesAndFilesMoveTheKey)
{
    const QString projectPath = m_dir.file("Line1.kxm");
    const QString defaultPath = m_dir.file("Default.kxm");
    TKxIniFile project(projectPath);
    TKxIniFile shared(defaultPath);

    auto obj = KXGraphObjects::CreateGraphObj(nullptr, otTextField);
    obj->SetIniSection("Header");
    obj->SetIniFile(&shared);
    obj->SetObjName("Def2");
    EXPECT_TRUE(shared.ValueExists("Header", "Def2"));

    // Renaming deletes the old key, so the section holds only the new name.
    obj->SetObjName("Def3");
    EXPECT_EQ(shared.ReadSection("Header"), QStringList{"Def3"});

    // A name that could not be read back is refused before the old key goes.
    EXPECT_THROW(obj->SetObjName("P=12"), EKxIniWriteError);
    EXPECT_EQ(obj->ObjName(), "Def3");
    EXPECT_EQ(shared.ReadSection("Header"), QStringList{"Def3"});

    // Changing the file moves the key into the same section of the new file and removes it from
    // the old one.
    obj->SetIniFile(&project);
    EXPECT_FALSE(shared.ValueExists("Header", "Def3"));
    EXPECT_TRUE(project.ValueExists("Header", "Def3"));

    obj->RemoveFromIni();
    EXPECT_FALSE(project.ValueExists("Header", "Def3"));
}

TEST_F(LayoutFileTest, MovingToAnotherFileAndSectionLeavesNoCopyBehind)
{
    TKxIniFile project(m_dir.file("Line1.kxm"));
    TKxIniFile shared(m_dir.file("Default.kxm"));
    const auto obj = KXGraphObjects::CreateGraphObj(nullptr, otTextField);
    obj->SetIniSection("Header");
    obj->SetIniFile(&shared);
    obj->SetObjName("Def2");

    // File and section change in one step, so no Header section is left behind in the project
    // file.
    obj->MoveToIni(&project, "Doors|2");
    EXPECT_FALSE(shared.ValueExists("Header", "Def2"));
    EXPECT_FALSE(project.SectionExists("Header"));
    EXPECT_TRUE(project.ValueExists("Doors|2", "Def2"));

    obj->MoveToIni(&project, "Front");
    EXPECT_FALSE(project.ValueExists("Doors|2", "Def2"));
    EXPECT_TRUE(project.ValueExists("Front", "Def2"));
}

TEST_F(LayoutFileTest, ASharedFileChangedByAnotherStationIsReadAgainBeforeItIsWritten)
{
    const QString path = Write("Default.kxm", "[Header]\r\n" + objLine("Def2", 6, 2, "(1 2 300 400)"));
    TKxIniFile thisStation(path);
    TLoadedObjects mine = LoadSectionObjects(thisStation, "Header", ScopeDefaultHeader, nullptr);

    {
        // A second instance on the same path stands for another station; it adds Def3 and is
        // destroyed at the end of the block.
        TKxIniFile otherStation(path);
        auto theirs = KXGraphObjects::CreateGraphObj(nullptr, otFrame);
        theirs->SetBoundsRect(TRect::Bounds(5, 5, 50, 50));
        theirs->SetIniSection("Header");
        theirs->SetIniFile(&otherStation);
        theirs->SetObjName("Def3");
    }

    mine.Objects[0]->SetLeft(99);
    SaveObjects(pointers(mine));
    TKxIniFile check(path);
    // Def3 from the other station survives, so the file was read again before Def2 was written,
    // and the rewritten Def2 moves after it.
    EXPECT_EQ(check.ReadSection("Header"), (QStringList{"Def3", "Def2"}));
    // SetLeft keeps the width: the bounds (1 2 300 400) have right minus left = 299, so left 99
    // gives right 99 + 299 = 398.
    EXPECT_TRUE(check.ReadString("Header", "Def2", "").contains("(99 2 398 400)"));
}

TEST_F(LayoutFileTest, AFileThatCannotBeWrittenStillGivesItsObjects)
{
    const QByteArray bytes = "[Front]\r\n" + objLine("Obj2", 6, 14, "(1 2 300 400)", "3.0.0");
    const QString path = Write("Line1.kxm", bytes);
    // The file is made read-only, so the rewrite that its 3.0.0 key calls for cannot happen.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TKxIniFile ini(path);
    const TLoadedObjects loaded = LoadSectionObjects(ini, "Front", ScopeProjectPage, nullptr);
    EXPECT_EQ(loaded.Objects.size(), 1u);
    // The objects are still returned, the failure is reported through WriteError, and the bytes on
    // disk are unchanged.
    EXPECT_TRUE(loaded.WriteError);
    EXPECT_EQ(Read(path), bytes);
    EXPECT_THROW(SaveObjects(pointers(loaded)), EKxIniWriteError);
}

TEST_F(LayoutFileTest, ValuesNeverCarryALineBreak)
{
    const QString path = m_dir.file("Line1.kxm");
    TKxIniFile ini(path);
    const auto obj = KXGraphObjects::CreateGraphObj(nullptr, otTextField);
    // The content holds an LF, a CR and a CR LF.
    obj->SetFieldAsString(ofContent, "first\nsecond\rthird\r\n");
    obj->SetIniSection("Front");
    obj->SetIniFile(&ini);
    obj->SetObjName("Obj2");
    // The line breaks are encoded inside the value, so the file holds only two LFs, and on reading
    // each kind of break comes back as CR LF.
    EXPECT_EQ(Read(path).count('\n'), 2); // the section line and the key line
    EXPECT_EQ(LoadSectionObjects(ini, "Front", ScopeProjectPage, nullptr).Objects.at(0)->GetFieldAsString(ofContent),
              "first\r\nsecond\r\nthird\r\n");
}

// --- clipboard text ------------------------------------------------------------------------------------

TEST_F(LayoutFileTest, ClipboardTextRoundTrips)
{
    // sliced(2) drops the "x=" key and chopped(2) drops the CR LF, leaving a bare object string as
    // it appears on the clipboard.
    const QString frame = QString::fromLatin1(objLine("x", 8, 14, "(100 100 500 400)").sliced(2).chopped(2));
    const QString text =
        QString::fromLatin1(objLine("x", 6, 2, "(200 200 600 300)", "4.0.0", "Hi").sliced(2).chopped(2));

    // The line that is not an object string is skipped, so two objects are made from three lines.
    const auto objects = ObjectsFromClipboardText(nullptr, frame + "\r\nnot an object string\r\n" + text);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->ObjType(), otFrame);
    // Pasted objects take the scope stored in their string but get no name and no file, so nothing
    // is written until they are placed.
    EXPECT_EQ(objects[1]->Scope(), 2u);
    EXPECT_TRUE(objects[1]->ObjName().isEmpty());
    EXPECT_EQ(objects[1]->IniFile(), nullptr);
    // ClipboardText joins the object strings with CR LF and adds no break after the last one.
    EXPECT_EQ(ClipboardText({objects[0].get(), objects[1].get()}), frame + "\r\n" + text);

    // LF, CR and CR LF each end a line, and a final break does not add an extra object.
    EXPECT_EQ(ObjectsFromClipboardText(nullptr, frame + "\n" + text + "\r" + frame + "\n").size(), 3u);
    // Empty lines are dropped, and an empty text gives no lines at all.
    EXPECT_EQ(ClipboardLines("a\r\n\r\nb\rc\n\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(ClipboardLines("").isEmpty());
    EXPECT_EQ(ClipboardText({}), "");
}
