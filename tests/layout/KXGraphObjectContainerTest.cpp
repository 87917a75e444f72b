/*
 * Tests the TKXGraphObjects container against real layout files in a temporary directory. It
 * covers how new objects are named per scope, how a key moves between the default and project
 * files when an object changes scope, loading, pasting, deleting and renaming, keeping the group
 * picture at the bottom, drawing order, selection and focus, and edge snapping. ContainerTest
 * writes Default.kxm and Line1.kxm, opens a TKxIniFile on each, and hands both files, the page
 * section and the project to the container, so Open must run before any Create or LoadFromIni.
 * Checks look both at the objects in memory and at the raw file bytes, where a key must appear
 * exactly once and in the expected section. DrawingOrderTest, SelectionTest and SnapTest use a
 * container with no files, filled with objects built directly.
 */
#include "layout/page/KXGraphObjectContainer.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/platform/KxIniFile.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXFrame.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXTextField.h"
#include "support/TempDir.h"
#include "support/WriteCounter.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using kx::TKxIniFile;
using kxtest::WriteCounter;

// Shows texts as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The page section name used in both files: it is passed to SetPageSectionName and LoadFromIni,
// and sections read back from disk are compared against it.
const QString PageSection = QStringLiteral("Doors|2");

// A key line as a station of this or an older version writes it.
QByteArray objLine(const char *key, int objType, int scope, const char *bounds = "(100 100 400 300)",
                   const char *version = "4.0.0")
{
    // Only the type, scope, bounds and trailing version vary; every other field is fixed, so two
    // lines differ only where a test needs them to. The default version equals the one LoadFromIni
    // writes back in the loading test, so such lines already count as current.
    return QByteArray(key) + "=None,()," + QByteArray::number(objType)
           + ",15,(Arial\x1F"
             "12\x1F"
             "0\x1F"
             "0),,,0,1,,,(-1 -1),0,"
           + QByteArray::number(scope) + ",,,,,,,,,,,,,E5FFFFFF," + bounds + ",0," + version + "\r\n";
}

// The sections of a layout file holding a line for `key`, one entry per line, so a
// key written twice shows twice.
QStringList keySections(const QString &path, const QString &key)
{
    // One entry per matching line, not per key, so a key left behind in a second section, or
    // written twice, makes the list longer than one.
    QStringList sections;
    QString section;
    // Reads the raw bytes rather than going through the ini class, which would merge or hide
    // duplicates; trimming also removes the '\r' that every test file puts before '\n'.
    for (const QByteArray &raw : kxtest::readBytes(path).split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        // A bracket line only changes the current section. For any other line, the contains('=')
        // check is needed because section() returns the whole line when there is no '=': a bare
        // line "Obj2" would otherwise count as key Obj2.
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') - 1);
        else if (line.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0 && line.contains(u'='))
            sections.append(section);
    }
    return sections;
}

// Owns a temporary directory holding the default file (Default.kxm) and the project file
// (Line1.kxm), plus the project and container that use them.
class ContainerTest : public ::testing::Test
{
protected:
    // Only names the paths; nothing is written or opened until Open, so each test can prepare the
    // files first.
    ContainerTest()
    {
        m_defaultPath = m_dir.file("Default.kxm");
        m_projectPath = m_dir.file("Line1.kxm");
        // The project file name Line1.kxm matches the SEQ name set on the next line.
        m_project.SetCurrentDir(m_dir.path());
        m_project.SetSEQName("Line1");
    }

    // Opens both layout files (after the test wrote them) and hands them to the container.
    void Open(const QByteArray &defaultText = {}, const QByteArray &projectText = {})
    {
        // An empty text leaves the file as it is, so a test can write and protect the file itself
        // before calling Open with no arguments.
        if (!defaultText.isEmpty())
            m_dir.write("Default.kxm", defaultText);
        if (!projectText.isEmpty())
            m_dir.write("Line1.kxm", projectText);
        // The ini objects are created after the writes so that they read the new content; the
        // container receives only raw pointers, and the fixture keeps ownership.
        m_defaultIni = std::make_unique<TKxIniFile>(m_defaultPath);
        m_projectIni = std::make_unique<TKxIniFile>(m_projectPath);
        m_objects.SetDefaultIni(m_defaultIni.get());
        m_objects.SetProjectIni(m_projectIni.get());
        m_objects.SetPageSectionName(PageSection);
        m_objects.SetProject(&m_project);
    }

    // The given name may be replaced: the naming tests expect a plain name to turn into a numbered
    // one.
    TKXCustomObj *Create(int objType, uint32_t scope, const QString &name = QString())
    {
        return m_objects.CreateItem(&m_project, objType, scope, name);
    }

    // Names in container order, index 0 first, which is the order the drawing-order and load tests
    // compare.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < m_objects.Count(); ++i)
            names.append(m_objects.GetItem(i)->ObjName());
        return names;
    }

    kxtest::TempDir m_dir;
    QString m_defaultPath;
    QString m_projectPath;
    TKXProject m_project;
    std::unique_ptr<TKxIniFile> m_defaultIni;
    std::unique_ptr<TKxIniFile> m_projectIni;
    // Declared last so it is destroyed first, before the ini files and project it points to;
    // members are destroyed in reverse order of declaration.
    TKXGraphObjects m_objects;
};

// --- naming -------------------------------------------------------------------------------------

TEST_F(ContainerTest, NewObjectsAreNumberedPerScopeFromTwo)
{
    Open();
    TKXCustomObj *first = Create(otTextField, ScopeProjectPage, "Trend Chart");
    EXPECT_EQ(first->ObjName(), "Obj2"); // the given name goes: it changed file
    EXPECT_EQ(first->IniFile(), m_projectIni.get());
    EXPECT_EQ(first->IniSection(), PageSection);
    // Creating writes the key at once, exactly once, into the page section of the project file.
    EXPECT_EQ(keySections(m_projectPath, "Obj2"), QStringList{PageSection});

    EXPECT_EQ(Create(otFrame, ScopeProjectPage)->ObjName(), "Obj3");
    EXPECT_EQ(Create(otFrame, ScopeDefaultPage)->ObjName(), "Def2");
    // The same number again, because numbers are counted per scope; the key now sits in two
    // sections of the default file, as the next line expects.
    EXPECT_EQ(Create(otFrame, ScopeDefaultHeader)->ObjName(), "Def2"); // another scope, another section
    EXPECT_EQ(keySections(m_defaultPath, "Def2"), (QStringList{PageSection, "Header"}));
}

