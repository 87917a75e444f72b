/*
 * Builds and runs the error dialog that unhandled exceptions end in, and turns a caught exception
 * into its message and report text. ReportException is the entry point: it takes the message from
 * ExceptionMessage, logs it, builds the report with ExceptionReport and shows the dialog through
 * ShowExceptionDlg and the dialog service. The dialog keeps the report for Send Report and sizes
 * itself once to fit the message; Details then widens it to show the report below. A static flag
 * keeps a second dialog from opening while one is shown.
 */
#include "app/dialogs/KXExceptionDlg.h"

#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"
#include "script/mail/MapiControl.h"
#include "KxVersion.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSysInfo>
#include <QVBoxLayout>
#include <cxxabi.h>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(lcException, "kx.exception")

constexpr auto ProgramTitle = "KX Monitor";
constexpr auto SupportEMail = "support@example.invalid";
constexpr int Margin = 10;

// Turns a mangled type name into readable form with the C++ ABI demangler, whose buffer is
// malloc'd and so released with std::free; when the status is not 0 or the buffer is null, the raw
// name is returned unchanged.
QString Demangled(const char *name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : name);
}

// The exception's class name, "unknown" for something that is no std::exception.
QString ExceptionKind(const std::exception_ptr &error)
{
    // Rethrows to learn the type: typeid of the caught reference gives the exception's dynamic
    // class, not std::exception. A null pointer skips the rethrow and ends at "unknown", as does
    // any non-standard exception.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return Demangled(typeid(e).name());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

QPushButton *PanelButton(QWidget *panel, const char *name, const QString &caption, int width)
{
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(QLatin1String(name));
    KXDialogParts::FitPanelButton(button, width, 30);
    return button;
}

} // namespace

// CustomizeWindowHint drops the default decorations, so the frame shows only the title and the
// close button. Details is kept in m_report for SendBtnClick.
TZelExceptionDlg::TZelExceptionDlg(const QString &Msg, const QString &Details, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_report(Details)
{
    setObjectName(QStringLiteral("ZelExceptionDlg"));
    // Fixed English: this dialog must speak even when the language tables are what failed.
    setWindowTitle(QStringLiteral("Error"));

    m_msgLabel = new QLabel(Msg, this);
    m_msgLabel->setObjectName(QStringLiteral("MsgLabel"));
    // Plain text, so a message with angle brackets or ampersands is shown literally and never
    // parsed as rich text.
    m_msgLabel->setTextFormat(Qt::PlainText);
    m_msgLabel->setWordWrap(true);
    m_msgLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_msgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("DetailsMemo"));
    m_details->setReadOnly(true);
    m_details->setPlainText(Details);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_details->setFixedHeight(DetailsHeight);
    m_details->hide();

    m_panel = KXDialogParts::CreateButtonPanel(this);
    m_panel->setFixedHeight(PanelHeight);
    m_detailsBtn = PanelButton(m_panel, "DetailsBtn", QStringLiteral("Details..."), 75);
    m_sendBtn = PanelButton(m_panel, "SendBtn", QStringLiteral("Send Report"), 100);
    m_okBtn = PanelButton(m_panel, "OKBtn", QStringLiteral("OK"), 75);
    auto *buttons = new QHBoxLayout(m_panel);
    buttons->setContentsMargins(Margin, 0, Margin, 0);
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(m_detailsBtn);
    buttons->addWidget(m_sendBtn);
    buttons->addWidget(m_okBtn);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *message = new QVBoxLayout;
    message->setContentsMargins(Margin, Margin, Margin, Margin);
    message->addWidget(m_msgLabel, 1);
    message->addWidget(m_details);
    column->addLayout(message, 1);
    column->addWidget(m_panel);

    // OK answers Enter; the other two never close the dialog.
    m_okBtn->setDefault(true);
    m_detailsBtn->setAutoDefault(false);
    m_sendBtn->setAutoDefault(false);
    setTabOrder(m_okBtn, m_sendBtn);
    setTabOrder(m_sendBtn, m_detailsBtn);
    m_okBtn->setFocus();
    connect(m_okBtn, &QPushButton::clicked, this, &TZelExceptionDlg::OKBtnClick);
    connect(m_detailsBtn, &QPushButton::clicked, this, &TZelExceptionDlg::DetailsBtnClick);
    connect(m_sendBtn, &QPushButton::clicked, this, &TZelExceptionDlg::SendBtnClick);

    // Measured only after the layouts are built, because MessageSize reads the panel's size hint
    // and the label's wrapped height; the result is kept for DetailsBtnClick.
    m_messageSize = MessageSize();
    setFixedSize(m_messageSize);
}

