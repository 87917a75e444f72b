// Loading the measurement index: finding a project's files in the data folder, taking
// them in newest first with their header values, trimming to the most files kept, and
// reading the values of files into the feature model.
//
// A station's data folder holds tens of thousands of files and the live refresh scans
// it all day, so a refresh asks the file system nothing about the files it has indexed
// and opens only the files that are new. A full load reads each file as the scan finds
// it and puts all records into the table at once (a record batch), so that it costs
// little more than listing the folder and reading the first line of every file.
#include "core/measurements/KXData.h"

#include "core/features/KXFeature.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxFilterExpr.h"
#include "core/platform/KxPath.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <utility>

#include <sys/stat.h>

// A file a load found, and its record in the load's batch once appended.
struct TKXData::TFoundFile
{
    QString FileName;
    const QString *SEQName = nullptr; // one of the load's project names
    kx::TDateTime TimeStamp = 0;
    std::int64_t Seconds = 0; // TimeStamp in whole seconds, for ordering
    qsizetype Record = -1;
};

// A found file in the order files are taken, with what taking it needs most (a load of
// a whole folder walks this compact list, not the found files).
struct TKXData::TTakenFile
{
    std::int64_t Seconds;
    std::uint32_t Found; // index in the found files
    std::int32_t Record; // in the load's batch, -1 while not appended
};

namespace {

QStringList ProjectNames(const QString &seqFiles)
{
    // An empty name would make the mask "_*<ext>", which names no project.
    QStringList names = seqFiles.split(u';', Qt::SkipEmptyParts);
    names.removeDuplicates();
    return names;
}

// Header values go into a record being edited through a cursor, or into a new record of
// a load's batch; the fields are still empty, as a header is stored once, when first read.
class TCursorRecord
{
public:
    explicit TCursorRecord(kx::TKxCursor &cursor) : m_cursor(cursor) {}
    void SetString(int field, QStringView value) { m_cursor.SetString(field, value.toString()); }
    void SetString(int field, const QString &value) { m_cursor.SetString(field, value); }
    void SetDateTime(int field, kx::TDateTime value) { m_cursor.SetDateTime(field, value); }
    void AddReadState(int bits)
    {
        m_cursor.SetInteger(TKXData::dfReadState, m_cursor.AsInteger(TKXData::dfReadState) | bits);
    }

private:
    kx::TKxCursor &m_cursor;
};

class TBatchRecord
{
public:
    TBatchRecord(kx::TKxRecordBatch &batch, qsizetype record) : m_batch(batch), m_record(record) {}
    void SetString(int field, QStringView value) { m_batch.SetString(m_record, field, value); }
    void SetString(int field, const QString &value) { m_batch.SetString(m_record, field, value); }
    void SetDateTime(int field, kx::TDateTime value) { m_batch.SetDateTime(m_record, field, value); }
    void AddReadState(int bits) { m_batch.SetInteger(m_record, TKXData::dfReadState, bits); } // a new record

private:
    kx::TKxRecordBatch &m_batch;
    qsizetype m_record;
};

// A header of texts of its own (TKXMeasHeader) is stored by sharing them; one of views
// (TKXMeasHeaderView) by copies.
template <class TRecord, class THeader>
void StoreHeaderValues(TRecord record, const THeader &header)
{
    if (!header.TraceID.isEmpty())
        record.SetString(TKXData::dfTraceID, header.TraceID);
    for (int i = 0; i < int(header.Users.size()); ++i)
        if (!header.Users[size_t(i)].isEmpty())
            record.SetString(TKXData::dfUser1 + i, header.Users[size_t(i)]);
    if (header.Date)
        record.SetDateTime(TKXData::dfDate, *header.Date);
    record.AddReadState(TKXData::rsHeaderRead);
}

} // namespace

// The order files are taken in: newest first; files of the same second by project
// name, then by file name, both without regard to case and descending (exactly last,
// so the order is total).
bool TKXData::TakenBefore(const TFoundFile &a, const TFoundFile &b)
{
    if (a.Seconds != b.Seconds)
        return a.Seconds > b.Seconds;
    const QString &seqA = *a.SEQName;
    const QString &seqB = *b.SEQName;
    if (&seqA != &seqB)
        if (const int bySEQName = kx::CompareTextIgnoreCase(seqA, seqB))
            return bySEQName > 0;
    if (const int byFileName = kx::CompareTextIgnoreCase(a.FileName, b.FileName))
        return byFileName > 0;
    if (&seqA != &seqB && seqA != seqB)
        return seqA > seqB;
    return a.FileName > b.FileName;
}

