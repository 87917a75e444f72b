// Selecting measurement files: the record flag SELECTED, the selected count and the
// selection of the values in the feature model, kept in step.
//
// Operations that select many records open a bracket: OnSelectionChanged fires once
// when the bracket closes, not for each record. Walks over many records work through a
// list of the records taken first, because selecting a file whose date comes only from
// its values moves its record in the order.
#include "core/measurements/KXData.h"

#include "core/features/KXFeature.h"

#include <chrono>

// Holds the selection bracket open for its lifetime. Close fires OnSelectionChanged;
// leaving by an exception only closes the bracket.
class TKXData::TSelectionBracket
{
public:
    explicit TSelectionBracket(TKXData &data) : m_data(data) { m_data.m_bracketOpen = true; }
    ~TSelectionBracket()
    {
        if (!m_closed)
            m_data.m_bracketOpen = false;
    }
    TSelectionBracket(const TSelectionBracket &) = delete;
    TSelectionBracket &operator=(const TSelectionBracket &) = delete;

    void Close()
    {
        m_closed = true;
        m_data.CloseBracket();
    }

private:
    TKXData &m_data;
    bool m_closed = false;
};

namespace {

// Gives a cursor back the filter it had, on every way out.
struct TFilterRestore
{
    explicit TFilterRestore(kx::TKxCursor &cursor) : Cursor(cursor), Text(cursor.Filter()), Filtered(cursor.Filtered())
    {}
    ~TFilterRestore()
    {
        Cursor.SetFilter(Text); // read before, so it reads again
        Cursor.SetFiltered(Filtered);
    }
    TFilterRestore(const TFilterRestore &) = delete;
    TFilterRestore &operator=(const TFilterRestore &) = delete;

    kx::TKxCursor &Cursor;
    const QString Text;
    const bool Filtered;
};

} // namespace

void TKXData::CloseBracket()
{
    m_bracketOpen = false;
    if (OnSelectionChanged)
        OnSelectionChanged(this); // also when nothing changed
}

bool TKXData::IsSelected(const kx::TKxCursor &cursor) const { return cursor.AsInteger(dfSelected) == 1; }

bool TKXData::IsSelected(kx::TKxRecordId id) const { return m_table->Record(id).AsInteger(dfSelected) == 1; }

void TKXData::SetSelected(kx::TKxCursor &cursor, kx::TKxRecordId id, bool selected)
{
    if (IsSelected(id) == selected || !cursor.GotoBookmark(id))
        return;
    if (selected)
        SelectRecord(&cursor);
    else
        UnselectRecord(&cursor);
}

// --- one record ----------------------------------------------------------------------------------

void TKXData::SelectRecord(kx::TKxCursor *ADataSet)
{
    kx::TKxCursor &cursor = CursorOrFiles(ADataSet);
    if (!cursor.HasRecord() || IsSelected(cursor))
        return;
    cursor.Edit();
    cursor.SetInteger(dfSelected, 1);
    ++m_selectedCount;
    if (!(cursor.AsInteger(dfReadState) & rsValuesRead))
        OpenCurrentFile(&cursor);
    if (m_points)
        m_points->SelectMeasID(cursor.AsString(dfMeasID));
    cursor.Post();
    if (!m_bracketOpen && OnSelectionChanged)
        OnSelectionChanged(this);
}

void TKXData::UnselectRecord(kx::TKxCursor *ADataSet)
{
    kx::TKxCursor &cursor = CursorOrFiles(ADataSet);
    if (!cursor.HasRecord() || cursor.AsInteger(dfSelected) == 0)
        return;
    cursor.Edit();
    cursor.SetInteger(dfSelected, 0);
    cursor.Post();
    --m_selectedCount;
    if (m_points)
        m_points->UnselectMeasID(cursor.AsString(dfMeasID));
}

void TKXData::ToggleRecord(kx::TKxCursor *ADataSet)
{
    kx::TKxCursor &cursor = CursorOrFiles(ADataSet);
    if (cursor.AsInteger(dfSelected) != 0)
        UnselectRecord(&cursor);
    else
        SelectRecord(&cursor);
}

