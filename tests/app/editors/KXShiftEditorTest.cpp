/*
 * Tests the shift-schema editor dialog against a Shifts.ini written to a temporary folder, where
 * each INI section is one schema and each line reads id=begin;end;name. SetUp writes the file and
 * builds the TKXShiftConfig that Open hands to every dialog. Tests drive the dialog by calling its
 * click handlers directly, then check the grid through GridRows and the disk through Stored, which
 * rereads the file with a fresh config. Prompts and messages go to the queued dialog service held
 * by the fixture, so answers are queued before a call and Messages or Requests are checked after
 * it.
 */
#include "app/editors/KXShiftEditor.h"

#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXDialogService.h"
#include "core/shifts/KXShift.h"
#include "core/common/ZelLang.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using KXDialogs::TKXDialogAnswer;

namespace {

// Three schemas in a fixed order, a Rounds row with an empty name, and night shifts that end past
// midnight; the CRLF text is also compared byte for byte to prove that nothing was written.
const QByteArray kShiftsIni = "[Shifts]\r\n"
                              "1=06:00;14:30;Early Shift\r\n"
                              "2=14:30;22:00;Late Shift\r\n"
                              "3=22:00;06:00;Night Shift\r\n"
                              "[Rounds]\r\n"
                              "1=06:00;08:13;\r\n"
                              "[Weekend]\r\n"
                              "A=06:00;18:00;Day\r\n"
                              "B=18:00;06:00;Night\r\n";

// Flattens rows in grid column order id,name,begin,end, which differs from the file's
// begin;end;name; for example, the first fixture row gives "1,Early Shift,06:00,14:30", and rows
// are joined by '|'.
QString Rows(const QList<TKXShiftRow> &rows)
{
    QStringList texts;
    for (const TKXShiftRow &r : rows)
        texts << QStringList{r.ID, r.Name, r.Begin, r.End}.join(',');
    return texts.join('|');
}

// The editor over Shifts.ini in a temporary folder, answering its questions from
// a queue.
class ShiftEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        // Message texts and header captions such as "End" and "Row 2: ..." are compared in
        // English.
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        path = dir.write("Shifts.ini", kShiftsIni);
        // The config is created only after the file exists, and it must exist before Open, which
        // passes *config by reference.
        config = std::make_unique<TKXShiftConfig>(path);
    }
    std::unique_ptr<TKXShiftEditorDlg> Open(const QString &current = {})
    {
        // The dialog keeps using the fixture's config, so the returned pointer must not outlive
        // the fixture.
        auto dialog = std::make_unique<TKXShiftEditorDlg>(*config, current);
        dialog->show();
        return dialog;
    }
    // The configuration as a fresh reader of the file sees it.
    QString Stored(const QString &schema) const
    {
        // Reading through a new config shows only what reached the disk, not the in-memory state
        // the dialog edits.
        TKXShiftConfig reread(path);
        return reread.ReadSectionValues(schema).join('|');
    }
    QStringList StoredSchemas() const { return TKXShiftConfig(path).ReadSections(); }
    // Takes a row as shown on screen: after moveSection(2, 0), visual row 1 maps to logical row 0,
    // which is shift 1.
    static void SetCell(TKXShiftEditorDlg &d, int visualRow, int column, const QString &text)
    {
        const int row = d.Grid()->verticalHeader()->logicalIndex(visualRow);
        d.Grid()->item(row, column)->setText(text);
    }

    kxtest::TempDir dir;
    QString path;
    std::unique_ptr<TKXShiftConfig> config;
    // Declared before scope, which is built from it; members are destroyed in reverse order, so
    // the scope goes before the queue it uses.
    KXDialogs::TKXQueuedDialogService dialogs;
    KXDialogs::TKXDialogServiceScope scope{dialogs};
};

TEST_F(ShiftEditor, OpensOnTheFirstSchemaWithoutWriting)
{
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), "Shifts");
    EXPECT_EQ(d->SectionsGroup()->Items().Count(), 3);
    EXPECT_EQ(d->SectionsGroup()->ItemIndex(), 0);
    EXPECT_EQ(d->CurrentSection(), "Shifts");
    // Columns id, name, begin, end; stored as id=begin;end;name.
    EXPECT_EQ(Rows(d->GridRows()), "1,Early Shift,06:00,14:30|2,Late Shift,14:30,22:00|3,Night Shift,22:00,06:00");
    EXPECT_EQ(d->Grid()->horizontalHeaderItem(3)->text(), "End");
    EXPECT_EQ(d->Grid()->columnWidth(0), 35);
    EXPECT_EQ(d->Grid()->columnWidth(2), 70);
    EXPECT_EQ(kxtest::readBytes(path), kShiftsIni);

    // A named schema opens on its own button: Weekend is the third section, index 2.
    auto named = Open("Weekend");
    EXPECT_EQ(named->SectionsGroup()->ItemIndex(), 2);
    EXPECT_EQ(Rows(named->GridRows()), "A,Day,06:00,18:00|B,Night,18:00,06:00");
}

