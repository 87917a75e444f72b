#pragma once
// The scan view of the main window ("TabScans"): the scan files of the current
// measurement in a list, the chosen file's profile as a chart that the mouse pans
// and Ctrl with the wheel or "+"/"-" zooms, and its text. The list keeps the width
// the user gave it (User.ini keeps it too).
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QSplitter;
class TKXProject;
class TKXScanView;
class TzelPaintBox;

class TKXMScanPage : public QWidget
{
    Q_OBJECT

public:
    explicit TKXMScanPage(QWidget *parent);
    ~TKXMScanPage() override;

    // The list, the chart and the text are made when the view is first shown (or for
    // a script, which reaches every control by name); true when they were made now.
    bool MakeControls();

    // The chart belongs to `project`; Unbind lets go of it before the project goes.
    void Bind(TKXProject &project);
    void Unbind();

    // The scan files of the index's current record in `scanDir`; the folder is read
    // only while the view is `shown`.
    void ShowMeasurement(TKXProject &project, const QString &scanDir, bool shown);
    void SetShown(bool shown);
    void SetListEnabled(bool enabled);
    void ZoomScan(float delta);

    int ListWidth() const { return m_listWidth; }
    void SetListWidth(int width) { m_listWidth = width; }
    // A page is laid out once it is shown: the list gets its width then.
    void ApplyListWidth();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TKXScanView> m_view; // the scan file, chart, zoom and panning
    int m_listWidth = 150;
    bool m_listEnabled = true;
    QString m_measurementText;
    QSplitter *m_splitter = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_measurement = nullptr;
    TzelPaintBox *m_chart = nullptr;
};
