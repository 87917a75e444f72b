/*
 * Builds a cached list of the measurement-index records visible through a cursor. Records compares
 * a key of table identity, data version, record count and filter state with the key saved at the
 * last build, and rebuilds only when they differ. Each rebuild draws a new id from a counter
 * shared by all views.
 */
#include "layout/objects/KXMeasIndexView.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxCursor.h"

#include <atomic>

namespace {

// SELECTED is an integer field in the index; a text field holding an integer text
// is read the same way, anything else counts as not selected.
bool fieldIsSelected(const kx::TKxRecordTable &table, const kx::TKxRecordView &record, int field)
{
    // A missing field (index -1) or a null value counts as not selected. A text value such as
    // "abc" reads as 0.
    if (field < 0 || record.IsNull(field))
        return false;
    switch (table.Fields().at(field).Type) {
    case kx::TKxFieldType::Integer: return record.AsInteger(field) != 0;
    case kx::TKxFieldType::String: return KXLib::StrToIntDef(record.AsString(field), 0) != 0;
    default: return false;
    }
}

} // namespace

TKXCursorMeasIndexView::TKXCursorMeasIndexView(const kx::TKxCursor &cursor) : m_cursor(cursor) {}

TKXCursorMeasIndexView::TSnapshotKey TKXCursorMeasIndexView::CurrentKey() const
{
    const kx::TKxRecordTable &table = m_cursor.Table();
    return {&table, table.DataVersion(), table.RecordCount(), m_cursor.Filter(), m_cursor.Filtered()};
}

const std::vector<TKXMeasIndexView::TRecord> &TKXCursorMeasIndexView::Records() const
{
    const TSnapshotKey key = CurrentKey();
    if (m_valid && key == m_key)
        return m_records;

    const kx::TKxRecordTable &table = m_cursor.Table();
    const int measIdField = table.FieldIndex(u"MEASID");
    const int selectedField = table.FieldIndex(u"SELECTED");
    // MeasID is filled only from a text MEASID field. Otherwise it stays empty.
    const bool measIdIsText = measIdField >= 0 && table.Fields().at(measIdField).Type == kx::TKxFieldType::String;

    m_records.clear();
    const std::vector<kx::TKxRecordId> ids = m_cursor.VisibleIds();
    m_records.reserve(ids.size());
    for (const kx::TKxRecordId id : ids) {
        const kx::TKxRecordView record = table.Record(id);
        TRecord entry;
        if (measIdIsText)
            entry.MeasID = record.AsString(measIdField);
        entry.Selected = fieldIsSelected(table, record, selectedField);
        m_records.push_back(std::move(entry));
    }
    // The key is saved only after the list is complete, so the next call reuses this build.
    m_key = key;
    m_valid = true;
    static std::atomic<uint64_t> snapshots{0};
    // The counter is shared by every view and pre-incremented, so ids start at 1 and 0 stays free
    // for views that cannot tell.
    m_snapshotId = ++snapshots;
    return m_records;
}
