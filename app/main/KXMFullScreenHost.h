#pragma once
// The borderless black window that holds the page view in full-window and
// full-screen mode. It is made once and kept for the next switch; Escape or a click
// brings the page back into the main window (the window decides, through the events).
#include <QWidget>
#include <functional>

class TKXMFullScreenHost : public QWidget
{
    Q_OBJECT

public:
    explicit TKXMFullScreenHost(QWidget *owner);

    // Holds `view` and shows itself over the whole screen (`fullScreen`) or over
    // `windowBounds`, in front, with the focus on the view.
    void ShowView(QWidget *view, bool fullScreen, const QRect &windowBounds);

    // A key pressed while the host has the focus; true when it was used.
    std::function<bool(int key)> OnKey;
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
