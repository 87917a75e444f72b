#pragma once
// The error dialog: what every exception that no code handled ends in. It shows the
// exception's message with OK, "Details..." (the full report below the message) and
// "Send Report" (mails the report to support through the user's mail program, or,
// without one, saves it to a file the user chooses, to pass on to support).
#include <QDialog>
#include <exception>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TZelExceptionDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 418;
    static constexpr int ClientHeight = 120;
    static constexpr int PanelHeight = 40;
    static constexpr int DetailsHeight = 240;

    TZelExceptionDlg(const QString &Msg, const QString &Details, QWidget *parent = nullptr);

    QLabel *MsgLabel() const { return m_msgLabel; }
    QPlainTextEdit *DetailsMemo() const { return m_details; }

    void OKBtnClick();
    // Shows the report below the message; the dialog stays open.
    void DetailsBtnClick();
    // Hands the report to the user's mail program; without one, asks for a file
    // through the dialog service and writes the report into it. The dialog stays
    // open. A file that cannot be written is reported.
    void SendBtnClick();

private:
    // The dialog's size for its message (without the report).
    QSize MessageSize() const;

    QLabel *m_msgLabel;
    QSize m_messageSize;
    QPlainTextEdit *m_details;
    QWidget *m_panel;
    QPushButton *m_okBtn;
    QPushButton *m_sendBtn;
    QPushButton *m_detailsBtn;
    QString m_report;
};

// Shows the error dialog through the dialog service; true when closed with OK.
bool ShowExceptionDlg(const QString &Msg, const QString &Details);

// The message of a caught exception: our own exceptions' text, the what() of any
// other standard one, "Unknown exception" for anything else.
QString ExceptionMessage(const std::exception_ptr &error);

// The report text of an exception: its kind and message, the program's version,
// the system and class library versions, the time and the session log.
QString ExceptionReport(const std::exception_ptr &error, const QString &where = QString());

// Shows the error dialog for a caught exception. A further exception while the
// dialog is open is logged and not shown, so a failing repaint cannot stack
// dialogs without end.
void ReportException(const std::exception_ptr &error, const QString &where = QString());