TEST_F(ContainerTest, NumbersFollowTheLargestOfTheScope)
{
    // The page holds Obj2 and Obj7, and the project header holds Obj99999 and Obj100000.
    Open({}, "[Doors|2]\r\n" + objLine("Obj2", otTextField, 14) + objLine("Obj7", otFrame, 14) + "[Header]\r\n"
                 + objLine("Obj99999", otFrame, 6) + objLine("Obj100000", otFrame, 6));
    m_objects.LoadFromIni(m_projectIni.get(), PageSection, ScopeProjectPage);
    m_objects.LoadFromIni(m_projectIni.get(), "Header", ScopeProjectHeader);
    // The largest page number is 7, so the next is 8; the gap at 3 to 6 is not filled.
    EXPECT_EQ(Create(otTextField, ScopeProjectPage)->ObjName(), "Obj8");
    // Nothing of the default page is loaded, so its numbering starts at 2 as in an empty file.
    EXPECT_EQ(Create(otTextField, ScopeDefaultPage)->ObjName(), "Def2");
    // 100000 is larger than 99999 although it sorts first as text, so the next header name is
    // Obj100001.
    EXPECT_EQ(Create(otTextField, ScopeProjectHeader)->ObjName(), "Obj100001"); // every digit counts
}

TEST_F(ContainerTest, ANumberWhoseKeyExistsUnloadedIsPassedOver)
{
    // Obj2 is no object string: it is not loaded, and it must not be overwritten.
    const QByteArray page = "[Doors|2]\r\nObj2=garbage\r\n";
    Open({}, page);
    EXPECT_TRUE(m_objects.LoadFromIni(m_projectIni.get(), PageSection, ScopeProjectPage));
    EXPECT_EQ(m_objects.Count(), 0);
    TKXCustomObj *obj = Create(otFrame, ScopeProjectPage);
    // Obj2 is skipped because its key exists in the section, even though LoadFromIni created no
    // object from it.
    EXPECT_EQ(obj->ObjName(), "Obj3");
    // The unreadable value is still there unchanged, so no write has touched the key.
    EXPECT_EQ(m_projectIni->ReadString(PageSection, "Obj2", {}), "garbage");
}

TEST_F(ContainerTest, FeatureObjectsAreNamedAfterTheirFeatureAndFullNamesStay)
{
    Open();
    // A point feature named P12 in group Doors of SEQ Line1; the objects below are tied to it.
    TFeature *p12 = m_project.Points().NewFeature("Line1", "Doors", "P12");
    auto table = KXGraphObjects::CreateGraphObj(&m_project, otFeatTable);
    table->SetFeature(p12);
    TKXCustomObj *named = table.get();
    // Add names the feature table after its feature rather than numbering it.
    m_objects.Add(std::move(table));
    EXPECT_EQ(named->ObjName(), "P12");

    // A free object with a feature is numbered all the same.
    auto text = KXGraphObjects::CreateGraphObj(&m_project, otTextField);
    text->SetFeature(p12);
    TKXCustomObj *numbered = text.get();
    m_objects.Add(std::move(text));
    // A text field with a feature still gets a numbered name, here the first one with the Def
    // prefix.
    EXPECT_EQ(numbered->ObjName(), "Def2");

    // A name holding '|' counts as a full feature name and is kept, unlike the plain names in the
    // other tests.
    TKXCustomObj *full = Create(otLineChart, ScopeProjectPage, "Line1|Doors|P12");
    EXPECT_EQ(full->ObjName(), "Line1|Doors|P12");
    // Moving to the default page file keeps the full name and moves its key from the project file
    // to the default file.
    m_objects.ChangeObjectScope(full, ScopeDefaultPage);
    EXPECT_EQ(full->ObjName(), "Line1|Doors|P12");
    EXPECT_EQ(keySections(m_defaultPath, "Line1|Doors|P12"), QStringList{PageSection});
    EXPECT_TRUE(keySections(m_projectPath, "Line1|Doors|P12").isEmpty());
}

TEST_F(ContainerTest, DashboardObjectsEvaluateTheGroupShownAndAreNumbered)
{
    Open();
    // Set before Create, so the dashboard object is created knowing which group the page shows.
    m_objects.SetGroupName("Doors");
    auto *kpi = dynamic_cast<TKXCustomDashboardObj *>(Create(otKPIObject, ScopeProjectPage, "KPI"));
    ASSERT_NE(kpi, nullptr);
    EXPECT_EQ(kpi->GroupName(), "Doors");
    // The given name "KPI" is replaced, as for any other new object in the project page scope.
    EXPECT_EQ(kpi->ObjName(), "Obj2");
}

// --- scope changes ------------------------------------------------------------------------------

