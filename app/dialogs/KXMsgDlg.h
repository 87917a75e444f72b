#pragma once
// The message box window: the message above a dark button panel, one button per
// requested answer, captions in the current language.
#include "core/common/KXMsg.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

class TKXMsgDlg : public QDialog
{
    Q_OBJECT

public:
    // Width of the box's client area (wider only for more than four buttons), and
    // the widest a message line may be.
    static constexpr int ClientWidth = 400;
    static constexpr int MaxMessageWidth = 380;
    static constexpr int PanelHeight = 40;
    static constexpr int ButtonWidth = 100;
    // The window is never lower than this, frame included.
    static constexpr int MinOuterHeight = 129;
    // Title bar and borders of the fixed single-border window, counted into the
    // outer height before the window manager has framed the window.
    static constexpr int AssumedFrameHeight = 29;

    explicit TKXMsgDlg(QWidget *parent = nullptr);

    // Shows the box with `Msg` and `AButtons` modally and returns the modal result
    // it closed with: the pressed button's, 1 for Enter, 2 for Escape or when the
    // window is closed from its frame.
    static int Execute(const QString &Msg, KXMsg::TMsgDlgButtons AButtons);

    // Shows `Msg` on one line per paragraph, or wrapped at MaxMessageWidth when a
    // line is wider, and sizes the box to it. A message taller than the screen
    // scrolls inside a box as tall as the screen.
    void SetMessage(const QString &Msg);

    // Creates one button per requested kind (none for Help), side by side at the
    // right end of the panel in the order of the kinds, and captions them.
    void SetButtons(KXMsg::TMsgDlgButtons AButtons);

    QWidget *Panel() const { return m_panel; }
    QLabel *MsgLabel() const { return m_msgLabel; }

    // Closing from the frame or with Escape answers Cancel, never 0.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateButtons();
    // Sizes the label, the box and the panel to the message and the buttons, and
    // centres the box on the screen.
    void ArrangeBox();
    // The form sees keys before its buttons: Enter answers OK and Escape or the
    // cancel key answer Cancel, whatever buttons the box shows. True when handled.
    bool FormKeyDown(const QObject *target, const QKeyEvent *event);
    int MaxClientHeight() const;

    QScrollArea *m_msgScrollBox;
    QLabel *m_msgLabel;
    QWidget *m_panel;
    QList<QPushButton *> m_buttons;
};

// The sink that passes core code's message boxes to the dialog service, whose real
// form shows this window; InstallKXMsgDlg installs it, and a test can install it
// for a scope with KXMsg::TKXMsgSinkScope.
KXMsg::TKXMsgSink &KXMsgDlgSink();

// Routes KXMsg::MsgDlg and KXMsg::ShowMsg to the message box window for the rest
// of the run. While a box is open, a further request (from a timer or a failing
// paint during the box's event loop) opens no second box: it is logged and
// answered with Cancel, so a repeating error cannot stack boxes without end.
void InstallKXMsgDlg();
