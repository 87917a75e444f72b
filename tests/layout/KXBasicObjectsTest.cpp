// The simple layout objects: text fields, data fields, images, frames and the base
// of the feature objects. Drawings are rendered at 300 dpi, so one layout unit is
// one pixel, and probed at computed positions.
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXFeatureObj.h"
#include "layout/objects/KXFrame.h"
#include "layout/objects/KXImageObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXTextField.h"

#include "RenderProbe.h"
#include "support/TempDir.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxIniFile.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace KXGraphObjects;
using kxtest::InkBounds;
using kxtest::MakePage;
using kxtest::Near;

namespace {

// US is character 31, the separator the object string uses both for line breaks inside text and
// between the parts of a font field, as the line-break and font-field expectations below show.
const QChar US(31);
// Reference colours that probed pixels are compared against with Near, at some calls with an
// explicit tolerance so that antialiased edges still match.
const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);

// SetUp fixes English so captions such as "Stats Table" compare as literals, and TearDown clears
// the shared picture cache so a picture decoded in one test is not seen by the next.
class BasicObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }
    void TearDown() override { ZelGraphics::ClearPictureCache(); }
};

// The object a string makes, with the class the factory chose.
template <class T>
std::unique_ptr<T> objectOf(const QString &s, TKXProject *project = nullptr)
{
    // Returns null both when the factory makes nothing and when it makes an object of another
    // class, so a wrong class shows up as a failed ASSERT_TRUE instead of a bad cast; ownership
    // moves through release into the typed pointer.
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObjFromString(project, s);
    if (!obj || !dynamic_cast<T *>(obj.get()))
        return nullptr;
    return std::unique_ptr<T>(static_cast<T *>(obj.release()));
}

// Splits the serialised object string into its fields, indexed by TObjField values such as
// ofContent, so a test can check one field without spelling out the whole string.
QStringList fieldsOf(const TKXCustomObj &obj) { return SplitObjectString(obj.PropsToString()); }

// Draws the object once on a fresh page made at 300 dpi in the given background colour; with
// zpuDocument units one layout unit lands on one pixel, so bounds in layout units are pixel
// positions in the returned image.
QImage render(TKXCustomObj &obj, int width, int height, QColor page = Qt::white)
{
    QImage image = MakePage(width, height, 300, page);
    QPainter painter(&image);
    TZelGraphics g(painter, zpuDocument);
    obj.Draw(g);
    return image;
}

// A text field without frame or background, so that only its text shows.
std::unique_ptr<TKXTextField> bareText(const QString &text, TRect bounds)
{
    // No border flags and a colour with a zero top byte (the transparent background the image and
    // frame defaults use), so that InkBounds on the rendering measures only the glyphs.
    auto field = std::make_unique<TKXTextField>();
    field->SetText(text);
    field->SetBoundsRect(bounds);
    field->SetBorderFlags(0);
    field->SetColor(0x00FFFFFF);
    return field;
}

// A picture file of `width` x `height` pixels in one colour.
QString writePicture(const kxtest::TempDir &dir, const QString &name, int width, int height, QRgb colour)
{
    // mkpath creates any subfolder in the name, such as Pictures/, before saving; EXPECT_TRUE
    // rather than ASSERT_TRUE because gtest's fatal assertions only work in functions returning
    // void.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir.file(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

} // namespace

// --- the factory and the class answers ------------------------------------------------------------

TEST_F(BasicObjectsTest, EachTypeMakesItsClassWithItsDefaults)
{
    // One row per object type: the class the factory must pick, its default colour and font size,
    // and whether it uses a font; note the data field's opaque 0xFFFFFFFF against the text field's
    // 0xE5FFFFFF.
    struct Case
    {
        TObjType type;
        TKXCustomObjClass cls;
        TAlphaColor color;
        int fontSize;
        bool usesFont;
    };
    const Case cases[] = {
        {otTextField, &TKXTextField::ClassInfo, 0xE5FFFFFF, 12, true},
        {otDataField, &TKXDataField::ClassInfo, 0xFFFFFFFF, 12, true},
        {otImage, &TKXImageObj::ClassInfo, 0x00FFFFFF, 10, false},
        {otFrame, &TKXFrame::ClassInfo, 0x00FFFFFF, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ObjTypeCaption(c.type).toStdString());
        const auto obj = CreateGraphObj(nullptr, c.type);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->ClassType(), c.cls);
        EXPECT_EQ(obj->ObjType(), c.type);
        EXPECT_EQ(obj->Color(), c.color);
        EXPECT_EQ(obj->Font().Size, c.fontSize);
        EXPECT_EQ(obj->Font().Name, "Arial");
        EXPECT_EQ(obj->Scope(), ScopeDefaultHeader);
        EXPECT_EQ(obj->UsesFont(), c.usesFont);
        EXPECT_TRUE(obj->IsCustomObj());
        EXPECT_FALSE(obj->IsSatelliteObj());
        EXPECT_FALSE(obj->IsDashboardObj());
    }
    EXPECT_TRUE(TKXDataField::ClassInfo.InheritsFrom(&TKXTextField::ClassInfo));
    // Because the data field inherits from the text field, the text tests further down also
    // describe its text handling; a new data field starts at 50 by 10 units.
    EXPECT_EQ(CreateGraphObj(nullptr, otDataField)->Size(), (TSize{50, 10}));
}

