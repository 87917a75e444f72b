#pragma once
// The about box: a borderless pop-up over the main window with the program's
// name and version (major.minor.release), and a "Support" link to the distributor list. It
// closes when another window becomes active (not while the distributor list is
// open) and on Escape, and frees itself.
#include <QWidget>

class QLabel;
class QPushButton;

class TKXAboutBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BoxWidth = 456;
    static constexpr int BoxHeight = 305;
    static constexpr int LogoLeft = 20;
    static constexpr int LogoTop = 20;
    // The maker's web site shown in the box.
    static constexpr const char *WebLink = "https://www.example.com/kx-monitor";

    explicit TKXAboutBox(const QString &VendorFileName, QWidget *parent = nullptr);

    bool VendorsShowing() const { return m_vendorsShowing; }

    void LSupportClick();
    void LinkZelClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The deactivation rule: gone when another window is active, unless that is
    // the distributor list it opened.
    void FormDeactivate();
    void Translate();

    QString m_vendorFileName;
    bool m_vendorsShowing = false;
    QLabel *m_lProductName;
    QLabel *m_lVersion;
    QLabel *m_lSupport;
    QPushButton *m_closeBtn;
};

// Shows a new about box centred on `MainWindow` and returns it (it deletes itself
// when closed).
TKXAboutBox *ShowAboutBox(QWidget *MainWindow, const QString &VendorFileName);
