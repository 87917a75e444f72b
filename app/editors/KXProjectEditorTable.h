#pragma once
// The characteristics table of the project editor: one row per characteristic of the
// project, kept in id order (SEQ name, group id, point id, characteristic id). The
// group, point and characteristic ids are order numbers only; the saved file carries
// them as row order.
//
// Every command that changes rows runs inside BeginCommand, which keeps a snapshot of
// the whole table: Undo brings back the table as it was before the last command, so a
// command that changes many rows is undone as a whole.
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The table's fields, in their defined order.
enum TKXCharField : int {
    cfGroupID, cfPointID, cfCharID, cfProject, cfShortDesc, cfSeqName, cfGroupName, cfPointName, cfLabel,
    cfFeature, cfGage, cfID, cfBmpImage, cfBmpCol, cfBmpRow, cfMinValue, cfMaxValue, cfNomValue,
    cfRMinValue, cfRMaxValue, cfBmLabelX, cfBmLabelY, cfAmbiguous, cfReadState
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
    const std::vector<TKXCharRow> &Rows() const { return m_rows; }
    int Count() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }

    // Appends a row (a new RowId is given) and returns its RowId. Call Sort() once the
    // rows of an operation are in.
    int Append(TKXCharRow row);
    // Re-establishes id order; rows of equal ids keep their order of arrival.
    void Sort();
    void Clear();

    // The position of the row with that RowId, or -1.
    int IndexOf(int rowId) const;
    TKXCharRow *Find(int rowId);
    // The RowIds of the rows the filter shows, in id order.
    std::vector<int> View(const TKXCharFilter &filter) const;
    // Removes the rows with those RowIds.
    void Remove(const std::vector<int> &rowIds);

    // Keeps the table as it is, so that Undo can bring it back.
    void BeginCommand();
    bool CanUndo() const { return !m_undo.empty(); }
    // Brings back the table of the last BeginCommand; false when there is none.
    bool Undo();
    void ClearUndo() { m_undo.clear(); }

private:
    std::vector<TKXCharRow> m_rows;
    std::vector<std::vector<TKXCharRow>> m_undo;
    int m_nextRowId = 1;
    mutable QHash<int, int> m_positions; // RowId -> position, rebuilt lazily
    mutable bool m_positionsValid = false;
};