TEST_F(BasicObjectsTest, FeatureObjectsAreSatellitesWithoutFieldsOfTheirOwn)
{
    // The base class info has no Create, so a local subclass that only supplies an object type is
    // what lets the test make an instance of the base directly.
    class TTestFeatureObj : public TKXFeatureObj
    {
    public:
        TObjType ObjType() const override { return otFeatTable; }
    };
    TTestFeatureObj obj;
    EXPECT_TRUE(obj.IsSatelliteObj());
    EXPECT_FALSE(obj.IsCustomObj());
    EXPECT_FALSE(obj.HideOKChars());
    EXPECT_EQ(obj.FeaturePos(), (TPoint{0, 0}));
    EXPECT_EQ(TKXFeatureObj::ClassInfo.Create, nullptr); // never made on its own
    EXPECT_TRUE(TKXFeatureObj::ClassInfo.InheritsFrom(&TKXCustomObj::ClassInfo));

    // The flag is set before serialising to show that even then the text-related fields stay
    // empty, while the string still has the full ObjFieldCount fields.
    obj.SetHideOKChars(true);
    const QStringList fields = fieldsOf(obj);
    ASSERT_EQ(fields.size(), ObjFieldCount);
    for (const TObjField field : {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView})
        EXPECT_TRUE(fields[field].isEmpty()) << field;
}

// --- text fields -------------------------------------------------------------------------------------

TEST_F(BasicObjectsTest, TextSurvivesTheObjectStringAndALayoutFile)
{
    // Apostrophes at both ends, a literal line-break code, quotes and commas: each of
    // them means something to the string's reader.
    const QString texts[] = {
        "Hello",
        "'Note'",
        "'A' and 'B'",
        "''",
        "it's",
        "cost $D$A here",
        "He said \"hi\", then left",
        "Line 1\r\nLine 2",
        "",
    };
    kxtest::TempDir dir;
    kx::TKxIniFile ini(dir.file("Layout.kxm"));
    int n = 2;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Each text must come back unchanged through the object string, and the copy must
        // serialise to the identical string; after that the three setters put the field into
        // Layout.kxm under its own name, which the reread below relies on since nothing else saves
        // it.
        TKXTextField field;
        field.SetText(text);
        field.SetBoundsRect(TRect::Bounds(10, 20, 300, 100));
        const auto copy = objectOf<TKXTextField>(field.PropsToString());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->Text(), text);
        EXPECT_EQ(copy->PropsToString(), field.PropsToString());

        field.SetIniFile(&ini);
        field.SetIniSection("Header");
        field.SetObjName(QStringLiteral("Obj%1").arg(n++));
    }
    // A second TKxIniFile reads the file afresh, so what is checked is what reached the disk; the
    // objects come back in the order they were written, so the i-th one holds texts[i].
    kx::TKxIniFile reread(dir.file("Layout.kxm"));
    const auto loaded = KXLayoutFile::LoadSectionObjects(reread, "Header", ScopeProjectPage, nullptr);
    ASSERT_EQ(loaded.Objects.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(static_cast<TKXTextField &>(*loaded.Objects[i]).Text(), texts[i]);
}

TEST_F(BasicObjectsTest, LineBreaksAreCharacter31InTheString)
{
    TKXTextField field;
    field.SetText("Line 1\r\nLine 2");
    EXPECT_EQ(fieldsOf(field)[ofContent], "Line 1" + QString(US) + "Line 2");
    EXPECT_FALSE(field.PropsToString().contains(u'\n'));

    // Editors here end lines with LF alone; a lone CR or LF must not reach the file
    // raw either. Every break reads back as CR LF.
    field.SetText("a\nb\rc\r\n");
    // Every kind of break becomes one US: "a\nb\rc\r\n" is written as a, US, b, US, c, US, and
    // reads back as "a\r\nb\r\nc\r\n".
    EXPECT_EQ(fieldsOf(field)[ofContent], QString("a%1b%1c%1").arg(US));
    EXPECT_FALSE(field.PropsToString().contains(u'\n'));
    EXPECT_FALSE(field.PropsToString().contains(u'\r'));
    EXPECT_EQ(objectOf<TKXTextField>(field.PropsToString())->Text(), "a\r\nb\r\nc\r\n");
}

