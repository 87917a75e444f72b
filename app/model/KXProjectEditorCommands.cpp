// The editing commands of the project editor. Each one runs as one command of the
// table (BeginCommand), so Undo reverts it as a whole, and leaves the table in id order.
#include "app/model/KXProjectEditorDoc.h"

#include "core/platform/KXLibConvert.h"

#include <QSet>
#include <algorithm>

namespace {

// The distinct names in order of first appearance, letter case ignored.
QStringList DistinctNames(const std::vector<const TKXCharRow *> &rows, TKXCharField field)
{
    // The first spelling seen is the one listed: rows with "Left" and then "LEFT" give ["Left"].
    QStringList names;
    QSet<QString> seen;
    for (const TKXCharRow *row : rows)
        if (!seen.contains((*row)[field].toLower())) {
            seen.insert((*row)[field].toLower());
            names << (*row)[field];
        }
    return names;
}

int IndexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A typed "*" stands for the empty name; any other text is kept as typed.
QString StoredName(const QString &typed) { return typed == QLatin1String("*") ? QString() : typed; }

// The names numbered from 1 in their order after moving one from `from` to `to`,
// looked up without regard to case.
QHash<QString, int> NumberedAfterMove(QStringList names, int from, int to)
{
    // Example: [A, B, C] with from 0 and to 2 becomes [B, C, A], numbered b 1, c 2, a 3; the keys
    // are lower case, so every spelling of a name gets the same number.
    names.move(from, to);
    QHash<QString, int> ids;
    for (int k = 0; k < names.size(); ++k)
        ids.insert(names[k].toLower(), k + 1);
    return ids;
}

} // namespace

TKXCharFilter TKXTreeNodeRef::Filter() const
{
    TKXCharFilter f;
    // Levels build on each other: a point node filters by its SEQ, group and point, while the root
    // sets no name.
    if (Level >= 1)
        f.SeqName = SeqName;
    if (Level >= 2)
        f.GroupName = GroupName;
    if (Level >= 3)
        f.PointName = PointName;
    return f;
}

bool TKXProjectDoc::MoveChar(int rowId, bool down)
{
    const int i = Table.IndexOf(rowId);
    if (i < 0)
        return false;
    const int j = down ? i + 1 : i - 1;
    if (j < 0 || j >= Table.Count())
        return false;
    const TKXCharRow &a = Table.Rows()[i];
    const TKXCharRow &b = Table.Rows()[j];
    // Only rows of the same SEQ, group and point swap, with names compared by exact case; the
    // first or last row, or a neighbour from another point, is refused.
    if (a[cfSeqName] != b[cfSeqName] || a[cfGroupName] != b[cfGroupName] || a[cfPointName] != b[cfPointName])
        return false;
    // Begun only after every check, so a refused move returns before any command is opened.
    const auto command = Table.BeginCommand();
    // Swapping keeps the ids distinct even where deletions left gaps.
    TKXCharRow *ra = Table.Edit(rowId);
    TKXCharRow *rb = Table.Edit(Table.Rows()[j].RowId);
    std::swap(ra->CharID, rb->CharID);
    // Sorting restores id order after the swap, so the two rows change places in the table.
    Table.Sort();
    return true;
}

bool TKXProjectDoc::DeleteRows(const std::vector<int> &rowIds)
{
    // An empty list opens no command and gives false.
    if (rowIds.empty())
        return false;
    const auto command = Table.BeginCommand();
    Table.Remove(rowIds);
    return true;
}

bool TKXProjectDoc::DeleteView(const TKXCharFilter &filter) { return DeleteRows(Table.View(filter)); }