TEST_F(ContainerTest, AScopeChangeLeavesTheKeyOnceInTheFileAndSectionOfTheNewScope)
{
    Open();
    TKXCustomObj *obj = Create(otTextField, ScopeDefaultHeader);
    // Created in the default header, it starts out as Def2, the first number of an empty scope.
    ASSERT_EQ(obj->ObjName(), "Def2");

    struct Step
    {
        uint32_t scope;
        bool projectFile;
        const char *section;
        const char *name;
    };
    // Each row is the expected state after moving to its scope. Crossing files changes the prefix,
    // Def against Obj, and each file's first free number is 2. Staying in one file keeps the name.
    // The last row jumps from the default page straight to the project header.
    const Step steps[] = {
        {ScopeProjectPage, true, "Doors|2", "Obj2"},   // Default header to this project's page
        {ScopeProjectHeader, true, "Header", "Obj2"},  // same file: the name stays
        {ScopeDefaultHeader, false, "Header", "Def2"}, // and back
        {ScopeDefaultPage, false, "Doors|2", "Def2"},  {ScopeProjectHeader, true, "Header", "Obj2"},
    };
    for (const Step &step : steps) {
        // New counters for every step, so each step is allowed at most one write per file, however
        // many keys it removes and adds.
        WriteCounter defaultWrites(m_defaultPath);
        WriteCounter projectWrites(m_projectPath);
        m_objects.ChangeObjectScope(obj, step.scope);
        SCOPED_TRACE(step.scope);
        EXPECT_EQ(obj->ObjName(), step.name);
        EXPECT_EQ(obj->Scope(), step.scope);
        EXPECT_EQ(obj->IniSection(), step.section);
        const QString inFile = step.projectFile ? m_projectPath : m_defaultPath;
        const QString other = step.projectFile ? m_defaultPath : m_projectPath;
        // Exactly once in the target file and in the step's section, so no old entry is left in
        // the section it came from.
        EXPECT_EQ(keySections(inFile, step.name), QStringList{step.section});
        // Neither name may remain in the other file, whichever of the two the object held before.
        EXPECT_TRUE(keySections(other, "Def2").isEmpty());
        EXPECT_TRUE(keySections(other, "Obj2").isEmpty());
        EXPECT_LE(defaultWrites.Count(), 1);
        EXPECT_LE(projectWrites.Count(), 1);
    }
}

TEST_F(ContainerTest, AScopeChangeWithinAFileNeverTakesAnotherObjectsKey)
{
    // Numbers count per scope: Def2 of the header and Def2 of the page are two objects.
    Open("[Header]\r\n" + objLine("Def2", otTextField, 2) + "[Doors|2]\r\n" + objLine("Def2", otFrame, 10));
    // In the test data, scopes 2 and 10 sit in the default file's header and page, as 6 and 14 do
    // in the project file.
    m_objects.LoadFromIni(m_defaultIni.get(), "Header", ScopeDefaultHeader);
    m_objects.LoadFromIni(m_defaultIni.get(), PageSection, ScopeDefaultPage);
    // The type picks the header object: the page's Def2 is a frame.
    TKXCustomObj *header = m_objects.FindObj(otTextField, "Def2");
    const QString pageValue = m_defaultIni->ReadString(PageSection, "Def2", {});

    m_objects.ChangeObjectScope(header, ScopeDefaultPage);
    // Def2 is taken in the page scope by the frame, so the moved text field becomes Def3 instead
    // of overwriting that key.
    EXPECT_EQ(header->ObjName(), "Def3");
    EXPECT_EQ(m_defaultIni->ReadSection(PageSection), (QStringList{"Def2", "Def3"}));
    // The frame's line is byte for byte what it was before the move.
    EXPECT_EQ(m_defaultIni->ReadString(PageSection, "Def2", {}), pageValue);
    EXPECT_TRUE(m_defaultIni->ReadSection("Header").isEmpty());
}

// --- loading and pasting ------------------------------------------------------------------------

TEST_F(ContainerTest, LoadingASectionWritesTheFileOnceAndEveryKeyInTheRunningVersion)
{
    // Besides the page, the file holds an unrelated [Default] section and a Broken line that is no
    // object string. The three objects carry older versions, and GroupImage is stored with scope
    // 2.
    Open({}, "[Default]\r\nScope=1\r\n[Doors|2]\r\n" + objLine("Obj2", otTextField, 14, "(1 1 50 50)", "3.9.0")
                 + "Broken=not an object\r\n" + objLine("Obj3", otFrame, 14, "(5 5 60 60)", "3.4.6")
                 + objLine("GroupImage", otImage, 2, "(0 0 10 10)", "3.4.6"));
    // OnItemAdded is called once for each object the load creates, and only for those.
    std::vector<TKXCustomObj *> added;
    m_objects.OnItemAdded = [&](TKXCustomObj *obj) { added.push_back(obj); };
    WriteCounter writes(m_projectPath);

    EXPECT_TRUE(m_objects.LoadFromIni(m_projectIni.get(), PageSection, ScopeProjectPage));
    // Three keys are rewritten with the running version, yet the file is written once.
    EXPECT_EQ(writes.Count(), 1);
    EXPECT_FALSE(m_objects.WriteError());
    // GroupImage is last in the file but first in the container: the group picture is put at the
    // bottom of the drawing order.
    EXPECT_EQ(Names(), (QStringList{"GroupImage", "Obj2", "Obj3"}));
    EXPECT_EQ(added.size(), 3u);
    EXPECT_EQ(m_objects.GroupImage(), m_objects.GetItem(0));
    for (int i = 0; i < m_objects.Count(); ++i) {
        // Every loaded object takes the scope given to LoadFromIni, even GroupImage, whose stored
        // scope was 2.
        EXPECT_EQ(m_objects.GetItem(i)->Scope(), ScopeProjectPage);
        EXPECT_EQ(m_objects.GetItem(i)->IniSection(), PageSection);
    }
    kx::TMemIniFile onDisk(m_projectPath);
    // Keys stay in their file order, and the Broken line is kept rather than dropped.
    EXPECT_EQ(onDisk.ReadSection(PageSection), (QStringList{"Broken", "Obj2", "Obj3", "GroupImage"}));
    for (const char *key : {"Obj2", "Obj3", "GroupImage"})
        EXPECT_TRUE(onDisk.ReadString(PageSection, key, {}).endsWith(",4.0.0")) << key;
    EXPECT_EQ(onDisk.ReadString(PageSection, "Broken", {}), "not an object");

    // A missing section or a null file returns false and adds nothing: the count stays at the
    // three from the first load.
    EXPECT_FALSE(m_objects.LoadFromIni(m_projectIni.get(), "Missing", ScopeProjectPage));
    EXPECT_FALSE(m_objects.LoadFromIni(nullptr, PageSection, ScopeProjectPage));
    EXPECT_EQ(m_objects.Count(), 3);
}

