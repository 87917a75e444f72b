/*
 * Exercises the project editor form on small tab-separated files written into a temporary folder,
 * with every dialog answered from a queue instead of shown. The fixture writes two .seq files, a
 * format file and a .mseq project that refers to Door, and points the user configuration at a
 * second temporary folder. Tests open a folder, a .seq or a .mseq, then check the table in Doc(),
 * the characteristic tree (flattened by TreeTexts), undo, saving, and the requests left in the
 * dialog queue. The progress dialog, window placement and grid titles are checked apart from any
 * project.
 */
#include "app/editors/KXProjectEditor.h"

#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "app/editors/KXSelectFileChars.h"
#include "core/common/KXLibFiles.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace KXDialogs;

namespace {

// Turns each '>' into a tab and ends every line with CRLF, e.g. "G>P>L" becomes "G\tP\tL\r\n".
// Empty fields stay in place, so "Hinge>P02>P02_Gap>>>" ends with three empty ones.
QByteArray Tabbed(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *l : lines)
        out += QByteArray(l).replace('>', '\t') + "\r\n";
    return out;
}

struct EditorFixture
{
    kxtest::TempDir dir;
    kxtest::TempDir config;
    // The queue must be declared before the scope that installs it, since members are built in
    // declaration order.
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope{dialogs};
    TKXSettings settings;

    EditorFixture()
    {
        // Points the user ini at the test's own folder, so stored editor bounds neither come from
        // nor go to the real user's settings.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); // User.ini of the test
        dir.write("Door.seq",
                  Tabbed({"$PROJECTNAME Door", "$FORMAT Std.fmt", "GROUPNAME>POINTNAME>LABEL>BMP_IMAGE>BMP_COL>BMP_ROW",
                          "Front Page>P01>P01_Gap>door.png>12>8", "Front Page>P01>P01_Flush>door.png>12>8",
                          "Hinge>P02>P02_Gap>>>"}));
        dir.write("Hood.seq", Tabbed({"$PROJECTNAME Hood", "GROUPNAME>POINTNAME>LABEL", "Front Page>P01>P01_Gap"}));
        dir.write("Std.fmt", "$EXT=txt\r\n");
        // Both holds a row with an empty SEQ name and group and a row taken from Door; "$SEQFILES
        // ;Door" is what a save must keep.
        dir.write("Both.mseq", Tabbed({"$FORMAT Std.fmt", "$DATE 11/28/2022@14:05:09", "$PROJECTNAME Both",
                                       "$PICKLIST ", "$SEQFILES ;Door", "SEQNAME>PROJECT>GROUPNAME>POINTNAME>LABEL>",
                                       ">Both>>P01>L1>", "Door>Door>Hinge>P02>L2>"}));
    }
};

// Lists every node depth first, each prefixed with one '-' per level, e.g. "--Front Page" for a
// group under a SEQ node under the root.
QStringList TreeTexts(QTreeWidget *tree)
{
    QStringList out;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *n, int depth) {
        out << QString(depth, u'-') + n->text(0);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

} // namespace

