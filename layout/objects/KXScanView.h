#pragma once
// What the main window's scan view shows, without its widgets: the scan profile files
// that belong to the current measurement, the one the user chose, and that file in a
// profile chart which the user pans and zooms. The window's list, memo and paint box
// only forward to it:
//
//   list contents  ScanFiles(), enabled while ListEnabled()
//   list click     ChooseFile(name); the memo shows Text()
//   paint          Paint(painter, size)
//   Ctrl +/-/wheel ZoomScan(delta)
//   left button    MousePress(pos), MouseMove(pos), MouseRelease()
#include "layout/objects/KXProfileChart.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;
class TKXProject;

class TKXScanView
{
public:
    // Zooming in stops at this visible x range, zooming out at the other.
    static constexpr float MinZoomRange = 4;
    static constexpr float MaxZoomRange = 100;

    explicit TKXScanView(TKXProject *project = nullptr);

    TKXProfileChart &Chart() { return m_chart; }
    const TKXProfileChart &Chart() const { return m_chart; }

    // The scan folder (setting "Scan Directory").
    const QString &ScanDir() const { return m_chart.Directory(); }
    void SetScanDir(const QString &scanDir);

    // The current record of the measurement index: its FILENAME, and whether the index
    // has records at all.
    void SetCurrentMeasurement(const QString &measFileName, bool hasRecords);
    const QString &CurrentMeasurement() const { return m_measFileName; }
    // Whether the scan view is the page shown.
    void SetShown(bool shown) { m_shown = shown; }
    bool Shown() const { return m_shown; }
    // The file list takes clicks only while the view is shown and the index has records.
    bool ListEnabled() const { return m_shown && m_hasRecords; }

    // The current measurement's file name with its extension replaced by "*.*": its
    // scan files are named after it ("Door_221128 101500*.*").
    QString FileMask() const;
    // The regular files of the scan folder that match FileMask, letter case ignored,
    // sorted by name; none without a current measurement.
    QStringList ScanFiles() const;

    // Loads a file of the list into the chart and scales the chart to it (again, when
    // it is the file shown, which undoes panning and zooming).
    void ChooseFile(const QString &name);
    // The file chosen, as long as it belongs to the current measurement; else empty.
    QString ChosenFile() const;
    // The chosen file's text, for the window's memo.
    QString Text() const { return m_chart.Text(); }

    // Narrows (delta > 0) or widens (delta < 0) the visible x range by `delta` on each
    // side; zooming in only while the range exceeds MinZoomRange, out only while it is
    // below MaxZoomRange. True when the scale changed.
    bool ZoomScan(float delta);

    // Panning with the left mouse button: the profile follows the mouse. One unit of
    // the horizontal scale serves both directions.
    void MousePress(QPoint pos);
    // True when the scale changed.
    bool MouseMove(QPoint pos);
    void MouseRelease();

    // Fills the paint box white and, with a file chosen while the list is enabled,
    // draws the chart over the whole box in pixels.
    void Paint(QPainter &painter, QSize size);

private:
    TKXProfileChart m_chart;
    QString m_measFileName;
    QString m_chosenFile;
    bool m_hasRecords = false;
    bool m_shown = false;
    bool m_panning = false;
    QPoint m_lastMousePos;
};