bool TKXProjectDoc::MoveGroup(const QString &group, const QString &target)
{
    std::vector<const TKXCharRow *> all;
    for (const TKXCharRow &row : Table.Rows())
        all.push_back(&row);
    // Names are gathered over the whole table, so every row's GroupID is renumbered from 1 in the
    // new order, not just the two groups' rows; names differing only in case share one id.
    QStringList names = DistinctNames(all, cfGroupName);
    const int from = IndexOfName(names, group);
    const int to = IndexOfName(names, target);
    if (from < 0 || to < 0)
        return false;
    const auto command = Table.BeginCommand();
    const QHash<QString, int> ids = NumberedAfterMove(names, from, to);
    for (const TKXCharRow &row : Table.Rows())
        Table.Edit(row.RowId)->GroupID = ids.value(row[cfGroupName].toLower());
    Table.Sort();
    return true;
}

bool TKXProjectDoc::MovePoint(const QString &sourceGroup, const QString &point, const QString &targetGroup,
                              const QString &targetPoint)
{
    // Points move only within their own group, compared by exact case here while the rows below
    // are matched ignoring case; a point dropped on itself changes nothing.
    if (targetGroup != sourceGroup || targetPoint == point)
        return false;
    std::vector<const TKXCharRow *> rows;
    for (const TKXCharRow &row : Table.Rows())
        if (row[cfGroupName].compare(sourceGroup, Qt::CaseInsensitive) == 0)
            rows.push_back(&row);
    QStringList names = DistinctNames(rows, cfPointName);
    const int from = IndexOfName(names, point);
    const int to = IndexOfName(names, targetPoint);
    if (from < 0 || to < 0)
        return false;
    const auto command = Table.BeginCommand();
    const QHash<QString, int> ids = NumberedAfterMove(names, from, to);
    std::vector<int> rowIds;
    for (const TKXCharRow *row : rows)
        rowIds.push_back(row->RowId);
    for (int id : rowIds) {
        TKXCharRow *row = Table.Edit(id);
        // Only the source group's points are renumbered; other groups keep their PointIDs.
        row->PointID = ids.value((*row)[cfPointName].toLower());
    }
    Table.Sort();
    return true;
}

bool TKXProjectDoc::RenameGroup(const TKXCharFilter &view, const QString &oldName, const QString &newName)
{
    const QString from = StoredName(oldName);
    const QString to = StoredName(newName);
    // Refuses a rename to the same stored name or to a name holding TAB, CR or LF; renaming "*" to
    // "Left" names the rows without a group "Left".
    if (from == to || to.contains(u'\t') || to.contains(u'\r') || to.contains(u'\n'))
        return false;
    std::vector<int> ids;
    for (int id : Table.View(view))
        if ((*Table.Find(id))[cfGroupName] == from)
            ids.push_back(id);
    if (ids.empty())
        return false;
    const auto command = Table.BeginCommand();
    for (int id : ids)
        (*Table.Edit(id))[cfGroupName] = to;
    Table.Sort();
    return true;
}

void TKXProjectDoc::ClearSeqNames(const TKXCharFilter &view)
{
    const std::vector<int> ids = Table.View(view);
    const auto command = Table.BeginCommand();
    for (int id : ids)
        (*Table.Edit(id))[cfSeqName].clear();
    Table.Sort();
}

void TKXProjectDoc::ClearGroupNames(const TKXCharFilter &view)
{
    const std::vector<int> ids = Table.View(view);
    const auto command = Table.BeginCommand();
    for (int id : ids) {
        TKXCharRow &row = *Table.Edit(id);
        // rows that already stand for every SEQ file keep their group
        if (!row[cfSeqName].isEmpty())
            row[cfGroupName].clear();
    }
    Table.Sort();
}