TEST_F(ShiftEditor, SwitchingAndOKRoundTripEverySchema)
{
    auto d = Open();
    d->SectionsGroupButtonClicked(1);
    EXPECT_EQ(d->CurrentSection(), "Rounds");
    EXPECT_EQ(Rows(d->GridRows()), "1,,06:00,08:13");
    d->SectionsGroupButtonClicked(2);
    d->OKBtnClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The reference config is built from the fixture text in memory, so the comparison does not
    // depend on the file the dialog wrote.
    TKXShiftConfig original;
    original.SetStrings(QString::fromUtf8(kShiftsIni).split("\r\n", Qt::SkipEmptyParts));
    EXPECT_EQ(StoredSchemas(), original.ReadSections()); // schemas keep their order
    for (const QString &schema : original.ReadSections())
        EXPECT_EQ(Stored(schema), original.ReadSectionValues(schema).join('|')) << schema.toStdString();
}

TEST_F(ShiftEditor, MovedRowsAreSavedInTheOrderShown)
{
    auto d = Open();
    // Only the visual order changes; logical rows keep their indexes, so the save has to follow
    // the header's visual order.
    d->Grid()->verticalHeader()->moveSection(2, 0); // the night shift dragged to the top
    // After the move, visual row 1 holds shift 1, which is the row renamed here.
    SetCell(*d, 1, TKXShiftEditorDlg::colName, "Early");
    d->OKBtnClick();
    EXPECT_EQ(Stored("Shifts"), "3=22:00;06:00;Night Shift|1=06:00;14:30;Early|2=14:30;22:00;Late Shift");
}

TEST_F(ShiftEditor, DeletingShiftsWritesAndKeepsOneRow)
{
    auto d = Open();
    d->Grid()->verticalHeader()->moveSection(2, 0);
    // Visual row 1 after the move is logical row 0, that is shift 1.
    d->Grid()->setCurrentCell(d->Grid()->verticalHeader()->logicalIndex(1), 0); // shown second: shift 1
    d->DeleteShiftBtnClick();
    EXPECT_EQ(Rows(d->GridRows()), "3,Night Shift,22:00,06:00|2,Late Shift,14:30,22:00");
    // The deletion already reached the file, although OK was never clicked.
    EXPECT_EQ(Stored("Shifts"), "3=22:00;06:00;Night Shift|2=14:30;22:00;Late Shift");

    // Deleting the only shift leaves one blank row in the grid and removes Rounds from the file.
    d->SectionsGroupButtonClicked(1); // Rounds: one shift
    d->Grid()->setCurrentCell(0, 0);
    d->DeleteShiftBtnClick();
    EXPECT_EQ(d->Grid()->rowCount(), 1);
    EXPECT_TRUE(d->GridRows().first().IsEmpty());
    // A schema without shifts is not stored.
    EXPECT_EQ(StoredSchemas(), QStringList({"Shifts", "Weekend"}));
}

TEST_F(ShiftEditor, RowsThatCannotBeStoredAreRefusedNamingTheRow)
{
    struct Case
    {
        QList<TKXShiftRow> rows;
        QString message;
    };
    const TKXShiftRow early{"1", "Early", "06:00", "14:30"};
    // Times with seconds and one-digit hours pass, and a blank row is skipped.
    const Case cases[] = {
        {{early, {"2", "Late", "14:30", "22:00:00"}}, ""},
        {{early, {}, {"2", "", "6:00", "7:00"}}, ""}, // blank rows are skipped; names may be empty
        {{early, {"1", "Again", "14:30", "22:00"}}, "Row 2: the ID \"1\" is used twice."},
        {{early, {"", "Late", "14:30", "22:00"}}, "Row 2: the shift has no ID."},
        {{early, {"2", "Late", "25:00", "22:00"}}, "Row 2: \"25:00\" is not a time of day (h:mm or h:mm:ss)."},
        {{{"1", "Early", "06:00", "6h"}}, "Row 1: \"6h\" is not a time of day (h:mm or h:mm:ss)."},
        {{{"1", "Early", "", "14:30"}}, "Row 1: \"\" is not a time of day (h:mm or h:mm:ss)."},
        {{{"a=b", "Early", "06:00", "14:30"}},
         "Row 1: the ID \"a=b\" must not contain \"=\", \";\", \"[\", \"]\" or line breaks."},
        {{{"[x]", "Early", "06:00", "14:30"}},
         "Row 1: the ID \"[x]\" must not contain \"=\", \";\", \"[\", \"]\" or line breaks."},
        {{{"1", "Early;Late", "06:00", "14:30"}}, "Row 1: the name must not contain \";\" or line breaks."},
        {{{"1", "Early\nLate", "06:00", "14:30"}}, "Row 1: the name must not contain \";\" or line breaks."},
    };
    // An empty string means the rows are accepted; otherwise only the first problem is returned,
    // with its row numbered from 1.
    for (const Case &c : cases)
        EXPECT_EQ(TKXShiftEditorDlg::CheckShiftRows(c.rows), c.message) << Rows(c.rows).toStdString();
    // IDs clash regardless of letter case: "A" and "a" collide, so the message names row 3.
    EXPECT_EQ(TKXShiftEditorDlg::CheckShiftRows(
                  {{"1", "x", "06:00", "14:30"}, {"A", "y", "1:00", "2:00"}, {"a", "z", "3:00", "4:00"}}),
              "Row 3: the ID \"a\" is used twice.");
}