TEST(KXProjectEditor, OpenModes)
{
    EditorFixture f;
    {
        TKXProjectEditorForm form(f.settings);
        form.Open(f.dir.path());
        // Opening a folder lists the three .seq and .mseq files, loads no rows and leaves OK
        // disabled until a file is ticked.
        EXPECT_EQ(0, form.Doc().Table.Count());
        EXPECT_FALSE(form.OKBtn()->isEnabled());
        EXPECT_EQ(3, form.FilesList()->count()); // ".seq" and ".mseq" files
    }
    {
        TKXProjectEditorForm form(f.settings);
        form.Open(f.dir.file("Door.seq"));
        EXPECT_EQ(3, form.Doc().Table.Count());
        EXPECT_TRUE(form.OKBtn()->isEnabled());
        EXPECT_EQ("Door", form.EditProject()->text());
        EXPECT_EQ("Std.fmt", form.ComboFormat()->currentText());
        // The root is the project, then the SEQ file, its groups and their points; the two rows of
        // P01 give a single point node.
        EXPECT_EQ(QStringList({"Door", "-Door", "--Front Page", "---P01", "--Hinge", "---P02"}),
                  TreeTexts(form.CharTree()));
        // checking a second file reloads from both
        form.FilesList()->findItems("Hood.seq", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        // Ticking Hood reloads from both files: 3 + 1 = 4 rows, and the project name and file
        // filter join the file names.
        EXPECT_EQ(4, form.Doc().Table.Count());
        EXPECT_EQ("Door/Hood", form.EditProject()->text());
        EXPECT_EQ("Door;Hood", form.EditFileFilter()->text());
    }
    {
        TKXProjectEditorForm form(f.settings);
        form.Open(f.dir.file("Both.mseq"));
        // A .mseq opens the project itself for editing, not a new project built from SEQ files.
        EXPECT_EQ(TKXProjectDoc::EditProject, form.Doc().Mode);
        EXPECT_EQ("Both", form.EditProject()->text());
        // the empty SEQ and group names open "*" nodes under the root
        EXPECT_EQ(QStringList({"Both", "-*", "--*", "---P01", "-Door", "--Hinge", "---P02"}),
                  TreeTexts(form.CharTree()));
        QTreeWidgetItem *star = form.CharTree()->topLevelItem(0)->child(0)->child(0);
        form.CharTree()->setCurrentItem(star);
        EXPECT_EQ(1, form.CharsModel()->rowCount());
        EXPECT_EQ("*", form.CharsModel()->index(0, form.CharsModel()->ColumnOf(cfSeqName)).data().toString());
        // A node path ends every level with a backslash; the root alone is not found under
        // "Both\".
        EXPECT_EQ(star, form.FindNodeByPath("Both\\*\\*\\"));
        EXPECT_EQ(nullptr, form.FindNodeByPath("Both\\"));
        EXPECT_EQ("Both\\*\\*\\", TKXProjectEditorForm::GetNodePath(star));
    }
    // An unreadable file at opening ends with an error before anything is shown.
    f.dir.write("Bad.seq", Tabbed({"POINTNAME>LABEL", "P>L"}));
    // A file without the group column throws before the form is shown, so no dialog is requested.
    EXPECT_THROW(RunProjectEditor(f.dir.file("Bad.seq"), f.settings), EKXError);
    EXPECT_EQ(0, f.dialogs.Requests().size());
}

TEST(KXProjectEditor, NodeFiltersCompareExactly)
{
    EditorFixture f;
    // "Door" and "DOOR" must give two group nodes, and deleting the first must remove only its
    // row; undo brings it back.
    f.dir.write("Case.seq", Tabbed({"GROUPNAME>POINTNAME>LABEL", "Door>P>L1", "DOOR>P>L2"}));
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Case.seq"));
    QTreeWidgetItem *seq = form.CharTree()->topLevelItem(0)->child(0);
    ASSERT_EQ(2, seq->childCount());
    form.CharTree()->setCurrentItem(seq->child(0));
    EXPECT_EQ(1, form.CharsModel()->rowCount());
    form.DeleteTreeNodeCharsBtnClick();
    ASSERT_EQ(1, form.Doc().Table.Count());
    EXPECT_EQ("L2", form.Doc().Table.Rows()[0][cfLabel]);
    form.UndoBtnClick();
    EXPECT_EQ(2, form.Doc().Table.Count());
}

TEST(KXProjectEditor, SaveInEditModeAndFailedSaveKeepsTheEditorOpen)
{
    EditorFixture f;
    const QByteArray before = kxtest::readBytes(f.dir.file("Both.mseq"));
    {
        TKXProjectEditorForm form(f.settings);
        form.Open(f.dir.file("Both.mseq"));
        // Each ini write throws while the override lives, so OK shows the error, the dialog stays
        // open (Rejected) and the file keeps its old bytes.
        kx::IniWriterOverride failing([](const QString &, QByteArrayView) { throw EInOutError("disk full"); });
        form.OKBtnClick();
        EXPECT_EQ(QDialog::Rejected, form.result());
        ASSERT_EQ(1, f.dialogs.Requests().size());
        EXPECT_EQ(TKXDialogKind::ShowException, f.dialogs.Requests()[0].Kind);
        EXPECT_EQ(before, kxtest::readBytes(f.dir.file("Both.mseq")));
    }
    QByteArray saved[2];
    for (QByteArray &bytes : saved) {
        TKXProjectEditorForm form(f.settings);
        form.Open(f.dir.file("Both.mseq"));
        form.OKBtnClick();
        EXPECT_EQ(QDialog::Accepted, form.result());
        bytes = kxtest::readBytes(f.dir.file("Both.mseq"));
    }
    // a second save of an unchanged project gives the same file, apart from the date line
    EXPECT_EQ(QString(saved[0].mid(saved[0].indexOf("$PROJECTNAME"))),
              QString(saved[1].mid(saved[1].indexOf("$PROJECTNAME"))));
    EXPECT_TRUE(saved[0].contains("$SEQFILES ;Door\r\n"));
}

TEST(KXProjectEditor, NewProjectSaveAsAddsTheExtension)
{
    EditorFixture f;
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Door.seq"));
    // A project built from a .seq has no file yet: OK asks for a name, and a cancel keeps the
    // editor open.
    f.dialogs.Queue(TKXDialogAnswer::Cancel());
    form.OKBtnClick();
    EXPECT_EQ(QDialog::Rejected, form.result());
    f.dialogs.Queue(TKXDialogAnswer::FileName(f.dir.file("New")));
    form.OKBtnClick();
    EXPECT_EQ(QDialog::Accepted, form.result());
    EXPECT_FALSE(kxtest::readBytes(f.dir.file("New.mseq")).isEmpty());
    // The bare name gets the .mseq extension, and a .kxm is written beside it.
    EXPECT_FALSE(kxtest::readBytes(f.dir.file("New.kxm")).isEmpty());

    // The name with the extension added exists now: the user is asked before it is replaced.
    TKXProjectEditorForm again(f.settings);
    again.Open(f.dir.file("Door.seq"));
    f.dialogs.Queue(TKXDialogAnswer::FileName(f.dir.file("New")));
    // The overwrite question is answered No, so nothing is replaced and the editor stays open.
    f.dialogs.Queue(TKXDialogAnswer::Button(KXMsg::mrNo));
    again.OKBtnClick();
    EXPECT_EQ(QDialog::Rejected, again.result());
    EXPECT_EQ(TKXDialogKind::MessageBox, f.dialogs.Requests().last().Kind);
}

TEST(KXProjectEditor, RenameOnlyOnGroupNodes)
{
    EditorFixture f;
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Door.seq"));
    QTreeWidgetItem *seq = form.CharTree()->topLevelItem(0)->child(0);
    // Renaming the SEQ node or a point node is ignored, which shows as an empty undo list.
    form.RenameNode(seq, "Other");
    form.RenameNode(seq->child(0)->child(0), "Other");
    EXPECT_FALSE(form.Doc().Table.CanUndo());
    // Renaming a group changes every row of that group and no other row.
    form.RenameNode(seq->child(0), "Front");
    EXPECT_EQ("Front", form.Doc().Table.Rows()[0][cfGroupName]);
    EXPECT_EQ("Front", form.Doc().Table.Rows()[1][cfGroupName]);
    EXPECT_EQ("Hinge", form.Doc().Table.Rows()[2][cfGroupName]);
}

TEST(KXProjectEditor, PointPositionOnlyOnPointNodesAndInsideThePicture)
{
    EditorFixture f;
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::gray);
    img.save(f.dir.file("door.png"));
    TKXProjectEditorForm form(f.settings);
    form.resize(800, 600);
    form.Open(f.dir.file("Door.seq"));
    // In bullet mode a click on the picture sets the selected point's position.
    form.SetBulletMode(true);
    QTreeWidgetItem *seq = form.CharTree()->topLevelItem(0)->child(0);
    // Each ignored click is shown by the undo list staying empty.
    form.CharTree()->setCurrentItem(seq); // not a point: ignored
    form.ImageClick(QPoint(5, 5));
    EXPECT_FALSE(form.Doc().Table.CanUndo());
    form.CharTree()->setCurrentItem(seq->child(0)->child(0));
    EXPECT_TRUE(form.ImageCaption()->text().isEmpty());
    form.ImageClick(QPoint(-50, -50)); // outside
    EXPECT_FALSE(form.Doc().Table.CanUndo());
}

