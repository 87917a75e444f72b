/*
 * Keeps the scan view's state outside any widget and drives a TKXProfileChart from it.
 * SetCurrentMeasurement sets the name from which FileMask makes the pattern that ScanFiles and
 * ChosenFile both test, so a new measurement hides the chosen file without clearing it. ChooseFile
 * loads the chart, ZoomScan and the mouse methods then only move its scale edges, and Paint draws
 * it only while the list is enabled and the choice still matches.
 */
#include "layout/objects/KXScanView.h"

#include "core/common/KXLibFiles.h"
#include "core/platform/KxPath.h"

#include <QDir>
#include <QPainter>

TKXScanView::TKXScanView(TKXProject *project) : m_chart(project)
{
    // The view's own look: no background of its own on the white box, one decimal
    // in the labels, no frame.
    m_chart.SetColor(0x00FFFFFF);
    m_chart.SetDecimals(1);
    m_chart.SetPenSize(0);
}

void TKXScanView::SetScanDir(const QString &scanDir) { m_chart.SetDirectory(scanDir); }

void TKXScanView::SetCurrentMeasurement(const QString &measFileName, bool hasRecords)
{
    m_measFileName = measFileName;
    m_hasRecords = hasRecords;
}

QString TKXScanView::FileMask() const
{
    if (m_measFileName.isEmpty())
        return QString();
    // The directory part is dropped before the extension is swapped, so the mask matches bare
    // entry names as the list holds them.
    return kx::ChangeFileExt(kx::ExtractFileName(m_measFileName), u"*.*");
}

QStringList TKXScanView::ScanFiles() const
{
    const QString mask = FileMask();
    if (mask.isEmpty() || ScanDir().isEmpty())
        return {};
    QStringList files;
    // Matched here rather than by QDir's name filters, which read "[" in a file name
    // as a wildcard.
    const QStringList entries = QDir(ScanDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries)
        if (KXLib::MatchesFileMask(entry, mask))
            files.append(entry);
    return files;
}

void TKXScanView::ChooseFile(const QString &name)
{
    m_chosenFile = name;
    m_chart.LoadProfile(name);
    m_chart.AutoScale();
}

QString TKXScanView::ChosenFile() const
{
    const QString mask = FileMask();
    // Only the file name is tested, so a stored path still compares with the mask; a file chosen
    // under an earlier measurement reads as no choice.
    if (m_chosenFile.isEmpty() || mask.isEmpty() || !KXLib::MatchesFileMask(kx::ExtractFileName(m_chosenFile), mask))
        return QString();
    return m_chosenFile;
}

bool TKXScanView::ZoomScan(float delta)
{
    const float range = m_chart.ScaleRight() - m_chart.ScaleLeft();
    // Both edges move by delta, so the range changes by twice it: a range of 10 with delta 1
    // becomes 8. The negated comparisons also refuse a NaN range.
    if ((delta > 0 && !(range > MinZoomRange)) || (delta < 0 && !(range < MaxZoomRange)) || delta == 0)
        return false;
    m_chart.SetScaleLeft(m_chart.ScaleLeft() + delta);
    m_chart.SetScaleRight(m_chart.ScaleRight() - delta);
    return true;
}

void TKXScanView::MousePress(QPoint pos)
{
    m_panning = true;
    m_lastMousePos = pos;
}

bool TKXScanView::MouseMove(QPoint pos)
{
    if (!m_panning)
        return false;
    const int width = m_chart.ChartRect().Width();
    const QPoint delta = pos - m_lastMousePos;
    // Stored before the checks, so the next move is measured from here even when this one changes
    // nothing.
    m_lastMousePos = pos;
    if (width <= 0 || delta.isNull())
        return false;
    // A range of 20 over 200 pixels gives 0.1 per pixel; dragging 30 pixels right lowers both
    // edges by 3, so the profile moves right with the mouse, and the same factor shifts the
    // vertical centre.
    const float unitsPerPixel = (m_chart.ScaleRight() - m_chart.ScaleLeft()) / float(width);
    m_chart.SetScaleLeft(m_chart.ScaleLeft() - float(delta.x()) * unitsPerPixel);
    m_chart.SetScaleRight(m_chart.ScaleRight() - float(delta.x()) * unitsPerPixel);
    m_chart.SetScaleVertCenter(m_chart.ScaleVertCenter() + float(delta.y()) * unitsPerPixel);
    return true;
}

void TKXScanView::MouseRelease()
{
    m_panning = false;
    m_lastMousePos = QPoint();
}

void TKXScanView::Paint(QPainter &painter, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (!ListEnabled() || ChosenFile().isEmpty())
        return;
    m_chart.SetBoundsRect(TRect::Bounds(0, 0, size.width(), size.height()));
    TZelGraphics g(painter, zpuPixel);
    m_chart.Draw(g);
}
