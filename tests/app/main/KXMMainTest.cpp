// The main window: its named controls, creation, captions in every language, menu
// rules and where errors go.
#include "MainFormFixture.h"

#include "app/ProgramLook.h"
#include "app/editors/KXObjectProps.h"
#include "layout/page/KXGraphObjectContainer.h"
#include "support/CaptionFit.h"

#include "app/controls/KXCaptionButton.h"
#include "app/main/KXMErrors.h"
#include "app/main/KXMPageEditor.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMStatusPanels.h"
#include "app/main/KXMTopBand.h"
#include "core/common/KXSessionLog.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace kxtest;

namespace {

// Every name scripts reach, by the kind of object carrying it.
const char *const WidgetNames[] = {"PnlTop",
                                   "ToolBar",
                                   "ToolBtnClose",
                                   "ToolBtnOpen",
                                   "ToolBtnSave",
                                   "ToolBtnPrint",
                                   "ToolBtnTimer",
                                   "ToolBtnFullScreen",
                                   "Image1",
                                   "PnlTree",
                                   "SplitterTree",
                                   "Tree",
                                   "PnlFiles",
                                   "SplitterFiles",
                                   "PnlFilterDate",
                                   "LDateFilter",
                                   "StartDatePicker",
                                   "LDateSeparator",
                                   "EndDatePicker",
                                   "PnlFilterDays",
                                   "LDays",
                                   "EditFilterDays",
                                   "BtnDecDays",
                                   "BtnIncDays",
                                   "PnlFilter1",
                                   "PnlFilter5",
                                   "LFilterField1",
                                   "LFilterField5",
                                   "BtnFilterField1",
                                   "BtnFilterField5",
                                   "ComboFilter1",
                                   "ComboFilter5",
                                   "PnlRecent",
                                   "LRecentMeasurements",
                                   "Recent1Btn",
                                   "Recent4Btn",
                                   "FilesGrid",
                                   "LFileCount",
                                   "PnlMain",
                                   "PageCtrl",
                                   "TabMonitor",
                                   "TabScans",
                                   "TabSEQ",
                                   "TabMeasFile",
                                   "PnlMonitor",
                                   "PnlPage",
                                   "PaintBox",
                                   "PnlNextPage",
                                   "PnlMonitorTools",
                                   "BtnFirst",
                                   "BtnPrior",
                                   "BtnNext",
                                   "BtnLast",
                                   "EditPageNo",
                                   "BtnLayout_FeatBox",
                                   "BtnLayout_LineChart",
                                   "BtnLayout_StatsTable",
                                   "BtnLayout_ProfileChart",
                                   "BtnLayout_ShiftTable",
                                   "BtnLayout_LineCycleChart",
                                   "ComboFeatures",
                                   "BtnRefreshMonitor",
                                   "Btn_PageEdit",
                                   "PnlDashboardTools",
                                   "BtnRefreshDashboard",
                                   "Btn_PageEdit2",
                                   "BtnNewDashboard",
                                   "TabCtrlDashboards",
                                   "PnlDesign",
                                   "SplitterShapeProps",
                                   "PnlObjects",
                                   "PnlObjectsTitle",
                                   "BtnObj_Frame",
                                   "BtnObj_TextField",
                                   "BtnObj_DataField",
                                   "BtnObj_Image",
                                   "BtnObj_Pareto",
                                   "BtnObj_KPI",
                                   "BtnObj_LineCycleChart",
                                   "BtnObj_ShiftTable",
                                   "ScanListBox",
                                   "LScanMeasurement",
                                   "PaintBoxScan",
                                   "PnlScan",
                                   "MemoScan",
                                   "SEQHeaderMemo",
                                   "SEQGrid",
                                   "MemoMeasFile",
                                   "PnlBottom",
                                   "BtnMonitor",
                                   "BtnScan",
                                   "BtnSEQ",
                                   "BtnMeasFile",
                                   "BtnDashboard",
                                   "StatusBar"};
// Tests the main window built by the shared fixture: the names scripts rely on, the fixed sizes of
// bars and panels, captions that fit and follow the language, keyboard routes, the rules for which
// menus show, the first page of a chosen project and where application errors are reported. The
// name arrays feed EveryControlActionMenuAndTimerCarriesItsName, which looks each name up by type:
// WidgetNames as QWidget, MenuNames as QMenu, ActionNames as QAction and OtherNames as any object.
// Dialogs and message boxes go to the fixture's recorders, so nothing blocks. Tests that switch
// the language restore English with a scope guard or end their loop with it.
const char *const MenuNames[] = {"MIFile",    "MIEdit",           "MIEditBringToFront1", "MIEditSendToBack1",
                                 "MIWindow",  "MITools",          "MIExtraService",      "MIHelp",
                                 "PopupTree", "PopupFilterFields"};
const char *const ActionNames[] = {
    "MIFileNewProject",   "MIFileOpen",        "MIFileImport",       "MIFileExport",
    "MIFileSave",         "MIFileSaveAs",      "SavetoDebugEMF1",    "MIPrint",
    "MIFileClose",        "MISettings",        "MIFileExit",         "MIEditBringToFront2",
    "MIEditBringForward", "MIEditSendToBack2", "MIEditSendBackward", "MIExtraScript1",
    "MIExtraScript5",     "MIExtraSampleData", "ForceException1",    "MIHelpSystemLog",
    "MIHelpAbout",        "MIFullScreen",      "MIFullWindow",       "MITreeNewProject",
    "MITreeEditProject",  "MITreeDelete",      "FileSettings1",      "FileExit1",
    "FileNew1",           "FileSaveAs1",       "HelpAbout1"};
// These names are looked up without a type, so any object carrying the name passes.
const char *const OtherNames[] = {"AppEvents", "PrintDialog", "SavePdfDlg", "PDF", "DSrcFiles"};

bool MenuShown(const TMainForm &form, const char *name)
{
    // A menu counts as shown when its menuAction, its entry in the parent bar or menu, is visible.
    return form.findChild<QMenu *>(QLatin1String(name))->menuAction()->isVisible();
}

} // namespace

