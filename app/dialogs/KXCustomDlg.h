#pragma once
// The base of the program's small dialogs: a 400 x 400 client area with the
// content above a dark bottom panel holding OK and Cancel at its right end, each as
// wide as its caption needs. It opens centred on the screen. The
// dialog sees every key before its controls: Enter answers OK and Escape or
// Ctrl+Break answer Cancel from whichever control has the focus, except while an
// open drop-down list, a calendar or a cell editor answers them itself.
#include <QDialog>

class QPushButton;
class QVBoxLayout;

class TKXCustomDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 400;
    static constexpr int PanelHeight = 45;

    explicit TKXCustomDlg(QWidget *parent = nullptr);

    QWidget *Panel() const { return m_panel; }
    QPushButton *OKBtn() const { return m_okBtn; }
    QPushButton *CancelBtn() const { return m_cancelBtn; }
    // Where a descendant puts its content: the area above the panel.
    QVBoxLayout *ContentLayout() const { return m_content; }

    void OKBtnClick();
    void CancelBtnClick();

protected:
    // Opens centred on the owner's window instead of the screen.
    void SetCentredOnOwner(bool value) { m_centreOnOwner = value; }
    // Captions in the current language; descendants add their own and call this.
    virtual void Translate();
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the key closed the dialog; `target` is the control the key went to.
    bool FormKeyDown(const QObject *target, const QKeyEvent *event);

    QWidget *m_panel;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;
    QVBoxLayout *m_content;
    bool m_centreOnOwner = false;
};