TEST_F(ContainerTest, AFileThatCannotBeWrittenStillLoadsAndTellsWhy)
{
    const QByteArray bytes = "[Doors|2]\r\n" + objLine("Obj2", otTextField, 14, "(1 1 50 50)", "3.9.0");
    const QString path = m_dir.write("Line1.kxm", bytes);
    // Read-only for everyone, so the rewrite that loading does cannot succeed.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Open();
    EXPECT_TRUE(m_objects.LoadFromIni(m_projectIni.get(), PageSection, ScopeProjectPage));
    // The file is unchanged, so the old versions are still on disk, yet the object is loaded.
    EXPECT_EQ(kxtest::readBytes(path), bytes);
    EXPECT_EQ(m_objects.Count(), 1);
    EXPECT_TRUE(m_objects.WriteError());
    m_objects.Clear();
    // Clear resets the write-error flag as well as the objects.
    EXPECT_FALSE(m_objects.WriteError());
}

TEST_F(ContainerTest, PastingNamesTheObjectByItsScopeAndWritesNothing)
{
    Open({}, "[Doors|2]\r\n" + objLine("Obj4", otFrame, 14));
    m_objects.LoadFromIni(m_projectIni.get(), PageSection, ScopeProjectPage);
    // Taken after the load, so it includes whatever the load itself wrote.
    const QByteArray before = kxtest::readBytes(m_projectPath);
    // Three lines: a frame of scope 14, a line that is no object string, and a text field of scope
    // 2 with the text Hi.
    const QString clipboard = QStringLiteral("None,(),8,15,(Arial\x1F"
                                             "12\x1F"
                                             "0\x1F"
                                             "0),,,,,,,(-1 -1),0,14,,,,,,,,,,,,,00FFFFFF,(100 100 500 400),0,4.0.0\r\n"
                                             "not an object string\r\n"
                                             "None,(),6,15,(Arial\x1F"
                                             "12\x1F"
                                             "0\x1F"
                                             "0),,Hi,1,1,,,(-1 -1),0,2,,,,,,,,,,,,,E5FFFFFF,(200 200 600 300),0,4.0.0");

    QStringList pastedNames;
    for (const QString &line : KXLayoutFile::ClipboardLines(clipboard)) {
        // Returns null for the middle line, so only two objects are pasted.
        TKXCustomObj *obj = m_objects.LoadObjectFromString(line);
        if (!obj)
            continue;
        EXPECT_EQ(obj->IniFile(), m_projectIni.get());
        // Pasted objects point at the project file but have no section yet; placing them is left
        // to ChangeObjectScope.
        EXPECT_TRUE(obj->IniSection().isEmpty());
        pastedNames.append(obj->ObjName());
    }
    // The frame follows the loaded Obj4 as Obj5; the text field is the first of the default
    // header, so it gets Def2.
    EXPECT_EQ(pastedNames, (QStringList{"Obj5", "Def2"}));
    EXPECT_EQ(m_objects.Count(), 3);
    // Pasting writes nothing: the project file is byte for byte the same.
    EXPECT_EQ(kxtest::readBytes(m_projectPath), before);
    EXPECT_EQ(m_objects.LoadObjectFromString(QString()), nullptr);

    // The page editor then places it by its scope.
    TKXCustomObj *text = m_objects.FindObj(otTextField, "Def2");
    // Changing to the scope it already has is how it gets placed: the key is then written once,
    // into the default file's Header section.
    m_objects.ChangeObjectScope(text, text->Scope());
    EXPECT_EQ(keySections(m_defaultPath, "Def2"), QStringList{"Header"});
    EXPECT_TRUE(keySections(m_projectPath, "Def2").isEmpty());
}

// --- the group picture --------------------------------------------------------------------------

TEST_F(ContainerTest, TheGroupPictureGoesToTheBottomWithScope14)
{
    Open();
    for (int i = 0; i < 10; ++i)
        Create(otFrame, ScopeProjectPage);
    auto image = std::make_unique<TKXImageObj>(&m_project);
    image->SetObjName("GroupImage");
    TKXImageObj *picture = image.get();
    // Ten frames came first, yet Add returns index 0 for the picture.
    EXPECT_EQ(m_objects.Add(std::move(image)), 0);
    EXPECT_EQ(m_objects.GroupImage(), picture);
    EXPECT_EQ(picture->Scope(), ScopeProjectPage);
    // Add forces the project page scope on the picture but leaves its name alone.
    EXPECT_EQ(picture->ObjName(), "GroupImage");

    // Only an image named exactly so.
    auto other = std::make_unique<TKXImageObj>(&m_project);
    other->SetObjName("groupimage");
    // The lowercase name is an ordinary image, so it is appended after the ten frames and the
    // picture, at index 11.
    EXPECT_EQ(m_objects.Add(std::move(other)), 11);
    EXPECT_EQ(m_objects.GroupImage(), picture);
}

TEST_F(ContainerTest, CreatedGroupPictureShowsTheGroupsPictureAndIsStoredOnce)
{
    QImage png(200, 100, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(m_dir.file("Doors.png")));
    // The group with index 0 has no picture, and Doors, at index 1, has the png written above.
    m_project.Groups().Add("Front", QString());
    m_project.Groups().Add("Doors", "Doors.png");
    Open();
    WriteCounter writes(m_projectPath);

    const TRect rect{590, 626, 2918, 2008};
    // Index 1 selects Doors; the rectangle becomes the image's bounds unchanged.
    TKXImageObj *image = m_objects.CreateGroupImage(&m_project, 1, rect);
    ASSERT_NE(image, nullptr);
    // Adding the picture and writing its key takes a single write of the project file.
    EXPECT_EQ(writes.Count(), 1);
    EXPECT_EQ(m_objects.GroupImage(), image);
    EXPECT_EQ(m_objects.GetItem(0), image);
    EXPECT_EQ(image->BoundsRect(), rect);
    EXPECT_EQ(image->BorderFlags(), 0);
    EXPECT_EQ(image->LinePoint(), (TPoint{-1, -1}));
    EXPECT_EQ(image->StoredFileName(), "Doors.png");
    EXPECT_FALSE(image->Picture().isNull());
    EXPECT_EQ(keySections(m_projectPath, "GroupImage"), QStringList{PageSection});
    // The stored value names the picture file, so the key refers to the png rather than embedding
    // it.
    EXPECT_TRUE(m_projectIni->ReadString(PageSection, "GroupImage", {}).contains("Doors.png,"));
}

