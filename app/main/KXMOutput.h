#pragma once
// Output of the project's pages from the main window: the printer (made at its first
// use, kept for its print range), a PDF file and, for diagnosis, the page shown as
// SVG. Every output returns to the page shown before, also after an error.
#include <QObject>
#include <QString>
#include <memory>

class QPrinter;
class QToolButton;
class QWidget;
class TKXMActions;
class TKXMHost;
class TKXMProjectBrowser;
class TKXMTopBand;

class TKXMOutput : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window the output works with; `Window` owns the output and
    // is the parent of its dialogs.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMProjectBrowser &Browser;
        TKXMActions &Actions;
        TKXMTopBand &TopBand;
    };
    // Connects the print and save actions and buttons.
    explicit TKXMOutput(const TParts &parts);
    ~TKXMOutput() override;

    // The print dialog, then the pages it asks for.
    void PrintWithDialog();
    // The print button: straight to an installed printer; printing to a file asks
    // where each time.
    void PrintOnButton();
    // Prints the pages the printer's range names (all, the page shown, From..To). A
    // printer that does not begin is reported, and the next print gets a printer
    // object of its own.
    void PrintPages();
    QPrinter &Printer();
    // Asks for a file name and writes the pages as PDF.
    void ExportPdf();
    // The page repainted first, then ExportPdf: "Save as PDF".
    void SaveAsPdf();
    // The page shown as SVG in the temporary folder; returns the file written (empty
    // when none).
    QString SaveDebugSvg();

private:
    // The printer is a printer of the system, not a file.
    bool PrintsOnInstalledPrinter();
    // The selected tree node is a project file ("*.seq", or "*.mseq" with `multi`).
    bool ProjectNodeSelected(bool multi) const;
    // True when a project with pages is loaded (and, with `nodeNeeded`, its file is
    // selected in the tree); else says there is no page to print.
    bool HasPageToPrint(bool nodeNeeded);

    QWidget &m_window;
    TKXMHost &m_host;
    TKXMProjectBrowser &m_browser;
    QToolButton *m_printButton;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printing = false;
};
