/*
 * Passes an exception that reached the event loop to ReportException; if reporting throws in turn,
 * an OK-only box is shown instead.
 */
#include "app/main/KXMErrors.h"

#include "app/dialogs/KXExceptionDlg.h"
#include "core/common/KXMsg.h"

namespace {

const QString UnhandledExceptionText = QStringLiteral(
    "Sorry, something went wrong.\r\nYou may forward this issue to the KX Monitor development team to help "
    "improving the product.");

} // namespace

void KXMErrors::ShowUnhandledBox() { KXMsg::MsgDlg(UnhandledExceptionText, {KXMsg::mbOK}); }

void KXMErrors::HandleException(const std::exception_ptr &error, const QString &where)
{
    try {
        ReportException(error, where);
    } catch (...) {
        ShowUnhandledBox();
    }
}
