#pragma once
// The measurement index: one record per measurement file of the current project (or
// of several projects when a folder is shown across projects), narrowed by up to five
// field filters and a date window, with the files the user or the live refresh chose
// (the selection).
//
// A file enters the index with the values of its first counting line (trace id, user
// fields, date); its measured values are read into the feature model the first time
// the file is selected. The index keeps the feature model in step: trimming a file
// out of the index removes its values, and selecting or unselecting a file selects or
// unselects its values in every characteristic.
//
// The records live in a record table ordered newest first (DATE, then FILENAME, both
// descending). Two cursors walk it: `FilesData` and `DataSet`, a clone with its own
// position, which the file grid shows and most operations walk. Both carry the same
// filter. Code that only reads the records (charts, dashboards) walks a copy of
// `DataSet` so the grid's current record stays where it is:
//
//   kx::TKxCursor records(data.DataSet());
//   for (records.First(); !records.Eof(); records.Next())
//       if (records.AsInteger(TKXData::dfSelected) == 1) ...
//
// Main thread only. The events fire synchronously; OnSelectionChanged may reload the
// project (cross-project mode), so no operation keeps feature-model pointers across it.
#include "core/common/KXConst.h"
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <span>

class QObject;
class TFeatureList;
class TKXData;
class TKXShiftConfig;

namespace kx {
class KxRecordTableModel;
class TKxZipWriter;
} // namespace kx

// One field filter: the records whose field holds one of the values.
class TKXFilter
{
public:
    // The number of filters an index has.
    static constexpr int MaxFilterCount() { return 5; }

    TKXField Field() const { return m_field; }
    void SetField(TKXField value) { m_field = value; }
    // One or more values separated by ";" (an empty part stands for the empty value).
    const QString &Value() const { return m_value; }
    void SetValue(const QString &value) { m_value = value; }

private:
    TKXField m_field = phfNone;
    QString m_value;
};

using TKXNotifyEvent = std::function<void(TKXData *Sender)>;
// Progress of reading the selected files; setting Cancel stops the reading.
using TKXProgressEvent =
    std::function<void(TKXData *Sender, TKXProgressState State, int Current, int Total, bool &Cancel)>;
// The sender of a debug message is the index's FilesData cursor.
using TDebugEvent = std::function<void(kx::TKxCursor *Sender, const QString &Msg)>;

class TKXData
{
public:
    // The record fields, in table order.
    enum TKXDataField : int {
        dfID,        // running number within the load that added the record (1 = newest)
        dfFileName,  // file name with extension, without folder
        dfSEQName,   // project whose file mask found the file
        dfMeasID,    // measurement id (the file name)
        dfTraceID,   // header value "TRACE"
        dfDate,      // measurement date: the file's time stamp, or its DATE and TIME
        dfSelected,  // 1 selected, 0 (or empty) not
        dfReadState, // rsHeaderRead | rsValuesRead
        dfUser1,     // header values "USER1" … "USER10"
        dfUser10 = dfUser1 + 9,
        dfFieldCount
    };
    // READSTATE bits; a file goes 0 → 1 → 3 and never back.
    static constexpr int rsHeaderRead = 1;
    static constexpr int rsValuesRead = 2;
    // The longest file-name pattern Select(pattern) takes; it comes from the network.
    static constexpr int MaxPatternLength = 1024;

    TKXData();
    ~TKXData();
    TKXData(const TKXData &) = delete;
    TKXData &operator=(const TKXData &) = delete;