TEST_F(BasicObjectsTest, TextFieldStringsOfOtherForms)
{
    struct Case
    {
        QString string;
        QString text;
        int hAlign;
        int vAlign;
        int fontSize;
    };
    // The font field as the string spells it: the name, the size and two more numbers, separated
    // by US and wrapped in parentheses.
    const QString font12 = "(Arial" + QString(US) + "12" + US + "0" + US + "0)";
    // Positions in these strings: field 2 is the type, 4 the font, 6 the text, 7 and 8 the
    // horizontal and vertical alignment; an empty or non-numeric alignment reads as 1 (centre),
    // while numbers out of range such as 7 and -1 are kept.
    const Case cases[] = {
        {"None,(),6", "", 1, 1, 12},                                       // fields missing: defaults
        {"None,(),6,15," + font12 + ",,'Hello',0,2", "Hello", 0, 2, 12},   // an old apostrophe form
        {"None,(),6,15,,,x,abc,", "x", 1, 1, 12},                          // no numbers: centre
        {"None,(),6,15,,,\"a,b\",2,0", "a,b", 2, 0, 12},                   // a quoted comma
        {"None,(),6,15,(Arial" + QString(US) + "0),,,7,-1", "", 7, -1, 0}, // kept as read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.string.toStdString());
        const auto field = objectOf<TKXTextField>(c.string);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->Text(), c.text);
        EXPECT_EQ(int(field->HTextAlign()), c.hAlign);
        EXPECT_EQ(int(field->VTextAlign()), c.vAlign);
        EXPECT_EQ(field->Font().Size, c.fontSize);
        // What was read is written back.
        EXPECT_EQ(fieldsOf(*field)[ofHAlign], QString::number(c.hAlign));
        EXPECT_EQ(fieldsOf(*field)[ofVAlign], QString::number(c.vAlign));
    }
}

TEST_F(BasicObjectsTest, TextIsAlignedInTheBoundsInTheFontColour)
{
    const TRect bounds = TRect::Bounds(100, 50, 1000, 300);
    struct Case
    {
        TZelStringAlignment h, v;
    };
    // Each case sets the same alignment on both axes, so the switch on the horizontal one also
    // decides which vertical expectation applies.
    const Case cases[] = {{zsaNear, zsaNear}, {zsaCenter, zsaCenter}, {zsaFar, zsaFar}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.h));
        const auto field = bareText("Gap 1.5", bounds);
        field->Font().Color = 0x0000FF; // red, as a class-library colour
        field->SetHTextAlign(c.h);
        field->SetVTextAlign(c.v);
        const QImage page = render(*field, 1200, 400);
        const QRect ink = InkBounds(page);
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(QRect(100, 50, 1000, 300).contains(ink));
        // 12 pt are 50 units: the text is about 40 units high and 150 wide.
        EXPECT_GT(ink.height(), 25);
        EXPECT_LT(ink.height(), 60);
        // space is the unused width of the 1000-unit bounds; an ink width of 150 leaves 850, so
        // centred text starts about 425 units in, and far-aligned text starts past 835.
        const int space = 1000 - ink.width();
        const int left = ink.left() - 100;
        const int top = ink.top() - 50;
        switch (c.h) {
        case zsaNear:
            EXPECT_LT(left, 15);
            EXPECT_LT(top, 20);
            break;
        case zsaCenter:
            EXPECT_NEAR(left, space / 2, 15);
            EXPECT_NEAR(top + ink.height() / 2, 150, 15);
            break;
        default:
            EXPECT_GT(left, space - 15);
            // The bounds end at 350, so far-aligned text must reach into the last 30 units.
            EXPECT_GT(ink.bottom(), 320);
            break;
        }
        bool sawRed = false;
        // The scan stops at the first pixel near red; tolerance 60 because glyph edges are blended
        // with the white page.
        for (int x = ink.left(); x <= ink.right() && !sawRed; ++x)
            for (int y = ink.top(); y <= ink.bottom() && !sawRed; ++y)
                sawRed = Near(page.pixel(x, y), red, 60);
        EXPECT_TRUE(sawRed);
    }
}

TEST_F(BasicObjectsTest, LongTextWrapsAtTheWidth)
{
    // At 12 pt the sentence is far wider than 300 units, so it must wrap: the ink stays left of
    // the bounds' right edge at 320 and is taller than three lines of about 40 units.
    const auto field = bareText("one two three four five six seven eight", TRect::Bounds(20, 20, 300, 600));
    field->SetVTextAlign(zsaNear);
    const QRect ink = InkBounds(render(*field, 400, 700));
    EXPECT_LE(ink.right(), 320);
    EXPECT_GT(ink.height(), 3 * 40); // several lines
}

