/*
 * Holds the page view in a frameless black top-level window. ShowView moves the view into its
 * margin-less layout and shows it full screen or at the given bounds. Keys and clicks go to the
 * OnKey and OnClick callbacks the window sets.
 */
#include "app/main/KXMFullScreenHost.h"

#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

TKXMFullScreenHost::TKXMFullScreenHost(QWidget *owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FullScreenHost"));
    setWindowTitle(QStringLiteral("KX Monitor"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: black;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TKXMFullScreenHost::ShowView(QWidget *view, bool fullScreen, const QRect &windowBounds)
{
    layout()->addWidget(view);
    // Stays on top only in full screen, so a windowed host can fall behind other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, fullScreen);
    if (fullScreen) {
        // Takes the owner's screen, so full screen covers the monitor the main window is on.
        if (const QScreen *where = parentWidget()->screen())
            setGeometry(where->geometry());
        showFullScreen();
    } else {
        showNormal();
        setGeometry(windowBounds);
    }
    raise();
    activateWindow();
    view->setFocus();
}

void TKXMFullScreenHost::keyPressEvent(QKeyEvent *event)
{
    if (!OnKey(event->key()))
        QWidget::keyPressEvent(event);
}

void TKXMFullScreenHost::mousePressEvent(QMouseEvent *) { OnClick(); }