    // --- where the files are and how they read --------------------------------------------
    const QString &Directory() const { return m_directory; }
    // Logs "Meas. directory" with the folder.
    void SetDirectory(const QString &value);
    // The format file's columns and separator, and the files' extension, encoding and
    // the rest of the format; kept by the reader that reads the files.
    const QStringList &Columns() const { return m_reader.Columns(); }
    void SetColumns(const QStringList &value) { m_reader.SetColumns(value); }
    QChar FieldSeparator() const { return m_reader.FieldSeparator(); }
    void SetFieldSeparator(QChar value) { m_reader.SetFieldSeparator(value); }
    const QString &FileExtension() const { return m_reader.FileExtension(); }
    void SetFileExtension(const QString &value) { m_reader.SetFileExtension(value); }
    QChar DecimalSeparator() const { return m_reader.DecimalSeparator(); }
    void SetDecimalSeparator(QChar value) { m_reader.SetDecimalSeparator(value); }
    const QString &DateFormat() const { return m_reader.DateFormat(); }
    void SetDateFormat(const QString &value) { m_reader.SetDateFormat(value); }
    TKXFileEncoding FileEncoding() const { return m_reader.FileEncoding(); }
    void SetFileEncoding(TKXFileEncoding value) { m_reader.SetFileEncoding(value); }
    TKXCharIdent CharIdentification() const { return m_reader.CharIdentification(); }
    void SetCharIdentification(TKXCharIdent value) { m_reader.SetCharIdentification(value); }
    TKXScanFileNameFormat ScanFileNameFormat() const { return m_reader.ScanFileNameFormat(); }
    void SetScanFileNameFormat(TKXScanFileNameFormat value) { m_reader.SetScanFileNameFormat(value); }
    const TKXMeasFileReader &Reader() const { return m_reader; }

    TDataLoadOrder LoadOrder() const { return m_loadOrder; }
    void SetLoadOrder(TDataLoadOrder value) { m_loadOrder = value; }

    // The feature model that receives the values (the project's points; not owned).
    // Without one, files are indexed but no values are read.
    TFeatureList *Points() const { return m_points; }
    void SetPoints(TFeatureList *value) { m_points = value; }

    // --- counts -----------------------------------------------------------------------------
    // Most records kept; 0 or less keeps every file found.
    int MaxFileCount() const { return m_maxFileCount; }
    void SetMaxFileCount(int value) { m_maxFileCount = value; }
    // Newest records SelectRecentFiles passes over.
    int IgnoreCount() const { return m_ignoreCount; }
    void SetIgnoreCount(int value) { m_ignoreCount = value; }
    // Records DataSet shows after the last load or filter change.
    int LoadedCount() const { return m_loadedCount; }
    // Files found by all loads since the last Clear.
    int TotalCount() const { return m_totalCount; }
    // Selected records.
    int SelectedCount() const { return m_selectedCount; }
    // The newest file time stamp seen (whole seconds), 0 after Clear.
    kx::TDateTime MaxFileTimeStamp() const { return m_maxFileTimeStamp; }

    // --- the date window ---------------------------------------------------------------------
    TKXDateTimeFilter DateTimeFilter() const { return m_dateTimeFilter; }
    void SetDateTimeFilter(TKXDateTimeFilter value) { m_dateTimeFilter = value; }
    // The window of the present mode (the stored values under dtfDate):
    //   dtfOff     30 December 1899 … tomorrow 00:00
    //   dtfDays    today 00:00 - FilterDays + 1 … today 23:59:59
    //   dtfHours   now … now + 1 minute (no hours count exists)
    //   dtfShifts  start of the shift FilterShifts - 1 shifts before the current one …
    //              end of the current shift; 0 … 0 when the present moment is in no
    //              shift, now + 1 minute … now + 1 minute without a shift configuration
    // A shift time the configuration cannot read raises EConvertError.
    kx::TDateTime StartDate() const;
    kx::TDateTime EndDate() const;
    // Store the dtfDate window. Under dtfDate an end on today sets FilterDays to the
    // days the window spans.
    void SetStartDate(kx::TDateTime value);
    void SetEndDate(kx::TDateTime value);
    // The dtfDate window as stored, whatever the present mode.
    kx::TDateTime StoredStartDate() const { return m_startDate; }
    kx::TDateTime StoredEndDate() const { return m_endDate; }
    // Under dtfDate with the end on today: the days the window spans.
    int FilterDays() const;
    void SetFilterDays(int value) { m_filterDays = value; }
    int FilterShifts() const { return m_filterShifts; }
    void SetFilterShifts(int value) { m_filterShifts = value; }
    const QString &FilterShiftSchema() const { return m_filterShiftSchema; }
    void SetFilterShiftSchema(const QString &value) { m_filterShiftSchema = value; }
    // Not owned.
    TKXShiftConfig *ShiftConfig() const { return m_shiftConfig; }
    void SetShiftConfig(TKXShiftConfig *value) { m_shiftConfig = value; }