namespace {

// Descending seconds as ascending unsigned keys.
std::uint64_t NewestFirstKey(std::int64_t seconds) { return ~(std::uint64_t(seconds) ^ (std::uint64_t(1) << 63)); }

} // namespace

// A folder lists its files in no order of time, and comparing thousands of them costs
// far more than a few passes over their seconds: a radix sort, a byte of the key per
// pass and only the bytes in which the keys differ, puts them newest first; files of the
// same second are then ordered among themselves.
void TKXData::SortTakenFiles(std::vector<TTakenFile> &files, const std::deque<TFoundFile> &found)
{
    std::uint64_t anyBits = 0;
    std::uint64_t allBits = ~std::uint64_t(0);
    for (const TTakenFile &file : files) {
        const std::uint64_t key = NewestFirstKey(file.Seconds);
        anyBits |= key;
        allBits &= key;
    }
    const std::uint64_t varying = anyBits ^ allBits;
    std::vector<TTakenFile> sorted;
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0)
            continue;
        std::array<size_t, 256> starts{};
        for (const TTakenFile &file : files)
            ++starts[(NewestFirstKey(file.Seconds) >> shift) & 0xFF];
        size_t start = 0;
        for (size_t &count : starts)
            start += std::exchange(count, start);
        sorted.resize(files.size());
        for (const TTakenFile &file : files)
            sorted[starts[(NewestFirstKey(file.Seconds) >> shift) & 0xFF]++] = file;
        files.swap(sorted);
    }
    for (auto first = files.begin(); first != files.end();) {
        const auto last = std::find_if(first + 1, files.end(),
                                       [first](const TTakenFile &file) { return file.Seconds != first->Seconds; });
        if (last - first > 1)
            std::sort(first, last, [&found](const TTakenFile &a, const TTakenFile &b) {
                return TakenBefore(found[a.Found], found[b.Found]);
            });
        first = last;
    }
}

std::vector<TKXData::TTakenFile> TKXData::FindFiles(TKXMeasFolder &folder, const QStringList &seqNames,
                                                    TKXDataLoadMode mode, kx::TKxRecordBatch &batch,
                                                    std::deque<TFoundFile> &found, qsizetype &passedOver)
{
    // A live refresh leaves out the files it has indexed and those an earlier refresh
    // found too old, as long as the folder lists them under the same number and name;
    // now and then it asks about them all the same, so that an old file written anew in
    // place is taken in after a while.
    TKXMeasFolder::TSkip seen;
    const std::uint32_t refresh = ++m_refreshCount;
    const bool trustOld = refresh % OldFilesCheckedEvery != 0;
    qsizetype oldListed = 0;
    if (mode == lmAddNewFiles) {
        const QSet<QString> &names = IndexedFileNames();
        seen = [&](const QString &name, std::uint64_t inode) {
            if (const auto old = trustOld ? m_oldFiles.find(inode) : m_oldFiles.end();
                old != m_oldFiles.end() && old->NameHash == qHash(name)) {
                old->Refresh = refresh;
                ++oldListed;
                return true;
            }
            return names.contains(name);
        };
    } else {
        m_oldFiles.clear();
    }
    // A load that takes every file it finds has the scan read each file's header; any
    // other reads only the files it takes, once it knows which.
    const bool readWhileScanning = mode == lmUpdateAll && m_maxFileCount <= 0;

    // A live refresh takes the files stamped from one second before the newest file
    // seen on: a file written in the same second as the newest one, or finished a
    // moment after a scan, may show up only at the next scan.
    const std::int64_t oldestNew = kx::DateTimeToSeconds(m_maxFileTimeStamp) - 1;
    // A listing taken ahead comes newest first: once the files kept are found, the older
    // ones are only counted (those of the second of the oldest kept may still come first
    // in the order of taking).
    std::optional<std::vector<TKXMeasListedFile>> listedAhead = TakeListingAhead(mode);
    const bool newestFirst = listedAhead.has_value();
    const auto take = [&](const TKXMeasFolder::TFile &entry) {
        const std::int64_t seconds = entry.Seconds;
        if (mode == lmAddNewFiles && seconds < oldestNew) {
            if (entry.Inode != 0) {
                m_oldFiles.insert(entry.Inode, {qHash(entry.FileName), refresh});
                ++oldListed;
            }
            return;
        }
        if (newestFirst && qsizetype(found.size()) >= m_maxFileCount && seconds < found.back().Seconds) {
            ++passedOver;
            return;
        }
        TFoundFile file{std::move(entry.FileName), &seqNames[entry.Names.front()], entry.TimeStamp, seconds};
        // A file that matches the masks of several projects ("Door_*" also matches
        // "Door_Left_…") is indexed once, under the first of them in the order files
        // are taken.
        for (const int name : entry.Names.subspan(1)) {
            TFoundFile other = file;
            other.SEQName = &seqNames[name];
            if (TakenBefore(other, file))
                file.SEQName = other.SEQName;
        }
        if (readWhileScanning)
            file.Record = AppendRecord(batch, file, entry.Header);
        found.push_back(std::move(file));
    };
    if (readWhileScanning) {
        folder.ScanHeaders(seqNames, m_reader, take);
    } else if (listedAhead) {
        TKXMeasFolder::ScanListed(*listedAhead, seqNames, FileExtension(), take);
    } else {
        folder.Scan(seqNames, FileExtension(), false, seen, take);
    }

    if (m_oldFiles.size() > oldListed) // some are gone from the folder
        m_oldFiles.removeIf([refresh](const auto &old) { return old.value().Refresh != refresh; });

    std::vector<TTakenFile> order;
    order.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        order.push_back({found[i].Seconds, std::uint32_t(i), std::int32_t(found[i].Record)});
    SortTakenFiles(order, found);
    return order;
}

