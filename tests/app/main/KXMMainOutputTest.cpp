// Output of the main window: printing (to a PDF printer), the PDF export checked with
// the poppler tools, and the diagnostic SVG.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "app/main/KXMPageOutput.h"
#include "core/platform/KxError.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"
#include "support/TempDir.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QPrinter>
#include <QStatusBar>
#include <QProcess>
#include <QRegularExpression>

using namespace kxtest;
using KXMPageOutput::TPrintRange;

namespace {

// What pdfinfo says of a file: "Pages", "Page size", "Title", "Creator", ...
QMap<QString, QString> PdfInfo(const QString &file)
{
    QProcess process;
    process.start("pdfinfo", {file});
    process.waitForFinished(30000);
    QMap<QString, QString> info;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

QString PdfText(const QString &file)
{
    QProcess process;
    process.start("pdftotext", {file, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page's size in points from pdfinfo's "Page size" ("842 x 595 pts (A4)").
// The PDF writer stores whole points, so A4 landscape (841.89 x 595.28) reads 842 x 595.
QSizeF PageSizePt(const QMap<QString, QString> &info)
{
    const QRegularExpressionMatch m = QRegularExpression(R"(^([\d.]+) x ([\d.]+) pts)").match(info["Page size"]);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

bool HavePoppler() { return QProcess::execute("pdfinfo", {"-v"}) >= 0; }

class MainFormOutputTest : public MainFormFixture
{
protected:
    // A form on the project, showing `page`, printing to a PDF file.
    std::unique_ptr<TMainForm> FormOnPage(int page)
    {
        auto form = NewForm();
        EXPECT_TRUE(form->Browser().SelectTreePath("Door.seq"));
        form->GoToPage(page);
        form->Output().Printer().setOutputFormat(QPrinter::PdfFormat);
        form->Output().Printer().setOutputFileName(printed);
        return form;
    }

    TempDir out;
    QString printed = out.file("printed.pdf");
};

} // namespace

TEST(KXMPageOutputTest, PagesToPrintFollowTheRange)
{
    const struct
    {
        TPrintRange Range;
        int From, To, Current, Count;
        QList<int> Pages;
    } cases[] = {
        {TPrintRange::All, 0, 0, 2, 3, {1, 2, 3}},
        {TPrintRange::Selection, 0, 0, 3, 5, {3}}, // the page shown, whatever it is
        {TPrintRange::Pages, 2, 3, 1, 5, {2, 3}},
        {TPrintRange::Pages, 4, 99, 1, 5, {4, 5}}, // held to the pages there are
        {TPrintRange::Pages, 0, 0, 1, 2, {1, 2}},  // left open: all
        {TPrintRange::Pages, 4, 2, 1, 5, {}},
        {TPrintRange::All, 0, 0, 0, 0, {}}, // no groups, no pages
    };
    for (const auto &c : cases)
        EXPECT_EQ(KXMPageOutput::PagesToPrint(c.Range, c.From, c.To, c.Current, c.Count), c.Pages)
            << int(c.Range) << " " << c.From << ".." << c.To;
}

TEST_F(MainFormOutputTest, ThePageFillsThePrintedSheet)
{
    auto form = FormOnPage(1);
    for (const int format : {1, 9, 257, 259, 260}) {
        KXMPageOutput::SetPrinterPaper(form->Output().Printer(), format);
        form->App().Report().PageSetup().PageSize = std::uint16_t(format);
        QPrinter &printer = form->Output().Printer();
        const QRect sheet = printer.pageLayout().fullRectPixels(printer.resolution());
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape) << format;
        const KXReport::TKXPageFit fit = KXReport::FitPage(
            form->App().Report(), TRect::Bounds(0, 0, sheet.width(), sheet.height()), printer.resolution());
        // Filled up to the rounding of the page format to whole millimetres.
        EXPECT_NEAR(fit.Viewport.Width(), sheet.width(), sheet.width() * 0.003) << format;
        EXPECT_NEAR(fit.Viewport.Height(), sheet.height(), sheet.height() * 0.003) << format;
        EXPECT_NEAR(fit.Viewport.Left + fit.Viewport.Width() / 2.0, sheet.width() / 2.0, 1) << "centred";
    }
}

TEST_F(MainFormOutputTest, PrintingTheSelectionPrintsThePageShownAndComesBackToIt)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdfinfo is not installed";
    auto form = FormOnPage(2);
    ASSERT_GE(form->App().Project().GroupCount(), 3);
    form->Output().Printer().setPrintRange(QPrinter::Selection);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    form->Output().PrintWithDialog();
    EXPECT_EQ(dialogs.Requests().back().Kind, KXDialogs::TKXDialogKind::PrintSetup);
    const auto info = PdfInfo(printed);
    EXPECT_EQ(Str(info["Pages"]), "1");
    EXPECT_NEAR(PageSizePt(info).width(), 841.89, 0.6) << Str(info["Page size"]);
    EXPECT_NEAR(PageSizePt(info).height(), 595.28, 0.6) << Str(info["Page size"]);
    EXPECT_EQ(Str(info["Title"]), Str("KX Monitor, " + form->App().Project().Name()));
    EXPECT_EQ(form->CurrentPage(), 2);
}

TEST_F(MainFormOutputTest, ARangePrintsItsPagesOnSheetsOfTheirOwnAndTheButtonRepeatsIt)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdfinfo is not installed";
    auto form = FormOnPage(1);
    form->Output().Printer().setPrintRange(QPrinter::PageRange);
    form->Output().Printer().setFromTo(2, 3);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    form->Output().PrintWithDialog();
    EXPECT_EQ(Str(PdfInfo(printed)["Pages"]), "2");
    EXPECT_EQ(form->CurrentPage(), 1);

    // The button prints the last range again; printing to a file, it asks where first.
    QFile::remove(printed);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    form->Output().PrintOnButton();
    EXPECT_EQ(Str(PdfInfo(printed)["Pages"]), "2");
    ASSERT_EQ(dialogs.Requests().size(), 2);
    EXPECT_EQ(dialogs.Requests().back().Kind, KXDialogs::TKXDialogKind::PrintSetup);

    // Cancelled: nothing printed.
    QFile::remove(printed);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    form->Output().PrintWithDialog();
    EXPECT_FALSE(QFile::exists(printed));
}

TEST_F(MainFormOutputTest, ThePrintButtonNeverWritesAFileUnasked)
{
    auto form = FormOnPage(1);
    // Cancelled in the print dialog: the file printed to before stays as it was.
    out.write("printed.pdf", "an earlier print");
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    form->Output().PrintOnButton();
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests().back().Kind, KXDialogs::TKXDialogKind::PrintSetup);
    EXPECT_EQ(readBytes(printed), "an earlier print");
}

TEST_F(MainFormOutputTest, APrinterThatCannotBeginIsReportedAndPrintingWorksAgain)
{
    auto form = FormOnPage(2);
    const QString unwritable = out.file("no such folder/printed.pdf");
    form->Output().Printer().setOutputFileName(unwritable);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    form->Output().PrintWithDialog();
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_EQ(Str(dialogs.Messages().front()), Str("The print file \"" + unwritable + "\" could not be written."));
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_NE(form->Output().Printer().printerState(), QPrinter::Active);

    // The next print runs on a printer that takes its settings again.
    form->Output().Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Output().Printer().setOutputFileName(printed);
    form->Output().Printer().setPrintRange(QPrinter::Selection);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    form->Output().PrintOnButton();
    EXPECT_EQ(dialogs.Messages().size(), 1);
    EXPECT_GT(QFileInfo(printed).size(), 0);
    EXPECT_EQ(form->Output().Printer().outputFileName(), printed);
}

TEST_F(MainFormOutputTest, ThePdfHasAPagePerGroupOfThePageFormatWithTitleAndCreator)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdfinfo is not installed";
    // A4 landscape, and 16:9 of 210 mm height.
    for (const auto &[format, size] : {std::pair{9, QSizeF(841.89, 595.28)}, std::pair{259, QSizeF(1058.27, 595.28)}}) {
        WriteStationSettings({QStringLiteral("Page Size=%1").arg(format)});
        auto form = NewForm();
        ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
        form->GoToPage(2);
        const QString file = out.file(QStringLiteral("door-%1.pdf").arg(format));
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(file));
        form->Output().SaveAsPdf();
        EXPECT_TRUE(dialogs.Requests().back().Text.endsWith("Door.pdf")) << "proposed after the tree node";
        const auto info = PdfInfo(file);
        EXPECT_EQ(info["Pages"].toInt(), form->App().Project().GroupCount()) << format;
        EXPECT_NEAR(PageSizePt(info).width(), size.width(), 1.5) << Str(info["Page size"]);
        EXPECT_NEAR(PageSizePt(info).height(), size.height(), 0.6) << Str(info["Page size"]);
        EXPECT_EQ(Str(info["Title"]), Str(form->App().Project().Name()));
        EXPECT_EQ(Str(info["Creator"]), "KX Monitor");
        EXPECT_EQ(Str(form->statusBar()->currentMessage()), "") << "the station and live state stay in sight";
        const QString text = PdfText(file);
        for (const QString &expected : {form->App().Project().Name(), QStringLiteral("Front Door")})
            EXPECT_TRUE(text.contains(expected)) << Str(expected) << " in " << Str(text.left(400));
        EXPECT_EQ(form->CurrentPage(), 2) << "back on the page shown";
    }
}

