// The program's look: every text reads against its background (a contrast of at least
// 4.5:1), in the style sheet's rules and on the file list as it is drawn.
#include "MainFormFixture.h"

#include "app/ProgramLook.h"
#include "app/controls/KXMStyle.h"
#include "app/main/KXMFilesGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>

using namespace kxtest;

namespace {

// The smallest contrast ratio every text must reach against its background.
constexpr double LeastContrast = 4.5;

// The colour of a style sheet value, invalid for what is no plain colour
// (gradients, "transparent").
QColor SheetColour(const QString &value)
{
    // Only white, black and six-digit hex are recognised; "#fff", named colours other than those
    // two, or gradients give an invalid colour, and that rule is not checked.
    const QString v = value.trimmed();
    if (v == "white")
        return Qt::white;
    if (v == "black")
        return Qt::black;
    const QRegularExpressionMatch hex = QRegularExpression("^#[0-9a-fA-F]{6}$").match(v);
    return hex.hasMatch() ? QColor(v) : QColor();
}

// The text colour of a table cell as drawn: of the pixels unlike the cell's
// background, the one that differs most from it.
QColor TextColourIn(const QImage &image, const QRect &cell, const QColor &background)
{
    QColor text;
    // Starting at 1, the ratio of a colour with itself, means only pixels that differ from the
    // background can be chosen. A cell of background only returns an invalid colour. Anti-aliased
    // edges have lower contrast than a glyph's core, so the maximum picks the core.
    double best = 1;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double contrast = KXMStyle::ContrastRatio(pixel, background);
            if (contrast > best) {
                best = contrast;
                text = pixel;
            }
        }
    return text;
}

} // namespace

TEST(KXMStyle, ContrastRatioFollowsTheGuidelines)
{
    EXPECT_NEAR(KXMStyle::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(KXMStyle::ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    // 0x777777 on white comes out just under 4.5, so that grey fails the threshold.
    EXPECT_NEAR(KXMStyle::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(KXMStyle::ContrastRatio(QColor(0x3a, 0x43, 0x4c), QColor(0x3a, 0x43, 0x4c)), 1.0, 1e-9);
}

TEST(KXMStyle, EveryRuleOfTheStyleSheetWithTextAndBackgroundReads)
{
    QFile file(":/style/KXMSlateGray.qss");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString sheet = QString::fromUtf8(file.readAll());
    // Comments go first, matched non-greedily so each ends at its first closing marker; braces
    // inside a comment would otherwise split rules.
    sheet.remove(QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    int checked = 0;
    // Each match is the selector text up to an opening brace and the declarations up to the next
    // closing brace.
    const QRegularExpression rule(R"(([^{}]+)\{([^}]*)\})");
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString selectors = m.captured(1).simplified();
        if (selectors.contains(":disabled"))
            continue; // a control that cannot be used need not read
        QColor text, background, selection, selectionText;
        for (const QString &declaration : m.captured(2).split(';')) {
            // section splits at the first colon only, so a value that holds colons stays whole.
            const QString name = declaration.section(':', 0, 0).trimmed();
            const QString value = declaration.section(':', 1).trimmed();
            if (name == "color")
                text = SheetColour(value);
            else if (name == "background" || name == "background-color")
                background = SheetColour(value);
            else if (name == "selection-background-color")
                selection = SheetColour(value);
            else if (name == "selection-color")
                selectionText = SheetColour(value);
        }
        // Only rules that set both text and background themselves are checked; a rule that sets
        // one and inherits the other is not.
        if (text.isValid() && background.isValid()) {
            EXPECT_GE(KXMStyle::ContrastRatio(text, background), LeastContrast)
                << selectors.toStdString() << ": " << text.name().toStdString() << " on "
                << background.name().toStdString();
            ++checked;
        }
        if (selection.isValid() && selectionText.isValid()) {
            EXPECT_GE(KXMStyle::ContrastRatio(selectionText, selection), LeastContrast) << selectors.toStdString();
        }
    }
    // More than ten checked rules guards against the parsing matching almost nothing and passing
    // vacuously.
    EXPECT_GT(checked, 10);
}

TEST(KXMStyle, ThePalettesTextsReadOnTheirBackgrounds)
{
    const ProgramLookScope look;
    // The palette is read while the ProgramLookScope object is alive.
    const QPalette palette = QApplication::palette();
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const auto &[text, background] : pairs)
        EXPECT_GE(KXMStyle::ContrastRatio(palette.color(text), palette.color(background)), LeastContrast) << text;
    EXPECT_GE(KXMStyle::ContrastRatio(QColor(KXMStyle::WarningTextColor), QColor(KXMStyle::FieldColor)), LeastContrast)
        << "a folder that does not exist, on an input field";
}

class MainStyleTest : public MainFormFixture
{};

TEST_F(MainStyleTest, TheFileListsNamesAndDatesReadOnSelectedAndOtherRows)
{
    auto form = NewForm();
    // A fixed size and a shown window let the grid lay out and paint before its viewport is
    // grabbed.
    form->resize(1280, 800);
    form->show();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *grid = Find<TKXMFilesGrid>(*form, "FilesGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->model()->rowCount(), 4);
    // grab renders the viewport into an image, so the colours compared are those actually drawn.
    const QImage image = grid->viewport()->grab().toImage();
    int selectedRows = 0;
    for (int row = 0; row < std::min(grid->model()->rowCount(), 8); ++row) {
        for (int column : {0, 1}) {
            // Each cell is shrunk by one pixel on every side to leave out grid lines; cells not
            // wholly inside the image are skipped.
            const QRect cell = grid->visualRect(grid->model()->index(row, column)).adjusted(1, 1, -1, -1);
            if (cell.isEmpty() || !image.rect().contains(cell))
                continue;
            // The shrunk cell's top-left pixel is taken as its background; text reaching that
            // corner would spoil the reading.
            const QColor background = image.pixelColor(cell.topLeft());
            // Counted per cell, so a selected row adds one for each of the two columns.
            if (background == QColor(KXMStyle::SelectionColor))
                ++selectedRows;
            const QColor text = TextColourIn(image, cell, background);
            ASSERT_TRUE(text.isValid()) << "row " << row << " column " << column << " shows text";
            EXPECT_GE(KXMStyle::ContrastRatio(text, background), LeastContrast)
                << "row " << row << " column " << column << ": " << text.name().toStdString() << " on "
                << background.name().toStdString();
        }
    }
    EXPECT_GT(selectedRows, 0) << "the newest file is selected";
}