// --- many records ---------------------------------------------------------------------------------

void TKXData::SelectAllRecords()
{
    TSelectionBracket bracket(*this);
    kx::TKxCursor &cursor = *m_dataSet;
    for (const kx::TKxRecordId id : cursor.VisibleIds())
        SetSelected(cursor, id, true);
    cursor.First();
    bracket.Close();
}

void TKXData::UnselectAllRecords()
{
    if (m_selectedCount == 0)
        return; // the count is exact: nothing is selected
    // Also the records the filter hides, through a cursor of its own so that the
    // grid's current record stays. Unselecting moves no record.
    kx::TKxCursor cursor(m_table);
    for (cursor.First(); !cursor.Eof() && m_selectedCount > 0; cursor.Next())
        UnselectRecord(&cursor);
}

// Makes room for the values of the records whose files are not read yet and starts
// reading them ahead, in this order (the order the selection reads them in). Returns
// the number of files to read.
int TKXData::PrefetchValues(std::span<const kx::TKxRecordId> ids)
{
    std::vector<TKXMeasPrefetchFile> files;
    for (const kx::TKxRecordId id : ids) {
        const kx::TKxRecordView record = m_table->Record(id);
        const int readState = record.AsInteger(dfReadState);
        if (readState & rsValuesRead)
            continue;
        const QString &fileName = record.AsString(dfFileName);
        files.push_back({FilePath(fileName),
                         {fileName, record.AsString(dfMeasID), record.AsString(dfSEQName), record.AsDateTime(dfDate)},
                         !(readState & rsHeaderRead)});
    }
    m_points->ReserveActuals(int(files.size()));
    const int unread = int(files.size());
    m_valuesRead.reserve(m_valuesRead.size() + unread);
    // A header read with the values may switch the process's number format for a moment
    // (a time with a decimal fraction): such files are read here as they come.
    std::erase_if(files, [](const TKXMeasPrefetchFile &file) { return file.TakeHeader; });
    if (files.size() >= 16)
        m_reader.Prefetch(std::move(files), *m_points);
    return unread;
}

void TKXData::SelectRecentFiles(int ASelectedCount)
{
    TSelectionBracket bracket(*this);
    UnselectAllRecords();
    if (ASelectedCount >= 0) {
        // Newest first in the order and with the filter of FilesData. Every record is
        // unselected now, so the records passed over and those after the count need
        // nothing: only the ones to select are taken.
        kx::TKxCursor recent(*m_filesData);
        std::vector<kx::TKxRecordId> ids;
        const qsizetype wanted = ASelectedCount == 0 ? -1 : qsizetype(qMax(m_ignoreCount, 0)) + ASelectedCount;
        for (recent.First(); !recent.Eof() && qsizetype(ids.size()) != wanted; recent.Next())
            ids.push_back(recent.GetBookmark());
        const size_t first = std::min(size_t(qMax(m_ignoreCount, 0)), ids.size());
        const int toRead = m_points ? PrefetchValues(std::span(ids).subspan(first)) : 0;
        // Reading thousands of files takes seconds: the progress dialog shows them and
        // can cancel; the files selected until then stay selected.
        const bool showProgress = OnProgress && toRead >= ProgressFileCount;
        const int total = int(ids.size() - first);
        bool cancel = false;
        if (showProgress)
            OnProgress(this, lpsStart, 0, total, cancel);
        auto shown = std::chrono::steady_clock::now();
        for (size_t i = first; i < ids.size() && !cancel; ++i) {
            if (ASelectedCount != 0 && m_selectedCount >= ASelectedCount)
                break;
            SetSelected(recent, ids[i], true);
            if (showProgress && std::chrono::steady_clock::now() - shown >= std::chrono::milliseconds(40)) {
                OnProgress(this, lpsChange, int(i - first + 1), total, cancel);
                shown = std::chrono::steady_clock::now();
            }
        }
        m_reader.EndPrefetch();
        DataChanged(true);
        if (showProgress)
            OnProgress(this, lpsEnd, total, total, cancel);
    }
    bracket.Close();
}

