// Output of the project's pages: the printer, a PDF file and, for diagnosis, the page
// shown as SVG. Every output returns to the page shown before, also after an error.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMPageOutput.h"
#include "app/settings/KXMApp.h"
#include "core/KXMsg.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"
#include "core/platform/KxPath.h"
#include "layout/KXReport.h"
#include "layout/KXReportOutput.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// The hourglass while pages are drawn.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace

void TMainForm::ConnectOutputActions()
{
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    auto button = [this](const char *name) { return findChild<QToolButton *>(QLatin1String(name)); };
    connect(action("MIPrint"), &QAction::triggered, this, [this] { MIPrintClick(); });
    connect(button("ToolBtnPrint"), &QToolButton::clicked, this, [this] { ToolBtnPrintClick(); });
    connect(action("FileSaveAs1"), &QAction::triggered, this, [this] { FileSaveAs1Execute(); });
    connect(button("ToolBtnSave"), &QToolButton::clicked, this, [this] { ToolBtnSaveClick(); });
    connect(action("MIFileSave"), &QAction::triggered, this, [this] { ToolBtnSaveClick(); });
    connect(action("SavetoDebugEMF1"), &QAction::triggered, this, [this] { SaveDebugEMF(); });
    connect(action("MIFileExport"), &QAction::triggered, this, [this] { MIFileExportClick(); });
    connect(action("MIFileImport"), &QAction::triggered, this, [this] { MIFileImportClick(); });
}

QPrinter &TMainForm::Printer()
{
    if (!FPrinter) {
        // Made at the first use: asking the print system for its printers takes a while.
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The print button names the printer it prints on.
        const QString name = FPrinter->printerName();
        findChild<QToolButton *>(QStringLiteral("ToolBtnPrint"))
            ->setToolTip(ZelLang::LangText(ZelLang::txtPrint) + (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
    }
    return *FPrinter;
}

bool TMainForm::PrintsOnInstalledPrinter()
{
    return Printer().outputFormat() == QPrinter::NativeFormat && !QPrinterInfo::availablePrinters().isEmpty();
}

bool TMainForm::ProjectNodeSelected(bool multi) const
{
    const QString name = FBrowser->NodeText().toLower();
    return name.endsWith(QStringLiteral(".seq")) || (multi && name.endsWith(QStringLiteral(".mseq")));
}

void TMainForm::MIPrintClick()
{
    // Without an installed printer the print dialog still offers printing to a file.
    KXMPageOutput::SetPrinterPaper(Printer(), FApp->Report().PageSetup().PageSize);
    if (KXDialogs::DialogService().PrintSetup(this, Printer()))
        PrintPages();
}

void TMainForm::ToolBtnPrintClick()
{
    // Printing to a file asks where each time: the button never writes over a file
    // the user has not seen named.
    if (!PrintsOnInstalledPrinter()) {
        MIPrintClick();
        return;
    }
    KXMPageOutput::SetPrinterPaper(Printer(), FApp->Report().PageSetup().PageSize);
    PrintPages();
}

void TMainForm::PrintPages()
{
    if (!ProjectNodeSelected(true) || FPrinting)
        return;
    const int page = CurrentPage();
    FPrinting = true;
    const TWaitCursor wait;
    const auto restore = qScopeGuard([this, page] {
        FPrinting = false;
        GoToPage(page);
    });
    QPrinter &printer = Printer();
    const QList<int> pages =
        KXMPageOutput::PagesToPrint(KXMPageOutput::PrinterRange(printer), printer.fromPage(), printer.toPage(), page,
                                    FApp->Project().GroupCount());
    if (pages.isEmpty())
        return;
    if (KXMPageOutput::PrintPages(FApp->Report(), printer, pages,
                                  FApp->AppName() + QStringLiteral(", ") + FApp->Project().Name()))
        return;
    // A printer that did not begin may stay busy and refuse every later setting: the
    // next print starts on a printer object of its own.
    const QString message = printer.outputFormat() == QPrinter::PdfFormat
                                ? ZelLang::LangText(ZelLang::txtPrintFileNotWritten, {printer.outputFileName()})
                                : ZelLang::LangText(ZelLang::txtPrintNotStarted, {printer.printerName()});
    FPrinter.reset();
    KXDialogs::DialogService().MessageBox(this, message, {KXMsg::mbOK});
}

void TMainForm::FileSaveAs1Execute()
{
    RepaintMonitor();
    ExportPdf();
}

void TMainForm::ToolBtnSaveClick()
{
    // There is no printer to swap in for the PDF: the PDF writer is the program's own.
    FileSaveAs1Execute();
}

void TMainForm::ExportPdf()
{
    TKXProject &project = FApp->Project();
    if (project.SEQName().isEmpty())
        return;
    const QString node = FBrowser->NodeText();
    const QString proposal =
        !node.isEmpty() ? kx::ChangeFileExt(node, u".pdf") : project.SEQName() + QStringLiteral(".pdf");
    const QString fileName = KXDialogs::DialogService().SaveFileName(
        this, QString(), QDir(FApp->Settings().SeqDir).filePath(proposal), QStringLiteral("*.pdf (*.pdf)"),
        QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return;
    const int page = CurrentPage();
    const TWaitCursor wait;
    const auto restore = qScopeGuard([this, page] { GoToPage(page); });
    KXReport::TKXPdfOptions options;
    options.Title = project.Name();
    options.Creator = FApp->AppName();
    options.Resolution = 600;
    // Written beside the target under another name and put in its place only when
    // complete: a failure leaves an earlier PDF of that name as it was.
    KXReport::ExportPdf(FApp->Report(), fileName, options);
    statusBar()->showMessage(
        ZelLang::LangText(ZelLang::txtPdfSaved, {QFileInfo(fileName).fileName(), QString::number(project.GroupCount())}),
        KXMViewRules::StatusMessageTime);
}

QString TMainForm::SaveDebugEMF()
{
    if (!ProjectNodeSelected(false))
        return QString();
    const int page = CurrentPage();
    const auto restore = qScopeGuard([this, page] { GoToPage(page); });
    LoadPageObjects();
    const QString fileName =
        QDir(QDir::tempPath()).filePath(kx::ChangeFileExt(FBrowser->NodeText(), u".svg"));
    // A diagnostic aid: when it cannot be written, nothing else is wrong.
    if (!KXMPageOutput::SaveDebugSvg(FApp->Report(), fileName, FApp->Project().Name()))
        return QString();
    return fileName;
}
