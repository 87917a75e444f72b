#pragma once
// The characteristics table of the project editor: one row per characteristic of the
// project, kept in id order (SEQ name, group id, point id, characteristic id). The
// group, point and characteristic ids are order numbers only; the saved file carries
// them as row order.
//
// Every command that changes rows runs inside a TCommand (BeginCommand). While it runs,
// the table keeps the rows as they were before their first change; when it ends, only
// what the command changed is kept for Undo: the fields it changed, the rows it
// removed and, when it reordered rows, the old order as runs of the new. Undo then
// brings back the table as it was before the command, however many rows it changed,
// and a cell edit costs the undo history a few dozen bytes, not a copy of the table.
// The history is held within a budget of bytes: the oldest commands are forgotten
// first, and the newest is always kept. A command left by an exception is rolled
// back at once, so a failed command leaves the table exactly as it was.
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <deque>
#include <optional>
#include <vector>

// The table's fields, in their defined order.
enum TKXCharField : int {
    cfGroupID,
    cfPointID,
    cfCharID,
    cfProject,
    cfShortDesc,
    cfSeqName,
    cfGroupName,
    cfPointName,
    cfLabel,
    cfFeature,
    cfGage,
    cfID,
    cfBmpImage,
    cfBmpCol,
    cfBmpRow,
    cfMinValue,
    cfMaxValue,
    cfNomValue,
    cfRMinValue,
    cfRMaxValue,
    cfBmLabelX,
    cfBmLabelY,
    cfAmbiguous,
    cfReadState
};
inline constexpr int CharFieldCount = cfReadState + 1;

namespace KXProjectEditor {
// The field's name ("GROUPID" …); empty outside the range.
QString CharFieldName(int field);
// The field of that name, letter case ignored; nothing when there is none.
std::optional<TKXCharField> CharFieldByName(const QString &name);
// True for the fields holding integers (an empty text is a missing value).
bool IsIntegerField(int field);
// The column names of the project file, in file order; empty outside 0..18.
QString ProjectFieldName(int index);
// The table field written in project file column `index` (0..18).
TKXCharField ProjectField(int index);
inline constexpr int ProjectFieldCount = 19;
} // namespace KXProjectEditor

// Where a row was read from and how that file named it: the layout file beside the
// file keys the row's objects by these names, whatever the editor makes of them.
struct TKXRowOrigin
{
    QString FileBaseName; // the file read, without folder and extension
    QString SeqName;
    QString GroupName;
    QString PointName;

    friend bool operator==(const TKXRowOrigin &, const TKXRowOrigin &) = default;
};

struct TKXCharRow
{
    int RowId = 0; // stable identity within one table, never shown or saved
    int GroupID = 0;
    int PointID = 0;
    int CharID = 0;
    int Ambiguous = 0;
    int ReadState = 0;
    // The text fields; integer fields such as BMP_COL hold their decimal text (empty when
    // missing). The five fields above are not held here.
    std::array<QString, CharFieldCount> Text;
    // Set when the row is read, never changed.
    TKXRowOrigin Origin;

    const QString &operator[](TKXCharField f) const { return Text[f]; }
    QString &operator[](TKXCharField f) { return Text[f]; }
    // The value of any field as text (ids as decimal).
    QString Value(TKXCharField f) const;

    friend bool operator==(const TKXCharRow &, const TKXCharRow &) = default;
};

// Which rows a tree node shows: a name that is set must match exactly.
struct TKXCharFilter
{
    std::optional<QString> SeqName;
    std::optional<QString> GroupName;
    std::optional<QString> PointName;

    bool Matches(const TKXCharRow &row) const;
    bool IsEmpty() const { return !SeqName && !GroupName && !PointName; }
};

class TKXCharTable
{
public:
    // The undo history is kept within this many bytes (the newest command always stays).
    static constexpr qsizetype DefaultUndoBudget = 64 * 1024 * 1024;