TEST(KXProjectEditor, SelectFileCharsListsTheLinesTheEditorAdds)
{
    EditorFixture f;
    f.dir.write("Add.seq", Tabbed({"$PROJECTNAME A", "GROUPNAME>POINTNAME>LABEL", "", "G>P>L1", "G>P>L2"}));
    // Runs against the real dialog instead of a fixed answer. OK is off until a SEQ is chosen;
    // Add's blank line is listed as a row with an empty label; items selected in the order 2 then
    // 0 are returned as {0, 2}.
    f.dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &d) {
        auto &dlg = static_cast<TKXFileCharsDlg &>(d);
        EXPECT_FALSE(dlg.OKBtn()->isEnabled());
        dlg.ComboSEQ()->setCurrentIndex(1);
        EXPECT_EQ(3, dlg.ListView()->topLevelItemCount());
        EXPECT_EQ("", dlg.ListView()->topLevelItem(0)->text(2));
        EXPECT_EQ("L1", dlg.ListView()->topLevelItem(1)->text(2));
        dlg.ListView()->topLevelItem(2)->setSelected(true);
        dlg.ListView()->topLevelItem(0)->setSelected(true);
        return int(QDialog::Accepted);
    }));
    QString seq;
    QList<int> indexes;
    ASSERT_TRUE(SelectFileChars(f.dir.path(), {"Door", "Add"}, seq, indexes));
    EXPECT_EQ("Add", seq);
    EXPECT_EQ(QList<int>({0, 2}), indexes);

    f.dialogs.Queue(TKXDialogAnswer::Cancel());
    seq = "kept";
    // On cancel the function returns false and leaves the caller's SEQ name as it was.
    EXPECT_FALSE(SelectFileChars(f.dir.path(), {"Door"}, seq, indexes));
    EXPECT_EQ("kept", seq);
}

