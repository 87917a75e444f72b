#include "app/main/KXMOutput.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMControlFactory.h"
#include "app/main/KXMActions.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMProjectBrowser.h"
#include "app/main/KXMTopBand.h"
#include "app/main/KXMPageOutput.h"
#include "app/settings/KXMApp.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxPath.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"

#include <QAction>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QToolButton>

TKXMOutput::TKXMOutput(const TParts &parts)
    : QObject(&parts.Window), m_window(parts.Window), m_host(parts.Host), m_browser(parts.Browser),
      m_printButton(parts.TopBand.PrintButton())
{
    const TKXMActions &actions = parts.Actions;
    connect(actions.Print(), &QAction::triggered, this, [this] { PrintWithDialog(); });
    connect(m_printButton, &QToolButton::clicked, this, [this] { PrintOnButton(); });
    // There is no printer to swap in for the PDF: the PDF writer is the program's own.
    connect(actions.SaveAsCommand(), &QAction::triggered, this, [this] { SaveAsPdf(); });
    connect(parts.TopBand.SaveButton(), &QToolButton::clicked, this, [this] { SaveAsPdf(); });
    connect(actions.FileSave(), &QAction::triggered, this, [this] { SaveAsPdf(); });
    connect(actions.SaveDebugSvg(), &QAction::triggered, this, [this] { SaveDebugSvg(); });
}

TKXMOutput::~TKXMOutput() = default;

QPrinter &TKXMOutput::Printer()
{
    if (!m_printer) {
        // Made at the first use: asking the print system for its printers takes a while.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The print button names the printer it prints on.
        const QString name = m_printer->printerName();
        m_printButton->setToolTip(ZelLang::LangText(ZelLang::txtPrint)
                                  + (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
    }
    return *m_printer;
}

bool TKXMOutput::PrintsOnInstalledPrinter()
{
    return Printer().outputFormat() == QPrinter::NativeFormat && !QPrinterInfo::availablePrinters().isEmpty();
}

bool TKXMOutput::ProjectNodeSelected(bool multi) const
{
    const QString name = m_browser.NodeText().toLower();
    return name.endsWith(QStringLiteral(".seq")) || (multi && name.endsWith(QStringLiteral(".mseq")));
}

bool TKXMOutput::HasPageToPrint(bool nodeNeeded)
{
    const TKXProject &project = m_host.App().Project();
    const bool pages = !project.SEQName().isEmpty() && project.GroupCount() > 0;
    if (pages && (!nodeNeeded || ProjectNodeSelected(true)))
        return true;
    // A print or a PDF that silently writes nothing looks like one that worked.
    KXDialogs::DialogService().MessageBox(&m_window, ZelLang::LangText(ZelLang::txtNoPageToPrint), {KXMsg::mbOK});
    return false;
}

void TKXMOutput::PrintWithDialog()
{
    if (!HasPageToPrint(true))
        return;
    // Without an installed printer the print dialog still offers printing to a file.
    KXMPageOutput::SetPrinterPaper(Printer(), m_host.App().Report().PageSetup().PageSize);
    if (KXDialogs::DialogService().PrintSetup(&m_window, Printer()))
        PrintPages();
}

void TKXMOutput::PrintOnButton()
{
    if (!HasPageToPrint(true))
        return;
    // Printing to a file asks where each time: the button never writes over a file
    // the user has not seen named.
    if (!PrintsOnInstalledPrinter()) {
        PrintWithDialog();
        return;
    }
    KXMPageOutput::SetPrinterPaper(Printer(), m_host.App().Report().PageSetup().PageSize);
    PrintPages();
}

void TKXMOutput::PrintPages()
{
    if (!ProjectNodeSelected(true) || m_printing)
        return;
    const int page = m_host.CurrentPage();
    m_printing = true;
    const KXMControls::TWaitCursor wait;
    const auto restore = qScopeGuard([this, page] {
        m_printing = false;
        m_host.GoToPage(page);
    });
    QPrinter &printer = Printer();
    const QList<int> pages = KXMPageOutput::PagesToPrint(KXMPageOutput::PrinterRange(printer), printer.fromPage(),
                                                         printer.toPage(), page, m_host.App().Project().GroupCount());
    if (pages.isEmpty())
        return;
    if (KXMPageOutput::PrintPages(m_host.App().Report(), printer, pages,
                                  m_host.App().AppName() + QStringLiteral(", ") + m_host.App().Project().Name()))
        return;
    // A printer that did not begin may stay busy and refuse every later setting: the
    // next print starts on a printer object of its own.
    const QString message = printer.outputFormat() == QPrinter::PdfFormat
                                ? ZelLang::LangText(ZelLang::txtPrintFileNotWritten, {printer.outputFileName()})
                                : ZelLang::LangText(ZelLang::txtPrintNotStarted, {printer.printerName()});
    m_printer.reset();
    KXDialogs::DialogService().MessageBox(&m_window, message, {KXMsg::mbOK});
}

void TKXMOutput::SaveAsPdf()
{
    m_host.RepaintMonitor();
    ExportPdf();
}

void TKXMOutput::ExportPdf()
{
    TKXProject &project = m_host.App().Project();
    if (!HasPageToPrint(false))
        return;
    const QString node = m_browser.NodeText();
    const QString proposal =
        !node.isEmpty() ? kx::ChangeFileExt(node, u".pdf") : project.SEQName() + QStringLiteral(".pdf");
    const QString fileName = KXDialogs::DialogService().SaveFileName(
        &m_window, QString(), QDir(m_host.App().Settings().SeqDir).filePath(proposal), QStringLiteral("*.pdf (*.pdf)"),
        QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return;
    const int page = m_host.CurrentPage();
    const KXMControls::TWaitCursor wait;
    const auto restore = qScopeGuard([this, page] { m_host.GoToPage(page); });
    KXReport::TKXPdfOptions options;
    options.Title = project.Name();
    options.Creator = m_host.App().AppName();
    options.Resolution = 600;
    // Written beside the target under another name and put in its place only when
    // complete: a failure leaves an earlier PDF of that name as it was.
    KXReport::ExportPdf(m_host.App().Report(), fileName, options);
}

QString TKXMOutput::SaveDebugSvg()
{
    if (!ProjectNodeSelected(false))
        return QString();
    const int page = m_host.CurrentPage();
    const auto restore = qScopeGuard([this, page] { m_host.GoToPage(page); });
    m_host.LoadPageObjects();
    const QString fileName = QDir(QDir::tempPath()).filePath(kx::ChangeFileExt(m_browser.NodeText(), u".svg"));
    // A diagnostic aid: when it cannot be written, nothing else is wrong.
    if (!KXMPageOutput::SaveDebugSvg(m_host.App().Report(), fileName, m_host.App().Project().Name()))
        return QString();
    return fileName;
}
