/*
 * Checks the message box TKXMsgDlg: which buttons each button set yields, in what order, with
 * which captions and modal results, and how the box sizes, wraps and scrolls its message. The
 * KXMsgDlgRun fixture runs boxes through MsgDlg with the real sink installed. It queues an action
 * that runs inside the box's modal loop and guards that loop with a watchdog, so tests can type
 * keys or click buttons and read back the result. The last test checks that a request made while a
 * box is open returns mrCancel at once without opening a second box.
 */
#include "app/dialogs/KXMsgDlg.h"

#include "core/common/ZelLang.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using namespace KXMsg;

namespace {

// The buttons of a box from left to right.
QList<QPushButton *> ButtonsLeftToRight(const TKXMsgDlg &dialog)
{
    // findChildren does not return the buttons by position, so they are sorted by x to compare
    // with left-to-right expectations.
    QList<QPushButton *> buttons = dialog.Panel()->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton *a, const QPushButton *b) { return a->x() < b->x(); });
    return buttons;
}

QString Captions(const QList<QPushButton *> &buttons)
{
    QStringList captions;
    for (const QPushButton *button : buttons)
        captions << button->text();
    // Joined with '|' so a whole row compares against one string from the test cases.
    return captions.join('|');
}

// Shows boxes through the real dialog sink; `whenShown` acts on the open box from
// inside its modal loop. A watchdog closes a box that nothing closes (result -1),
// so a broken key binding fails the test instead of hanging it.
class KXMsgDlgRun : public testing::Test
{
protected:
    // Every Run test expects English captions and names.
    void SetUp() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }

    int Run(const QString &msg, TMsgDlgButtons buttons, const std::function<void(TKXMsgDlg &)> &whenShown)
    {
        // The real sink is installed only for the length of this Run; MsgDlg goes through it.
        TKXMsgSinkScope scope(KXMsgDlgSink());
        // A zero-delay timer fires once MsgDlg's modal loop is spinning, when the box is the
        // active modal widget.
        QTimer::singleShot(0, [whenShown] {
            if (auto *dialog = qobject_cast<TKXMsgDlg *>(QApplication::activeModalWidget()))
                whenShown(*dialog);
            else
                ADD_FAILURE() << "no modal message box";
        });
        // Destroyed when Run returns, so its timeout cannot close a box of a later Run.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<TKXMsgDlg *>(QApplication::activeModalWidget()))
                dialog->done(-1);
        });
        watchdog.start(10000);
        // Blocks in the box's modal loop and returns the result it was closed with.
        return MsgDlg(msg, buttons);
    }

    // A key as the user types it: to the widget that has the focus.
    static void Type(TKXMsgDlg &dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A box without buttons may have no focus widget, so the key then goes to the box itself.
        QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, key, modifiers);
    }
};

} // namespace

