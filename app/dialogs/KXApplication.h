#pragma once
// The program's application object on the class library's side: every event is
// delivered inside a try block, so no exception ever crosses the event loop. An
// exception that a slot or event handler lets escape goes to the exception
// handler (the error dialog unless replaced) and the program goes on.
#include <QApplication>
#include <exception>
#include <functional>

class TKXApplication : public QApplication
{
    Q_OBJECT

public:
    // Receives the exception and a short description of the event it escaped from.
    using TExceptionHandler = std::function<void(const std::exception_ptr &, const QString &)>;

    TKXApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Replaces the handler for the rest of the run; an empty one restores the
    // error dialog (ReportException).
    static void SetExceptionHandler(TExceptionHandler handler);
    // Passes an exception caught elsewhere (a timer outside the event loop, the
    // main routine) to the current handler.
    static void HandleException(const std::exception_ptr &error, const QString &where = QString());
};