QSize TZelExceptionDlg::MessageSize() const
{
    // At least the dialog's own size, as wide as its buttons need and as high as the
    // message needs. A message higher than two thirds of the screen makes the dialog
    // wider first (up to twice its width); what is longer still is in the report.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    // With 1920x1040 available, most is 693 and widest is min(836, 1536) = 836. Width starts at
    // 418 (or the panel's hint if larger) and grows by 418/4 = 104 per step: 418, 522, 626, 730,
    // 834, then 836, stopping once label height + 20 + 40 fits in 693.
    const int most = std::max(available.height() * 2 / 3, ClientHeight);
    const int widest = std::max(ClientWidth, std::min(2 * ClientWidth, available.width() * 4 / 5));
    int width = std::max(ClientWidth, m_panel->minimumSizeHint().width());
    auto heightAt = [this](int w) { return m_msgLabel->heightForWidth(w - 2 * Margin) + 2 * Margin + PanelHeight; };
    while (heightAt(width) > most && width < widest)
        width = std::min(widest, width + ClientWidth / 4);
    // The clamp cuts a message still too tall at the widest width down to most, and gives a short
    // one the 120 minimum.
    return {width, std::clamp(heightAt(width), ClientHeight, most)};
}

void TZelExceptionDlg::OKBtnClick() { accept(); }

void TZelExceptionDlg::DetailsBtnClick()
{
    // A second click does nothing, so the size is set only once.
    if (m_details->isVisible())
        return;
    m_details->show();
    // Twice as wide for the report's long lines; the message, wrapped less there,
    // keeps only the height it needs.
    const int width = std::max(ClientWidth * 2, m_messageSize.width());
    const int message =
        std::max(m_msgLabel->heightForWidth(width - 2 * Margin) + 2 * Margin + PanelHeight, ClientHeight);
    // From a 418x120 message size: width becomes 836, the message part stays at most 120, and 120
    // + 240 + 10 gives a fixed 836x370.
    setFixedSize(width, std::min(message, m_messageSize.height()) + DetailsHeight + Margin);
}

void TZelExceptionDlg::SendBtnClick()
{
    using KXDialogs::DialogService;
    // Mailed to support through the user's mail program when there is one; otherwise
    // saved to a file the user passes on.
    if (MapiControl::MAPISendBugReport(QLatin1String(ProgramTitle), QLatin1String(SupportEMail), m_report)
        == MapiControl::MailSuccess)
        return;
    // With no documents folder, the suggested name carries no folder.
    const QString documents = KXLib::GetDocumentsDir();
    const QString suggested = (documents.isEmpty() ? QString() : documents + u'/') + QLatin1String(ProgramTitle)
                              + QStringLiteral(" bug report.txt");
    // Asked through the dialog service so tests can answer it; the txt suffix is added to a name
    // typed without one, and an empty result means the user cancelled.
    const QString fileName =
        DialogService().SaveFileName(this, QStringLiteral("Save Bug Report"), suggested,
                                     QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    try {
        kx::WriteTextFile(fileName, m_report, kx::TTextEncoding::Utf8);
    } catch (const EKXError &e) {
        DialogService().MessageBox(this, e.Message(), {KXMsg::mbOK});
    }
}

bool ShowExceptionDlg(const QString &Msg, const QString &Details)
{
    // A null parent lets the real service place the dialog over the active window.
    return KXDialogs::DialogService().ShowException(nullptr, Msg, Details);
}

QString ExceptionMessage(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EKXError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown exception");
}

QString ExceptionReport(const std::exception_ptr &error, const QString &where)
{
    QStringList lines;
    lines << QStringLiteral("Exception: ") + ExceptionKind(error);
    lines << QStringLiteral("Message: ") + ExceptionMessage(error);
    if (!where.isEmpty())
        lines << QStringLiteral("Where: ") + where;
    lines << QStringLiteral("Program: %1 %2").arg(QLatin1String(ProgramTitle), QLatin1String(kx::VersionText));
    lines << QStringLiteral("System: %1 (%2 %3)")
                 .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
    lines << QStringLiteral("Class library: Qt %1").arg(QLatin1String(qVersion()));
    lines << QStringLiteral("Time: ") + QDateTime::currentDateTime().toString(Qt::ISODate);
    // An empty line separates the header from the session log; all lines are joined with newlines.
    lines << QString() << QStringLiteral("Session log:") << KXConst::DebugLog();
    return lines.join(u'\n');
}

void ReportException(const std::exception_ptr &error, const QString &where)
{
    // Shared by all calls; the rollback below resets it to false when this returns or
    // ShowExceptionDlg throws, so later exceptions are shown again.
    static bool dialogOpen = false;
    const QString message = ExceptionMessage(error);
    // Logged before the open check, so an exception suppressed while the dialog is shown still
    // reaches the log.
    qCWarning(lcException).noquote() << "unhandled exception:" << message << (where.isEmpty() ? "" : "in") << where;
    if (dialogOpen)
        return;
    const QScopedValueRollback<bool> open(dialogOpen, true);
    // Added to the session log before ExceptionReport reads KXConst::DebugLog.
    KXConst::AddLog(QStringLiteral("Exception"), message);
    ShowExceptionDlg(message, ExceptionReport(error, where));
}