TEST_F(ShiftEditor, RefusedRowsKeepTheDialogTheSchemaAndTheFile)
{
    auto d = Open();
    // Visual row 1 is the late shift, whose begin becomes an hour that does not exist.
    SetCell(*d, 1, TKXShiftEditorDlg::colBegin, "25:00");
    d->OKBtnClick();
    EXPECT_EQ(d->result(), 0); // still open
    ASSERT_EQ(dialogs.Messages().size(), 1);
    EXPECT_TRUE(dialogs.Messages().first().startsWith("Row 2: \"25:00\""));
    // A click on another schema is refused too: the selection goes back.
    TzelButtonGroup *group = d->SectionsGroup();
    // The real button is hit with the mouse at an offset inside its rectangle, so the group's own
    // click handling runs instead of a direct slot call.
    const TRect weekend = group->GetButtonRect(2);
    QTest::mouseClick(group->viewport(), Qt::LeftButton, {}, QPoint(weekend.Left + 20, weekend.Top + 10));
    EXPECT_EQ(d->CurrentSection(), "Shifts");
    EXPECT_EQ(d->SectionsGroup()->ItemIndex(), 0);
    // The refused switch adds a second message to the one from OK.
    EXPECT_EQ(dialogs.Messages().size(), 2);
    EXPECT_EQ(kxtest::readBytes(path), kShiftsIni);
}

TEST_F(ShiftEditor, TextStillBeingTypedIsStored)
{
    auto d = Open();
    QTableWidget *grid = d->Grid();
    grid->setCurrentCell(0, TKXShiftEditorDlg::colName);
    // Opens an inline editor whose text is not yet committed to the item; OK must take the
    // editor's text before it reads the rows.
    grid->editItem(grid->item(0, TKXShiftEditorDlg::colName));
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Morning");
    d->OKBtnClick();
    // Section 0 of the stored list is the first line, shift 1.
    EXPECT_EQ(Stored("Shifts").section('|', 0, 0), "1=06:00;14:30;Morning");
}

TEST_F(ShiftEditor, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    // The folder "missing" does not exist, so the save fails; the config is filled with SetStrings
    // instead of being read from disk.
    TKXShiftConfig unwritable(dir.file("missing/Shifts.ini"));
    unwritable.SetStrings(QString::fromUtf8(kShiftsIni).split("\r\n", Qt::SkipEmptyParts));
    TKXShiftEditorDlg d(unwritable, QString());
    d.OKBtnClick();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(dialogs.Messages().size(), 1);
}

TEST_F(ShiftEditor, AddingASchema)
{
    auto d = Open();
    // The surrounding spaces are trimmed: the schema is named "Night".
    dialogs.Queue(TKXDialogAnswer::Input("  Night  "));
    d->AddSectionBtnClick();
    EXPECT_EQ(dialogs.Requests().first().Caption, "New");
    EXPECT_EQ(dialogs.Requests().first().Text, "Configuration");
    EXPECT_EQ(d->CurrentSection(), "Night");
    EXPECT_EQ(d->SectionsGroup()->ItemIndex(), 3);
    // A new schema starts with one blank row and is not written until a shift is filled in.
    EXPECT_EQ(d->Grid()->rowCount(), 1);
    EXPECT_FALSE(StoredSchemas().contains("Night")); // not before it has a shift
    SetCell(*d, 0, TKXShiftEditorDlg::colID, "N");
    SetCell(*d, 0, TKXShiftEditorDlg::colBegin, "22:00");
    SetCell(*d, 0, TKXShiftEditorDlg::colEnd, "06:00");
    d->AddShiftBtnClick();
    EXPECT_EQ(d->Grid()->rowCount(), 2);
    d->OKBtnClick();
    // An empty name is stored as nothing after the last ';'.
    EXPECT_EQ(Stored("Night"), "N=22:00;06:00;");

    // An existing name (in any letter case) changes nothing, silently; a name that
    // would break the file is refused with a message.
    auto again = Open("Night");
    dialogs.Clear();
    // "shifts" matches the existing "Shifts" without regard to case, so nothing changes and no
    // message is shown.
    dialogs.Queue(TKXDialogAnswer::Input("shifts"));
    again->AddSectionBtnClick();
    EXPECT_EQ(again->SectionsGroup()->Items().Count(), 4);
    EXPECT_EQ(again->CurrentSection(), "Night");
    EXPECT_TRUE(dialogs.Messages().isEmpty());
    // Brackets, an empty name and a line break are each refused with one message, four in all.
    for (const char *bad : {"[x", "a]", "", "two\nlines"}) {
        dialogs.Queue(TKXDialogAnswer::Input(bad));
        again->AddSectionBtnClick();
    }
    EXPECT_EQ(dialogs.Messages().size(), 4);
    EXPECT_EQ(again->SectionsGroup()->Items().Count(), 4);
}

