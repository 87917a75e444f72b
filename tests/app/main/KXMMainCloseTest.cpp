// The program asked to end from outside while a message box is open.
#include "MainFormFixture.h"

#include "app/dialogs/KXMsgDlg.h"

#include <QApplication>
#include <QTimer>

using namespace kxtest;

using MainFormCloseTest = MainFormFixture;

TEST_F(MainFormCloseTest, ARequestToEndCancelsAnOpenBoxAndClosesTheWindow)
{
    auto form = NewForm();
    form->show();
    KXMsg::TKXMsgSinkScope realBoxes(KXMsgDlgSink());
    KXDialogs::TKXDialogServiceScope realDialogs(KXDialogs::RealDialogService());
    bool boxSeen = false;
    QTimer::singleShot(50, form.get(), [&] {
        boxSeen = QApplication::activeModalWidget() != nullptr;
        form->CloseOnRequest();
    });
    QTimer::singleShot(5000, form.get(), [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close(); // the watchdog: the test must not hang
    });
    // The code that opened the box opens another when the first is cancelled.
    const int answer = KXMsg::MsgDlg("Something to read", {KXMsg::mbOK});
    const int second = KXMsg::MsgDlg("And something more", {KXMsg::mbOK});
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(answer, KXMsg::mrCancel);
    EXPECT_EQ(second, KXMsg::mrCancel);
    for (int i = 0; i < 5 && form->isVisible(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}