TEST(KXMsgDlg, ButtonSetsOrderCaptionsAndResults)
{
    // A plain TEST, so it sets English itself for the captions below.
    ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    struct Case
    {
        TMsgDlgButtons Buttons;
        const char *Names;
        const char *Captions;
        QList<int> Results;
    };
    // The order is fixed whatever the set's order, as the second case shows; mbAbort is captioned
    // Cancel with Cancel's result, and mbHelp alone makes no button at all.
    const Case cases[] = {
        {{mbYes, mbNo, mbCancel}, "BtnYes|BtnNo|BtnCancel", "Yes|No|Cancel", {6, 7, 2}},
        {{mbCancel, mbYes}, "BtnYes|BtnCancel", "Yes|Cancel", {6, 2}},
        {{mbAbort}, "BtnAbort", "Cancel", {2}},
        {{mbHelp}, "", "", {}},
        {{mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose},
         "BtnYes|BtnNo|BtnOK|BtnCancel|BtnAbort|BtnRetry|BtnIgnore|BtnAll|BtnNoToAll|BtnYesToAll|BtnClose",
         "Yes|No|OK|Cancel|Cancel|Retry|Ignore|All|No (All)|Yes (All)|Close",
         {6, 7, 1, 2, 2, 4, 5, 12, 13, 14, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Names);
        // A fresh box per case, so no buttons carry over from the previous set.
        TKXMsgDlg dialog;
        dialog.SetMessage("Question");
        dialog.SetButtons(c.Buttons);
        dialog.show();
        const QList<QPushButton *> buttons = ButtonsLeftToRight(dialog);
        QStringList names;
        QList<int> results;
        for (const QPushButton *button : buttons) {
            names << button->objectName();
            // Each button stores its modal result in a "ModalResult" property.
            results << button->property("ModalResult").toInt();
            // Every button is 100 by 40 pixels.
            EXPECT_EQ(button->size(), QSize(100, 40));
        }
        EXPECT_EQ(names.join('|'), c.Names);
        EXPECT_EQ(Captions(buttons), c.Captions);
        EXPECT_EQ(results, c.Results);
        // A block of adjacent buttons ending at the panel's right edge; a box with
        // more buttons than 400 pixels hold grows so that all of them can be pressed.
        EXPECT_EQ(dialog.width(), qMax(400, 100 * int(buttons.size())));
        EXPECT_EQ(dialog.Panel()->width(), dialog.width());
        for (qsizetype i = 1; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->x() + 100);
        if (!buttons.isEmpty()) {
            // geometry().right() is the last pixel column, one less than x plus width, hence the
            // +1.
            EXPECT_EQ(buttons.last()->geometry().right() + 1, dialog.Panel()->width());
        }
    }
}

TEST(KXMsgDlg, CaptionsInTheCurrentLanguage)
{
    // Captions come from the language current when SetButtons runs.
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    TKXMsgDlg dialog;
    dialog.SetButtons({mbYes, mbNo, mbCancel});
    EXPECT_EQ(Captions(ButtonsLeftToRight(dialog)), "Ja|Nein|Abbrechen");
    // Restores English for later tests in the same process.
    ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
}

TEST(KXMsgDlg, EveryWidgetCarriesAnObjectName)
{
    TKXMsgDlg dialog;
    // Two hundred lines are enough to bring in the scroll box, so its widgets are checked too.
    dialog.SetMessage(QString("line\n").repeated(200)); // with its scroll bar
    dialog.SetButtons({mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbClose});
    EXPECT_EQ(dialog.objectName(), "KXMsgDlg");
    EXPECT_EQ(dialog.Panel()->objectName(), "Panel");
    EXPECT_EQ(dialog.MsgLabel()->objectName(), "MsgLabel");
    for (const QWidget *widget : dialog.findChildren<QWidget *>())
        EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
}

TEST(KXMsgDlg, ShortMessageStaysOnOneLineInABoxOfMinimumHeight)
{
    TKXMsgDlg dialog;
    dialog.SetMessage("Picture not found.");
    dialog.show();
    const QLabel *label = dialog.MsgLabel();
    // A message narrower than the limit is not wrapped.
    EXPECT_FALSE(label->wordWrap());
    EXPECT_LE(label->width(), TKXMsgDlg::MaxMessageWidth);
    // The label sits 10 pixels from the left and 8 from the top of the box.
    EXPECT_EQ(label->mapTo(&dialog, QPoint(0, 0)), QPoint(10, 8));
    EXPECT_LT(label->height(), 2 * label->fontMetrics().height());
    // The box is 400 wide, and its height is the minimum outer height minus the frame the box
    // assumes the window system adds.
    EXPECT_EQ(dialog.size(), QSize(400, TKXMsgDlg::MinOuterHeight - TKXMsgDlg::AssumedFrameHeight));
    // The button panel is a 40-pixel band across the full width at the bottom.
    EXPECT_EQ(dialog.Panel()->geometry(), QRect(0, dialog.height() - 40, 400, 40));
}

TEST(KXMsgDlg, LongMessageWrapsAt380PixelsAndTheBoxGrows)
{
    TKXMsgDlg dialog;
    // Twelve sentences in a row, far wider than 380 pixels, so the label must wrap.
    const QString words = QString("The measurement file could not be read completely. ").repeated(12);
    dialog.SetMessage(words);
    const QLabel *label = dialog.MsgLabel();
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->width(), 380);
    EXPECT_GT(label->height(), 5 * label->fontMetrics().height());
    // The box's height is the label's height plus 40 for the button panel plus 18 for the margins
    // around the label.
    EXPECT_EQ(dialog.height(), label->height() + 40 + 18);
}

TEST(KXMsgDlg, UnbrokenWordIsWrappedInsteadOfCutOff)
{
    TKXMsgDlg dialog;
    const QString path = "/data/" + QString("VeryLongFolderNameWithoutBlanks").repeated(8) + "/part.kxb";
    dialog.SetMessage("Cannot open " + path);
    const QLabel *label = dialog.MsgLabel();
    // Guards the premise: the path alone must be wider than two wrapped lines.
    ASSERT_GT(label->fontMetrics().horizontalAdvance(path), 2 * 380);
    EXPECT_EQ(label->width(), 380);
    // The path alone needs at least three lines of 380 pixels.
    EXPECT_GE(label->height(), 3 * label->fontMetrics().height());
}

TEST(KXMsgDlg, LineBreaksOfAnyKindStartNewLines)
{
    TKXMsgDlg dialog;
    // A CRLF pair and a lone CR must each give exactly one line break.
    dialog.SetMessage("Sorry, something went wrong.\r\nSecond line\rThird");
    // Both kinds of break become a plain newline in the label.
    EXPECT_EQ(dialog.MsgLabel()->text(), "Sorry, something went wrong.\nSecond line\nThird");
    // Each line is short, so the breaks alone shape the text and no wrapping is switched on.
    EXPECT_FALSE(dialog.MsgLabel()->wordWrap());
    TKXMsgDlg oneLine;
    oneLine.SetMessage("Sorry, something went wrong.");
    // Three lines make the label three times as tall as a one-line label.
    EXPECT_EQ(dialog.MsgLabel()->height(), 3 * oneLine.MsgLabel()->height());
}