TEST_F(BasicObjectsTest, OutOfRangeAlignmentsAndFontSizesDrawAsDefaults)
{
    const TRect bounds = TRect::Bounds(50, 50, 1000, 300);
    // The reference uses the default alignment and font size; each odd value must produce exactly
    // the same ink rectangle, so out-of-range values are drawn as the defaults.
    const auto reference = bareText("Sample", bounds);
    const QRect expected = InkBounds(render(*reference, 1100, 400));

    for (const QString &fields : {QString("7,9"), QString("-1,3")}) {
        SCOPED_TRACE(fields.toStdString());
        const auto odd = bareText("Sample", bounds);
        const QStringList parts = fields.split(',');
        // SetFieldAsString writes the raw string values, the same route a file takes, so values no
        // typed setter would produce reach the object.
        odd->SetFieldAsString(ofHAlign, parts[0]);
        odd->SetFieldAsString(ofVAlign, parts[1]);
        EXPECT_EQ(InkBounds(render(*odd, 1100, 400)), expected);
    }
    for (const int size : {0, -12}) {
        const auto odd = bareText("Sample", bounds);
        odd->Font().Size = size;
        EXPECT_EQ(InkBounds(render(*odd, 1100, 400)), expected) << size;
        // The size is drawn as the default but written back unchanged in the font field.
        EXPECT_EQ(fieldsOf(*odd)[ofFont], "(Arial" + QString(US) + QString::number(size) + US + "0" + US + "0)");
    }
    // A huge size is capped instead of failing: the text still draws, clipped.
    const auto huge = bareText("Sample", bounds);
    huge->Font().Size = 2000000000;
    EXPECT_FALSE(InkBounds(render(*huge, 1100, 400)).isNull());
}

// --- data fields ---------------------------------------------------------------------------------------

TEST_F(BasicObjectsTest, DataFieldConstructedAtAPlaceForAField)
{
    // Float coordinates are truncated toward zero: 10.9 becomes 10 and -3.7 becomes -3.
    const TKXDataField field(nullptr, 10.9f, -3.7f, 200, 60, phfTraceID);
    EXPECT_EQ(field.BoundsRect(), TRect::Bounds(10, -3, 200, 60));
    EXPECT_EQ(field.Field(), phfTraceID);
    EXPECT_EQ(field.Align(), oalNone);
    // A NaN left becomes 0 and a top of 1e30 is clamped to MaxCoordinate.
    EXPECT_EQ(TKXDataField(nullptr, NAN, 1e30f, 1, 1, phfNone).BoundsRect().TopLeft(), (TPoint{0, MaxCoordinate}));
}

TEST_F(BasicObjectsTest, DataFieldStringKeepsFieldAndViewButNotTheText)
{
    TKXDataField field;
    field.SetField(phfUser3);
    field.SetMeasDataView(floAllSelectedRecords);
    field.SetText("not stored");
    field.SetHTextAlign(zsaFar);
    const QStringList fields = fieldsOf(field);
    // The data field number and the view are written while the content field stays empty: a data
    // field does not store its text.
    EXPECT_EQ(fields[ofDataField], "14");
    EXPECT_EQ(fields[ofContent], "");
    EXPECT_EQ(fields[ofHAlign], "2");
    EXPECT_EQ(fields[ofMeasDataView], "1");

    const auto copy = objectOf<TKXDataField>(field.PropsToString());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Field(), phfUser3);
    EXPECT_EQ(copy->MeasDataView(), floAllSelectedRecords);
    EXPECT_EQ(copy->HTextAlign(), zsaFar);
    EXPECT_EQ(copy->PropsToString(), field.PropsToString());

    // Degenerate and out-of-range numbers: no number reads 0, others are kept.
    const auto odd = objectOf<TKXDataField>("None,(),1,15,,abc,Stored text,,,xyz");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Field(), phfNone);
    EXPECT_EQ(odd->MeasDataView(), floCurrentRecord);
    EXPECT_EQ(odd->Text(), "Stored text"); // no project: what field 6 held
    // Numbers out of range, 99 and 77, are kept and written back as read.
    const auto far = objectOf<TKXDataField>("None,(),1,15,,99,,,,77");
    EXPECT_EQ(fieldsOf(*far)[ofDataField], "99");
    EXPECT_EQ(fieldsOf(*far)[ofMeasDataView], "77");
}

TEST_F(BasicObjectsTest, DataFieldForTheLayoutShowsItsCaption)
{
    TKXDataField field;
    field.SetField(phfLayout);
    field.SetCurrentLayout(otStatsTable);
    // The caption is looked up on each call to Text, so switching the language afterwards changes
    // what the same field shows.
    EXPECT_EQ(field.Text(), "Stats Table");
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    EXPECT_EQ(field.Text(), ObjTypeLangId(otStatsTable));
    EXPECT_NE(field.Text(), "Stats Table");
}

TEST_F(BasicObjectsTest, DataFieldShowsTheProjectsValue)
{
    TKXProject project;
    project.SetName("Line 1 doors");
    TKXDataField field(&project, 0, 0, 1000, 200, phfProject);
    field.SetText("stored");
    // With a project the field shows the project's value, here its name, and ignores the stored
    // text; an unknown field number gives empty text.
    EXPECT_EQ(field.Text(), "Line 1 doors");
    field.SetField(phfLayout);
    field.SetCurrentLayout(otFeatTable);
    EXPECT_EQ(field.Text(), "Feature Table");
    field.SetField(TKXField(99)); // from a damaged file
    EXPECT_EQ(field.Text(), "");

    // Drawn: the project's value, not the stored text.
    field.SetField(phfProject);
    field.SetBorderFlags(0);
    field.Font().Color = 0xFF0000; // blue
    const QImage page = render(field, 1100, 300);
    const QRect ink = InkBounds(page);
    ASSERT_FALSE(ink.isNull());
    // A width above 250 units tells the 12-character project name apart from the 6-character
    // stored text, showing that Draw goes through the same value as Text.
    EXPECT_GT(ink.width(), 250); // "Line 1 doors", not "stored"
}

