#pragma once
// The shift schema editor: one button per schema of the shift configuration on
// the left, the shifts of the schema shown in a grid on the right (id, name,
// begin, end; rows can be moved by dragging their header).
//
// The configuration file is written at every switch of schema, at the deletion
// of a schema or a shift, and at OK. There is no Cancel: closing the window keeps
// what was written and drops only unsaved edits of the schema in the grid.
//
// Before anything is written the grid is checked: a shift needs an id, unique
// within its schema and free of the characters that would break the file, and
// begin and end must read as times of day. A problem is shown with the row it
// is in, the dialog stays open and nothing of the schema is written.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QToolButton;
class TKXShiftConfig;
class TzelButtonGroup;

// One grid row as the user sees it.
struct TKXShiftRow
{
    QString ID;
    QString Name;
    QString Begin;
    QString End;

    bool IsEmpty() const { return ID.isEmpty() && Name.isEmpty() && Begin.isEmpty() && End.isEmpty(); }
    friend bool operator==(const TKXShiftRow &, const TKXShiftRow &) = default;
};

class TKXShiftEditorDlg : public QDialog
{
    Q_OBJECT

public:
    enum TGridColumn { colID, colName, colBegin, colEnd, ColumnCount };
    static constexpr int DefaultColWidth = 70;

    // `Config` is not owned and must outlive the dialog.
    TKXShiftEditorDlg(TKXShiftConfig &Config, const QString &CurrentSection, QWidget *parent = nullptr);

    // The schema shown in the grid; empty when there is none.
    const QString &CurrentSection() const { return m_currentSection; }

    TzelButtonGroup *SectionsGroup() const { return m_sectionsGroup; }
    QTableWidget *Grid() const { return m_grid; }
    QToolButton *AddSectionBtn() const { return m_addSectionBtn; }
    QToolButton *DeleteSectionBtn() const { return m_deleteSectionBtn; }
    QToolButton *AddShiftBtn() const { return m_addShiftBtn; }
    QToolButton *DeleteShiftBtn() const { return m_deleteShiftBtn; }
    QPushButton *OKBtn() const { return m_okBtn; }

    // The grid's rows in the order they are shown (after any moves).
    QList<TKXShiftRow> GridRows() const;

    // The first problem of the rows that keeps them from being stored, as the
    // message to show (rows numbered from 1 as shown); empty when they are fine.
    static QString CheckShiftRows(const QList<TKXShiftRow> &rows);
    // The problem with a new schema name; empty when it can be one.
    static QString CheckSchemaName(const QString &name);

    void AddSectionBtnClick();
    void DeleteSectionBtnClick();
    void AddShiftBtnClick();
    void DeleteShiftBtnClick();
    void SectionsGroupButtonClicked(int Index);
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadSchema(const QString &Section);
    // Checks the grid and writes it as the schema `Section`, then the file. False
    // (with a message shown) when the rows are refused or the file fails.
    bool SaveSchema(const QString &Section);
    void DeleteShift(int Row);
    void DeleteSchema(const QString &Section);
    void ClearShifts();
    void FillSchemas();
    void TranslateForm();
    // Writes the configuration to its file; false with a message when that fails.
    bool UpdateFile();
    void SetGridRows(const QList<TKXShiftRow> &rows);
    void CommitGridEdit();
    void SetColumnWidths();
    // The controls that need a schema to act on.
    void UpdateControls();
    void ShowMessage(const QString &Msg);
    // Whether a schema button has this name, letter case aside.
    bool HasSchemaButton(const QString &name) const;

    TKXShiftConfig &m_config;
    QString m_currentSection;
    // A refused switch of schema: the button group's selection goes back to the
    // schema in the grid once the group has moved it.
    bool m_revertSelection = false;
    bool m_columnsSet = false;

    TzelButtonGroup *m_sectionsGroup;
    QToolButton *m_addSectionBtn;
    QToolButton *m_deleteSectionBtn;
    QTableWidget *m_grid;
    QToolButton *m_addShiftBtn;
    QToolButton *m_deleteShiftBtn;
    QPushButton *m_okBtn;
};

// Runs the editor over `Config` through the dialog service. True for OK:
// `CurrentSection` is then the schema shown at closing, and the configuration
// file holds every schema as edited.
bool EditShiftConfig(TKXShiftConfig &Config, QString &CurrentSection);
