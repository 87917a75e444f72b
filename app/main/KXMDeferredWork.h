#pragma once
// Work the start leaves until the window's first page is on screen (indexing the data
// folder, reading the values of the files the page shows): the page appears at once,
// its files and values a moment later.
//
// The work runs once, in the event-loop turn after `view` first paints, and sooner
// when anything could act on what it sets up: user input, a window closing, a timer
// of the program's (the live refresh), data arriving on a socket (live notices, the
// termination request). Until then nothing but painting has seen the state without it.
// Destroying the object drops work that did not run.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

class TKXMDeferredWork : public QObject
{
    Q_OBJECT

public:
    explicit TKXMDeferredWork(QWidget *view, QObject *parent = nullptr);
    ~TKXMDeferredWork() override;

    // Adds work to run later, after the work added before.
    void Add(std::function<void()> work);
    bool Pending() const { return !m_work.empty(); }
    // Runs the work now (once); the object then goes.
    void Finish();

    // Whether `event` to `receiver` could act on the work's result.
    static bool ActsOnState(const QObject *receiver, const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    std::vector<std::function<void()>> m_work;
    bool m_scheduled = false;
};