using MainFormTest = MainFormFixture;

TEST_F(MainFormTest, EveryControlActionMenuAndTimerCarriesItsName)
{
    // Some controls are made when first shown; a start with a main script makes them all.
    env.dir().write("script/KXMMain", "procedure OnCreate;\nbegin\nend;\n");
    // The script folder must be set before NewForm, because only a start with a main script makes
    // the controls that are created when first shown.
    WriteStationSettings({"Script Directory=" + env.dir().file("script")});
    auto form = NewForm();
    for (const char *name : WidgetNames)
        EXPECT_NE(Find<QWidget>(*form, name), nullptr) << name;
    for (const char *name : MenuNames)
        EXPECT_NE(Find<QMenu>(*form, name), nullptr) << name;
    for (const char *name : ActionNames)
        EXPECT_NE(Find<QAction>(*form, name), nullptr) << name;
    for (const char *name : OtherNames)
        EXPECT_NE(Find(*form, name), nullptr) << name;
    EXPECT_NE(Find<QTimer>(*form, "RefreshTimer"), nullptr);
    // One object per name: scripts reach a control by its name alone.
    for (const char *name : WidgetNames)
        EXPECT_EQ(form->findChildren<QWidget *>(QLatin1String(name)).size(), 1) << name;
}

TEST_F(MainFormTest, FixedPartsKeepTheirSizes)
{
    auto form = NewForm();
    form->resize(780, 560);
    form->show();
    // Layouts only take their sizes once events have run, so sizes are read after processEvents.
    QApplication::processEvents();
    EXPECT_EQ(Find<QWidget>(*form, "PnlTop")->height(), TKXMTopBand::TopBandHeight);
    EXPECT_EQ(Find<QWidget>(*form, "PnlBottom")->height(), TKXMPageArea::BottomBarHeight);
    for (const char *name : {"ToolBtnClose", "ToolBtnSave", "ToolBtnPrint", "ToolBtnTimer"}) {
        EXPECT_EQ(Find<QWidget>(*form, name)->height(), TKXMTopBand::ToolButtonSize) << name;
        EXPECT_EQ(Find<QWidget>(*form, name)->width(), TKXMTopBand::ToolButtonSize) << name;
    }
    EXPECT_EQ(Find<QWidget>(*form, "PnlTree")->width(), TKXMProjectBrowser::TreePanelWidth);
    EXPECT_EQ(Find<QWidget>(*form, "PnlFiles")->height(), TKXMProjectBrowser::FilesPanelHeight);
    EXPECT_EQ(Find<QWidget>(*form, "PnlFiles")->minimumWidth(), 190);
    EXPECT_EQ(Find<QWidget>(*form, "PnlFiles")->minimumHeight(), 50);
    // Status panels 0 to 2 have fixed widths; the name of each is built from its index,
    // StatusPanel0 for i = 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Find<QWidget>(*form, QString("StatusPanel%1").arg(i).toLatin1())->width(),
                  TKXMStatusPanels::StatusPanelWidths[i]);
    // The last panel (the live state) takes the rest of the bar, at least its width.
    EXPECT_EQ(Find<QWidget>(*form, "StatusPanel3")->minimumWidth(), TKXMStatusPanels::StatusPanelWidths[3]);
    // The third panel, which shows the station name, is right-aligned.
    EXPECT_EQ(Find<QLabel>(*form, "StatusPanel2")->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(Find<QToolButton>(*form, "ToolBtnTimer")->isCheckable());
    EXPECT_EQ(Find<QToolButton>(*form, "ToolBtnFullScreen")->popupMode(), QToolButton::MenuButtonPopup);
    // isVisibleTo the form: the open button stays hidden even though the window is shown.
    EXPECT_FALSE(Find<QWidget>(*form, "ToolBtnOpen")->isVisibleTo(form.get()));
    // StrongFocus lets the page view take focus by click and by Tab, which the key test relies on.
    EXPECT_EQ(Find<QWidget>(*form, "PaintBox")->focusPolicy(), Qt::StrongFocus);
}