// However the group picture leaves the container, the page has none afterwards
// (ASan reports any later use of the freed picture).
TEST_F(ContainerTest, NoGroupPictureSurvivesItsObject)
{
    // Every way an object can leave the container. SetItem replaces the picture with a frame in
    // its place, and RenameObj renames it onto the name of the other image, which removes the
    // renamed object.
    const std::vector<std::pair<const char *, std::function<void(TKXGraphObjects &, TKXImageObj *)>>> ways = {
        {"Remove", [](TKXGraphObjects &c, TKXImageObj *img) { c.Remove(c.IndexOf(img)); }},
        {"Delete", [](TKXGraphObjects &c, TKXImageObj *img) { c.Delete(c.IndexOf(img)); }},
        {"DeleteSelected",
         [](TKXGraphObjects &c, TKXImageObj *img) {
             c.SelectItem(img, true);
             c.DeleteSelected();
         }},
        {"SetItem",
         [](TKXGraphObjects &c, TKXImageObj *img) { c.SetItem(c.IndexOf(img), std::make_unique<TKXFrame>()); }},
        {"RenameObj onto another image",
         [](TKXGraphObjects &c, TKXImageObj *img) { c.RenameObj(img, c.GetItem(1)->ObjName()); }},
        {"Clear", [](TKXGraphObjects &c, TKXImageObj *) { c.Clear(); }},
    };
    Open();
    for (const auto &[way, removeIt] : ways) {
        SCOPED_TRACE(way);
        // Each way starts from an empty container with one ordinary image and then the group
        // picture.
        m_objects.Clear();
        Create(otImage, ScopeProjectPage);
        TKXImageObj *image = m_objects.CreateGroupImage(&m_project, 0, TRect{0, 0, 100, 100});
        ASSERT_EQ(m_objects.GroupImage(), image);
        // Selected as well, so the check below also shows the selection list losing the object.
        m_objects.SelectItem(image, false);
        removeIt(m_objects, image);
        EXPECT_EQ(m_objects.GroupImage(), nullptr);
        EXPECT_EQ(m_objects.SelectedCount(), 0);
        EXPECT_EQ(m_objects.IndexOf(image), -1);
    }
}

// --- removing and renaming ----------------------------------------------------------------------

TEST_F(ContainerTest, DeletingTheSelectionTakesTheirKeysFromBothFiles)
{
    Open();
    TKXCustomObj *header = Create(otTextField, ScopeDefaultHeader); // Def2
    TKXCustomObj *kept = Create(otTextField, ScopeProjectPage);     // Obj2
    TKXCustomObj *page1 = Create(otFrame, ScopeProjectPage);        // Obj3
    TKXCustomObj *page2 = Create(otFrame, ScopeProjectPage);        // Obj4
    m_objects.SelectItem(page2, false);
    m_objects.SelectItem(header, false);
    m_objects.SelectItem(page1, false);
    // Counters start after the four creations, so they see only the deletion.
    WriteCounter defaultWrites(m_defaultPath);
    WriteCounter projectWrites(m_projectPath);

    // Three objects are selected in an order unlike their drawing order, across both files.
    m_objects.DeleteSelected();
    EXPECT_EQ(Names(), QStringList{"Obj2"});
    EXPECT_EQ(m_objects.GetItem(0), kept);
    EXPECT_EQ(m_objects.SelectedCount(), 0);
    EXPECT_EQ(m_defaultIni->ReadSection("Header"), QStringList());
    EXPECT_EQ(m_projectIni->ReadSection(PageSection), QStringList{"Obj2"});
    // One write for each file, although the project file loses two keys.
    EXPECT_EQ(defaultWrites.Count(), 1);
    EXPECT_EQ(projectWrites.Count(), 1);

    // Out of range: nothing.
    m_objects.Delete(5);
    m_objects.Remove(-1);
    m_objects.SetItem(1, std::make_unique<TKXFrame>());
    EXPECT_EQ(m_objects.Count(), 1);
    // GetItem and GetSelected return null for an index past the end.
    EXPECT_EQ(m_objects.GetItem(1), nullptr);
    EXPECT_EQ(m_objects.GetSelected(0), nullptr);
}

TEST_F(ContainerTest, RenamingOntoAnExistingObjectOfTheTypeDeletesTheRenamedOne)
{
    Open();
    TKXCustomObj *shortName = Create(otLineChart, ScopeProjectPage, "P1|x");
    // The name is set directly, so the object is called P1 in memory while its given name was
    // P1|x.
    shortName->SetObjName("P1");
    TKXCustomObj *fullName = Create(otLineChart, ScopeProjectPage, "SEQ|G|P1");
    TKXCustomObj *table = Create(otFeatTable, ScopeProjectPage, "P2|x");

    // A line chart named SEQ|G|P1 already exists, so the renamed object is deleted and the
    // existing one is returned.
    EXPECT_EQ(m_objects.RenameObj(shortName, "SEQ|G|P1"), fullName);
    EXPECT_EQ(m_objects.IndexOf(shortName), -1);
    // The deleted object's key is gone, and only the existing object's key remains.
    EXPECT_FALSE(m_projectIni->ValueExists(PageSection, "P1"));
    EXPECT_TRUE(m_projectIni->ValueExists(PageSection, "SEQ|G|P1"));

    // Another type, or its own name: a plain rename.
    EXPECT_EQ(m_objects.RenameObj(table, "SEQ|G|P1"), table);
    // Renaming an object to its own name returns it unchanged and removes nothing.
    EXPECT_EQ(m_objects.RenameObj(fullName, "SEQ|G|P1"), fullName);
    EXPECT_EQ(m_objects.Count(), 2);
    EXPECT_EQ(m_objects.FindObj(otFeatTable, "SEQ|G|P1"), table);
    // FindObj matches names case-sensitively.
    EXPECT_EQ(m_objects.FindObj(otFeatTable, "seq|g|p1"), nullptr);
    EXPECT_TRUE(m_objects.HasObjType(otFeatTable));
    EXPECT_FALSE(m_objects.HasObjType(otFrame));
}