void TKXData::ListFolderAhead()
{
    m_listingAhead.reset();
    if (m_maxFileCount > 0 && !m_directory.isEmpty())
        m_listingAhead = std::make_unique<TKXMeasListingAhead>(m_directory);
}

std::optional<std::vector<TKXMeasListedFile>> TKXData::TakeListingAhead(TKXDataLoadMode mode)
{
    // A listing serves one load only, and only as long after it ended as a user would
    // not notice a file missing from it that was written meanwhile: the next live
    // refresh finds it all the same.
    constexpr std::chrono::milliseconds Fresh{1000};
    const std::unique_ptr<TKXMeasListingAhead> ahead = std::move(m_listingAhead);
    if (!ahead || mode != lmUpdateAll || m_maxFileCount <= 0 || ahead->Directory() != m_directory)
        return std::nullopt;
    return ahead->Take(Fresh);
}

void TKXData::LoadFiles(const QString &ASEQFiles, TKXDataLoadMode LoadMode)
{
    const kx::TKxUpdateHold hold(*m_table);
    m_dataSet->SetFiltered(false);
    if (LoadMode == lmUpdateAll)
        Clear();

    const QStringList seqNames = ProjectNames(ASEQFiles);
    TKXMeasFolder folder(m_directory);
    kx::TKxRecordBatch batch(*m_table);
    std::deque<TFoundFile> found;
    qsizetype passedOver = 0;
    const std::vector<TTakenFile> order = FindFiles(folder, seqNames, LoadMode, batch, found, passedOver);
    m_totalCount += int(found.size() + passedOver);
    m_allHeadersRead = false;

    // The files taken, newest first, stop after the most files kept. The records sort
    // by date as the files do by time stamp, unless headers date them otherwise.
    const qsizetype taken =
        m_maxFileCount > 0 ? qMin<qsizetype>(qsizetype(order.size()), m_maxFileCount) : qsizetype(order.size());
    std::vector<qsizetype> likelyOrder;
    likelyOrder.reserve(size_t(taken));
    std::int64_t maxSeconds = kx::DateTimeToSeconds(m_maxFileTimeStamp);
    const TFoundFile *newest = nullptr;
    for (qsizetype i = 0; i < taken; ++i) {
        const TTakenFile &file = order[size_t(i)];
        qsizetype record = file.Record;
        if (record < 0) {
            const TFoundFile &foundFile = found[file.Found];
            TKXMeasFileHandle handle = folder.Open(foundFile.FileName);
            const std::optional<TKXMeasHeaderView> header = m_reader.ReadHeaderView(handle);
            record = AppendRecord(batch, foundFile, header ? &*header : nullptr);
        }
        batch.SetInteger(record, dfID, i + 1);
        likelyOrder.push_back(record);
        // The file's own stamp, not the date its header may have given the record.
        if (file.Seconds > maxSeconds) {
            maxSeconds = file.Seconds;
            newest = &found[file.Found];
        }
    }
    if (newest)
        m_maxFileTimeStamp = newest->TimeStamp;
    batch.Commit(likelyOrder);
    if (LoadMode == lmAddNewFiles) {
        for (qsizetype i = 0; i < taken; ++i)
            m_fileNames.insert(found[order[size_t(i)].Found].FileName);
    } else {
        m_fileNamesKept = false;
    }
    // DataSet rests on the last record taken in, as it would after appending the
    // records one by one.
    if (taken > 0)
        m_dataSet->GotoBookmark(batch.Id(likelyOrder.back()));
    m_allHeadersRead = true;
    KXConst::AddLog(QStringLiteral("Meas. files loaded"), m_directory + QStringLiteral(", mask: ") + ASEQFiles
                                                              + QStringLiteral(", ") + QString::number(taken)
                                                              + QStringLiteral(" files found"));

    m_loadedCount = int(m_table->RecordCount());
    TrimToMaxFileCount();
}

