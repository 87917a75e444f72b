#pragma once
// The pages of the project on paper and as the diagnostic SVG file. Every output
// places the page the way the page view and the PDF export do (KXReport::FitPage):
// the page fills the sheet, centred, so a page looks the same everywhere.
//
// These routines step the project's group and the renderer's page through the pages
// they draw; the caller shows its page again afterwards.
#include <QList>
#include <QSize>
#include <QString>

class QPrinter;
class TKXReport;

namespace KXMPageOutput {

// Which pages a print job prints.
enum class TPrintRange { All, Selection, Pages };

// The page numbers (1-based, ascending) of `range` in a project of `pageCount` pages:
// all of them, the page shown (`current`) for Selection, or From..To (both included,
// held to the pages there are).
QList<int> PagesToPrint(TPrintRange range, int from, int to, int current, int pageCount);

// The range the printer's settings (after its print dialog) ask for.
TPrintRange PrinterRange(const QPrinter &printer);

// Sets the printer's paper to the page format (1 US Letter, 9 A4, the screen formats
// as sizes of their own), landscape.
void SetPrinterPaper(QPrinter &printer, int pageFormat);

// Prints `pages` on `printer`, one sheet each, landscape, with `title` as the job's
// name. False when the printer did not start a job. Raises what drawing raises.
bool PrintPages(TKXReport &report, QPrinter &printer, const QList<int> &pages, const QString &title);

// Writes the renderer's current page as SVG of the page format's landscape size in
// millimetres times three (in pixels at 96 dpi) to `fileName`. False when the file
// cannot be written.
bool SaveDebugSvg(TKXReport &report, const QString &fileName, const QString &title);

} // namespace KXMPageOutput
