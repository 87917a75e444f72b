#pragma once
// Runs a real modal dialog in a test: `whenShown` acts on it from inside its event
// loop, and a watchdog closes a dialog nothing closed (result -1) so a broken key
// binding fails the test instead of hanging it.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace kxtest {

template <typename TDialog>
void WhenModalShown(const std::function<void(TDialog &)> &whenShown, QTimer &watchdog)
{
    QTimer::singleShot(0, [whenShown] {
        if (auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget()))
            whenShown(*dialog);
        else
            ADD_FAILURE() << "no modal dialog";
    });
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(-1);
    });
    watchdog.start(10000);
}

} // namespace kxtest
