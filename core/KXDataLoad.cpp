// Loading the measurement index: finding a project's files in the data folder, taking
// them in newest first with their header values, trimming to the most files kept, and
// reading the values of files into the feature model.
//
// A station's data folder holds tens of thousands of files and the live refresh scans
// it all day, so a refresh asks the file system nothing about the files it has indexed
// and opens only the files that are new.
#include "core/KXData.h"

#include "core/KXFeature.h"
#include "core/KXLibFiles.h"
#include "core/KXSessionLog.h"
#include "core/platform/KxFilterExpr.h"

#include <algorithm>

struct TKXData::TFoundFile
{
    QString FileName;
    QString SEQName;
    kx::TDateTime TimeStamp = 0;
    std::int64_t Seconds = 0; // TimeStamp in whole seconds, for ordering
};

namespace {

QStringList ProjectNames(const QString &seqFiles)
{
    // An empty name would make the mask "_*<ext>", which names no project.
    QStringList names = seqFiles.split(u';', Qt::SkipEmptyParts);
    names.removeDuplicates();
    return names;
}

} // namespace

std::vector<TKXData::TFoundFile> TKXData::FindFiles(const QStringList &seqNames, TKXDataLoadMode mode) const
{
    std::function<bool(const QString &)> indexed;
    if (mode == lmAddNewFiles && !m_fileNames.isEmpty())
        indexed = [this](const QString &name) { return m_fileNames.contains(name); };
    std::vector<TKXMeasFileEntry> entries = KXMeasFile::ScanFolder(m_directory, seqNames, FileExtension(), indexed);

    // A live refresh takes the files stamped from one second before the newest file
    // seen on: a file written in the same second as the newest one, or finished a
    // moment after a scan, may show up only at the next scan.
    const std::int64_t oldestNew = kx::DateTimeToSeconds(m_maxFileTimeStamp) - 1;
    std::vector<TFoundFile> found;
    found.reserve(entries.size());
    for (TKXMeasFileEntry &entry : entries) {
        const std::int64_t seconds = kx::DateTimeToSeconds(entry.TimeStamp);
        if (mode == lmAddNewFiles && seconds < oldestNew)
            continue;
        found.push_back({std::move(entry.FileName), std::move(entry.SEQName), entry.TimeStamp, seconds});
    }
    // Newest first; files of the same second by project name, then by file name, both
    // without regard to case and descending (exactly last, so the order is total).
    std::sort(found.begin(), found.end(), [](const TFoundFile &a, const TFoundFile &b) {
        if (a.Seconds != b.Seconds)
            return a.Seconds > b.Seconds;
        if (const int bySEQName = kx::CompareTextIgnoreCase(a.SEQName, b.SEQName))
            return bySEQName > 0;
        if (const int byFileName = kx::CompareTextIgnoreCase(a.FileName, b.FileName))
            return byFileName > 0;
        if (a.SEQName != b.SEQName)
            return a.SEQName > b.SEQName;
        return a.FileName > b.FileName;
    });

    // A file that matches the masks of several projects ("Door_*" also matches
    // "Door_Left_…") is indexed once, under the first of them in this order.
    if (seqNames.size() > 1) {
        QSet<QString> taken;
        taken.reserve(qsizetype(found.size()));
        const auto duplicate = [&taken](const TFoundFile &file) {
            const qsizetype before = taken.size();
            taken.insert(file.FileName);
            return taken.size() == before;
        };
        found.erase(std::remove_if(found.begin(), found.end(), duplicate), found.end());
    }
    return found;
}