TEST(KXMsgDlg, MessageTallerThanTheScreenScrollsInABoxAsTallAsTheScreen)
{
    TKXMsgDlg dialog;
    // Three hundred lines are taller than the screen the box opens on.
    dialog.SetMessage(QString("Stack frame\n").repeated(300));
    dialog.SetButtons({mbOK});
    dialog.show();
    const QRect available = dialog.screen()->availableGeometry();
    // With its assumed frame, the box fills the available screen height exactly.
    EXPECT_EQ(dialog.height() + TKXMsgDlg::AssumedFrameHeight, available.height());
    EXPECT_GE(dialog.y(), available.y());

    const auto *scrollBox = dialog.findChild<QScrollArea *>("MsgScrollBox");
    ASSERT_NE(scrollBox, nullptr);
    EXPECT_TRUE(scrollBox->verticalScrollBar()->isVisible());
    EXPECT_GT(scrollBox->verticalScrollBar()->maximum(), 0);
    // The scroll box ends above the button panel instead of running under it.
    EXPECT_LE(scrollBox->geometry().bottom() + 1, dialog.Panel()->y());
    // The text is not clipped under the scroll bar.
    EXPECT_LE(dialog.MsgLabel()->width(), scrollBox->viewport()->width());
    // The buttons stay on screen.
    EXPECT_TRUE(dialog.Panel()->findChild<QPushButton *>("BtnOK")->isVisible());
}

TEST_F(KXMsgDlgRun, EnterAnswersOkWhateverButtonsAreShown)
{
    QString focused;
    // With Yes and Cancel shown, Enter still gives mrOk, a result neither button carries.
    const int result = Run("Sorry, something went wrong.", {mbYes, mbCancel}, [&focused](TKXMsgDlg &dialog) {
        if (dialog.focusWidget())
            focused = dialog.focusWidget()->objectName();
        Type(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    // Enter reached the form although a button had the focus.
    EXPECT_EQ(focused, "BtnYes");

    // The keypad's Enter behaves like Return.
    EXPECT_EQ(Run("x", {mbYes, mbNo}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Enter); }), mrOk);
}

TEST_F(KXMsgDlgRun, EscapeCtrlBreakAndClosingTheWindowAnswerCancel)
{
    EXPECT_EQ(Run("x", {mbYes, mbNo}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Escape); }), mrCancel);
    // Ctrl+Break arrives as Ctrl+Pause and cancels even when OK is the only button.
    EXPECT_EQ(Run("x", {mbOK}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Pause, Qt::ControlModifier); }), mrCancel);
    EXPECT_EQ(Run("x", {mbYes, mbNo}, [](TKXMsgDlg &dialog) { dialog.close(); }), mrCancel);
}

TEST_F(KXMsgDlgRun, BoxWithoutButtonsClosesWithKeys)
{
    // mbHelp makes no button, so the keys are the only way to close this box.
    EXPECT_EQ(Run("Help only", {mbHelp}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Return); }), mrOk);
    EXPECT_EQ(Run("Help only", {mbHelp}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Escape); }), mrCancel);
}

TEST_F(KXMsgDlgRun, PressedButtonGivesItsResult)
{
    EXPECT_EQ(
        Run("x", {mbYes, mbNo, mbCancel}, [](TKXMsgDlg &dialog) { dialog.findChild<QPushButton *>("BtnNo")->click(); }),
        mrNo);
    // Space presses the focused button, the first one.
    EXPECT_EQ(Run("x", {mbRetry, mbIgnore}, [](TKXMsgDlg &dialog) { Type(dialog, Qt::Key_Space); }), mrRetry);
}

TEST_F(KXMsgDlgRun, RequestWhileABoxIsOpenOpensNoSecondBox)
{
    int nestedResult = -1;
    const int result = Run("First error", {mbYes, mbCancel}, [&nestedResult](TKXMsgDlg &dialog) {
        // Returns at once while the first box is open.
        nestedResult = MsgDlg("Second error", {mbOK});
        // The first box stays the active modal widget; no second box took its place.
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        dialog.findChild<QPushButton *>("BtnYes")->click();
    });
    EXPECT_EQ(result, mrYes);
    // The refused nested request answers mrCancel.
    EXPECT_EQ(nestedResult, mrCancel);

    // The guard ends with the box: the next request is shown again.
    EXPECT_EQ(Run("Third", {mbOK}, [](TKXMsgDlg &dialog) { dialog.findChild<QPushButton *>("BtnOK")->click(); }), mrOk);
}