    // --- field filters -----------------------------------------------------------------------
    int FilterCount() const { return TKXFilter::MaxFilterCount(); }
    // The filter at 0 … FilterCount() - 1, nullptr outside.
    TKXFilter *GetFilter(int Index);
    // Some filter has a field and a value.
    bool ActiveFilters() const;
    // The field of the main window's filter-field choice: 1 the trace id, 2 … 11 the
    // user fields 1 … 10, anything else none.
    static TKXField FilterFieldFromIndex(int Index);
    // The record field a filter field filters: "TRACEID", "USER1" … "USER10"; empty for
    // fields that are no record field.
    static QString FilterFieldName(TKXField field);

    // --- cursors -----------------------------------------------------------------------------
    kx::TKxCursor &FilesData() { return *m_filesData; }
    kx::TKxCursor &DataSet() { return *m_dataSet; }
    const kx::TKxCursor &FilesData() const { return *m_filesData; }
    const kx::TKxCursor &DataSet() const { return *m_dataSet; }
    // A Qt model for the file grid over DataSet: the columns FILENAME, DATE (short date
    // and " hh:nn") and SELECTED, without captions (the grid shows no titles). Owned by
    // `parent`; it shows no rows once the index is gone.
    kx::KxRecordTableModel *NewFileGridModel(QObject *parent = nullptr);

    // --- loading and reading -----------------------------------------------------------------
    // Indexes the files of the projects named in ASEQFiles (";" between names) newest
    // first, reading each file's header values. lmUpdateAll starts from an empty index;
    // lmAddNewFiles adds the files not yet indexed that are stamped no earlier than one
    // second before MaxFileTimeStamp (a live refresh). Then trims to MaxFileCount,
    // oldest records first, their values leaving the feature model. The caller applies
    // the filter afterwards (UpdateFilter).
    void LoadFiles(const QString &ASEQFiles, TKXDataLoadMode LoadMode);
    // Has a thread list the data folder while the caller goes on with other work, for the
    // next load to take in place of listing the folder itself: a load that starts from
    // an empty index, keeps at most MaxFileCount files and comes soon after the listing
    // ended (the start lists the folder while it builds its window). Nothing for a load
    // that keeps every file (it reads each file as it lists the folder).
    void ListFolderAhead();
    void DropListingAhead() { m_listingAhead.reset(); }
    // Reads the values of the file of the cursor's current record (nullptr: FilesData)
    // into the feature model; a missing file changes nothing.
    void OpenCurrentFile(kx::TKxCursor *ADataSet);
    // Selects the values of the selected records in the feature model, reading files
    // not read yet and files changed since they were read (every selected file with
    // ForceUpdate), with progress; then refreshes the statistics and fires
    // OnDataChanged. Cancelled at the start nothing changes.
    void OpenSelectedFiles(bool ForceUpdate);
    // Whether a file whose values the last OpenSelectedFiles selected has changed since
    // its values were read (its size, modification time or the file itself): a gauge
    // may still have been writing it.
    bool SelectedFilesChanged() const;
    // Empties the index and the feature model's values; counts and MaxFileTimeStamp 0.
    void Clear();
    // Empties every filter's value (fields stay).
    void ClearFilters();
    // Applies the field filters and the date window to both cursors and logs the
    // expression; FilesData goes to its first record.
    void UpdateFilter();
    // The filter expression UpdateFilter applies now.
    QString FilterText() const;
    // A text as the filter language quotes it: in apostrophes, an apostrophe inside
    // doubled.
    static QString QuotedFilterText(QStringView text);
    // A moment as a filter expression writes it: its day number with at most 15
    // significant digits, "." as decimal separator, no trailing zeros.
    static QString DayNumberText(kx::TDateTime value);
    // The condition Select(pattern) filters by: "MEASID like '<pattern>'".
    static QString MeasIDLikeCondition(QStringView pattern);
    // The fields of the index's records, in table order.
    static QList<kx::TKxFieldDef> RecordFields();

