/*
 * Catches in notify every exception that escapes event delivery, describes where it happened from
 * the receiver's class, object name and event type, and passes both to the exception handler held
 * in a function-local static. SetExceptionHandler replaces that handler; HandleException calls it,
 * or ReportException when it is empty, and lets nothing escape itself.
 */
#include "app/dialogs/KXApplication.h"

#include "app/dialogs/KXExceptionDlg.h"

#include <QLoggingCategory>
#include <QMetaEnum>

namespace {

Q_LOGGING_CATEGORY(lcApplication, "kx.app")

TKXApplication::TExceptionHandler &CurrentHandler()
{
    // A function-local static exists from its first use, so SetExceptionHandler may be called
    // before the application object is made.
    static TKXApplication::TExceptionHandler handler;
    return handler;
}

// "QPushButton OKBtn, MouseButtonRelease": enough to find where it happened.
QString EventDescription(const QObject *receiver, const QEvent *event)
{
    QString text = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
    if (receiver && !receiver->objectName().isEmpty())
        text += QLatin1Char(' ') + receiver->objectName();
    if (event) {
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        const char *name = types.valueToKey(event->type());
        // An event type without a name in QEvent::Type, such as a user type of 1000 or more, shows
        // as its number.
        text += QStringLiteral(", ") + (name ? QString::fromLatin1(name) : QString::number(int(event->type())));
    }
    return text;
}

} // namespace

TKXApplication::TKXApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TKXApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception(), EventDescription(receiver, event));
        // The event counts as not handled.
        return false;
    }
}

void TKXApplication::SetExceptionHandler(TExceptionHandler handler) { CurrentHandler() = std::move(handler); }

void TKXApplication::HandleException(const std::exception_ptr &error, const QString &where)
{
    // Whatever the handler does, nothing may leave here: this runs in notify,
    // between the event loop and the class library.
    try {
        if (CurrentHandler())
            CurrentHandler()(error, where);
        else
            ReportException(error, where);
    } catch (...) {
        // The handler's own exception is only logged, together with the message of the original
        // one.
        qCCritical(lcApplication).noquote() << "exception while reporting an exception:" << ExceptionMessage(error);
    }
}