// --- images --------------------------------------------------------------------------------------------

namespace {

// A project folder Root/Line1 with the project file and a picture in a subfolder.
struct ImageFixture
{
    // The project has two folders to resolve picture names in: the project folder SEQ/Line1/ and
    // the root SEQ/; as the tests below show, the project folder is tried first.
    kxtest::TempDir dir;
    TKXProject project;
    QString root;
    QString projectDir;

    ImageFixture()
    {
        root = dir.path() + "/SEQ/";
        projectDir = root + "Line1/";
        QDir().mkpath(projectDir);
        project.SetSEQRootDir(root);
        project.SetCurrentDir(projectDir);
    }

    // Writes the picture below the project folder, so the relative name passed on is the one an
    // image object resolves there.
    QString picture(const QString &relative, int width = 200, int height = 100, QRgb colour = qRgb(255, 0, 0))
    {
        return writePicture(dir, "SEQ/Line1/" + relative, width, height, colour);
    }

    // The project is given at construction and the file name is set last, after bounds and border
    // flags, so the name is resolved with the final geometry in place.
    std::unique_ptr<TKXImageObj> image(const QString &fileName, TRect bounds = TRect::Bounds(0, 0, 400, 400))
    {
        auto obj = std::make_unique<TKXImageObj>(&project);
        obj->SetBoundsRect(bounds);
        obj->SetBorderFlags(0);
        obj->SetFileName(fileName);
        return obj;
    }
};

// With the border off and no picture there is nothing else to draw, so any ink means the "file not
// found" message was shown.
bool showsFileNotFound(TKXImageObj &obj, int width, int height)
{
    const QRect ink = InkBounds(render(obj, width, height));
    return !ink.isNull();
}

} // namespace

TEST_F(BasicObjectsTest, ImageNamesAreStoredRelativeToTheProjectFolder)
{
    ImageFixture f;
    const QString path = f.picture("Pictures/door.png");

    const auto relative = f.image("Pictures/door.png");
    EXPECT_EQ(relative->StoredFileName(), "Pictures/door.png");
    EXPECT_TRUE(relative->FileValid());
    // A relative name is stored as given and resolved against the project folder to the full path.
    EXPECT_EQ(relative->FileName(), path);

    const auto full = f.image(path);
    // A full path inside the project folder is stored relative to it, so the layout still works
    // when the folder is moved.
    EXPECT_EQ(full->StoredFileName(), "Pictures/door.png");
    EXPECT_EQ(full->FileName(), path);

    // Another station's form: "\" and another letter case.
    const auto windows = f.image("PICTURES\\Door.PNG");
    // The name is kept as written, but it still resolves: backslashes and a different letter case
    // find Pictures/door.png.
    EXPECT_EQ(windows->StoredFileName(), "PICTURES\\Door.PNG");
    EXPECT_TRUE(windows->FileValid());
    EXPECT_EQ(windows->FileName(), path);
    EXPECT_FALSE(windows->Picture().isNull());

    // The project folder is taken away only from the front of a name.
    const QString elsewhere = f.dir.path() + "/Copy" + f.projectDir + "door.png";
    // The project path occurs inside this name but not at its start, so nothing is removed.
    EXPECT_EQ(f.image(elsewhere)->StoredFileName(), elsewhere);
}

TEST_F(BasicObjectsTest, ImageNamesFoundOnlyInTheRootFolderAreStoredFromThere)
{
    ImageFixture f;
    const QString shared = writePicture(f.dir, "SEQ/Logos/logo.png", 50, 50, blue);
    const auto logo = f.image("Logos/logo.png");
    EXPECT_TRUE(logo->FileValid());
    // Not found under the project folder but found under the root, the name is stored as the full
    // path, not relative to either folder.
    EXPECT_EQ(logo->StoredFileName(), shared);
    EXPECT_EQ(logo->FileName(), shared);
    EXPECT_FALSE(logo->Picture().isNull());
}

TEST_F(BasicObjectsTest, ImageNamesThatNameNoPictureShowFileNotFound)
{
    ImageFixture f;
    // A folder and a FIFO carrying picture names, a real picture and a file holding text instead
    // of picture data.
    QDir().mkpath(f.projectDir + "Folder.png");
    const QString fifo = f.projectDir + "pipe.png";
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    f.picture("good.png");
    QFile broken(f.projectDir + "broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a picture");
    broken.close();

    struct Case
    {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {"missing.png", false},
        {"C:\\Pictures\\good.png", false},      // a drive of another station
        {"\\\\server\\share\\good.png", false}, // a network share
        {"Folder.png", false},
        {"pipe.png", false}, // never opened: reading would block
        {"/dev/zero", false},
        {"", false},
        {"broken.png", true}, // exists, shows nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto obj = f.image(c.name);
        EXPECT_EQ(obj->FileValid(), c.valid);
        EXPECT_TRUE(obj->Picture().isNull());
        EXPECT_EQ(showsFileNotFound(*obj, 400, 400), !c.valid);
        // Without a picture, PixelsToPage returns the centre of the 400 by 400 bounds.
        EXPECT_EQ(obj->PixelsToPage(10, 10), (TPoint{200, 200}));
    }
}

