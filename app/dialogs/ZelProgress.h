#pragma once
// The progress dialog of long loops on the GUI thread: a small frameless window on
// top of the program with one bar per running operation (a nested operation adds
// its bar below its caller's and removes it when done) and a Cancel button.
//
// Loops drive it through the global routines below. Every update lets pending
// events run, so Cancel works while the loop is busy; while the dialog exists only
// its Cancel button (or Escape / Ctrl+Break anywhere) reaches the program, so
// nothing else can re-enter the running loop or close its window under it. It
// appears only when the work lasts longer than ShowDelay and never takes the focus
// from the window the user is looking at (a full-screen page view, say).
//
// Clicks and keys made while the work is still too short to show the dialog are
// held, not dropped: the user saw nothing that said the program was busy (a timer
// refresh every second, say), so they are delivered once the work ends. Once the
// dialog shows, it says why the window does not answer, and input is refused.
#include "core/measurements/KXData.h"
#include "script/mail/ZelMail.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TZelProgressDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 406;
    static constexpr int PanelHeight = 45;
    static constexpr int BarPitch = 60;
    static constexpr int BarHeight = 25;
    static constexpr int BottomSpace = 5;
    static constexpr int MarqueeInterval = 200;
    // At most this many repaints a second while a loop updates.
    static constexpr int RepaintInterval = 50;

    // How long the work must last before the dialog shows (ms); tests set 0.
    static int ShowDelay();
    static void SetShowDelay(int milliseconds);

    explicit TZelProgressDlg(QWidget *owner = nullptr);
    ~TZelProgressDlg() override;

    // A normal bar from Min to Max advancing by Step; its label shows Caption.
    // Returns the bar's index.
    int Init(int Min, int Max, const QString &Caption, int Step = 1);
    // A busy bar without a range (no Cancel while it is the newest).
    int InitMarquee(const QString &Caption);

    // Index -1 is the newest bar. True when the bar exists and nothing cancelled;
    // every call lets pending events run.
    bool SetPosition(int Pos, const QString &Caption, int Index = -1);
    bool StepIt(int BarIndex);
    bool StepIt();
    bool StepIt(const QString &Caption, int Index);
    bool StepIt(const QString &Caption);

    // Removes the newest bar when BarIndex names it.
    void FinishProgress(int BarIndex);
    void FinishRecentProgress();
    void FinishAll() {}
    // Marks the dialog cancelled for the rest of its life and hides it.
    void CancelProgress();
    bool Cancelled() const { return m_cancelled; }

    int BarCount() const { return int(m_bars.size()); }
    // Bar and label of an index (-1: the newest); nullptr for none.
    QProgressBar *Bars(int Index) const;
    QLabel *Labels(int Index) const;
    QPushButton *CancelBtn() const { return m_cancelBtn; }
    QWidget *PnlBottom() const { return m_pnlBottom; }
    QTimer *MarqueeTimer() const { return m_marqueeTimer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int AddBar(bool marquee);
    // The bar index of Index (-1: the newest), or -1 when there is no such bar.
    int BarIndexOf(int Index) const;
    void UpdateLayout();
    // Shows the dialog once the work lasted long enough, and raises it.
    void ShowWhenDue();
    // Repaints (throttled) and lets pending events run.
    void Refresh();
    bool IsOwnTarget(const QObject *target) const;
    void MarqueeTimerTimer();
    // Keeps a click or key made before the dialog showed, for DeliverHeldInput.
    void HoldInput(QObject *target, const QEvent *event);
    void DeliverHeldInput();

    struct THeldInput
    {
        QPointer<QObject> Target;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<THeldInput> m_held;
    bool m_shown = false;
    QList<QProgressBar *> m_bars;
    bool m_cancelled = false;
    QWidget *m_pnlBottom;
    QPushButton *m_cancelBtn;
    QTimer *m_marqueeTimer;
    QTimer *m_showTimer;
    QElapsedTimer m_sinceRepaint;
};

// --- the routines loops use ------------------------------------------------------------------

// Creates the dialog when there is none (over the active window) and adds a bar;
// returns its index.
int ShowProgress(int Min, int Max, int Step, const QString &Caption);
// False when there is no dialog, else SetPosition's answer: False once cancelled.
bool UpdateProgress(int Pos, const QString &Caption, int BarIndex = -1);
// Removes the newest bar; frees the dialog with the last one.
void EndProgress();
void FreeProgressDlg();
// The dialog, nullptr when there is none.
TZelProgressDlg *ProgressDlg();

// A progress event for the measurement index that shows its reading of files as a
// bar with `Caption`: Cancel in the dialog stops the reading at the next file.
TKXProgressEvent ProgressDialogEvent(const QString &Caption);

// The bar of an e-mail on its way (the send watch of kx::TzelEMail): it shows when the
// sending lasts longer than ShowDelay, and its Cancel stops the sending.
std::unique_ptr<kx::TzelEMail::TSendWatch> MailSendWatch(const QString &Caption, int MaxSeconds);
