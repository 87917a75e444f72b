#pragma once
// The one way a window asks the user something modally: message boxes, file and
// folder choice, list choice, text input, colour, printer, the error dialog and
// any dialog of our own.
//
// Windows never call QMessageBox, QFileDialog, QColorDialog or QPrintDialog
// themselves: they call DialogService(), which the program fills with the real
// dialogs and a test replaces with TKXQueuedDialogService for a scope. That keeps
// every window testable without a person at the keyboard.
#include "core/common/KXMsg.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace KXDialogs {

// The check of an input box's text: empty when the text can be taken, else what the
// user is told; the box then stays open with the text selected, to be corrected.
using TKXInputCheck = std::function<QString(const QString &text)>;

class TKXDialogService
{
public:
    virtual ~TKXDialogService() = default;

    // The program's message box with the buttons of `Buttons`; returns the modal
    // result (KXMsg::mr...) it closed with, mrCancel when closed otherwise.
    virtual int MessageBox(QWidget *Parent, const QString &Msg, KXMsg::TMsgDlgButtons Buttons) = 0;

    // File names: empty when the user cancelled. `Filter` is in the file dialog's
    // form ("Measurement files (*.kx *.txt);;All files (*)").
    virtual QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &Dir,
                                 const QString &Filter) = 0;
    virtual QStringList OpenFileNames(QWidget *Parent, const QString &Caption, const QString &Dir,
                                      const QString &Filter) = 0;
    // `DefaultSuffix` (without dot) is appended to a name typed without one; an
    // existing file is confirmed before it is chosen.
    virtual QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &FileName,
                                 const QString &Filter, const QString &DefaultSuffix = QString()) = 0;
    // A folder; with `ShowFiles` the files in the folders show too (not to be chosen),
    // so the user sees what a folder already holds.
    virtual QString FolderName(QWidget *Parent, const QString &Caption, const QString &Dir, bool ShowFiles = false) = 0;

    // A list of `Items` with `ItemIndex` selected. True for OK: `ItemIndex` is
    // then the chosen row or -1 when none is selected. False leaves it unchanged.
    virtual bool ListChoice(QWidget *Parent, const QString &Caption, const QStringList &Items, int &ItemIndex) = 0;

    // One line of text under `Prompt`, starting with `Value`; true and the new
    // text in `Value` for OK. With `Check`, OK closes the box only on a text the
    // check takes.
    virtual bool InputText(QWidget *Parent, const QString &Caption, const QString &Prompt, QString &Value,
                           const TKXInputCheck &Check = {}) = 0;

    // A colour starting at `Colour`; true and the choice in `Colour` for OK.
    virtual bool ChooseColour(QWidget *Parent, QColor &Colour) = 0;

    // The print dialog for `Printer`; true when the user chose to print, the
    // printer then set up as chosen.
    virtual bool PrintSetup(QWidget *Parent, QPrinter &Printer) = 0;

    // The error dialog for an exception that reached the event loop: `Msg` is the
    // exception's message, `Details` the report text. True when closed with OK.
    virtual bool ShowException(QWidget *Parent, const QString &Msg, const QString &Details) = 0;

    // Any modal dialog of our own (settings, list, distributors, editors): runs it
    // and returns its result (QDialog::Accepted/Rejected or a modal result).
    virtual int Exec(QDialog &Dialog) = 0;
};

// The service every window calls: the one last installed, else the real dialogs.
TKXDialogService &DialogService();

// Makes `service` the current one; nullptr reinstates the real dialogs. The caller
// keeps it alive while installed. Returns the one installed before (nullptr when
// that was the real one).
TKXDialogService *SetDialogService(TKXDialogService *service);

// The real dialogs of the program.
TKXDialogService &RealDialogService();

// Makes the dialog service the colour chooser of the whole program (the core's
// colour boxes ask for a colour without knowing any window): the colour comes from
// ChooseColour, and the chooser's sixteen custom colours are preset from the
// stored ones and read back after OK.
void InstallColourChooser();

// Installs a service for the lifetime of the scope, then restores the one before.
class TKXDialogServiceScope
{
public:
    explicit TKXDialogServiceScope(TKXDialogService &service) : m_previous(SetDialogService(&service)) {}
    ~TKXDialogServiceScope() { SetDialogService(m_previous); }
    TKXDialogServiceScope(const TKXDialogServiceScope &) = delete;
    TKXDialogServiceScope &operator=(const TKXDialogServiceScope &) = delete;

private:
    TKXDialogService *m_previous;
};

