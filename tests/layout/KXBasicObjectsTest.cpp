// The simple layout objects: text fields, data fields, images, frames and the base
// of the feature objects. Drawings are rendered at 300 dpi, so one layout unit is
// one pixel, and probed at computed positions.
#include "layout/KXFeatureObj.h"
#include "layout/KXFrame.h"
#include "layout/KXLayoutFile.h"
#include "layout/KXTextField.h"

#include "RenderProbe.h"
#include "support/TempDir.h"
#include "core/ZelLang.h"
#include "core/platform/KxIniFile.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace KXGraphObjects;
using kxtest::InkBounds;
using kxtest::MakePage;
using kxtest::Near;

namespace {

const QChar US(31);
const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);

class BasicObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }
    void TearDown() override { ZelGraphics::ClearPictureCache(); }
};

// The object a string makes, with the class the factory chose.
template<class T>
std::unique_ptr<T> objectOf(const QString &s, TKXProject *project = nullptr)
{
    std::unique_ptr<TKXCustomObj> obj = CreateGraphObjFromString(project, s);
    if (!obj || !dynamic_cast<T *>(obj.get()))
        return nullptr;
    return std::unique_ptr<T>(static_cast<T *>(obj.release()));
}

QStringList fieldsOf(const TKXCustomObj &obj) { return SplitObjectString(obj.PropsToString()); }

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
    auto field = std::make_unique<TKXTextField>();
    field->SetText(text);
    field->SetBoundsRect(bounds);
    field->SetBorderFlags(0);
    field->SetColor(0x00FFFFFF);
    return field;
}

} // namespace

// --- the factory and the class answers ------------------------------------------------------------

TEST_F(BasicObjectsTest, EachTypeMakesItsClassWithItsDefaults)
{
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
}

TEST_F(BasicObjectsTest, FeatureObjectsAreSatellitesWithoutFieldsOfTheirOwn)
{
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
    const QString font12 = "(Arial" + QString(US) + "12" + US + "0" + US + "0)";
    const Case cases[] = {
        {"None,(),6", "", 1, 1, 12},                                   // fields missing: defaults
        {"None,(),6,15," + font12 + ",,'Hello',0,2", "Hello", 0, 2, 12}, // an old apostrophe form
        {"None,(),6,15,,,x,abc,", "x", 1, 1, 12},                      // no numbers: centre
        {"None,(),6,15,,,\"a,b\",2,0", "a,b", 2, 0, 12},               // a quoted comma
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
        const int space = 1000 - ink.width();
        const int left = ink.left() - 100;
        const int top = ink.top() - 50;
        switch (c.h) {
        case zsaNear: EXPECT_LT(left, 15); EXPECT_LT(top, 20); break;
        case zsaCenter: EXPECT_NEAR(left, space / 2, 15); EXPECT_NEAR(top + ink.height() / 2, 150, 15); break;
        default: EXPECT_GT(left, space - 15); EXPECT_GT(ink.bottom(), 320); break;
        }
        bool sawRed = false;
        for (int x = ink.left(); x <= ink.right() && !sawRed; ++x)
            for (int y = ink.top(); y <= ink.bottom() && !sawRed; ++y)
                sawRed = Near(page.pixel(x, y), red, 60);
        EXPECT_TRUE(sawRed);
    }
}

TEST_F(BasicObjectsTest, LongTextWrapsAtTheWidth)
{
    const auto field = bareText("one two three four five six seven eight", TRect::Bounds(20, 20, 300, 600));
    field->SetVTextAlign(zsaNear);
    const QRect ink = InkBounds(render(*field, 400, 700));
    EXPECT_LE(ink.right(), 320);
    EXPECT_GT(ink.height(), 3 * 40); // several lines
}

TEST_F(BasicObjectsTest, OutOfRangeAlignmentsAndFontSizesDrawAsDefaults)
{
    const TRect bounds = TRect::Bounds(50, 50, 1000, 300);
    const auto reference = bareText("Sample", bounds);
    const QRect expected = InkBounds(render(*reference, 1100, 400));

    for (const QString &fields : {QString("7,9"), QString("-1,3")}) {
        SCOPED_TRACE(fields.toStdString());
        const auto odd = bareText("Sample", bounds);
        const QStringList parts = fields.split(',');
        odd->SetFieldAsString(ofHAlign, parts[0]);
        odd->SetFieldAsString(ofVAlign, parts[1]);
        EXPECT_EQ(InkBounds(render(*odd, 1100, 400)), expected);
    }
    for (const int size : {0, -12}) {
        const auto odd = bareText("Sample", bounds);
        odd->Font().Size = size;
        EXPECT_EQ(InkBounds(render(*odd, 1100, 400)), expected) << size;
        EXPECT_EQ(fieldsOf(*odd)[ofFont], "(Arial" + QString(US) + QString::number(size) + US + "0" + US + "0)");
    }
    // A huge size is capped instead of failing: the text still draws, clipped.
    const auto huge = bareText("Sample", bounds);
    huge->Font().Size = 2000000000;
    EXPECT_FALSE(InkBounds(render(*huge, 1100, 400)).isNull());
}

// --- frames ---------------------------------------------------------------------------------------------

TEST_F(BasicObjectsTest, FrameIsHitNearItsBorderOnly)
{
    TKXFrame frame;
    frame.SetBoundsRect(TRect::Bounds(100, 100, 1000, 800));
    EXPECT_EQ(TKXFrame::HitReach(), 12);
    struct Case
    {
        TPoint point;
        int hit;
    };
    const Case cases[] = {
        {{105, 300}, 15},   // 5 units inside the left edge
        {{1095, 700}, 15},  // inside the right edge
        {{300, 910}, 15},   // just outside the bottom edge
        {{600, 500}, 0},    // the middle goes through to what lies inside
        {{600, 880}, 0},    // 20 units inside is the middle too
        {{85, 300}, 15},    // 15 units outside: the square still reaches in
        {{85, 500}, 1},     // the left-middle button, widened by 12
        {{600, 84}, 2},
        {{88, 88}, 3},      // a corner
        {{1100, 900}, 12},
        {{83, 300}, 0},     // too far outside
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
    EXPECT_TRUE(Near(page.pixel(200, 150), blue));
    EXPECT_TRUE(Near(page.pixel(50, 150), red));
    EXPECT_TRUE(Near(page.pixel(200, 250), red));
    EXPECT_TRUE(Near(page.pixel(20, 20), blue));

    const auto copy = objectOf<TKXFrame>(frame.PropsToString());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->PropsToString(), frame.PropsToString());
    const QStringList fields = fieldsOf(frame);
    for (const TObjField field : {ofDataField, ofContent, ofHAlign, ofVAlign, ofMeasDataView})
        EXPECT_TRUE(fields[field].isEmpty()) << field;
}