TEST_F(BasicObjectsTest, PictureIsFittedAndCentredInsideThePen)
{
    ImageFixture f;
    f.picture("wide.png", 200, 100, red);
    const auto obj = f.image("wide.png", TRect::Bounds(100, 100, 400, 400));
    // The 200 by 100 picture is scaled by 2 to fill the 400 width, giving 400 by 200, centred
    // vertically: top = 100 + (400 - 200) / 2 = 200.
    EXPECT_EQ(obj->ImageRect(), TRect::Bounds(100, 200, 400, 200));

    const QImage page = render(*obj, 600, 600, Qt::white);
    EXPECT_TRUE(Near(page.pixel(300, 300), red));
    // The picture spans y 200 to 400, so y 190 and 410 lie in the transparent part of the object.
    EXPECT_TRUE(Near(page.pixel(300, 190), white)); // above the picture: transparent background
    EXPECT_TRUE(Near(page.pixel(300, 410), white));
    // The pen's 0.5 pt (2 units) are kept free at the sides.
    EXPECT_TRUE(Near(page.pixel(100, 300), white));
    EXPECT_TRUE(Near(page.pixel(104, 300), red));
    EXPECT_TRUE(Near(page.pixel(495, 300), red));
    EXPECT_TRUE(Near(page.pixel(499, 300), white));

    // Alignments are kept in the string but the picture stays centred.
    obj->SetHAlign(zsaNear);
    obj->SetVAlign(zsaFar);
    EXPECT_EQ(fieldsOf(*obj)[ofHAlign], "0");
    EXPECT_EQ(fieldsOf(*obj)[ofVAlign], "2");
    // The whole rendering is compared, so the alignments must not move a single pixel.
    EXPECT_EQ(render(*obj, 600, 600), page);
}

TEST_F(BasicObjectsTest, PixelsToPageMapsPicturePixelsIntoTheImageRect)
{
    ImageFixture f;
    f.picture("part.png", 200, 100);
    const auto obj = f.image("part.png", TRect::Bounds(100, 100, 400, 400));
    // x = 100 + 2 × px and y = 200 + 2 × py with the scale of 2 from the fitted rectangle: pixel
    // (199, 99) gives (498, 398).
    EXPECT_EQ(obj->PixelsToPage(0, 0), (TPoint{100, 200}));    // the image's corner, not the bounds'
    EXPECT_EQ(obj->PixelsToPage(100, 50), (TPoint{300, 300})); // 2 units a pixel
    EXPECT_EQ(obj->PixelsToPage(199, 99), (TPoint{498, 398}));
    EXPECT_EQ(obj->PixelsToPage(-1, -1), (TPoint{98, 198}));   // truncated toward zero
    EXPECT_EQ(obj->PixelsToPage(2000000000, 0).X, 2147483647); // saturated, no overflow

    // Moving or resizing the object moves the image rectangle with it.
    obj->Move(50, 0);
    EXPECT_EQ(obj->PixelsToPage(0, 0), (TPoint{150, 200}));
    // At width 200 the picture is drawn at scale 1 and centred in the 400 height: top = 100 + (400
    // - 100) / 2 = 250.
    obj->SetWidth(200);
    EXPECT_EQ(obj->ImageRect(), TRect::Bounds(150, 250, 200, 100));
}

TEST_F(BasicObjectsTest, ImagesWithoutRoomDrawNothing)
{
    ImageFixture f;
    f.picture("part.png");
    // Zero width: nothing at all. A pen wider than the object: no room for the picture.
    const auto flat = f.image("part.png", TRect::Bounds(10, 10, 0, 300));
    EXPECT_TRUE(InkBounds(render(*flat, 400, 400)).isNull());
    // Even without room, the mapping falls back to the centre of the bounds: (10 + 0 / 2, 10 + 300
    // / 2).
    EXPECT_EQ(flat->PixelsToPage(5, 5), (TPoint{10, 160}));

    const auto thick = f.image("part.png", TRect::Bounds(10, 10, 20, 20));
    thick->SetPenSize(10); // 42 units on every side
    EXPECT_TRUE(InkBounds(render(*thick, 100, 100)).isNull());

    // A .kxb picture of zero width is no picture.
    f.dir.write("SEQ/Line1/empty.kxb", QByteArray::fromHex("0000050000"));
    const auto empty = f.image("empty.kxb");
    // The file exists, so the name is valid, but there is no picture: mapping falls back to the
    // bounds' centre and not even the message is drawn.
    EXPECT_TRUE(empty->FileValid());
    EXPECT_TRUE(empty->Picture().isNull());
    EXPECT_EQ(empty->PixelsToPage(0, 0), (TPoint{200, 200}));
    EXPECT_TRUE(InkBounds(render(*empty, 400, 400)).isNull());
}