template <class THeader>
qsizetype TKXData::AppendRecord(kx::TKxRecordBatch &batch, const TFoundFile &file, const THeader *header)
{
    const qsizetype record = batch.Append();
    batch.SetString(record, dfSEQName, *file.SEQName);
    batch.SetString(record, dfFileName, file.FileName);
    // A header's date replaces the file's time stamp: set the field once.
    if (!header || !header->Date)
        batch.SetDateTime(record, dfDate, file.TimeStamp);
    // A name without folder (as a scan finds them) is its own id: its text is shared
    // straight from the found file, without a copy that would come and go.
    if (kx::LastPathSeparator(file.FileName) < 0)
        batch.SetString(record, dfMeasID, file.FileName);
    else
        batch.SetString(record, dfMeasID, KXMeasFile::GetMeasID(file.FileName));
    if (header)
        StoreHeaderValues(TBatchRecord(batch, record), *header);
    return record;
}

void TKXData::StoreHeader(kx::TKxCursor &cursor, const TKXMeasHeaderView &header)
{
    StoreHeaderValues(TCursorRecord(cursor), header);
}

void TKXData::TrimToMaxFileCount()
{
    if (m_maxFileCount <= 0)
        return;
    kx::TKxCursor &cursor = *m_dataSet; // unfiltered while loading
    while (m_table->RecordCount() > m_maxFileCount) {
        cursor.Last();
        if (m_points)
            m_points->DeleteMeasID(cursor.AsString(dfMeasID));
        if (IsSelected(cursor))
            --m_selectedCount;
        if (m_fileNamesKept)
            m_fileNames.remove(cursor.AsString(dfFileName));
        m_valuesRead.remove(cursor.AsString(dfFileName));
        cursor.Delete();
        --m_loadedCount;
    }
}

const QSet<QString> &TKXData::IndexedFileNames()
{
    if (!m_fileNamesKept) {
        m_fileNames.clear();
        m_fileNames.reserve(m_table->RecordCount());
        for (const kx::TKxRecordId id : kx::TKxCursor(m_table).VisibleIds())
            m_fileNames.insert(m_table->Record(id).AsString(dfFileName));
        m_fileNamesKept = true;
    }
    return m_fileNames;
}

void TKXData::ReadMissingHeaders()
{
    if (m_allHeadersRead)
        return;
    // Records move when their header changes their date: walk a list of them.
    kx::TKxCursor cursor(m_table);
    const QString folder = KXLib::AddBackSlash(m_directory);
    for (const kx::TKxRecordId id : cursor.VisibleIds()) {
        const kx::TKxRecordView record = m_table->Record(id);
        if (record.AsInteger(dfReadState) & rsHeaderRead)
            continue;
        const std::optional<TKXMeasHeader> header = m_reader.ReadHeader(folder + record.AsString(dfFileName));
        if (!header || !cursor.GotoBookmark(id))
            continue;
        cursor.Edit();
        StoreHeader(cursor, TKXMeasHeaderView(*header));
        cursor.Post();
    }
    m_allHeadersRead = true;
}