void TKXProjectDoc::MergeAmbiguous(const TKXCharFilter &view)
{
    // Every (group, label) pair with an ambiguous row in the view is merged across the whole
    // table, rows outside the view included.
    QSet<QPair<QString, QString>> pairs;
    for (int id : Table.View(view)) {
        const TKXCharRow &row = *Table.Find(id);
        if (row.Ambiguous > 0)
            pairs.insert({row[cfGroupName], row[cfLabel]});
    }
    if (pairs.isEmpty())
        return;
    const auto command = Table.BeginCommand();
    std::vector<int> doomed;
    QSet<QString> kept; // group, point and label of the rows that stay
    // QChar(1) between the parts keeps "ab" plus "c" apart from "a" plus "bc".
    const auto key = [](const TKXCharRow &r) {
        return r[cfGroupName] + QChar(1) + r[cfPointName] + QChar(1) + r[cfLabel];
    };
    // Unambiguous rows record their key first, so every ambiguous copy of them is removed.
    for (const TKXCharRow &row : Table.Rows())
        if (pairs.contains({row[cfGroupName], row[cfLabel]}) && row.Ambiguous <= 0)
            kept.insert(key(row));
    for (const TKXCharRow &cref : Table.Rows()) {
        if (!pairs.contains({cref[cfGroupName], cref[cfLabel]}))
            continue;
        TKXCharRow &row = *Table.Edit(cref.RowId);
        // Example: three ambiguous rows of group G, point P and label L from three SEQ files. The
        // first stays, loses its SEQ name and gets the project name. The other two find its key
        // kept and are removed.
        if (row.Ambiguous > 0 && kept.contains(key(row))) {
            doomed.push_back(row.RowId);
        } else {
            // The first occurrence, or the only one left: it stays and now stands for
            // every SEQ file of the project.
            row[cfSeqName].clear();
            row[cfProject] = ProjectName;
            row.Ambiguous = 0;
            kept.insert(key(row));
        }
    }
    Table.Remove(doomed);
    Table.Sort();
}

void TKXProjectDoc::SetPicture(const TKXCharFilter &view, const QString &fileName)
{
    const std::vector<int> ids = Table.View(view);
    const auto command = Table.BeginCommand();
    for (int id : ids)
        (*Table.Edit(id))[cfBmpImage] = fileName;
}

void TKXProjectDoc::SetPointPosition(const TKXCharFilter &view, int col, int row)
{
    const std::vector<int> ids = Table.View(view);
    const auto command = Table.BeginCommand();
    for (int id : ids) {
        TKXCharRow &r = *Table.Edit(id);
        // Column and row are stored as decimal text in the row's fields.
        r[cfBmpCol] = QString::number(col);
        r[cfBmpRow] = QString::number(row);
    }
}

bool TKXProjectDoc::SetCell(int rowId, TKXCharField field, const QString &text)
{
    // A TAB or line break would break the row apart in the saved file.
    if (text.contains(u'\t') || text.contains(u'\r') || text.contains(u'\n'))
        return false;
    const TKXCharRow *current = Table.Find(rowId);
    if (!current)
        return false;
    // Trimmed, as every reader trims what it reads: the saved value must read back the same.
    const QString typed = text.trimmed();
    // "*" means the empty name only in the SEQ and group columns; elsewhere it is kept as typed.
    QString value = (field == cfSeqName || field == cfGroupName) ? StoredName(typed) : typed;
    int number = 0;
    if (KXProjectEditor::IsIntegerField(field) && !value.isEmpty()) {
        const auto n = KXLib::ReadInteger(value);
        if (!n)
            return false;
        number = *n;
        // Written back through QString::number, so the stored text is the plain decimal form; an
        // empty integer cell leaves number at 0, which the switch stores.
        value = QString::number(number);
    }
    // A row without a label is left out when the project is read again.
    if (field == cfLabel && value.isEmpty())
        return false;
    // An unchanged value succeeds without opening a command, so it leaves nothing to undo.
    if (current->Value(field) == value)
        return true;
    const auto command = Table.BeginCommand();
    TKXCharRow *row = Table.Edit(rowId);
    // Integer fields live in the row's members, and every other field in its text cells.
    switch (field) {
    case cfGroupID: row->GroupID = number; break;
    case cfPointID: row->PointID = number; break;
    case cfCharID: row->CharID = number; break;
    case cfAmbiguous: row->Ambiguous = number; break;
    case cfReadState: row->ReadState = number; break;
    default: (*row)[field] = value; break;
    }
    // Keeps the table in id order, which an edited id would break.
    Table.Sort();
    return true;
}
