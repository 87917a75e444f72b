/*
 * Holds the characteristics table in memory as a vector of rows, and maps field names to fields
 * both ways and project file columns to table fields. Each appended row gets a RowId from a
 * running counter. Every call that changes the row vector marks the RowId-to-position hash stale,
 * and IndexOf rebuilds it on the next lookup. BeginCommand pushes a full copy of the rows, and
 * Undo restores it. A pointer from Find points into the row vector, so a later Append, Sort,
 * Remove, Clear or Undo can leave it pointing at another row or at nothing.
 */
#include "app/editors/KXProjectEditorTable.h"

#include <algorithm>

namespace {

// Indexed by TKXCharField, so the names must stay in the enum's order; CharFieldName and
// CharFieldByName both read this table.
const char *const kFieldNames[CharFieldCount] = {
    "GROUPID", "POINTID", "CHARID", "PROJECT", "SHORTDESC", "SEQNAME", "GROUPNAME", "POINTNAME",
    "LABEL", "FEATURE", "GAGE", "ID", "BMP_IMAGE", "BMP_COL", "BMP_ROW", "MIN_VALUE", "MAX_VALUE",
    "NOM_VALUE", "RMIN_VALUE", "RMAX_VALUE", "BMLABELX", "BMLABELY", "AMBIGUOUS", "READSTATE"};

// Position i is project file column i, and ProjectFieldName and ProjectField both go through it;
// for example, column 0 is SEQNAME and column 18 is GAGE.
const TKXCharField kProjectFields[KXProjectEditor::ProjectFieldCount] = {
    cfSeqName, cfProject, cfGroupName, cfPointName, cfLabel, cfFeature, cfMinValue, cfNomValue, cfMaxValue,
    cfRMinValue, cfRMaxValue, cfBmpImage, cfBmpCol, cfBmpRow, cfBmLabelX, cfBmLabelY, cfShortDesc, cfID, cfGage};

// This is the ordering used by Sort. The SEQ name is compared first as text, case-sensitive, and
// then the three ids are compared as numbers. Rows equal in all four compare equal, and
// stable_sort keeps their arrival order.
bool IdLess(const TKXCharRow &a, const TKXCharRow &b)
{
    if (int c = a.Text[cfSeqName].compare(b.Text[cfSeqName]); c != 0)
        return c < 0;
    if (a.GroupID != b.GroupID)
        return a.GroupID < b.GroupID;
    if (a.PointID != b.PointID)
        return a.PointID < b.PointID;
    return a.CharID < b.CharID;
}

} // namespace

namespace KXProjectEditor {

QString CharFieldName(int field)
{
    return field >= 0 && field < CharFieldCount ? QString::fromLatin1(kFieldNames[field]) : QString();
}

std::optional<TKXCharField> CharFieldByName(const QString &name)
{
    // Searches all 24 names in turn, so "groupid" and "GroupID" both give cfGroupID.
    for (int f = 0; f < CharFieldCount; ++f)
        if (name.compare(QLatin1String(kFieldNames[f]), Qt::CaseInsensitive) == 0)
            return TKXCharField(f);
    return std::nullopt;
}

bool IsIntegerField(int field)
{
    switch (field) {
    case cfGroupID: case cfPointID: case cfCharID: case cfBmpCol: case cfBmpRow:
    case cfBmLabelX: case cfBmLabelY: case cfAmbiguous: case cfReadState:
        return true;
    default:
        return false;
    }
}

QString ProjectFieldName(int index)
{
    return index >= 0 && index < ProjectFieldCount ? CharFieldName(kProjectFields[index]) : QString();
}

TKXCharField ProjectField(int index)
{
    return kProjectFields[index];
}

} // namespace KXProjectEditor

QString TKXCharRow::Value(TKXCharField f) const
{
    switch (f) {
    case cfGroupID: return QString::number(GroupID);
    case cfPointID: return QString::number(PointID);
    case cfCharID: return QString::number(CharID);
    case cfAmbiguous: return QString::number(Ambiguous);
    case cfReadState: return QString::number(ReadState);
    // Every other field is read from its text slot; the five fields above come from the int
    // members instead.
    default: return Text[f];
    }
}

bool TKXCharFilter::Matches(const TKXCharRow &row) const
{
    // An unset name matches any row, so an empty filter matches every row.
    return (!SeqName || row.Text[cfSeqName] == *SeqName) && (!GroupName || row.Text[cfGroupName] == *GroupName) &&
           (!PointName || row.Text[cfPointName] == *PointName);
}

int TKXCharTable::Append(TKXCharRow row)
{
    // The counter only grows and neither Clear nor Undo resets it, so an id that has been handed
    // out is not given to another row of this table.
    row.RowId = m_nextRowId++;
    m_rows.push_back(std::move(row));
    m_positionsValid = false;
    return m_rows.back().RowId;
}

void TKXCharTable::Sort()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), IdLess);
    m_positionsValid = false;
}

void TKXCharTable::Clear()
{
    m_rows.clear();
    m_positionsValid = false;
}

int TKXCharTable::IndexOf(int rowId) const
{
    if (!m_positionsValid) {
        m_positions.clear();
        m_positions.reserve(int(m_rows.size()));
        for (int i = 0; i < int(m_rows.size()); ++i)
            m_positions.insert(m_rows[i].RowId, i);
        m_positionsValid = true;
    }
    // Looking up an unknown or removed RowId gives -1.
    return m_positions.value(rowId, -1);
}

TKXCharRow *TKXCharTable::Find(int rowId)
{
    const int i = IndexOf(rowId);
    return i < 0 ? nullptr : &m_rows[i];
}

std::vector<int> TKXCharTable::View(const TKXCharFilter &filter) const
{
    std::vector<int> ids;
    for (const TKXCharRow &row : m_rows)
        if (filter.Matches(row))
            ids.push_back(row.RowId);
    return ids;
}

void TKXCharTable::Remove(const std::vector<int> &rowIds)
{
    if (rowIds.empty())
        return;
    // The ids are put in a set so each row costs one lookup; duplicate ids and unknown ids do no
    // harm.
    QSet<int> gone(rowIds.begin(), rowIds.end());
    std::erase_if(m_rows, [&](const TKXCharRow &r) { return gone.contains(r.RowId); });
    m_positionsValid = false;
}

void TKXCharTable::BeginCommand()
{
    // Copies every row, so each command costs a full copy of the table, and the stack grows until
    // ClearUndo is called.
    m_undo.push_back(m_rows);
}

bool TKXCharTable::Undo()
{
    if (m_undo.empty())
        return false;
    // The RowIds come back with the rows while m_nextRowId is left alone, so rows added later
    // still get ids not held by any restored row.
    m_rows = std::move(m_undo.back());
    m_undo.pop_back();
    m_positionsValid = false;
    return true;
}