    // --- values of records -------------------------------------------------------------------
    // A field of the cursor's current record (nullptr: FilesData); empty without one.
    QString GetFieldValue(TKXField AFieldID, const kx::TKxCursor *ADataSet = nullptr) const;
    // Values of DataSet's records, each followed by CR LF (see TFieldListOption).
    // Leaves DataSet on its last record, at its end.
    QString GetFieldValues(TKXField AFieldID, TFieldListOption AListType);
    // The trace ids of the selected records, oldest first, each followed by CR LF.
    QString GetTraceIDList() const;
    // Adds the files of DataSet's selected records to the archive.
    void AddToZipFile(kx::TKxZipWriter &ZipFile) const;
    void Debug(const QString &AMsg);

    // --- selection ---------------------------------------------------------------------------
    // On the cursor's current record (nullptr: FilesData). Selecting reads the file's
    // values when they are not read yet, and fires OnSelectionChanged unless a bracket
    // is open; unselecting fires nothing.
    void SelectRecord(kx::TKxCursor *ADataSet = nullptr);
    void UnselectRecord(kx::TKxCursor *ADataSet = nullptr);
    void ToggleRecord(kx::TKxCursor *ADataSet = nullptr);
    void SelectAllRecords();
    // Also the records the filter hides; fires nothing.
    void UnselectAllRecords();
    // Selects the ASelectedCount newest records the filter shows after the IgnoreCount
    // newest (0: all after them; negative: none), unselecting all others; with a count
    // of 0 or more refreshes the statistics and fires OnDataChanged.
    void SelectRecentFiles(int ASelectedCount);
    // Selects the records of DataSet from one measurement id to the other, both
    // included, whichever comes first, and unselects all others. Equal ids select that
    // record only; when only one id is shown, only that record is selected.
    void Select(const QString &FromMeasID, const QString &ToMeasID);
    // Selects both records and toggles the records between them. Equal bookmarks
    // select that record only; when only one is shown, only that one is selected.
    void Select(kx::TKxRecordId FromBookmark, kx::TKxRecordId ToBookmark);
    // Selects the records of DataSet whose measurement id matches the pattern ("%" any
    // run of characters, the only wildcard; letter case ignored), within the filter in
    // force. A pattern longer than MaxPatternLength selects nothing.
    void Select(const QString &MeasIDPattern);
    // Moves DataSet, then FilesData to their first selected record; whether FilesData
    // found one.
    bool LocateFirstSelected();

    // --- events ------------------------------------------------------------------------------
    TKXNotifyEvent OnDataChanged;
    TKXNotifyEvent OnSelectionChanged;
    TKXProgressEvent OnProgress;
    TDebugEvent OnDebug;

private:
    // From this many files to read, selecting the newest files shows its progress.
    static constexpr int ProgressFileCount = 1000;
    int PrefetchValues(std::span<const kx::TKxRecordId> ids);
    class TSelectionBracket;
    struct TFoundFile;
    struct TTakenFile;

    kx::TKxCursor &CursorOrFiles(kx::TKxCursor *cursor) { return cursor ? *cursor : *m_filesData; }
    // A filter with a record field and a value gives a condition.
    static bool FilterApplies(const TKXFilter &filter);
    // Days from the stored start's day to the stored end's day, both counted.
    int DaysOfDateWindow() const;
    // Statistics refreshed, then OnDataChanged.
    void DataChanged(bool ForceRefresh);