TEST_F(ShiftEditor, ANewSchemaNameIsTakenBeforeItHasAShift)
{
    auto d = Open();
    // The second "Night" and "NIGHT" are rejected while Night still exists only in the dialog, so
    // a single schema is added.
    for (const char *name : {"Night", "Night", "NIGHT"}) {
        dialogs.Queue(TKXDialogAnswer::Input(name));
        d->AddSectionBtnClick();
    }
    EXPECT_EQ(d->SectionsGroup()->Items().Count(), 4);
    EXPECT_EQ(d->CurrentSection(), "Night");
    EXPECT_EQ(d->SectionsGroup()->ItemIndex(), 3);
    SetCell(*d, 0, TKXShiftEditorDlg::colID, "N");
    SetCell(*d, 0, TKXShiftEditorDlg::colBegin, "22:00");
    SetCell(*d, 0, TKXShiftEditorDlg::colEnd, "06:00");
    d->OKBtnClick();
    EXPECT_EQ(Stored("Night"), "N=22:00;06:00;");
}

TEST_F(ShiftEditor, DeletingSchemas)
{
    // Each deletion is written at once; afterwards, the button now at the same place is selected,
    // or the last one if none is there.
    auto d = Open("Rounds");
    d->DeleteSectionBtnClick();
    EXPECT_EQ(StoredSchemas(), QStringList({"Shifts", "Weekend"}));
    EXPECT_EQ(d->CurrentSection(), "Weekend"); // the button now at the same place
    d->DeleteSectionBtnClick();
    EXPECT_EQ(d->CurrentSection(), "Shifts"); // else the last
    d->DeleteSectionBtnClick();
    EXPECT_EQ(d->SectionsGroup()->Items().Count(), 0);
    EXPECT_EQ(d->CurrentSection(), "");
    // With no schemas left, the grid shows one disabled blank row and schema deletion is disabled,
    // yet OK still accepts.
    EXPECT_EQ(d->Grid()->rowCount(), 1);
    EXPECT_TRUE(d->GridRows().first().IsEmpty());
    EXPECT_FALSE(d->Grid()->isEnabled());
    EXPECT_FALSE(d->DeleteSectionBtn()->isEnabled());
    EXPECT_TRUE(StoredSchemas().isEmpty());
    d->OKBtnClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(ShiftEditor, EditShiftConfigReturnsTheSchemaShownAtOK)
{
    // The Acting answer receives the dialog that EditShiftConfig opens through the service and
    // drives it; its return value is taken as the dialog's result.
    dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &dialog) {
        auto &editor = static_cast<TKXShiftEditorDlg &>(dialog);
        editor.SectionsGroupButtonClicked(2);
        editor.OKBtnClick();
        return editor.result();
    }));
    QString current;
    // Accepting returns true and writes the schema shown at OK back into current.
    EXPECT_TRUE(EditShiftConfig(*config, current));
    EXPECT_EQ(current, "Weekend");
    // Closed without OK.
    dialogs.Queue(TKXDialogAnswer::Cancel());
    current.clear();
    EXPECT_FALSE(EditShiftConfig(*config, current));
    EXPECT_EQ(current, "");
}

TEST_F(ShiftEditor, EveryWidgetCarriesAnObjectNameAndItRenders)
{
    auto d = Open();
    // A failure names the widget's class and its parent's object name.
    for (const QWidget *widget : d->findChildren<QWidget *>())
        EXPECT_FALSE(widget->objectName().isEmpty())
            << widget->metaObject()->className() << " in " << widget->parent()->objectName().toStdString();
    QCoreApplication::processEvents();                           // pending layout of the grid's scroll bars
    EXPECT_FALSE(d->Grid()->horizontalScrollBar()->isVisible()); // the columns fill the grid
    // The screenshot is written to the working folder and is not compared against anything.
    d->grab().save(QDir::currentPath() + "/KXShiftEditor.png");
}

} // namespace