// --- values ------------------------------------------------------------------------------------------

void TKXData::OpenCurrentFile(kx::TKxCursor *ADataSet)
{
    kx::TKxCursor &cursor = CursorOrFiles(ADataSet);
    if (!cursor.HasRecord())
        return;
    const TKXMeasFileRef file{cursor.AsString(dfFileName), cursor.AsString(dfMeasID), cursor.AsString(dfSEQName),
                              cursor.AsDateTime(dfDate)};
    const bool headerRead = cursor.AsInteger(dfReadState) & rsHeaderRead;
    // Taken as the file is opened, before it is read: a write under way during the read
    // shows next time.
    TFeatureList noPoints;
    const TKXMeasValuesResult result =
        m_reader.ReadValues(FilePath(file.FileName), file, m_points ? *m_points : noPoints, !headerRead);
    if (result.State == TKXMeasFileState::Missing) {
        m_valuesRead.remove(file.FileName);
        return;
    }
    m_valuesRead.insert(file.FileName, result.Stamp ? *result.Stamp : FileState(file.FileName));
    // A file that cannot be read counts as an empty one.
    cursor.Edit();
    if (result.Header)
        StoreHeader(cursor, TKXMeasHeaderView(*result.Header));
    cursor.SetInteger(dfReadState, cursor.AsInteger(dfReadState) | rsValuesRead);
    cursor.Post();
}

void TKXData::OpenSelectedFiles(bool ForceUpdate)
{
    const int total = m_selectedCount;
    bool cancel = false;
    if (OnProgress) {
        OnProgress(this, lpsStart, 0, total, cancel);
        if (cancel)
            return;
    }
    if (m_points)
        m_points->UnselectAllMeasIDs();

    // The selected records in DataSet's order; the walk leaves DataSet at its end. The
    // files are read through a copy of the cursor, by that list: a record whose date
    // comes only now from its file moves.
    std::vector<kx::TKxRecordId> selected;
    kx::TKxCursor &dataSet = *m_dataSet;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (IsSelected(dataSet))
            selected.push_back(dataSet.GetBookmark());

    kx::TKxCursor cursor(dataSet);
    int count = 0;
    m_selectedFiles.clear();
    for (const kx::TKxRecordId id : selected) {
        ++count;
        if (OnProgress) {
            OnProgress(this, lpsChange, count, total, cancel);
            if (cancel)
                break;
        }
        if (!cursor.GotoBookmark(id))
            continue;
        const QString fileName = cursor.AsString(dfFileName);
        const bool read = cursor.AsInteger(dfReadState) & rsValuesRead;
        // A file read while its gauge still wrote it is read anew once it has changed:
        // its values replace the ones read before.
        const bool changed = read && !ForceUpdate && FileChanged(fileName);
        if (changed && m_points)
            m_points->DeleteMeasID(cursor.AsString(dfMeasID));
        if (ForceUpdate || !read || changed)
            OpenCurrentFile(&cursor);
        if (m_points)
            m_points->SelectMeasID(cursor.AsString(dfMeasID));
        m_selectedFiles.append(fileName);
    }
    // Unselected records need nothing: all their values were unselected above.

    DataChanged(false);
    if (OnProgress)
        OnProgress(this, lpsEnd, count, total, cancel);
}

TKXData::TFileState TKXData::FileState(const QString &fileName) const
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(FilePath(fileName)).constData(), &info) != 0)
        return {};
    return {std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            std::uint64_t(info.st_ino)};
}

bool TKXData::FileChanged(const QString &fileName) const
{
    // A file that is gone keeps the values read from it.
    const auto read = m_valuesRead.constFind(fileName);
    if (read == m_valuesRead.cend())
        return false;
    const TFileState now = FileState(fileName);
    return now.Size >= 0 && now != read.value();
}

bool TKXData::SelectedFilesChanged() const
{
    return std::any_of(m_selectedFiles.cbegin(), m_selectedFiles.cend(),
                       [this](const QString &fileName) { return FileChanged(fileName); });
}
