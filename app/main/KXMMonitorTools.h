#pragma once
// The tool row above the page in monitor mode ("PnlMonitorTools"): page navigation
// with the page field, the six layout buttons, the feature list of the trend charts,
// repaint and page editing. It shows the page, layout and editing state it is given
// and tells what the user asks for through its events; the window acts on them.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

// The navigation buttons.
enum class TKXMPageStep { First, Prior, Next, Last };

class TKXMMonitorTools : public QWidget
{
    Q_OBJECT

public:
    explicit TKXMMonitorTools(QWidget *parent);

    // The page field: the page number, disabled without pages.
    void ShowPage(int page, int count);
    // The button of `layout` down; the feature list only with the trend charts.
    void ShowLayout(int layout);
    // The features the trend chart can show; the first entry (none) chosen.
    void SetFeatures(const QStringList &features);
    QToolButton *EditButton() const { return m_edit; }
    void Translate();

signals:
    void PageStep(TKXMPageStep step);
    // A page typed into the page field; none when the text is no number.
    void PageEntered(std::optional<int> page);
    // A layout button: a trend chart button asks for the layout of the feature chosen.
    void LayoutChosen(int layout);
    // The feature list: a feature, or none for the charts of every feature.
    void FeatureChosen(const QString &feature);
    void RefreshClicked();
    void EditClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void PageFieldLeft();
    // The layout buttons on one row when their whole captions fit beside the other
    // tools, else on two rows of three.
    void ArrangeLayoutButtons();

    QLineEdit *m_pageNo = nullptr;
    QButtonGroup *m_layouts = nullptr;
    QWidget *m_layoutBox = nullptr;
    QGridLayout *m_layoutGrid = nullptr;
    int m_layoutRows = 0;
    QComboBox *m_features = nullptr;
    QToolButton *m_edit = nullptr;
};
