#pragma once
// How the user moves through the pages of the main window: the tool row's
// navigation, the page keys, swipes and pans over the page, and the full-window and
// full-screen modes, in which a borderless window holds the page view and its keys
// step through the pages.
#include "app/model/KXMViewRules.h"

#include <QObject>
#include <memory>

class QGestureEvent;
class QKeyEvent;
class QWidget;
class TKXMActions;
class TKXMFullScreenHost;
class TKXMHost;
class TKXMPageArea;
class TKXMTopBand;

// How the page view is shown: inside the window, filling a borderless window, or
// filling the screen.
enum TScreenMode : int { smNormal, smFullWindow, smFullScreen };

class TKXMPageNavigation : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window the navigation works with; the full modes' host window
    // takes `Window`'s place.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMPageArea &PageArea;
        TKXMActions &Actions;
        TKXMTopBand &TopBand;
    };
    // Hooks the tool row's navigation, the full-screen commands, the page view's keys
    // and the gestures of the page and its panels.
    explicit TKXMPageNavigation(const TParts &parts);
    ~TKXMPageNavigation() override;

    // A mode out of range is the normal one; the full modes end page editing.
    void SetScreenMode(int mode);
    TScreenMode ScreenMode() const { return m_screenMode; }
    // The borderless window of the full modes; none before the first switch.
    QWidget *FullScreenHost() const;

signals:
    // A full mode is about to show: page editing ends.
    void FullModeStarting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Page keys of the page view; in the full modes the host window's keys.
    void PageViewKeyDown(QKeyEvent *event);
    bool FullScreenKeyDown(int key);
    bool GestureEvent(QGestureEvent *event);
    void StepPage(int delta);

    QWidget &m_window;
    TKXMHost &m_host;
    TKXMPageArea &m_area;
    TScreenMode m_screenMode = smNormal;
    std::unique_ptr<TKXMFullScreenHost> m_fullScreen; // made at the first switch, kept for the next
    KXMViewRules::TKXMSwipe m_swipe;                  // the page swipe under way
};
