#include "app/main/KXMDeferredWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TKXMDeferredWork::TKXMDeferredWork(QWidget *view, QObject *parent) : QObject(parent), m_view(view)
{
    // Every event of the application passes here first while work waits.
    QCoreApplication::instance()->installEventFilter(this);
}

TKXMDeferredWork::~TKXMDeferredWork() = default;

void TKXMDeferredWork::Add(std::function<void()> work) { m_work.push_back(std::move(work)); }

void TKXMDeferredWork::Finish()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // Work that adds work or ends in an exception leaves nothing to run twice.
    std::vector<std::function<void()>> work;
    work.swap(m_work);
    deleteLater();
    for (const std::function<void()> &step : work)
        step();
}

bool TKXMDeferredWork::ActsOnState(const QObject *receiver, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::SockAct:
    case QEvent::SockClose: return true;
    case QEvent::Timer:
        // The program's timers; Qt's widgets time their own layouts and animations.
        return qobject_cast<const QTimer *>(receiver) != nullptr;
    default: return false;
    }
}

bool TKXMDeferredWork::eventFilter(QObject *watched, QEvent *event)
{
    if (m_work.empty())
        return false;
    if (ActsOnState(watched, event)) {
        Finish();
    } else if (!m_scheduled && event->type() == QEvent::Paint && watched == m_view) {
        // This paint shows the page without the work; the work follows once it is out.
        m_scheduled = true;
        QMetaObject::invokeMethod(this, &TKXMDeferredWork::Finish, Qt::QueuedConnection);
    }
    return false;
}