// --- drawing order --------------------------------------------------------------------------------

class DrawingOrderTest : public ::testing::Test
{
protected:
    // "D1:2 P1:14": objects named D1 (scope 2) and P1 (scope 14), in drawing order.
    void Build(const QString &spec)
    {
        // Items are added in order, so the first lands at index 0, the bottom; a scope that is not
        // a number becomes 0.
        for (const QString &item : spec.split(u' ')) {
            auto frame = std::make_unique<TKXFrame>();
            frame->SetObjName(item.section(u':', 0, 0));
            frame->SetScope(uint32_t(KXLib::StrToIntDef(item.section(u':', 1, 1), 0)));
            m_objects.Add(std::move(frame));
        }
    }
    // Every object built here is a frame, so the type never decides the lookup.
    TKXCustomObj *Obj(const char *name) { return m_objects.FindObj(otFrame, name); }
    QString Order() const
    {
        QStringList names;
        for (int i = 0; i < m_objects.Count(); ++i)
            names.append(m_objects.GetItem(i)->ObjName());
        return names.join(u' ');
    }

    TKXGraphObjects m_objects;
};

TEST_F(DrawingOrderTest, StepsStayWithinTheirFileOrScope)
{
    struct Row
    {
        const char *objects;
        void (TKXGraphObjects::*move)(TKXCustomObj *);
        const char *moved;
        const char *order;
    };
    // Front and back stop at the last or first object of the moved object's own file; one-step
    // moves pass the next object of its own scope and jump anything between. For example, A:14 in
    // A B C D steps over B:10 and C:14 and lands after C, while A:6 cannot pass B:14.
    const Row rows[] = {
        {"D1:2 D2:2 P1:14", &TKXGraphObjects::BringToFront, "D1", "D2 D1 P1"}, // below the project's objects
        {"D1:2 P1:14 D2:2", &TKXGraphObjects::BringToFront, "D1", "P1 D2 D1"},
        {"D1:2 D2:10 P1:14", &TKXGraphObjects::BringToFront, "D2", "D1 D2 P1"},
        {"D1:2 P1:14 D2:2 P2:6", &TKXGraphObjects::SendToBack, "P2", "D1 P2 P1 D2"},
        {"P1:14 D1:2 P2:14", &TKXGraphObjects::SendToBack, "D1", "P1 D1 P2"},
        {"A:14 B:10 C:14 D:14", &TKXGraphObjects::BringForward, "A", "B C A D"},
        {"A:6 B:14", &TKXGraphObjects::BringForward, "A", "A B"}, // same file, other scope
        {"A:14 B:10 C:14", &TKXGraphObjects::SendBackward, "C", "C A B"},
        {"A:14 B:10", &TKXGraphObjects::SendBackward, "A", "A B"},
    };
    // Each row starts from an empty container so the orders never mix.
    for (const Row &row : rows) {
        m_objects.Clear();
        Build(row.objects);
        (m_objects.*row.move)(Obj(row.moved));
        EXPECT_EQ(Order(), row.order) << row.objects << " moving " << row.moved;
    }
}

// Selected objects are moved one by one in selection order, so the last selected ends on top. D1
// then D2 gives D2 D1 P1 after D1 and then D1 D2 P1 after D2.
TEST_F(DrawingOrderTest, TheSelectionMovesInSelectionOrder)
{
    Build("D1:2 D2:2 P1:14");
    m_objects.SelectItem(Obj("D1"), false);
    m_objects.SelectItem(Obj("D2"), false);
    m_objects.BringToFront();
    EXPECT_EQ(Order(), "D1 D2 P1");

    // True starts a new selection, here with D2 first; moving D2 and then D1 gives D2 D1 P1.
    m_objects.SelectItem(Obj("D2"), true);
    m_objects.SelectItem(Obj("D1"), false);
    m_objects.BringToFront();
    EXPECT_EQ(Order(), "D2 D1 P1");
}

// --- selection ------------------------------------------------------------------------------------

class SelectionTest : public ::testing::Test
{
protected:
    // Builds the object directly with a name and bounds; no files or project are involved.
    template <class T>
    T *Add(const char *name, TRect bounds = {})
    {
        auto obj = std::make_unique<T>();
        obj->SetObjName(name);
        obj->SetBoundsRect(bounds);
        T *added = obj.get();
        m_objects.Add(std::move(obj));
        return added;
    }
    // The invariant: every object of the selection is an object and marked selected.
    void ExpectConsistent()
    {
        // Checks every selection entry both ways: it must be in the container and carry its own
        // selected state.
        for (int i = 0; i < m_objects.SelectedCount(); ++i) {
            EXPECT_GE(m_objects.IndexOf(m_objects.GetSelected(i)), 0);
            EXPECT_TRUE(m_objects.GetSelected(i)->Selected());
        }
    }

    TKXGraphObjects m_objects;
};