    TKXCharTable() = default;
    // A copy has the rows and the undo history, not a running command.
    TKXCharTable(const TKXCharTable &other);
    TKXCharTable &operator=(const TKXCharTable &other);
    TKXCharTable(TKXCharTable &&other) noexcept = default;
    TKXCharTable &operator=(TKXCharTable &&other) noexcept = default;
    ~TKXCharTable() = default;

    const std::vector<TKXCharRow> &Rows() const { return m_rows; }
    int Count() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }

    // Appends a row (a new RowId is given) and returns its RowId. Call Sort() once the
    // rows of an operation are in.
    int Append(TKXCharRow row);
    // Re-establishes id order; rows of equal ids keep their order of arrival.
    void Sort();
    // Empties the table and its undo history.
    void Clear();

    // The position of the row with that RowId, or -1.
    int IndexOf(int rowId) const;
    const TKXCharRow *Find(int rowId) const;
    // The row with that RowId, to be changed; nullptr when there is none. Valid until
    // the next Append, Sort or Remove. Outside a command a change cannot be undone,
    // so it ends the undo history.
    TKXCharRow *Edit(int rowId);
    // The RowIds of the rows the filter shows, in id order.
    std::vector<int> View(const TKXCharFilter &filter) const;
    // Removes the rows with those RowIds.
    void Remove(const std::vector<int> &rowIds);

    // One undoable change of the table, from its construction to its end. An
    // exception that leaves the scope rolls the table back to where it began.
    class TCommand
    {
    public:
        explicit TCommand(TKXCharTable &table);
        ~TCommand();
        TCommand(const TCommand &) = delete;
        TCommand &operator=(const TCommand &) = delete;

    private:
        TKXCharTable &m_table;
        bool m_outer;     // a command inside another is part of it
        int m_exceptions; // uncaught at the start: more at the end means unwinding
    };
    [[nodiscard]] TCommand BeginCommand() { return TCommand(*this); }

    bool CanUndo() const;
    // Brings back the table as it was before the last command; false when there is none.
    bool Undo();
    void ClearUndo();
    // What the undo history holds, in bytes (an estimate of the memory it keeps).
    qsizetype UndoBytes() const { return m_undoBytes; }
    int UndoCount() const { return int(m_undo.size()); }
    void SetUndoBudget(qsizetype bytes);

private:
    // One changed field of a row that is still there: its value before the command.
    struct TFieldChange
    {
        int RowId;
        int Field;
        int Number; // the fields held as numbers (GROUPID …)
        QString Text;
    };
    // A run of the order before the command: rows of the table after it (from its
    // position Start on), or rows the command removed (from Removed[Start] on).
    struct TOrderRun
    {
        bool Removed;
        int Start;
        int Length;
    };
    struct TUndoStep
    {
        std::vector<TOrderRun> Order;
        std::vector<TKXCharRow> Removed;
        std::vector<TFieldChange> Changes;
        int CountAfter = 0;
        qsizetype Bytes = 0;
        bool IsEmpty() const;
    };
    // What a running command has seen so far.
    struct TPending
    {
        std::vector<int> Order;        // the RowIds before the command, in order
        QHash<int, TKXCharRow> Before; // rows as they were before their first change
        int FirstNewRowId;             // rows from this RowId on were added by the command
    };
    void StartCommand();
    void EndCommand();
    void RollBack();
    TUndoStep TakeStep();
    bool Apply(TUndoStep &step);
    void KeepWithinBudget();
    void BeforeChange(const TKXCharRow &row);

    std::vector<TKXCharRow> m_rows;
    std::deque<TUndoStep> m_undo;
    qsizetype m_undoBytes = 0;
    qsizetype m_undoBudget = DefaultUndoBudget;
    std::optional<TPending> m_pending; // the running command
    int m_nextRowId = 1;
    mutable QHash<int, int> m_positions; // RowId -> position, rebuilt lazily
    mutable bool m_positionsValid = false;
};