TEST_F(BasicObjectsTest, KxbPicturesAreShown)
{
    ImageFixture f;
    // 3 x 2 pixels: four of colour 12 (red), two of colour 9.
    f.dir.write("SEQ/Line1/part.kxb", QByteArray::fromHex("030002000004"
                                                          "0c0209"));
    const auto obj = f.image("part.kxb", TRect::Bounds(0, 0, 300, 200));
    ASSERT_FALSE(obj->Picture().isNull());
    EXPECT_EQ(obj->Picture().size(), QSize(3, 2));
    // A 3 by 2 picture in 300 by 200 bounds has the same proportions, so it fills them at 100
    // units a pixel and pixel (1, 1) maps to (100, 100).
    EXPECT_EQ(obj->ImageRect(), TRect::Bounds(0, 0, 300, 200));
    EXPECT_EQ(obj->PixelsToPage(1, 1), (TPoint{100, 100}));
}

TEST_F(BasicObjectsTest, AVanishedPictureStaysNotFoundUntilItsNameIsSetAgain)
{
    ImageFixture f;
    const QString path = f.picture("door.png");
    const auto obj = f.image("door.png");
    EXPECT_TRUE(Near(render(*obj, 400, 400).pixel(200, 200), red));

    QFile::remove(path);
    // Once the file is gone the object reports it invalid; a new file at the same path, even with
    // a later modification time, is not picked up by drawing, which still shows the message.
    EXPECT_FALSE(Near(render(*obj, 400, 400).pixel(200, 200), red));
    EXPECT_FALSE(obj->FileValid());
    f.picture("door.png", 200, 100, blue);
    kxtest::TempDir::setModified(path, QDateTime::currentDateTime().addSecs(10)); // surely another version
    const QImage again = render(*obj, 400, 400);
    EXPECT_FALSE(Near(again.pixel(200, 200), blue));
    EXPECT_FALSE(InkBounds(again).isNull()); // the message

    // Only setting the name again resolves and loads the file anew.
    obj->SetFileName("door.png");
    EXPECT_TRUE(Near(render(*obj, 400, 400).pixel(200, 200), blue));
}

TEST_F(BasicObjectsTest, PicturesAreDecodedOnceForObjectAndDrawing)
{
    ImageFixture f;
    const QString path = f.picture("door.png");
    const auto first = f.image("door.png");
    const auto second = f.image(path);
    render(*first, 400, 400);
    // The object's picture is the drawing layer's cached one, shared by every
    // object and every repaint.
    EXPECT_EQ(first->Picture().cacheKey(), ZelGraphics::CachedPicture(path).cacheKey());
    EXPECT_EQ(second->Picture().cacheKey(), first->Picture().cacheKey());

    // A picture decoded ahead serves only the version of the file it was read from.
    const QString other = f.picture("side.png");
    const auto third = f.image("side.png");
    f.picture("side.png", 120, 60, blue);
    // The later modification time marks the rewritten file as changed, and Picture then returns
    // the new 120 by 60 picture rather than the one decoded before.
    kxtest::TempDir::setModified(other, QDateTime::currentDateTime().addSecs(10));
    EXPECT_EQ(third->Picture().size(), QSize(120, 60));
}

TEST_F(BasicObjectsTest, ImageSurvivesTheObjectStringAndALayoutFile)
{
    ImageFixture f;
    f.picture("Pictures/door.png");
    // A full path inside the project folder must come out of the string as the relative name, and
    // the object is then written under the group image name in section "Doors|2" of the project
    // layout file.
    const auto obj = f.image(f.projectDir + "Pictures/door.png", TRect::Bounds(590, 626, 2328, 1382));
    obj->SetHAlign(zsaFar);
    const QStringList fields = fieldsOf(*obj);
    EXPECT_EQ(fields[ofContent], "Pictures/door.png");
    EXPECT_EQ(fields[ofHAlign], "2");
    EXPECT_EQ(fields[ofVAlign], "1");
    EXPECT_EQ(fields[ofFillColor], "00FFFFFF");

    kx::TKxIniFile ini(f.projectDir + "Line1.kxm");
    obj->SetScope(ScopeProjectPage);
    obj->SetIniFile(&ini);
    obj->SetIniSection("Doors|2");
    obj->SetObjName(KXLayoutFile::GroupImageName);

    kx::TKxIniFile reread(f.projectDir + "Line1.kxm");
    // Loading with the project is what lets the relative name resolve, so the picture and the
    // image rectangle come out the same as the original's.
    auto loaded = KXLayoutFile::LoadSectionObjects(reread, "Doors|2", ScopeProjectPage, &f.project);
    ASSERT_EQ(loaded.Objects.size(), 1u);
    auto &image = dynamic_cast<TKXImageObj &>(*loaded.Objects[0]);
    EXPECT_TRUE(image.FileValid());
    EXPECT_FALSE(image.Picture().isNull());
    EXPECT_EQ(image.ImageRect(), obj->ImageRect());
    EXPECT_EQ(image.PropsToString(), obj->PropsToString());
}