TEST_F(SelectionTest, SelectedClassIsTheNearestCommonClass)
{
    auto *text = Add<TKXTextField>("T");
    auto *data = Add<TKXDataField>("D");
    auto *data2 = Add<TKXDataField>("D2");
    auto *frame = Add<TKXFrame>("F");
    auto *image = Add<TKXImageObj>("I");
    // With nothing selected there is no class to report.
    EXPECT_EQ(m_objects.SelectedClass(), nullptr);

    struct Row
    {
        std::vector<TKXCustomObj *> selected;
        TKXCustomObjClass expected;
    };
    // The rows treat a data field as a kind of text field; a data field with an image, or any mix
    // with a frame, falls back to the base class.
    const Row rows[] = {
        {{data}, &TKXDataField::ClassInfo},
        {{data, data2}, &TKXDataField::ClassInfo},
        {{data, text}, &TKXTextField::ClassInfo},
        {{text, data}, &TKXTextField::ClassInfo},
        {{data, data2, text}, &TKXTextField::ClassInfo},
        {{data, image}, &TKXCustomObj::ClassInfo},
        {{frame, text, data}, &TKXCustomObj::ClassInfo},
    };
    for (const Row &row : rows) {
        m_objects.ClearSelection();
        for (TKXCustomObj *obj : row.selected)
            m_objects.SelectItem(obj, false);
        // Compares class names, so the check does not depend on which class record instance is
        // returned.
        EXPECT_STREQ(m_objects.SelectedClass()->ClassName, row.expected->ClassName);
    }
    // The last row left three objects selected, and then SelectedItem gives null; with one
    // selected it returns that object.
    EXPECT_EQ(m_objects.SelectedItem(), nullptr);
    m_objects.SelectItem(image, true);
    EXPECT_EQ(m_objects.SelectedItem(), image);
}

TEST_F(SelectionTest, SelectingTogglingAndUnselectingKeepTheListAndTheStatesTogether)
{
    auto *a = Add<TKXFrame>("A");
    auto *b = Add<TKXFrame>("B");
    auto *c = Add<TKXFrame>("C");
    TKXFrame stranger;

    m_objects.SelectItem(b, false);
    m_objects.SelectItem(a, false);
    m_objects.SelectItem(a, false); // once only
    // An object outside the container and a null pointer are both ignored, and the outsider keeps
    // its unselected state.
    m_objects.SelectItem(&stranger, false);
    m_objects.SelectItem(nullptr, false);
    EXPECT_EQ(m_objects.SelectedCount(), 2);
    EXPECT_EQ(m_objects.GetSelected(0), b);
    EXPECT_FALSE(stranger.Selected());
    ExpectConsistent();

    // Toggling removes b and appends c, so c becomes the second entry after a.
    m_objects.ToggleSelection(b);
    m_objects.ToggleSelection(c);
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(m_objects.GetSelected(1), c);
    // The index counts positions in the container, not in the selection.
    m_objects.UnselectItem(0); // a, by its place among the objects
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(m_objects.SelectedItem(), c);
    ExpectConsistent();

    // Only the selected object gets the flag; ClearState then clears it again.
    m_objects.MarkSelected(gosPressed);
    EXPECT_TRUE(c->State().testFlag(gosPressed));
    EXPECT_FALSE(a->State().testFlag(gosPressed));
    m_objects.ClearState(gosPressed);
    EXPECT_FALSE(c->State().testFlag(gosPressed));
}

TEST_F(SelectionTest, FocusIsOneObjectAndSelectionClearingTakesItOnlyFromTheSelected)
{
    auto *a = Add<TKXFrame>("A");
    auto *b = Add<TKXFrame>("B");
    // SetFocusedObj also takes the flag from any other object, as the return to b below shows.
    m_objects.SetFocusedObj(b);
    EXPECT_EQ(m_objects.FocusedItem(), b);
    a->SetState(a->State() | gosFocused); // a stray focus earlier in drawing order
    // FocusedItem returns the first focused object in container order, so the stray flag on a wins
    // over b.
    EXPECT_EQ(m_objects.FocusedItem(), a);
    m_objects.SetFocusedObj(b);
    EXPECT_EQ(m_objects.FocusedItem(), b);

    m_objects.SelectItem(a, false);
    m_objects.ClearSelection();
    EXPECT_EQ(m_objects.FocusedItem(), b); // b was not selected
    m_objects.SelectItem(b, true);
    // Now b is selected, so clearing the selection takes its focus too.
    m_objects.ClearSelection();
    EXPECT_EQ(m_objects.FocusedItem(), nullptr);
}

TEST_F(SelectionTest, ARegionSelectsWhatLiesWhollyInsideWhicheverWayItIsDrawn)
{
    auto *inside = Add<TKXFrame>("In", {100, 100, 200, 200});
    auto *onEdges = Add<TKXFrame>("Edges", {50, 50, 300, 300});
    auto *across = Add<TKXFrame>("Across", {250, 250, 350, 350});
    auto *hidden = Add<TKXFrame>("Hidden", {120, 120, 130, 130});
    // Objects that IsShown rejects are passed over by region selection even when they lie inside
    // it.
    m_objects.IsShown = [hidden](const TKXCustomObj *obj) { return obj != hidden; };

    // The region is normalised first. An object touching its edges, like Edges at 50 to 300,
    // counts as inside; Across reaches 350 and does not.
    m_objects.SelectRegion({300, 300, 50, 50}, false); // drawn bottom-right to top-left
    EXPECT_EQ(m_objects.SelectedCount(), 2);
    EXPECT_TRUE(inside->Selected());
    EXPECT_TRUE(onEdges->Selected());
    EXPECT_FALSE(across->Selected());
    EXPECT_FALSE(hidden->Selected());

    m_objects.SelectItem(across, false);
    // Toggling flips only what lies inside 50 to 210: In goes off, while Across and Edges keep
    // their state, which leaves two selected.
    m_objects.SelectRegion({50, 50, 210, 210}, true); // toggles the one inside it
    EXPECT_FALSE(inside->Selected());
    EXPECT_TRUE(onEdges->Selected());
    EXPECT_EQ(m_objects.SelectedCount(), 2);
    ExpectConsistent();
}