void TKXData::LoadFiles(const QString &ASEQFiles, TKXDataLoadMode LoadMode)
{
    const kx::TKxUpdateHold hold(*m_table);
    m_dataSet->SetFiltered(false);
    if (LoadMode == lmUpdateAll)
        Clear();

    const std::vector<TFoundFile> found = FindFiles(ProjectNames(ASEQFiles), LoadMode);
    m_totalCount += int(found.size());
    m_allHeadersRead = false;

    const qsizetype toAppend = m_maxFileCount > 0 ? qMin<qsizetype>(qsizetype(found.size()), m_maxFileCount)
                                                  : qsizetype(found.size());
    m_fileNames.reserve(m_fileNames.size() + toAppend);
    const QString folder = KXLib::AddBackSlash(m_directory);
    int appended = 0;
    for (const TFoundFile &file : found) {
        if (m_maxFileCount > 0 && appended >= m_maxFileCount)
            break;
        AppendRecord(file, folder, ++appended);
    }
    m_allHeadersRead = true;
    KXConst::AddLog(QStringLiteral("Meas. files loaded"),
                    m_directory + QStringLiteral(", mask: ") + ASEQFiles + QStringLiteral(", ") + QString::number(appended) + QStringLiteral(" files found"));

    m_loadedCount = int(m_table->RecordCount());
    TrimToMaxFileCount();
}

void TKXData::AppendRecord(const TFoundFile &file, const QString &folder, int id)
{
    kx::TKxCursor &cursor = *m_dataSet;
    cursor.Append();
    cursor.SetInteger(dfID, id);
    cursor.SetString(dfSEQName, file.SEQName);
    cursor.SetString(dfFileName, file.FileName);
    cursor.SetDateTime(dfDate, file.TimeStamp);
    // The file's own stamp, before its header may replace the record's date.
    if (kx::CompareSeconds(file.TimeStamp, m_maxFileTimeStamp) > 0)
        m_maxFileTimeStamp = file.TimeStamp;
    QString measId = KXMeasFile::GetMeasID(file.FileName);
    cursor.SetString(dfMeasID, measId == file.FileName ? file.FileName : measId); // one text for both
    if (const std::optional<TKXMeasHeader> header = m_reader.ReadHeader(folder + file.FileName))
        StoreHeader(cursor, *header);
    cursor.Post();
    m_fileNames.insert(file.FileName);
}

void TKXData::StoreHeader(kx::TKxCursor &cursor, const TKXMeasHeader &header)
{
    // The fields are still empty: a header is stored once, when first read.
    if (!header.TraceID.isEmpty())
        cursor.SetString(dfTraceID, header.TraceID);
    for (int i = 0; i < int(header.Users.size()); ++i)
        if (!header.Users[size_t(i)].isEmpty())
            cursor.SetString(dfUser1 + i, header.Users[size_t(i)]);
    if (header.Date)
        cursor.SetDateTime(dfDate, *header.Date);
    cursor.SetInteger(dfReadState, cursor.AsInteger(dfReadState) | rsHeaderRead);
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
        m_fileNames.remove(cursor.AsString(dfFileName));
        cursor.Delete();
        --m_loadedCount;
    }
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
        StoreHeader(cursor, *header);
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
    TFeatureList noPoints;
    const TKXMeasValuesResult result =
        m_reader.ReadValues(FilePath(file.FileName), file, m_points ? *m_points : noPoints, !headerRead);
    if (result.State == TKXMeasFileState::Missing)
        return;
    // A file that cannot be read counts as an empty one.
    cursor.Edit();
    if (result.Header)
        StoreHeader(cursor, *result.Header);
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
    for (const kx::TKxRecordId id : selected) {
        ++count;
        if (OnProgress) {
            OnProgress(this, lpsChange, count, total, cancel);
            if (cancel)
                break;
        }
        if (!cursor.GotoBookmark(id))
            continue;
        if (ForceUpdate || !(cursor.AsInteger(dfReadState) & rsValuesRead))
            OpenCurrentFile(&cursor);
        if (m_points)
            m_points->SelectMeasID(cursor.AsString(dfMeasID));
    }
    // Unselected records need nothing: all their values were unselected above.

    DataChanged(false);
    if (OnProgress)
        OnProgress(this, lpsEnd, count, total, cancel);
}