    // Loading (KXDataLoad.cpp). A load that takes every file it finds appends their
    // records to `batch` as it finds them.
    static bool TakenBefore(const TFoundFile &a, const TFoundFile &b);
    static void SortTakenFiles(std::vector<TTakenFile> &files, const std::deque<TFoundFile> &found);
    // The listing taken ahead (ListFolderAhead) for a load in `mode`, when it may serve.
    std::optional<std::vector<TKXMeasListedFile>> TakeListingAhead(TKXDataLoadMode mode);
    // Finds the files into `found` and returns them in the order they are taken;
    // `passedOver` counts the files found too old to be kept and left out of `found`.
    std::vector<TTakenFile> FindFiles(TKXMeasFolder &folder, const QStringList &seqNames, TKXDataLoadMode mode,
                                      kx::TKxRecordBatch &batch, std::deque<TFoundFile> &found,
                                      qsizetype &passedOver);
    // Appends a found file's record to the load's batch, with its header values when
    // it has them; returns the record's number in the batch.
    // THeader: TKXMeasHeader or TKXMeasHeaderView; null for none.
    template <class THeader>
    qsizetype AppendRecord(kx::TKxRecordBatch &batch, const TFoundFile &file, const THeader *header);
    void StoreHeader(kx::TKxCursor &cursor, const TKXMeasHeaderView &header);
    void ReadMissingHeaders();
    const QSet<QString> &IndexedFileNames();
    void TrimToMaxFileCount();
    QString FilePath(const QString &fileName) const;

    // Selection (KXDataSelect.cpp).
    void OpenBracket() { m_bracketOpen = true; }
    void CloseBracket();
    bool IsSelected(const kx::TKxCursor &cursor) const;
    bool IsSelected(kx::TKxRecordId id) const;
    // Selects or unselects a record through `cursor`, which goes there when it changes.
    void SetSelected(kx::TKxCursor &cursor, kx::TKxRecordId id, bool selected);

    TKXMeasFileReader m_reader;
    QString m_directory;
    TDataLoadOrder m_loadOrder = loTopDown;
    TFeatureList *m_points = nullptr;
    TKXShiftConfig *m_shiftConfig = nullptr;

    int m_maxFileCount = 0;
    int m_ignoreCount = 0;
    int m_loadedCount = 0;
    int m_totalCount = 0;
    int m_selectedCount = 0;
    kx::TDateTime m_maxFileTimeStamp = 0;

    TKXDateTimeFilter m_dateTimeFilter = dtfOff;
    kx::TDateTime m_startDate = 0;
    kx::TDateTime m_endDate = 0;
    int m_filterDays = 7;
    int m_filterShifts = 0;
    QString m_filterShiftSchema;
    // The length of a dtfHours window; nothing sets it.
    int m_filterHours = 0;

    std::array<TKXFilter, TKXFilter::MaxFilterCount()> m_filters;

    std::shared_ptr<kx::TKxRecordTable> m_table;
    std::unique_ptr<kx::TKxCursor> m_filesData;
    std::unique_ptr<kx::TKxCursor> m_dataSet;
    // The FILENAME of every record, so a live refresh never indexes a file twice. A
    // full load leaves the set to be made from the table when a refresh first needs it
    // (hashing the names of a whole folder would cost the load a good part of its time);
    // from then on loads and trims keep it.
    QSet<QString> m_fileNames;
    bool m_fileNamesKept = true;
    // The files of the folder that a live refresh found too old to index, by the file
    // number the folder lists, with a hash of their name: the next refresh takes them
    // as seen without asking the file system about them (a busy folder holds tens of
    // thousands). A new file that takes the number of a deleted one has another name; a
    // file written anew in place is found by the refresh that asks about them all again
    // (OldFilesCheckedEvery). Files gone from the folder leave it at the refresh that
    // misses them; a full load empties it.
    struct TOldFile
    {
        size_t NameHash;
        std::uint32_t Refresh; // the last refresh that listed it
    };
    QHash<std::uint64_t, TOldFile> m_oldFiles;
    std::uint32_t m_refreshCount = 0;
    std::unique_ptr<TKXMeasListingAhead> m_listingAhead; // for the next load, when set
    static constexpr std::uint32_t OldFilesCheckedEvery = 128; // refreshes
    bool m_allHeadersRead = true;
    bool m_bracketOpen = false;

    // What the file of a record was like when its values were read, by FILENAME; the
    // files whose values the last OpenSelectedFiles selected.
    using TFileState = TKXMeasFileStamp;
    TFileState FileState(const QString &fileName) const;
    bool FileChanged(const QString &fileName) const;
    QHash<QString, TFileState> m_valuesRead;
    QStringList m_selectedFiles;
};