// On a full disk, and on one a few KB short of the PDF, where only the last bytes
// find no room.
TEST_F(MainFormOutputTest, AFailedPdfLeavesTheEarlierOneAsItWas)
{
    // The fallback fonts of symbols (the editor's glyphs) are loaded before the small
    // disk is mounted: loaded while it is, they leave the leak checker of the
    // sanitized build a thread-storage entry it cannot read, and it stops the test
    // program after the test has passed.
    QFontMetrics(QFont()).horizontalAdvance(QString::fromUtf8("╳⇤↔⇥⤒↕⤓▏▔▕▁←↑↖→↗↓↙↘"));
    auto form = FormOnPage(2);
    const QString whole = out.file("whole.pdf");
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(whole));
    form->Output().ExportPdf();
    const qint64 size = QFileInfo(whole).size();
    for (const qint64 roomLeft : {qint64(0), (size - 2048) / 4096 * 4096}) {
        const QString folder = out.file(QStringLiteral("disk%1").arg(roomLeft));
        SmallDisk disk(folder, size + 64 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "no permission to mount a small file system";
        const QString file = folder + "/Door.pdf";
        out.write(QDir(out.path()).relativeFilePath(file), "the earlier PDF");
        disk.Fill(roomLeft);
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(file));
        form->statusBar()->clearMessage();
        EXPECT_THROW(form->Output().ExportPdf(), EInOutError) << roomLeft << " of " << size << " bytes left";
        EXPECT_EQ(readBytes(file), "the earlier PDF");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"Door.pdf", "filler"}));
        EXPECT_EQ(form->CurrentPage(), 2);
        EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    }
}

