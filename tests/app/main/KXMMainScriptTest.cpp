// The main script against a real main window on the example project: what scripts
// reach (App, Form, the window's controls by name), the window's calls into the
// script, and how script errors end.
#include "MainFormFixture.h"

#include "core/features/KXFeature.h"
#include "app/main/KXMLiveRefresh.h"
#include "core/common/KXSessionLog.h"
#include "script/host/ZelScripter.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using kxtest::Str;

// Tests the main script against a real main window built by the fixture. FormWithScript writes a
// KXMMain file into a script folder, points the station settings at that folder and builds the
// window, so OnCreate and the other handlers come from that file. Run swaps the loaded source for
// a one-function snippet, executes it and returns its string result. ErrorOf turns a
// kxs::ScriptError raised on the same path into its message. The empty-source case in
// DebuggingCompilesButRunsNothing shows that SetScriptSource replaces the whole source, so state
// that the window's file keeps (Clicks, Seen) is read through functions declared in that file,
// before any snippet replaces it.
class MainScriptTest : public kxtest::MainFormFixture
{
protected:
    // A window whose script folder holds `script` as "KXMMain".
    std::unique_ptr<TMainForm> FormWithScript(const QString &script)
    {
        // The file is named KXMMain with no extension and is written before the settings point at
        // its folder, so it is in place before NewForm builds the window.
        env.dir().write("script/KXMMain", script.toUtf8());
        // The window reads this setting while it is being built, so it has to be written before
        // NewForm.
        WriteStationSettings({"Script Directory=" + env.dir().file("script")});
        // Building the window loads KXMMain and runs its OnCreate, which is why later tests see
        // OnCreate's effects at once.
        return NewForm();
    }
    static QString Run(TMainForm &form, const QString &body, const QString &decls = QString())
    {
        form.Script().Scripter()->SetScriptSource(
            "uses LangLib;\n" + decls + "function Run: string;\nbegin\n" + body + "\nend;\n", "snippet");
        // A script error is not caught here but raised as an exception, and ErrorOf relies on
        // that.
        return form.Script().Scripter()->ExecuteMethod("Run", {}).toString();
    }
    // The script error `body` ends with ("file:line:column: message").
    static QString ErrorOf(TMainForm &form, const QString &body)
    {
        // Only kxs::ScriptError is caught, so any other exception still fails the test. A clean
        // run returns "no error", so an indexOf check against it gives -1 and fails.
        try {
            Run(form, body);
        } catch (const kxs::ScriptError &e) {
            return QString::fromUtf8(e.what());
        }
        return "no error";
    }
    static bool LogHas(const QString &caption) { return KXConst::SessionLog().Text().contains(caption); }
};