TEST_F(MainFormTest, TheFileListHasTheLargerShareOfTheLeftColumnOnATallScreen)
{
    auto form = NewForm();
    form->resize(1600, 1000);
    form->show();
    QApplication::processEvents();
    // At 1600 by 1000 the file list outgrows both the tree and its own starting height.
    const int files = Find<QWidget>(*form, "PnlFiles")->height();
    EXPECT_GT(files, Find<QWidget>(*form, "Tree")->height());
    EXPECT_GT(files, TKXMProjectBrowser::FilesPanelHeight);
}

// On a laptop screen in German, also beside the design panel, the layout buttons show
// their whole captions (on two rows where one is too narrow).
TEST_F(MainFormTest, LayoutButtonsShowWholeCaptionsAt1366x768)
{
    const kxtest::ProgramLookScope look;
    // The guard restores English when the test ends, even when an ASSERT leaves it early.
    const auto english = qScopeGuard([] { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); });
    auto form = NewForm();
    form->resize(1366, 768);
    form->show();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        // A new language takes effect only once the window is translated.
        form->TranslateMainForm();
        for (const bool editing : {false, true}) {
            form->PageEditor()->SetEditing(editing);
            // Five rounds of events let the nested panels grow in turn before anything is
            // measured.
            for (int round = 0; round < 5; ++round)
                QApplication::processEvents();
            const auto buttons = Find<QWidget>(*form, "PnlLayoutButtons")->findChildren<TKXCaptionButton *>();
            // The panel holds exactly six caption buttons, one per layout.
            ASSERT_EQ(buttons.size(), 6);
            for (const TKXCaptionButton *button : buttons)
                EXPECT_EQ(Str(button->ShownCaption().simplified()), Str(button->text()))
                    << int(language) << (editing ? " editing" : "");
            // An empty string from CaptionFaults means no caption in the panel is cut.
            EXPECT_EQ(kxtest::CaptionFaults(Find<QWidget>(*form, "PnlMonitorTools")), "");
        }
        // Back beside the page alone: one row again, at the normal size.
        form->PageEditor()->SetEditing(false);
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        // Once the design panel is gone, the buttons go back to the panel's own font size and are
        // not left shrunk.
        for (const TKXCaptionButton *button :
             Find<QWidget>(*form, "PnlLayoutButtons")->findChildren<TKXCaptionButton *>())
            EXPECT_EQ(button->font().pointSizeF(), Find<QWidget>(*form, "PnlMonitorTools")->font().pointSizeF())
                << int(language);
    }
}