TEST(KXProjectEditor, AFileThatCannotBeReadLeavesTheTableTheTicksAndOK)
{
    EditorFixture f;
    // the second data row holds a position that is no integer
    f.dir.write("Bad.seq",
                Tabbed({"$PROJECTNAME Bad", "GROUPNAME>POINTNAME>LABEL>BMP_COL", "G>P>L1>1", "G>P>L2>12.5"}));
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Door.seq"));
    const std::vector<TKXCharRow> rows = form.Doc().Table.Rows();
    const QStringList tree = TreeTexts(form.CharTree());
    QListWidgetItem *bad = form.FilesList()->findItems("Bad.seq", Qt::MatchExactly).first();
    // Ticking the unreadable file shows the error, removes the tick and leaves the rows, tree,
    // names and OK exactly as they were before.
    bad->setCheckState(Qt::Checked);
    ASSERT_EQ(1, f.dialogs.Requests().size());
    EXPECT_EQ(TKXDialogKind::ShowException, f.dialogs.Requests()[0].Kind);
    EXPECT_EQ(Qt::Unchecked, bad->checkState());
    EXPECT_EQ(rows, form.Doc().Table.Rows());
    EXPECT_EQ(tree, TreeTexts(form.CharTree()));
    EXPECT_TRUE(form.OKBtn()->isEnabled());
    EXPECT_EQ("Door", form.EditProject()->text());
    EXPECT_EQ("Door", form.EditFileFilter()->text());
    // and what is saved is the project of the files that were read
    f.dialogs.Queue(TKXDialogAnswer::FileName(f.dir.file("Saved.mseq")));
    form.OKBtnClick();
    // Only Door, the file that was read, is written to the saved project.
    EXPECT_TRUE(kxtest::readBytes(f.dir.file("Saved.mseq")).contains("$SEQFILES Door\r\n"));
}