TEST_F(MainScriptTest, SnippetsReachTheApplicationTheWindowAndItsControls)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    ASSERT_NE(form->Script().Scripter(), nullptr);
    // Each row is one snippet body and the exact string its Result must give. "controls made when
    // first shown" passes because a start with a main script creates those controls at once.
    const struct
    {
        const char *Case;
        const char *Body;
        const char *Result;
    } cases[] = {
        {"an application property", "Result := App.AppName;", "KX Monitor"},
        {"names without regard to letter case", "Result := aPP.appname;", "KX Monitor"},
        {"an application value set and read back",
         "App.RecentSampleCount := 3; Result := IntToStr(App.RecentSampleCount);", "3"},
        {"the window as Form", "Result := Form.Name;", "MainForm"},
        {"a menu item by its name", "MIExtraScript1.Caption := 'Mail'; Result := MIExtraScript1.Caption;", "Mail"},
        {"FindComponent of Self", "Result := Self.FindComponent('mitools').Name;", "MITools"},
        {"a menu's items", "Result := MITools.Items[0].Name + '/' + IntToStr(MITools.Count);", "MIExtraScript1/7"},
        {"a timer", "RefreshTimer.Interval := 1500; Result := IntToStr(RefreshTimer.Interval);", "1500"},
        {"the tag of a component", "MIExtraScript2.Tag := 7; Result := IntToStr(MIExtraScript2.Tag);", "7"},
        {"a setting set and read back",
         "App.Settings.LiveInterval := 5; Result := IntToStr(App.Settings.LiveInterval);", "5"},
        {"a registered library (LangLib)", "Result := DefaultLocaleName;", "en-US"},
        {"the owner of a component", "Result := MIExtraScript3.Owner.Name;", "MITools"},
        {"controls made when first shown",
         "Result := ComboFilter5.Name + '/' + EditFilterDays.Name + '/' + SEQGrid.Name + '/' + MemoMeasFile.Name + '/'"
         " + ScanListBox.Name;",
         "ComboFilter5/EditFilterDays/SEQGrid/MemoMeasFile/ScanListBox"},
    };
    // Each case runs in its own try, so an exception in one row is reported against that row and
    // the remaining rows still run.
    for (const auto &c : cases) {
        try {
            EXPECT_EQ(Str(Run(*form, QString::fromUtf8(c.Body))), c.Result) << c.Case;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.Case << ": " << e.what();
        }
    }
    // The caption the script set is read back from the real QAction, so the script writes through
    // to the window's own item.
    EXPECT_EQ(Find<QAction>(*form, "MIExtraScript1")->text(), "Mail");
}

TEST_F(MainScriptTest, TheProjectShowsItsPointsAndStatistics)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    // Selecting the Door project in the tree is what loads the points the script reads next.
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    const TKXProject &project = form->App().Project();
    ASSERT_GT(project.Points().Count(), 0);
    EXPECT_EQ(Str(Run(*form, "Result := App.Project.Name + '/' + IntToStr(App.Project.PointCount);")),
              Str(project.Name() + "/" + QString::number(project.Points().Count())));
    // This source has no "uses LangLib" line and returns a Double, which shows that a routine
    // other than Run can be called by name.
    form->Script().Scripter()->SetScriptSource(
        "function Mean: Double;\nbegin\n  Result := App.Project.CharMean(0, 0);\nend;\n", "snippet");
    // The first characteristic of the first point, which is the one that CharMean(0, 0) addresses.
    TChar *first = project.Points().GetItem(0)->Chars().GetItem(0);
    ASSERT_NE(first, nullptr);
    // The statistics are computed here, so the comparison uses the same Xbar the script sees.
    first->UpdateStats(false);
    EXPECT_DOUBLE_EQ(form->Script().Scripter()->ExecuteMethod("Mean", {}).toDouble(), first->Xbar());
    // Index 9999 is past the characteristics of point 0; the script gets an error naming the
    // bounds instead of a value.
    EXPECT_NE(ErrorOf(*form, "Result := App.Project.CharName(0, 9999);").indexOf("out of bounds"), -1);
}

TEST_F(MainScriptTest, OnCreateShowsAScriptItemAndTheToolsMenuAndItsClickRunsTheScript)
{
    // Clicks is a global of the window's own script. Nothing replaces this source later in the
    // test, so it keeps its count between the handler calls and ClickCount.
    auto form = FormWithScript("var Clicks: Integer;\n"
                               "procedure OnCreate;\nbegin\n  MIExtraScript1.Caption := 'Report';\n"
                               "  MIExtraScript1.Visible := True;\nend;\n"
                               "procedure MIExtraScript1Click;\nbegin\n  Clicks := Clicks + 1;\nend;\n"
                               "function ClickCount: Integer;\nbegin\n  Result := Clicks;\nend;\n");
    auto *item = Find<QAction>(*form, "MIExtraScript1");
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->text(), "Report");
    // Tools is shown because a script item turned visible in OnCreate and the menus are updated
    // after it.
    EXPECT_TRUE(Find<QMenu>(*form, "MITools")->menuAction()->isVisible()) << "UpdateMenus runs after OnCreate";
    // The handler is found by its name, MIExtraScript1Click; two triggers must give a count of
    // exactly 2.
    item->trigger();
    item->trigger();
    EXPECT_EQ(form->Script().Scripter()->ExecuteMethod("ClickCount", {}).toInt(), 2);
}

