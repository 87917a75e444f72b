// Work the start leaves until the first page is on screen: when it runs, and that
// nothing but painting gets to see the state without it.
#include "MainFormFixture.h"

#include "app/main/KXMDeferredWork.h"
#include "core/measurements/KXData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

using namespace kxtest;

namespace {

// A widget that notes, for each event that reaches its own handler, whether the work
// had run by then.
class TWatchingWidget : public QWidget
{
public:
    // Holds a reference to the caller's flag, which therefore must outlive the widget.
    explicit TWatchingWidget(const bool &done) : m_done(done) {}
    std::vector<std::pair<QEvent::Type, bool>> Seen;

protected:
    bool event(QEvent *event) override
    {
        // Recorded before the base handler runs, so each entry shows whether the work had run when
        // the event arrived.
        Seen.emplace_back(event->type(), m_done);
        return QWidget::event(event);
    }

private:
    const bool &m_done;
};

TEST(DeferredWorkTest, RunsInTheTurnAfterTheViewsFirstPaintNotDuringIt)
{
    bool done = false;
    TWatchingWidget view(done);
    view.resize(200, 100);
    // Parented to view, and QPointer becomes null once the object is deleted.
    QPointer<TKXMDeferredWork> work = new TKXMDeferredWork(&view);
    work->Add([&done] { done = true; });
    EXPECT_TRUE(work->Pending());
    view.show();
    // Pumps the loop at most 100 times for 5 ms each, stopping as soon as the work has run.
    for (int i = 0; i < 100 && !done; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(done);
    const auto paint =
        std::find_if(view.Seen.begin(), view.Seen.end(), [](const auto &seen) { return seen.first == QEvent::Paint; });
    ASSERT_NE(paint, view.Seen.end());
    EXPECT_FALSE(paint->second) << "the first paint shows the state without the work";
    // The object schedules its own deletion; flushing DeferredDelete makes that deletion happen
    // now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(work.isNull()) << "the object goes once its work is done";
}

TEST(DeferredWorkTest, EventsThatActOnTheStateFindTheWorkDone)
{
    struct Case
    {
        const char *What;
        std::function<void(QWidget &target)> Send;
    };
    const Case cases[] = {
        {"mouse press",
         [](QWidget &target) {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QApplication::sendEvent(&target, &press);
         }},
        {"key press",
         [](QWidget &target) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
             QApplication::sendEvent(&target, &key);
         }},
        {"close", [](QWidget &target) { target.close(); }},
    };
    for (const Case &c : cases) {
        bool done = false;
        QWidget view;
        // The target is a separate, unshown widget, not the view that owns the work, so the work
        // must run before any such event reaches any widget's handler.
        TWatchingWidget target(done);
        // Owned by view, so it is freed with view at the end of each iteration.
        auto *work = new TKXMDeferredWork(&view);
        work->Add([&done] { done = true; });
        c.Send(target);
        ASSERT_FALSE(target.Seen.empty()) << c.What;
        EXPECT_TRUE(target.Seen.back().second) << c.What;
    }

    // A timer of the program's (the live refresh) runs after the work.
    bool done = false;
    QWidget view;
    auto *work = new TKXMDeferredWork(&view);
    work->Add([&done] { done = true; });
    QTimer timer;
    bool doneAtTick = false;
    QObject::connect(&timer, &QTimer::timeout, [&] { doneAtTick = done; });
    // A zero-interval timer fires on the first loop turn; the handler copies the flag's value at
    // that moment.
    timer.start(0);
    for (int i = 0; i < 100 && !done; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(doneAtTick);
}

TEST(DeferredWorkTest, ItsOwnTimersAndOtherWidgetsPaintsLeaveTheWorkWaiting)
{
    bool done = false;
    QWidget view, other;
    QPointer<TKXMDeferredWork> work = new TKXMDeferredWork(&view);
    work->Add([&done] { done = true; });
    other.resize(100, 50);
    other.show();
    other.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(done) << "another widget's paint";
    // A widget's own timer event (layouts, animations) acts on nothing of the work.
    QTimerEvent tick(1);
    QApplication::sendEvent(&other, &tick);
    EXPECT_FALSE(done);
    EXPECT_TRUE(work->Pending());
    // Deleting the object drops its queued work, so the later paint of view runs nothing.
    delete work;
    view.show();
    view.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(done) << "destroyed, the work is dropped";
}

class DeferredStartTest : public MainFormFixture
{};

TEST_F(DeferredStartTest, TheStartsFirstPageShowsBeforeItsValuesWhichFollow)
{
    // The form is started on the Door project; its 12 measurement values must wait until the first
    // page is painted.
    auto form = NewForm({"PROJECT=Door"});
    form->resize(780, 560);
    form->show();
    const TKXData &data = form->App().Project().Data();
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(data.SelectedCount(), 0) << "the values wait for the first page";
    for (int i = 0; i < 100 && data.SelectedCount() == 0; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(form->PageArea().PageView()->PagePaintCount(), 0);
    EXPECT_EQ(data.SelectedCount(), 12);
    // The file-count label starts with the value count once the values are read.
    EXPECT_EQ(Str(Find<QLabel>(*form, "LFileCount")->text()).find("12"), 0u);
}

TEST_F(DeferredStartTest, InputBeforeTheFirstPaintFindsTheValuesRead)
{
    auto form = NewForm({"PROJECT=Door"});
    form->resize(780, 560);
    form->show();
    ASSERT_EQ(form->App().Project().Data().SelectedCount(), 0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // The key goes to the page view before any paint has been processed, so the values must be
    // read before the key is handled.
    QApplication::sendEvent(form->PageArea().PageView(), &key);
    EXPECT_EQ(form->App().Project().Data().SelectedCount(), 12);
    EXPECT_EQ(form->CurrentPage(), 2) << "the key itself still acts";
}

TEST_F(DeferredStartTest, ALiveStartAndALaterChoiceReadTheValuesAtOnce)
{
    // An hour-long refresh interval means no refresh tick happens during the test; the values must
    // still be present straight after show.
    WriteStationSettings({"Live Method=0", "Refresh Interval=3600"});
    auto live = NewForm({"PROJECT=Door", "AUTOREFRESH=YES"});
    live->show();
    EXPECT_TRUE(live->Live().IsOn());
    EXPECT_EQ(live->App().Project().Data().SelectedCount(), 12);
    live->Live().Stop();

    auto form = NewForm();
    form->show();
    // Choosing a project in the browser after the start reads its values without waiting for a
    // paint.
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    EXPECT_EQ(form->App().Project().Data().SelectedCount(), 12);
}

} // namespace