// ---------------------------------------------------------------------------
// The stand-in for tests: answers each request with the next queued answer and
// records what was asked. With no answer left it answers as if the user
// cancelled (mrCancel, empty name, false, Rejected) and counts the request in
// Unanswered(), so a test that forgot an answer fails instead of hanging.

enum class TKXDialogKind {
    MessageBox,
    OpenFileName,
    OpenFileNames,
    SaveFileName,
    FolderName,
    ListChoice,
    InputText,
    ChooseColour,
    PrintSetup,
    ShowException,
    Exec,
};

// What the user answers. Build one with the helpers below.
struct TKXDialogAnswer
{
    // The modal result: the button of a message box; mrOk/mrCancel for the
    // dialogs that only accept or cancel; for Exec the dialog's result, where
    // mrCancel stands for QDialog::Rejected.
    int Result = KXMsg::mrOk;
    QString Text;      // file or folder name, input text
    QStringList Texts; // several file names
    int Index = -1;    // list row
    QColor Colour;
    // For Exec: acts on the dialog (not shown) as the user would, e.g. fills a
    // field, and returns its result. Left empty, Exec closes it with Result.
    std::function<int(QDialog &)> Act;

    static TKXDialogAnswer Button(int modalResult);
    static TKXDialogAnswer Cancel();
    static TKXDialogAnswer FileName(const QString &name);
    static TKXDialogAnswer FileNames(const QStringList &names);
    static TKXDialogAnswer ListIndex(int index);
    static TKXDialogAnswer Input(const QString &text);
    static TKXDialogAnswer ChosenColour(const QColor &colour);
    static TKXDialogAnswer Acting(std::function<int(QDialog &)> act);
};

// What was asked.
struct TKXDialogRequest
{
    TKXDialogKind Kind;
    QString Caption;               // caption or dialog's window title
    QString Text;                  // message, prompt, start name or folder, exception message
    QString Details;               // filter of file dialogs, details of the error dialog
    QStringList Items;             // list choice rows
    int Index = -1;                // list choice start row
    KXMsg::TMsgDlgButtons Buttons; // message box buttons
    QString ObjectName;            // Exec: the dialog's objectName
    bool ShowFiles = false;        // folder choice: the files in the folders shown
};

class TKXQueuedDialogService : public TKXDialogService
{
public:
    void Queue(const TKXDialogAnswer &answer) { m_answers.append(answer); }
    const QList<TKXDialogRequest> &Requests() const { return m_requests; }
    // The texts of the message boxes asked for, in order.
    QStringList Messages() const;
    // Requests that found no queued answer.
    int Unanswered() const { return m_unanswered; }
    int Pending() const { return int(m_answers.size()); }
    void Clear();

    int MessageBox(QWidget *Parent, const QString &Msg, KXMsg::TMsgDlgButtons Buttons) override;
    QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &Dir, const QString &Filter) override;
    QStringList OpenFileNames(QWidget *Parent, const QString &Caption, const QString &Dir,
                              const QString &Filter) override;
    QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &FileName, const QString &Filter,
                         const QString &DefaultSuffix = QString()) override;
    QString FolderName(QWidget *Parent, const QString &Caption, const QString &Dir, bool ShowFiles = false) override;
    bool ListChoice(QWidget *Parent, const QString &Caption, const QStringList &Items, int &ItemIndex) override;
    // A checked text the check refuses is told as a message box (recorded, needing no
    // answer) and the box asks again: the next answer is what the user types next.
    bool InputText(QWidget *Parent, const QString &Caption, const QString &Prompt, QString &Value,
                   const TKXInputCheck &Check = {}) override;
    bool ChooseColour(QWidget *Parent, QColor &Colour) override;
    bool PrintSetup(QWidget *Parent, QPrinter &Printer) override;
    bool ShowException(QWidget *Parent, const QString &Msg, const QString &Details) override;
    int Exec(QDialog &Dialog) override;

private:
    // Records `request` and takes the next answer; with none left, a cancelling one.
    TKXDialogAnswer Answer(const TKXDialogRequest &request);

    QList<TKXDialogAnswer> m_answers;
    QList<TKXDialogRequest> m_requests;
    int m_unanswered = 0;
};

} // namespace KXDialogs