TEST_F(BasicObjectsTest, ObjectsAtTheLimitsOfTheCoordinatesDraw)
{
    // Geometry read from a file is kept within MaxCoordinate; at those limits every
    // object still draws (the sanitizer build watches the arithmetic).
    ImageFixture f;
    f.picture("part.png");
    // Bounds at ±MaxCoordinate on both axes; the four strings have types 6, 1, 7 and 8, each with
    // the same fill colour so that the page centre shows the object.
    const QString bounds = QStringLiteral("(-%1 -%1 %1 %1)").arg(MaxCoordinate);
    const QString strings[] = {
        "None,(),6,15,,,Text,2,2,,,,,,,,,,,,,,,,,,FF00FF00," + bounds,
        "None,(),1,15,,4,,0,0,5,,,,,,,,,,,,,,,,,FF00FF00," + bounds,
        "None,(),7,15,,,part.png,1,1,,,,,,,,,,,,,,,,,,FF00FF00," + bounds,
        "None,(),8,15,,,,,,,,,,,,,,,,,,,,,,,FF00FF00," + bounds,
    };
    for (const QString &s : strings) {
        SCOPED_TRACE(s.toStdString());
        const auto obj = CreateGraphObjFromString(&f.project, s);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->BoundsRect(), (TRect{-MaxCoordinate, -MaxCoordinate, MaxCoordinate, MaxCoordinate}));
        // The page lies inside the object: its background, picture or text covers it.
        EXPECT_FALSE(Near(render(*obj, 50, 50).pixel(25, 25), white, 30));
    }
}

// --- frames ---------------------------------------------------------------------------------------------

TEST_F(BasicObjectsTest, FrameIsHitNearItsBorderOnly)
{
    TKXFrame frame;
    frame.SetBoundsRect(TRect::Bounds(100, 100, 1000, 800));
    // Border codes seen here: 15 on the border itself; 100 - 85 = 15 units outside still hits, 100
    // - 83 = 17 misses, and 20 units inside the bottom edge counts as the middle.
    EXPECT_EQ(TKXFrame::HitReach(), 12);
    struct Case
    {
        TPoint point;
        int hit;
    };
    const Case cases[] = {
        {{105, 300}, 15},                       // 5 units inside the left edge
        {{1095, 700}, 15},                      // inside the right edge
        {{300, 910}, 15},                       // just outside the bottom edge
        {{600, 500}, 0},                        // the middle goes through to what lies inside
        {{600, 880}, 0},                        // 20 units inside is the middle too
        {{85, 300}, 15},                        // 15 units outside: the square still reaches in
        {{85, 500}, 1},                         // the left-middle button, widened by 12
        {{600, 84}, 2},         {{88, 88}, 3},  // a corner
        {{1100, 900}, 12},      {{83, 300}, 0}, // too far outside
        {{600, 500 + 1000}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame.HitDetect(c.point), c.hit) << c.point.X << "," << c.point.Y;

    // Near the limits of the coordinates nothing overflows.
    frame.SetBoundsRect(TRect::Bounds(2147483000, 2147483000, 600, 600));
    EXPECT_EQ(frame.HitDetect({2147483010, 2147483100}), 15);
    EXPECT_EQ(frame.HitDetect({2147483590, 2147483300}), 4);
    EXPECT_EQ(frame.HitDetect({0, 0}), 0);
}

TEST_F(BasicObjectsTest, FrameDrawsItsBorderOverTransparency)
{
    TKXFrame frame;
    frame.SetBoundsRect(TRect::Bounds(50, 50, 300, 200));
    frame.SetPenColor(0xFF0000FF); // drawn as the class-library colour: red
    frame.SetPenSize(3);           // 12.5 units
    const QImage page = render(frame, 400, 300, QColor(blue));
    // The frame has no fill: the blue page shows in the middle and outside, the red pen at the
    // left edge (x 50) and the bottom (y 250).
    EXPECT_TRUE(Near(page.pixel(200, 150), blue));
    EXPECT_TRUE(Near(page.pixel(50, 150), red));
    EXPECT_TRUE(Near(page.pixel(200, 250), red));
    EXPECT_TRUE(Near(page.pixel(20, 20), blue));

    const auto copy = objectOf<TKXFrame>(frame.PropsToString());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->PropsToString(), frame.PropsToString());
    const QStringList fields = fieldsOf(frame);
    // A frame writes none of the text, data or alignment fields, like the feature objects above.
    for (const TObjField field : {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView})
        EXPECT_TRUE(fields[field].isEmpty()) << field;
}