// A disk a few KB short of the file: only its last bytes find no room.
TEST_F(MainFormOutputTest, ADebugFileTheDiskCannotTakeIsNoSuccess)
{
    auto form = FormOnPage(2);
    ASSERT_TRUE(KXMPageOutput::SaveDebugSvg(form->App().Report(), out.file("whole.svg"), "Door"));
    const qint64 size = QFileInfo(out.file("whole.svg")).size();
    SmallDisk disk(out.file("svg"), size + 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    const QString file = out.write("svg/Door.svg", "the earlier SVG");
    disk.Fill((size - 2048) / 4096 * 4096);
    EXPECT_FALSE(KXMPageOutput::SaveDebugSvg(form->App().Report(), file, "Door"));
    EXPECT_EQ(readBytes(file), "the earlier SVG");
}

TEST_F(MainFormOutputTest, TheDebugFileIsAnSvgOfThePageShown)
{
    auto form = FormOnPage(2);
    const QString file = form->Output().SaveDebugSvg();
    ASSERT_EQ(Str(file), Str(QDir(QDir::tempPath()).filePath("Door.svg")));
    const QByteArray svg = readBytes(file);
    QFile::remove(file);
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("width=\"891")) << "A4 landscape, 297 mm times three"; // 297 x 3
    EXPECT_EQ(form->CurrentPage(), 2);
}

TEST_F(MainFormOutputTest, WithoutAProjectPrintAndPdfSayThereIsNoPageToPrint)
{
    auto form = NewForm();
    ASSERT_TRUE(form->App().Project().SEQName().isEmpty());
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"print", [&] { form->Output().PrintWithDialog(); }},
        {"print button", [&] { form->Output().PrintOnButton(); }},
        {"PDF", [&] { form->Output().SaveAsPdf(); }},
    };
    for (const auto &[name, run] : commands) {
        dialogs.Clear();
        run();
        ASSERT_EQ(dialogs.Requests().size(), 1) << name;
        EXPECT_EQ(dialogs.Requests()[0].Kind, KXDialogs::TKXDialogKind::MessageBox) << name;
        EXPECT_EQ(Str(dialogs.Requests()[0].Text), Str(ZelLang::LangText(ZelLang::txtNoPageToPrint))) << name;
    }
}