TEST_F(MainScriptTest, OnCreateReachesThePropertiesFrameByName)
{
    // PnlTitle belongs to the properties frame, not the main layout, and its Caption lands on the
    // QLabel's text.
    auto form = FormWithScript("procedure OnCreate;\nbegin\n  PnlTitle.Caption := 'Mine';\nend;\n");
    EXPECT_EQ(Find<QLabel>(*form, "PnlTitle")->text(), "Mine");
}

TEST_F(MainScriptTest, AMenuItemMadeByTheScriptRunsItsOnClick)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    // ItemClick takes a Sender so it can be assigned to OnClick; Clicked reads the count from the
    // same snippet.
    const QString decls =
        "var Clicks: Integer;\nprocedure ItemClick(Sender: TObject);\nbegin\n  Clicks := Clicks + 1;\nend;\n"
        "function Clicked: Integer;\nbegin\n  Result := Clicks;\nend;\n";
    // The item is created with Self as owner, which lets FindComponent('MIMine') find it before it
    // is added to MITools. The result is the caption of the menu's last item, the one just added.
    EXPECT_EQ(
        Str(Run(*form,
                "with TMenuItem.Create(Self) do begin Name := 'MIMine'; Caption := 'Mine'; OnClick := ItemClick; "
                "MITools.Add(Self.FindComponent('MIMine')); end; Result := MITools.Items[MITools.Count - 1].Caption;",
                decls)),
        "Mine");
    // The item the script made exists as a real QAction under the window, found by its name.
    auto *mine = Find<QAction>(*form, "MIMine");
    ASSERT_NE(mine, nullptr);
    mine->trigger();
    // The snippet stays loaded after Run, so Clicked still reads the Clicks that ItemClick raised.
    EXPECT_EQ(form->Script().Scripter()->ExecuteMethod("Clicked", {}).toInt(), 1);
}

TEST_F(MainScriptTest, AFreedControlIsAnErrorAndANewOneOfItsNameTakesItsPlace)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    // The button is made outside the script, yet the script reaches it by its object name alone.
    auto *button = new QPushButton("first", form.get());
    button->setObjectName("BtnTemp");
    EXPECT_EQ(Str(Run(*form, "Result := BtnTemp.Caption;")), "first");
    // After the widget is deleted, the same name in a script gives an error and not a dangling
    // object.
    delete button;
    EXPECT_NE(ErrorOf(*form, "Result := BtnTemp.Caption;").indexOf("object has been freed"), -1);
    // A new widget that carries the freed one's name is found again, so names are looked up anew
    // on each run.
    auto *again = new QPushButton("second", form.get());
    again->setObjectName("BtnTemp");
    EXPECT_EQ(Str(Run(*form, "Result := BtnTemp.Caption;")), "second");
}

TEST_F(MainScriptTest, ErrorsNameTheMemberAndThePlace)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    EXPECT_EQ(Str(ErrorOf(*form, "  MIExtraScript1.Captionx := 'x';")),
              "snippet:4:18: unknown member Captionx of TMenuItem");
    // Freeing the application or a menu item the window owns is refused with an error, and the
    // item is still found afterwards.
    EXPECT_NE(ErrorOf(*form, "App.Free;").indexOf("cannot be freed"), -1);
    EXPECT_NE(ErrorOf(*form, "MIExtraScript1.Free;").indexOf("cannot be freed"), -1);
    ASSERT_NE(Find<QAction>(*form, "MIExtraScript1"), nullptr);
}

