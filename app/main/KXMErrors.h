#pragma once
// Where an exception that reached the event loop goes: the error dialog with its
// details, or, when even that fails, an OK-only box saying so. The program goes on.
#include <QString>
#include <exception>

namespace KXMErrors {

// `where`: the event or routine the exception escaped from.
void HandleException(const std::exception_ptr &error, const QString &where);
// The box that tells about an exception the error dialog could not show.
void ShowUnhandledBox();

} // namespace KXMErrors