TEST_F(SelectionTest, MovingTheSelectionRealignsASingleFeatureObjectOnly)
{
    const TRect page{0, 0, 3000, 2000};
    // A feature table made without a project; this test needs only its bounds and alignment.
    auto table = KXGraphObjects::CreateGraphObj(nullptr, otFeatTable);
    table->SetBoundsRect({500, 500, 700, 700});
    TKXCustomObj *feature = table.get();
    m_objects.Add(std::move(table));
    auto *text = Add<TKXTextField>("T", {500, 900, 700, 1000});

    m_objects.SelectItem(feature, true);
    // Moved from 500 to 30, the lone selected feature object is set to left alignment and marked
    // as moving.
    m_objects.MoveCurrentObj(-470, 0, page);
    EXPECT_EQ(feature->BoundsRect(), (TRect{30, 500, 230, 700}));
    EXPECT_TRUE(feature->State().testFlag(gosMoving));
    EXPECT_EQ(feature->Align(), oalLeft);

    m_objects.SelectItem(text, true);
    m_objects.MoveCurrentObj(-480, 0, page);
    EXPECT_EQ(text->Left(), 20);
    // A text field moved on its own keeps no alignment: only a single feature object is realigned.
    EXPECT_EQ(text->Align(), oalNone);

    m_objects.SelectItem(feature, false);
    // Both are selected now, and each grows by 10 to the right and 20 downward. The text's right
    // edge goes from 220, after the move, to 230 and its bottom from 1000 to 1020; the table's
    // right goes to 240 and its bottom to 720.
    m_objects.ChangeSelectedSize(ZelGraphObj::BorderRight | ZelGraphObj::BorderBottom, 10, 20);
    EXPECT_EQ(text->BoundsRect(), (TRect{20, 900, 230, 1020}));
    EXPECT_EQ(feature->BoundsRect(), (TRect{30, 500, 240, 720}));
}

// --- snapping ---------------------------------------------------------------------------------------

class SnapTest : public SelectionTest
{
protected:
    bool Snap(int resizeBtn, const TKXCustomObj *obj)
    {
        // Reset before every call, so an axis without a snap shows -1 for the line and 0 for the
        // offset.
        m_lines = {-1, -1};
        m_offset = {0, 0};
        // 24 is the snap distance used by every test here; m_frame is the outer frame of the page.
        return m_objects.SnapObject(resizeBtn, obj, m_frame, 24, m_lines, m_offset);
    }

    // Its bottom at 2362 also gives the inner snap line at 2338, 24 above it.
    const TRect m_frame{118, 118, 3390, 2362};
    TPoint m_lines;
    TPoint m_offset;
};

TEST_F(SnapTest, AnEdgeWithinTheDistanceSnapsToTheOtherObject)
{
    Add<TKXFrame>("Other", {1000, 1500, 1300, 1600});
    auto *moved = Add<TKXFrame>("Moved", {1020, 500, 1120, 600});
    // Left edge 1020 against the other's 1000 is 20 away, within 24, so the line is 1000 and the
    // offset -20.
    EXPECT_TRUE(Snap(15, moved));
    EXPECT_EQ(m_lines, (TPoint{1000, -1}));
    EXPECT_EQ(m_offset, (TPoint{-20, 0}));

    // Resizing by the right edge only: the left edges no longer count ...
    EXPECT_FALSE(Snap(ZelGraphObj::BorderRight, moved));
    // ... but the other's right edge does.
    moved->SetBoundsRect({1200, 500, 1290, 600});
    // Right edge 1290 against the other's right 1300 is 10 away, so the offset is +10.
    EXPECT_TRUE(Snap(ZelGraphObj::BorderRight, moved));
    EXPECT_EQ(m_lines, (TPoint{1300, -1}));
    EXPECT_EQ(m_offset, (TPoint{10, 0}));

    // Centres: 1150 against 1145.
    moved->SetBoundsRect({1100, 500, 1190, 600});
    // The moved centre is 1145 and the other's is 1150, so the line is 1150 and the offset +5; the
    // edges are 100 or more away.
    EXPECT_TRUE(Snap(15, moved));
    EXPECT_EQ(m_lines, (TPoint{1150, -1}));
    EXPECT_EQ(m_offset, (TPoint{5, 0}));
}

TEST_F(SnapTest, TheSmallestCoordinateWinsNotTheNearestLine)
{
    auto *moved = Add<TKXFrame>("Moved", {1020, 500, 1120, 600});
    Add<TKXFrame>("Near", {1030, 1500, 1100, 1600}); // its left edge is 10 away
    Add<TKXFrame>("Far", {500, 1500, 1000, 1600});   // its right edge is 20 away
    // Several lines lie within 24 of the moved edges or centre, among them 1000, 1030 and 1065,
    // and the smallest, 1000, is taken although it is farther.
    EXPECT_TRUE(Snap(15, moved));
    EXPECT_EQ(m_lines.X, 1000);
    EXPECT_EQ(m_offset.X, -20);
}

TEST_F(SnapTest, TheFrameSnapsAtItsEdgesAndVerticallyTwoMillimetresInside)
{
    auto *low = Add<TKXFrame>("Low", {1000, 2230, 1100, 2330});
    // Only the vertical axis snaps: bottom 2330 is 8 from 2338 but 32 from the frame's 2362,
    // beyond the 24 allowed.
    EXPECT_TRUE(Snap(15, low)); // bottom 2330 to the inner line 2338; the frame's 2362 is too far
    EXPECT_EQ(m_lines, (TPoint{-1, 2338}));
    EXPECT_EQ(m_offset, (TPoint{0, 8}));

    auto *left = Add<TKXFrame>("Left", {130, 1000, 230, 1100});
    // The left edge 130 is 12 right of the frame's left 118, so it snaps back by -12; the
    // horizontal inner line is not involved.
    EXPECT_TRUE(Snap(15, left));
    EXPECT_EQ(m_lines, (TPoint{118, -1}));
    EXPECT_EQ(m_offset, (TPoint{-12, 0}));

    // Lines left of or above the page are never taken.
    auto *offPage = Add<TKXFrame>("Off", {-300, -300, -200, -200});
    // Its left edge -290 is 10 from Off's -300, well within 24, yet no line below zero is taken,
    // so nothing snaps.
    auto *nearIt = Add<TKXFrame>("NearOff", {-290, 1000, -190, 1100});
    EXPECT_FALSE(Snap(ZelGraphObj::BorderLeft, nearIt));
    (void)offPage;
}

} // namespace