TEST(KXProjectEditor, PicturesAreFoundWhateverTheirLetterCaseAndKxbShows)
{
    EditorFixture f;
    QImage door(200, 100, QImage::Format_RGB32);
    door.fill(Qt::gray);
    door.save(f.dir.file("door.png"));
    f.dir.write("hood.kxb", QByteArray::fromHex("030002000004"
                                                "0c0209")); // 3 x 2 pixels
    f.dir.write("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Picture names differ in letter case from the files on disk, and broken.png holds only a PNG
    // signature.
    f.dir.write("Pics.seq", Tabbed({"GROUPNAME>POINTNAME>LABEL>BMP_IMAGE>BMP_COL>BMP_ROW", "G>P1>L1>Door.PNG>10>10",
                                    "G>P2>L2>HOOD.kxb>1>1", "G>P3>L3>broken.png>1>1"}));
    TKXProjectEditorForm form(f.settings);
    form.resize(800, 600);
    form.Open(f.dir.file("Pics.seq"));
    auto *image = form.findChild<QLabel *>("Image");
    ASSERT_NE(nullptr, image);
    for (auto [label, shown] : {std::pair{"L1", true}, {"L2", true}, {"L3", false}}) {
        // Finds the row id of the labelled characteristic, and RowOf turns it into a grid row; 0
        // is returned when no label matches.
        const int rowId = [&] {
            for (const TKXCharRow &r : form.Doc().Table.Rows())
                if (r[cfLabel] == label)
                    return r.RowId;
            return 0;
        }();
        form.CharsGrid()->setCurrentIndex(form.CharsModel()->index(form.CharsModel()->RowOf(rowId), 0));
        form.ShowCharImage();
        EXPECT_EQ(shown, !image->pixmap().isNull()) << label;
        // A picture that fails to load leaves the pixmap empty and shows the caption in its place.
        EXPECT_EQ(QString(shown ? "" : "Unable to load image file"), form.ImageCaption()->text()) << label;
    }
    // .kxb pictures are offered when a picture is chosen
    f.dialogs.Queue(TKXDialogAnswer::Cancel());
    form.BmpBtnClick();
    ASSERT_EQ(TKXDialogKind::OpenFileName, f.dialogs.Requests().last().Kind);
    // Details holds the offered file filter, which must list *.kxb.
    EXPECT_TRUE(f.dialogs.Requests().last().Details.contains("*.kxb"))
        << qPrintable(f.dialogs.Requests().last().Details);
}

TEST(KXProjectEditor, ProgressDialogBarsNestWithTheirRanges)
{
    // Bars stack in the order they are added, and each AddBar returns the index that Update and
    // Bars take.
    const TKXEditorProgress progress = ProgressDialogBars();
    const int files = progress.AddBar(3, "Files");
    const int lines = progress.AddBar(40, "Lines");
    ASSERT_NE(nullptr, ProgressDlg());
    EXPECT_EQ(2, ProgressDlg()->BarCount());
    EXPECT_TRUE(progress.Update(files, 1, "Door"));
    EXPECT_TRUE(progress.Update(lines, 25, "Door | G | L"));
    EXPECT_EQ(3, ProgressDlg()->Bars(files)->maximum());
    EXPECT_EQ(1, ProgressDlg()->Bars(files)->value());
    EXPECT_EQ(40, ProgressDlg()->Bars(lines)->maximum());
    EXPECT_EQ(25, ProgressDlg()->Bars(lines)->value());
    // RemoveBar takes off the last bar added; removing the last remaining one closes the dialog,
    // so ProgressDlg returns null.
    progress.RemoveBar();
    EXPECT_EQ(1, ProgressDlg()->BarCount());
    // an empty file's bar shows done, not busy
    const int empty = progress.AddBar(0, "Empty");
    // A range of 0 would make Qt's bar a busy indicator, so the maximum becomes 1.
    EXPECT_EQ(1, ProgressDlg()->Bars(empty)->maximum());
    progress.RemoveBar();
    progress.RemoveBar();
    EXPECT_EQ(nullptr, ProgressDlg());
}

TEST(KXProjectEditor, OpensCentredOnItsOwnerAndKeepsStoredBoundsOnTheScreen)
{
    EditorFixture f;
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(screen);
    owner.show();
    QRect first;
    {
        TKXProjectEditorForm form(f.settings, &owner);
        first = form.geometry();
        // Centred on the owner within 2 pixels, at least 760 by 520 or the whole available screen
        // when it is smaller.
        EXPECT_LE((first.center() - owner.frameGeometry().center()).manhattanLength(), 2);
        EXPECT_GE(first.width(), std::min(screen.width(), 760));
        EXPECT_GE(first.height(), std::min(screen.height(), 520));
        EXPECT_TRUE(screen.contains(first));
    }
    // Bounds stored far off the screen (a screen that is gone) come back onto it.
    {
        kx::TMemIniFile ini(KXLib::UserIniFileName());
        // Stored bounds far outside any screen must not place the form off the screen, and the
        // stored width of 100 is raised to the minimum.
        ini.WriteInteger("ProjectEditor", "Left", -30000);
        ini.WriteInteger("ProjectEditor", "Top", 40000);
        ini.WriteInteger("ProjectEditor", "Width", 100);
        ini.WriteInteger("ProjectEditor", "Height", 90);
        ini.UpdateFile();
    }
    TKXProjectEditorForm form(f.settings, &owner);
    EXPECT_TRUE(screen.contains(form.geometry())) << form.x() << "," << form.y();
    EXPECT_GE(form.width(), std::min(screen.width(), 760)) << "never smaller than the table needs";
}

TEST(KXProjectEditor, ToolButtonsShowPicturesWithHintsAndColumnsWordTitlesThatFit)
{
    EditorFixture f;
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Door.seq"));
    const QStringList tools{"AddCharBtn",    "DeleteTreeNodeCharsBtn", "CharUpBtn", "CharDownBtn",
                            "DeleteCharBtn", "UpdateSpecsBtn",         "UndoBtn",   "BmpBtn",
                            "BulletBtn"};
    for (const QString &name : tools) {
        auto *button = form.findChild<QToolButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_FALSE(button->icon().isNull()) << name.toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name.toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << name.toStdString();
    }
    TKXCharsModel *model = form.CharsModel();
    const QHeaderView *header = form.CharsGrid()->horizontalHeader();
    const QStringList fieldNames{"CHARID",    "PROJECT", "SHORTDESC", "SEQNAME", "GROUPNAME",
                                 "POINTNAME", "LABEL",   "FEATURE",   "BMP"};
    // Every column title must be a word, not a raw field name, and its section at least as wide as
    // the title's text in the header font.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_FALSE(fieldNames.contains(title)) << title.toStdString() << " is a word";
        EXPECT_GE(header->sectionSize(c), QFontMetrics(header->font()).horizontalAdvance(title)) << title.toStdString();
    }
    EXPECT_EQ(model->headerData(model->ColumnOf(cfGroupName), Qt::Horizontal, Qt::DisplayRole).toString(), "Group");
}