TEST_F(MainScriptTest, ZelWinStoresAndRestoresTheWindowsPlacement)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    // The file already holds an unrelated [Other] section, so the check below looks for the
    // [Window] block inside the file rather than comparing the whole file.
    const QString store = env.dir().write("Placement.ini", "[Other]\r\nA=1\r\n");
    // Each call replaces the source with a ZelWin procedure P holding one statement, then runs it;
    // script errors reach the caller.
    auto call = [&](const QString &statement) {
        form->Script().Scripter()->SetScriptSource("uses ZelWin;\nprocedure P;\nbegin\n  " + statement + "\nend;\n",
                                                   "snippet");
        form->Script().Scripter()->ExecuteMethod("P", {});
    };
    form->setGeometry(30, 40, 500, 350);
    call("WriteWindowPlacementToRegistry(Form, '" + store + "');");
    const QByteArray written = kxtest::readBytes(store);
    // Keys are written in the order Left, Top, Height, Width, WindowState, with CRLF endings,
    // taken from the 30, 40, 500, 350 geometry set above.
    EXPECT_TRUE(written.contains("[Window]\r\nLeft=30\r\nTop=40\r\nHeight=350\r\nWidth=500\r\nWindowState=0\r\n"))
        << written.toStdString();

    env.dir().write("Placement.ini", "[Window]\r\nLeft=10\r\nTop=20\r\nHeight=400\r\nWidth=600\r\nWindowState=0\r\n");
    // Self is accepted just as Form is, and the stored geometry comes back exactly as QRect(10,
    // 20, 600, 400).
    call("ReadWindowPlacementFromRegistry(Self, '" + store + "');");
    EXPECT_EQ(form->geometry(), QRect(10, 20, 600, 400));
    EXPECT_FALSE(form->isMaximized());
    // A section holding only WindowState=2 leaves the window maximized, as the next check shows.
    env.dir().write("Placement.ini", "[Window]\r\nWindowState=2\r\n");
    call("ReadWindowPlacementFromRegistry(Form, '" + store + "');");
    EXPECT_TRUE(form->isMaximized());

    // A menu item, a panel and nil are each refused where a form is expected, and the form is
    // refused where a picture is expected; each message names the parameter.
    const struct
    {
        const char *Statement;
        const char *Error;
    } refused[] = {
        {"WriteWindowPlacementToRegistry(MIExtraScript1, 'x.ini');", "AForm: a TForm object expected"},
        {"WriteWindowPlacementToRegistry(PnlTop, 'x.ini');", "AForm: a TForm object expected"},
        {"ReadWindowPlacementFromRegistry(nil, 'x.ini');", "AForm: a TForm object expected"},
        {"GraphicToBitmap(Form);", "APicture: a TPicture object expected"},
    };
    for (const auto &c : refused) {
        try {
            call(QString::fromUtf8(c.Statement));
            // Reaching this line means the statement ran without the expected error.
            ADD_FAILURE() << c.Statement << " ran";
        } catch (const kxs::ScriptError &e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << c.Statement << ": " << e.what();
        }
    }
}

TEST_F(MainScriptTest, WithoutAScriptFileThereIsNoHost)
{
    // The folder "none" holds no KXMMain, so the window is built without a script host.
    WriteStationSettings({"Script Directory=" + env.dir().file("none")});
    auto form = NewForm();
    EXPECT_EQ(form->Script().Scripter(), nullptr);
    // With no host, a call for a routine does nothing and raises nothing.
    form->Script().Run("OnCreate"); // nothing to run, nothing thrown
}

TEST_F(MainScriptTest, AScriptErrorAtStartIsLoggedAndTheWindowGoesOn)
{
    KXConst::SessionLog().Clear();
    auto form = FormWithScript("procedure OnCreate;\nbegin\n  Undeclared := 1;\nend;\n");
    ASSERT_NE(form->Script().Scripter(), nullptr) << "the host stays";
    const QString log = KXConst::SessionLog().Text();
    EXPECT_TRUE(log.contains("Script error")) << Str(log);
    EXPECT_TRUE(log.contains("KXMMain:3:")) << Str(log);
}

