#pragma once
// What charts read of the measurement index: its records in the index's order
// (newest measurement first, the index's filter applied), each with its measurement
// id and whether it is selected. Charts walk these on every paint, so a view hands
// out a snapshot that it rebuilds only when the index has changed, and reading it
// never moves the cursor the file grid shows.
#include <QString>
#include <cstdint>
#include <vector>

namespace kx {
class TKxCursor;
}

class TKXMeasIndexView
{
public:
    struct TRecord
    {
        QString MeasID;
        bool Selected = false; // the record's SELECTED field is not 0
    };

    virtual ~TKXMeasIndexView() = default;

    // The records as they stand now; valid until the index next changes.
    virtual const std::vector<TRecord> &Records() const = 0;
    // Names the records Records() returned last, unique among all views and all
    // their snapshots, so that a reader may keep what it derived from them; 0 when
    // the view cannot tell, and then nothing may be kept.
    virtual uint64_t SnapshotId() const { return 0; }
};

// The view of an index held in a record table with the fields MEASID and SELECTED,
// as its cursor `cursor` shows it (order and filter). The cursor is not owned and
// must outlive the view; it is read, never moved.
class TKXCursorMeasIndexView final : public TKXMeasIndexView
{
public:
    explicit TKXCursorMeasIndexView(const kx::TKxCursor &cursor);

    const std::vector<TRecord> &Records() const override;
    uint64_t SnapshotId() const override { return m_snapshotId; }
    const kx::TKxCursor &Cursor() const { return m_cursor; }

private:
    // What the snapshot was taken of: a change of any of these rebuilds it.
    struct TSnapshotKey
    {
        const void *Table = nullptr;
        uint64_t DataVersion = 0;
        qsizetype RecordCount = -1;
        QString Filter;
        bool Filtered = false;
        bool operator==(const TSnapshotKey &) const = default;
    };
    TSnapshotKey CurrentKey() const;

    const kx::TKxCursor &m_cursor;
    mutable bool m_valid = false;
    mutable TSnapshotKey m_key;
    mutable std::vector<TRecord> m_records;
    mutable uint64_t m_snapshotId = 0;
};