TEST(KXProjectEditor, AddingCharacteristicsTheProjectHasSaysSo)
{
    EditorFixture f;
    TKXProjectEditorForm form(f.settings);
    form.Open(f.dir.file("Door.seq"));
    const int before = form.Doc().Table.Count();
    // Both chosen Door characteristics are already in the project, so none is added and one
    // message gives their count.
    f.dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &d) {
        auto &dlg = static_cast<TKXFileCharsDlg &>(d);
        dlg.ComboSEQ()->setCurrentIndex(dlg.ComboSEQ()->findText("Door"));
        dlg.ListView()->topLevelItem(0)->setSelected(true);
        dlg.ListView()->topLevelItem(1)->setSelected(true);
        return int(QDialog::Accepted);
    }));
    form.AddCharBtnClick();
    EXPECT_EQ(form.Doc().Table.Count(), before);
    ASSERT_EQ(f.dialogs.Messages().size(), 1);
    EXPECT_EQ(f.dialogs.Messages().front(),
              "2 of the chosen characteristics are in the project already and were not added again.");
}

// A characteristic without a label would be lost when the project is read again: the
// label's editor says so and takes no empty text. After an edit the grid stays scrolled
// where it was.
TEST(KXProjectEditor, AnEmptyLabelIsRefusedAndTheGridKeepsItsScrollPosition)
{
    EditorFixture f;
    TKXProjectEditorForm form(f.settings);
    // Narrower than the columns, so the grid has a horizontal scroll range to keep.
    form.resize(500, 500); // narrower than the grid's columns
    form.Open(f.dir.file("Both.mseq"));
    form.show();
    QTableView *grid = form.CharsGrid();
    TKXCharsModel *model = form.CharsModel();
    ASSERT_GT(model->rowCount(), 0);
    const QModelIndex label = model->index(0, model->ColumnOf(cfLabel));
    const QString before = label.data(Qt::EditRole).toString();

    // A label of only spaces counts as empty; the model refuses it and keeps the old text.
    EXPECT_FALSE(model->setData(label, "  ", Qt::EditRole));
    EXPECT_EQ(model->index(0, model->ColumnOf(cfLabel)).data(Qt::EditRole).toString(), before);
    grid->setCurrentIndex(label);
    grid->edit(label);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // The cell editor's validator refuses empty text and shows the hint as its placeholder.
    EXPECT_FALSE(editor->hasAcceptableInput());
    EXPECT_EQ(editor->placeholderText(), "Every characteristic needs a label");
    editor->setText("L9");
    EXPECT_TRUE(editor->hasAcceptableInput());
    // The editor is closed with RevertModelCache, so the text typed into it is not written to the
    // model.
    emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);

    QScrollBar *across = grid->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    const QModelIndex cell = model->index(0, model->columnCount() - 1);
    grid->setCurrentIndex(cell);
    // Events are processed so that the grid is laid out before scrollTo measures the columns.
    QApplication::processEvents();
    grid->scrollTo(cell);
    const int scrolled = across->value();
    ASSERT_GT(scrolled, 0);
    // A change made through setData must keep both the scroll position and the current column.
    ASSERT_TRUE(model->setData(model->index(0, model->ColumnOf(cfFeature)), "Flush", Qt::EditRole));
    EXPECT_EQ(across->value(), scrolled);
    EXPECT_EQ(grid->currentIndex().column(), cell.column());
}