TEST_F(MainScriptTest, OnNewFileRunsWithTheTimerStateAndAFailureEndsLiveMode)
{
    // The first call records 'False;'. Any later call makes Seen differ from 'False;' (after a
    // second call it is 'False;True;'), so every call after the first raises.
    auto form = FormWithScript("var Seen: string;\n"
                               "procedure OnNewFile(TimerEnabled: Boolean);\nbegin\n"
                               "  Seen := Seen + BoolToStr(TimerEnabled, True) + ';';\n"
                               "  if Seen <> 'False;' then raise Exception.Create('broken');\nend;\n"
                               "function Got: string;\nbegin\n  Result := Seen;\nend;\n");
    // With live mode off, OnNewFile receives False as its argument.
    form->Live().NewFile();
    EXPECT_EQ(Str(form->Script().Scripter()->ExecuteMethod("Got", {}).toString()), "False;");
    form->Live().Toggle(); // the timer's way, by default
    ASSERT_TRUE(form->Live().IsOn());
    // The second call raises in the script. The exception reaches the caller and live mode is
    // switched off on the way.
    EXPECT_ANY_THROW(form->Live().NewFile());
    EXPECT_FALSE(form->Live().IsOn()) << "live mode is switched off, visibly";
    EXPECT_FALSE(form->Live().Refresh().TimerRunning()) << "and the timer with it";
    EXPECT_FALSE(form->findChild<QTimer *>("RefreshTimer")->isActive());
    // The button shows live mode off: one click switches it on.
    auto *button = form->findChild<QToolButton *>("ToolBtnTimer");
    // The button is unchecked, so a single click turns live mode and its timer back on.
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_TRUE(form->Live().IsOn());
    EXPECT_TRUE(form->Live().Refresh().TimerRunning());
}

TEST_F(MainScriptTest, AnOnCloseErrorIsReportedAndTheWindowClosesAnyway)
{
    KXConst::SessionLog().Clear();
    // OnClose raises unconditionally, yet close() still succeeds.
    auto form =
        FormWithScript("procedure OnClose(Action: Integer);\nbegin\n  raise Exception.Create('no close');\nend;\n");
    form->show();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(KXConst::SessionLog().Text().contains("no close"));
    bool shown = false;
    // The error must also have been shown: one ShowException request among those recorded is
    // enough.
    for (const auto &request : dialogs.Requests())
        shown = shown || request.Kind == KXDialogs::TKXDialogKind::ShowException;
    EXPECT_TRUE(shown) << "the error is shown";
    EXPECT_TRUE(form->isHidden());
    // Destroying the window writes the user settings even after a failed OnClose.
    form.reset();
    EXPECT_TRUE(QFile::exists(UserIni())) << "the settings are written all the same";
}

TEST_F(MainScriptTest, DebuggingCompilesButRunsNothing)
{
    auto form = FormWithScript("procedure OnCreate;\nbegin\nend;\n");
    // An empty source replaces KXMMain, so even OnCreate is no longer found.
    form->Script().Scripter()->SetScriptSource(QString(), "empty");
    EXPECT_FALSE(form->Script().Scripter()->ExistsScriptRoutine("OnCreate")) << "an empty script has no routines";
    // With debugging on, a snippet compiles but its body does not run, so Run returns an empty
    // string.
    form->Script().Scripter()->SetDebugging(true);
    EXPECT_TRUE(Run(*form, "Result := 'ran';").isEmpty());
    // A call to an undeclared routine still raises a ScriptError while debugging is on.
    form->Script().Scripter()->SetScriptSource("procedure Broken;\nbegin\n  Nope;\nend;\n", "snippet");
    EXPECT_THROW(form->Script().Scripter()->ExecuteMethod("Broken", {}), kxs::ScriptError);
}

} // namespace