TEST_F(MainFormTest, NoCaptionIsCutOnASmallScreenInEnglishAndGerman)
{
    const kxtest::ProgramLookScope look;
    auto form = NewForm();
    form->resize(1024, 768);
    form->show();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        form->TranslateMainForm();
        // The panels around grow in turn, each after the one inside.
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        EXPECT_EQ(kxtest::CaptionFaults(form.get()), "") << int(language);
        // Page editing: the design panel and the properties frame of a text field.
        form->PageEditor()->SetEditing(true);
        TKXGraphObjects &objects = form->App().Report().Objects();
        // The first text field is selected so the properties frame shows its controls; the loop
        // stops at that one.
        for (int i = 0; i < objects.Count(); ++i)
            if (objects.GetItem(i)->ObjType() == otTextField) {
                objects.SelectItem(objects.GetItem(i), true);
                break;
            }
        // The frame is refreshed for the selection before its captions are checked.
        form->Design().PropsFrame()->UpdateControls();
        QApplication::processEvents();
        EXPECT_EQ(kxtest::CaptionFaults(Find<QWidget>(*form, "PnlDesign")), "") << int(language);
        // Selection and editing are undone so the next language starts from the plain page view.
        objects.ClearSelection();
        form->PageEditor()->SetEditing(false);
    }
}