void TKXData::Select(const QString &FromMeasID, const QString &ToMeasID)
{
    TSelectionBracket bracket(*this);
    kx::TKxCursor &cursor = *m_dataSet;
    const std::vector<kx::TKxRecordId> ids = cursor.VisibleIds();
    const auto isEnd = [&](kx::TKxRecordId id) {
        const QString &measId = m_table->Record(id).AsString(dfMeasID);
        return measId == FromMeasID || measId == ToMeasID;
    };
    bool fromShown = false;
    bool toShown = false;
    for (const kx::TKxRecordId id : ids) {
        const QString &measId = m_table->Record(id).AsString(dfMeasID);
        fromShown = fromShown || measId == FromMeasID;
        toShown = toShown || measId == ToMeasID;
    }
    // With both ends shown and apart, everything from one to the other; else only
    // the end (or the one record both ends name) that is shown.
    const bool range = fromShown && toShown && FromMeasID != ToMeasID;
    bool inside = false;
    for (const kx::TKxRecordId id : ids) {
        const bool end = isEnd(id);
        bool select = end;
        if (range) {
            if (end)
                inside = !inside;
            select = end || inside;
        }
        SetSelected(cursor, id, select);
    }
    LocateFirstSelected();
    bracket.Close();
}

void TKXData::Select(kx::TKxRecordId FromBookmark, kx::TKxRecordId ToBookmark)
{
    TSelectionBracket bracket(*this);
    kx::TKxCursor &cursor = *m_dataSet;
    const bool fromShown = cursor.IsVisible(FromBookmark);
    const bool toShown = cursor.IsVisible(ToBookmark);
    if (fromShown && toShown && FromBookmark != ToBookmark) {
        // Both ends selected, the records between them toggled.
        const std::vector<kx::TKxRecordId> ids = cursor.VisibleIds();
        const auto from = std::find(ids.begin(), ids.end(), FromBookmark) - ids.begin();
        const auto to = std::find(ids.begin(), ids.end(), ToBookmark) - ids.begin();
        const qsizetype step = to > from ? 1 : -1;
        SetSelected(cursor, FromBookmark, true);
        for (qsizetype i = from + step; i != to; i += step)
            if (cursor.GotoBookmark(ids[size_t(i)]))
                ToggleRecord(&cursor);
        SetSelected(cursor, ToBookmark, true);
        cursor.GotoBookmark(ToBookmark);
    } else if (fromShown || toShown) {
        const kx::TKxRecordId shown = fromShown ? FromBookmark : ToBookmark;
        SetSelected(cursor, shown, true);
        cursor.GotoBookmark(shown);
    }
    bracket.Close();
}

void TKXData::Select(const QString &MeasIDPattern)
{
    TSelectionBracket bracket(*this);
    if (MeasIDPattern.size() <= MaxPatternLength) {
        kx::TKxCursor &cursor = *m_dataSet;
        const QString condition = MeasIDLikeCondition(MeasIDPattern);
        const kx::TKxUpdateHold hold(*m_table);
        const TFilterRestore restore(cursor);
        cursor.SetFilter(restore.Filtered && !restore.Text.isEmpty()
                             ? restore.Text + QStringLiteral(" and (") + condition + u')'
                             : condition);
        cursor.SetFiltered(true);
        for (const kx::TKxRecordId id : cursor.VisibleIds())
            SetSelected(cursor, id, true);
    }
    LocateFirstSelected();
    bracket.Close();
}

QString TKXData::MeasIDLikeCondition(QStringView pattern)
{
    return QStringLiteral("MEASID like ") + QuotedFilterText(pattern);
}

bool TKXData::LocateFirstSelected()
{
    m_dataSet->Locate(dfSelected, 1);
    return m_filesData->Locate(dfSelected, 1);
}