TEST_F(MainFormTest, KeysReachTheCommandsAlsoWithThePageFocused)
{
    auto form = NewForm();
    form->resize(1280, 800);
    form->show();
    // The window is made active so shortcuts scoped to the window reach it.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->GoToPage(1);
    QWidget *page = form->PageArea().PageView();
    page->setFocus();
    ASSERT_TRUE(page->hasFocus());

    // PageDown and PageUp step the page by one from the focused view: 1 to 2, to 3, back to 2.
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(form->CurrentPage(), 2);
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_EQ(form->CurrentPage(), 3);
    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_EQ(form->CurrentPage(), 2);

    // Ctrl+Shift+F12 toggles service mode, so two presses bring it back off.
    QTest::keyClick(page, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->App().ServiceMode()) << "service mode with the page focused";
    QTest::keyClick(page, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(form->App().ServiceMode());

    // Ctrl+P asks for the print setup; the Cancel queued here answers it.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Cancel());
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests().front().Kind, KXDialogs::TKXDialogKind::PrintSetup);

    auto *file = Find<QMenu>(*form, "MIFile");
    QTest::keyClick(page, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(file->isVisible()) << "Alt+F opens the File menu";
    // The open menu is closed so it does not take the next key.
    file->close();

    QTest::keyClick(page, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible()) << "Ctrl+Q ends the program";
}

TEST_F(MainFormTest, CreationLogsTheStartShowsTheStationAndStartsOnTheMonitor)
{
    KXConst::SessionLog().Clear();
    auto form = NewForm();
    // The start is written to the debug log with the program name and version and the SEQ folder.
    const QString log = KXConst::DebugLog();
    EXPECT_TRUE(log.contains("Application started")) << Str(log);
    EXPECT_TRUE(log.contains("KX Monitor, 4.0.0")) << Str(log);
    EXPECT_TRUE(log.contains("SEQ directory")) << Str(log);
    EXPECT_TRUE(log.contains(SeqDir())) << Str(log);
    EXPECT_EQ(Str(Find<QLabel>(*form, "StatusPanel2")->text()), Str(form->App().ExeStationName()));
    // Index 0 of the page stack is the monitor page the window starts on.
    EXPECT_EQ(Find<QStackedWidget>(*form, "PageCtrl")->currentIndex(), 0);
    EXPECT_EQ(form->App().Report().Layout(), otFeatTable);
    EXPECT_EQ(form->windowTitle(), "KX Monitor");
    EXPECT_FALSE(form->Editing());
    EXPECT_FALSE(Find<QWidget>(*form, "PnlDesign")->isVisibleTo(form.get()));
    // The recent buttons carry the counts of the settings, "All" for 0.
    EXPECT_EQ(Str(Find<QToolButton>(*form, "Recent1Btn")->text()), "3");
    EXPECT_EQ(Find<QToolButton>(*form, "Recent4Btn")->property("Tag").toInt(), 25);
    // The refresh timer has its 10000 ms interval set but is not running, since live mode starts
    // off.
    EXPECT_EQ(Find<QTimer>(*form, "RefreshTimer")->interval(), 10000);
    EXPECT_FALSE(Find<QTimer>(*form, "RefreshTimer")->isActive());
}

TEST_F(MainFormTest, ARecentCountOfZeroIsCaptionedAll)
{
    // Only the second recent count is set to 0; that is the one checked.
    WriteStationSettings({"RecentFiles2=0"});
    auto form = NewForm();
    const auto *button = Find<QToolButton>(*form, "Recent2Btn");
    // The Tag keeps 0 while the caption reads "All".
    EXPECT_EQ(button->property("Tag").toInt(), 0);
    EXPECT_EQ(Str(button->text()), "All");
}

TEST_F(MainFormTest, CaptionsFollowTheLanguage)
{
    auto form = NewForm();
    struct Row
    {
        ZelLang::TLanguageCode Language;
        const char *File, *Settings, *Timer, *Date, *Shapes;
    };
    // English is last, so the window ends the test in English.
    const Row rows[] = {
        // The menus carry their Alt key ("&").
        {ZelLang::LangGerman, "&Datei", "Einstellungen...", "Automatisch aktualisieren", "Datum", "Objekte"},
        {ZelLang::LangItalian, "&File", "Impostazioni...", "Aggiornamento automatico", "Data", "Oggetti"},
        {ZelLang::LangPortuguese, "&Arquivo", "Configurações...", "Atualização automática", "Data", "Objetos"},
        {ZelLang::LangEnglish, "&File", "Settings...", "Auto Refresh", "Date", "Shapes"},
    };
    for (const Row &row : rows) {
        ZelLang::SetCurrentLanguage(row.Language);
        form->TranslateMainForm();
        // The date window is made in the first language and translated with the rest after.
        form->MakeAllControls();
        EXPECT_EQ(Str(Find<QMenu>(*form, "MIFile")->title()), row.File);
        EXPECT_EQ(Str(Find<QAction>(*form, "MISettings")->text().remove('&')), row.Settings);
        EXPECT_EQ(Str(Find<QWidget>(*form, "ToolBtnTimer")->toolTip()), row.Timer);
        EXPECT_EQ(Str(Find<QLabel>(*form, "LDateFilter")->text()), row.Date);
        EXPECT_EQ(Str(Find<QLabel>(*form, "PnlObjectsTitle")->text()), row.Shapes);
        // The window title stays the same in every language.
        EXPECT_EQ(Str(form->windowTitle()), "KX Monitor");
    }
}

// Alt+F, then a letter, runs an item: each item of a menu has a letter of its own, in
// either language, and the shortcuts that work are shown.
TEST_F(MainFormTest, MenuItemsCarryAccessLettersAndShowTheirShortcuts)
{
    auto form = NewForm();
    const auto english = qScopeGuard([] { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); });
    for (const ZelLang::TLanguageCode language : {ZelLang::LangEnglish, ZelLang::LangGerman}) {
        ZelLang::SetCurrentLanguage(language);
        form->TranslateMainForm();
        // findChildren searches the whole tree, so submenus under the menu bar are checked as
        // well.
        for (QMenu *menu : form->menuBar()->findChildren<QMenu *>()) {
            QSet<QChar> letters;
            for (const QAction *item : menu->actions()) {
                // Separators and items without text carry no access letter and are skipped.
                if (item->isSeparator() || item->text().isEmpty())
                    continue;
                // The text before the tab drops the shortcut shown after it, so only the caption
                // is checked.
                const QString text = item->text().section('\t', 0, 0);
                const qsizetype amp = text.indexOf('&');
                ASSERT_GE(amp, 0) << Str(text) << " in " << int(language);
                // Letters are compared in upper case, so "&File" and "&fonts" in one menu would
                // clash on F.
                EXPECT_FALSE(letters.contains(text[amp + 1].toUpper())) << Str(text) << " in " << int(language);
                letters.insert(text[amp + 1].toUpper());
            }
        }
        // The Exit item shows Ctrl+Q after a tab, written as the platform shows key sequences.
        EXPECT_TRUE(Find<QAction>(*form, "MIFileExit")
                        ->text()
                        .endsWith('\t' + QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText)))
            << Str(Find<QAction>(*form, "MIFileExit")->text());
        // Print carries Ctrl+P as a real shortcut, not only as text.
        EXPECT_EQ(Find<QAction>(*form, "MIPrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }
}

TEST_F(MainFormTest, GermanCaptionsOfMenusPopupAndButtons)
{
    auto form = NewForm();
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    form->TranslateMainForm();
    const struct
    {
        const char *Name;
        const char *Caption;
    } captions[] = {{"MIFileNewProject", "Neues Projekt..."},
                    {"MIFileImport", "Importieren..."},
                    {"MIFileExport", "Exportieren..."},
                    {"MIFileSaveAs", "Speichern unter..."},
                    {"MIPrint", "Drucken..."},
                    {"MIFileExit", "Beenden"},
                    {"MIEditBringForward", "Eine Ebene nach vorne"},
                    {"MIHelpAbout", "Info"},
                    {"MITreeNewProject", "Neues Projekt..."},
                    {"MITreeEditProject", "Projekt bearbeiten..."},
                    {"MITreeDelete", "Löschen"},
                    {"MIFullWindow", "Ganzes Fenster"},
                    {"MIHelpSystemLog", "Sitzungsprotokoll..."}};
    for (const auto &caption : captions)
        // (without the access letter's "&" and the shortcut shown after a tab)
        EXPECT_EQ(Str(Find<QAction>(*form, caption.Name)->text().remove('&').section('\t', 0, 0)), caption.Caption)
            << caption.Name;
    // Menu titles keep their "&", so German Tools reads "&Extras" with E as its letter.
    EXPECT_EQ(Str(Find<QMenu>(*form, "MITools")->title()), "&Extras");
    EXPECT_EQ(Str(Find<QMenu>(*form, "MIEditSendToBack1")->title().remove('&')), "In den Hintergrund");
    EXPECT_EQ(Str(Find<QWidget>(*form, "BtnNext")->toolTip()), "Nächste Seite");
    // The disk button says what it does.
    EXPECT_EQ(Str(Find<QWidget>(*form, "ToolBtnSave")->toolTip()), "Als PDF speichern...");
    EXPECT_EQ(Str(Find<QToolButton>(*form, "ToolBtnSave")->text()), "Als PDF speichern...");
    EXPECT_EQ(Str(Find<QWidget>(*form, "BtnLayout_StatsTable")->toolTip()), "Statistiktabelle");
    EXPECT_EQ(Str(Find<QWidget>(*form, "Btn_PageEdit2")->toolTip()), "Bericht bearbeiten");
    EXPECT_EQ(Str(Find<QLabel>(*form, "LRecentMeasurements")->text()), "Messungen");
    EXPECT_EQ(Str(Find<QToolButton>(*form, "BtnScan")->text()), "Scans");
}

TEST_F(MainFormTest, MenusShowWhatTheyOfferAndFollowTheProject)
{
    auto form = NewForm();
    // Tools and View offer nothing visible, Edit only while editing.
    EXPECT_TRUE(MenuShown(*form, "MIFile"));
    EXPECT_TRUE(MenuShown(*form, "MIHelp"));
    EXPECT_FALSE(MenuShown(*form, "MITools"));
    EXPECT_FALSE(MenuShown(*form, "MIWindow"));
    EXPECT_FALSE(MenuShown(*form, "MIEdit"));
    // Without a project, export, save-as and print are disabled.
    for (const char *name : {"MIFileExport", "MIFileSaveAs", "MIPrint"})
        EXPECT_FALSE(Find<QAction>(*form, name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QAction>(*form, "MISettings")->isEnabled());
    EXPECT_TRUE(Find<QAction>(*form, "MISettings")->isVisible());

    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    for (const char *name : {"MIFileExport", "MIFileSaveAs", "MIPrint"})
        EXPECT_TRUE(Find<QAction>(*form, name)->isEnabled()) << name;

    // A script item shown makes Tools appear at the next update.
    Find<QAction>(*form, "MIExtraScript2")->setVisible(true);
    form->UpdateMenus();
    EXPECT_TRUE(MenuShown(*form, "MITools"));

    // Editing shows both the Edit menu and the design panel; leaving it hides Edit again.
    form->PageEditor()->SetEditing(true);
    EXPECT_TRUE(MenuShown(*form, "MIEdit"));
    EXPECT_TRUE(Find<QWidget>(*form, "PnlDesign")->isVisibleTo(form.get()));
    form->PageEditor()->SetEditing(false);
    EXPECT_FALSE(MenuShown(*form, "MIEdit"));

    // Back to the root folder: no project, nothing to export.
    Find<QTreeWidget>(*form, "Tree")->setCurrentItem(Find<QTreeWidget>(*form, "Tree")->topLevelItem(0));
    for (const char *name : {"MIFileExport", "MIFileSaveAs", "MIPrint"})
        EXPECT_FALSE(Find<QAction>(*form, name)->isEnabled()) << name;
}

TEST_F(MainFormTest, AChosenProjectShowsItsFirstPage)
{
    auto form = NewForm();
    form->resize(780, 560);
    form->show();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_GT(form->App().Report().ObjectCount(), 0);
    EXPECT_GT(form->App().Project().Data().SelectedCount(), 0);
    // The status bar shows the SEQ file of the chosen project.
    EXPECT_EQ(Str(Find<QLabel>(*form, "StatusPanel1")->text()), "Door.seq");
    auto *view = static_cast<TKXMPageView *>(form->PageArea().PageView());
    EXPECT_FALSE(view->PageViewport().IsEmpty());
    // grab paints the view off screen, which counts as one paint of the page.
    view->grab(); // paints
    EXPECT_GT(form->PageArea().PageView()->PagePaintCount(), 0);
    // GoToPage clamps its argument: 99 goes to the last group's page and -4 goes to page 1.
    form->GoToPage(99);
    EXPECT_EQ(form->CurrentPage(), form->App().Project().GroupCount());
    form->GoToPage(-4);
    EXPECT_EQ(form->CurrentPage(), 1);
}

TEST_F(MainFormTest, ACollapsedPageViewDrawsNothing)
{
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *view = static_cast<TKXMPageView *>(form->PageArea().PageView());
    // The minimum size is cleared first so the view can really be made 0 by 0.
    view->setMinimumSize(0, 0);
    view->resize(0, 0);
    EXPECT_TRUE(view->PageViewport().IsEmpty());
    // At 10 by 3 the view is still too small to hold a page, so its viewport stays empty.
    view->resize(10, 3);
    EXPECT_TRUE(view->PageViewport().IsEmpty());
}

TEST_F(MainFormTest, ApplicationErrorsAreShownWithTheirFolder)
{
    auto form = NewForm();
    messages.Clear();
    // The error code selects the text, and the folder is added after a CRLF.
    form->AppError(ecProgramDataDirNotFound, "/no/such/folder");
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(Str(messages.Messages()[0].Msg), "Unable to access directory:\r\n/no/such/folder");
}

TEST_F(MainFormTest, AProgramDataFolderThatCannotBeMadeIsShownRightAfterTheStart)
{
    // A file named blocker stands where a parent folder is needed, so blocker/pd cannot be made.
    env.dir().write("blocker", "a file where the folder should be");
    env.dir().write("bin/sysdata", ("[Test]\r\nProgDataDir=" + env.dir().file("blocker/pd") + "\r\n").toUtf8());
    messages.Clear();
    auto form = NewForm();
    // The message comes after the window is built, so queued events are run twice before checking.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_GE(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].Msg.startsWith("Unable to access directory:\r\n"));
    EXPECT_TRUE(messages.Messages()[0].Msg.contains("blocker/pd"));
}

TEST_F(MainFormTest, AnUnhandledExceptionGetsAnOkOnlyBox)
{
    messages.Clear();
    // The box for an unhandled exception offers only OK.
    KXMErrors::ShowUnhandledBox();
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].Msg.startsWith("Sorry, something went wrong.\r\n"));
    EXPECT_TRUE(messages.Messages()[0].Buttons == KXMsg::TMsgDlgButtons({KXMsg::mbOK}));
}

TEST_F(MainFormTest, SelectProfileKeepsTheProfileUnlessAnEntryIsChosen)
{
    const QStringList profiles{"Line1", "Line2", "Test"};
    struct Case
    {
        QString In;
        KXDialogs::TKXDialogAnswer Answer;
        QString Out;
        int StartIndex;
    };
    // StartIndex is the position of the incoming profile in the list: Line1 at 0, Line2 at 1, and
    // Other, not listed, at -1. Only a chosen entry replaces the profile; OK without an entry and
    // Cancel keep it.
    const Case cases[] = {
        {"Line1", KXDialogs::TKXDialogAnswer::ListIndex(2), "Test", 0},
        {"Line2", KXDialogs::TKXDialogAnswer::ListIndex(-1), "Line2", 1}, // OK without an entry
        {"Line1", KXDialogs::TKXDialogAnswer::Cancel(), "Line1", 0},
        {"Other", KXDialogs::TKXDialogAnswer::ListIndex(-1), "Other", -1}, // not in the list: none chosen
    };
    for (const Case &c : cases) {
        dialogs.Clear();
        dialogs.Queue(c.Answer);
        QString profile = c.In;
        TMainForm::SelectProfile(profiles, profile);
        EXPECT_EQ(Str(profile), Str(c.Out)) << Str(c.In);
        ASSERT_EQ(dialogs.Requests().size(), 1);
        EXPECT_EQ(Str(dialogs.Requests()[0].Caption), "Select Profile");
        EXPECT_EQ(dialogs.Requests()[0].Index, c.StartIndex);
    }
}

TEST_F(MainFormTest, ExitClosesTheWindow)
{
    auto form = NewForm();
    form->show();
    ASSERT_TRUE(form->isVisible());
    // The close button on the toolbar hides the window as Exit does.
    Find<QToolButton>(*form, "ToolBtnClose")->click();
    EXPECT_FALSE(form->isVisible());
}
