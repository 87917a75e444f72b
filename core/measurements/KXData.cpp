// The measurement index: its table and cursors, the date window, the filter
// expression and the values of its records. Loading is in KXDataLoad.cpp, the
// selection in KXDataSelect.cpp.
#include "core/measurements/KXData.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXSessionLog.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxFilterExpr.h"
#include "core/platform/KxRecordTableModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Ends each entry of the lists that GetFieldValues and GetTraceIDList build.
const QString kLineBreak = QStringLiteral("\r\n");

// The DATE field shows the short date and the time to the minute.
const QString kDateDisplayFormat = QStringLiteral("ddddd hh:nn");

// Which days a date-window end lies on are compared by their day numbers.
bool IsOnToday(kx::TDateTime value) { return kx::IsValidDateTime(value) && kx::DateOf(value) == kx::Date(); }

} // namespace

// --- table -----------------------------------------------------------------------------------

QList<kx::TKxFieldDef> TKXData::RecordFields()
{
    using kx::TKxFieldType;
    // The order must match TKXDataField, because cursors address fields by those indices (dfDate,
    // dfUser1 + n and so on).
    QList<kx::TKxFieldDef> fields = {
        {QStringLiteral("ID"), TKxFieldType::Integer, {}},
        {QStringLiteral("FILENAME"), TKxFieldType::String, {}},
        {QStringLiteral("SEQNAME"), TKxFieldType::String, {}},
        {QStringLiteral("MEASID"), TKxFieldType::String, {}},
        {QStringLiteral("TRACEID"), TKxFieldType::String, {}},
        {QStringLiteral("DATE"), TKxFieldType::DateTime, kDateDisplayFormat},
        {QStringLiteral("SELECTED"), TKxFieldType::Integer, {}},
        {QStringLiteral("READSTATE"), TKxFieldType::Integer, {}},
    };
    // Ten user fields, USER1 … USER10, which dfUser1 … dfUser10 address.
    for (int i = 1; i <= 10; ++i)
        fields.append({QStringLiteral("USER%1").arg(i), TKxFieldType::String, {}});
    return fields;
}

TKXData::TKXData()
{
    const QList<kx::TKxFieldDef> fields = RecordFields();
    // Newest first; files of the same moment by name, descending.
    auto order = kx::TKxRecordTable::OrderByFields(fields, {{dfDate, true, false}, {dfFileName, true, false}});
    m_table = std::make_shared<kx::TKxRecordTable>(fields, std::move(order));
    m_filesData = std::make_unique<kx::TKxCursor>(m_table);
    // DataSet is built from FilesData and moves on its own.
    m_dataSet = std::make_unique<kx::TKxCursor>(*m_filesData);
    // The dtfDate window ends by default at the last second of today; its start stays 0.
    m_endDate = kx::Date() + KXMeasFile::LastSecondOfDay;
}

TKXData::~TKXData() = default;

void TKXData::SetDirectory(const QString &value)
{
    // Old files are keyed by the folder's file numbers, so they only make sense for the folder
    // they came from.
    if (value != m_directory)
        m_oldFiles.clear(); // the names of another folder
    m_directory = value;
    KXConst::AddLog(QStringLiteral("Meas. directory"), value);
}

QString TKXData::FilePath(const QString &fileName) const { return KXLib::AddBackSlash(m_directory) + fileName; }

kx::KxRecordTableModel *TKXData::NewFileGridModel(QObject *parent)
{
    auto *model = new kx::KxRecordTableModel(*m_dataSet, parent);
    model->SetColumns({QStringLiteral("FILENAME"), QStringLiteral("DATE"), QStringLiteral("SELECTED")});
    for (int column = 0; column < model->columnCount(); ++column)
        model->SetHeaderCaption(column, QString());
    return model;
}

void TKXData::Clear()
{
    m_table->Clear();
    m_fileNames.clear();
    // An empty set matches the empty table, so the set counts as kept.
    m_fileNamesKept = true;
    m_oldFiles.clear();
    m_valuesRead.clear();
    m_selectedFiles.clear();
    if (m_points)
        m_points->ClearActuals();
    m_maxFileTimeStamp = 0;
    m_loadedCount = 0;
    m_selectedCount = 0;
    m_totalCount = 0;
}

void TKXData::DataChanged(bool ForceRefresh)
{
    // Statistics are refreshed first, so OnDataChanged handlers see the new figures.
    if (m_points)
        m_points->UpdateStats(ForceRefresh);
    if (OnDataChanged)
        OnDataChanged(this);
}

void TKXData::Debug(const QString &AMsg)
{
    if (OnDebug)
        OnDebug(m_filesData.get(), AMsg);
}

// --- the date window ----------------------------------------------------------------------------

kx::TDateTime TKXData::StartDate() const
{
    switch (m_dateTimeFilter) {
    case dtfOff: return 0;
    case dtfDate: return m_startDate;
    // FilterDays 7 gives today minus 6 days, which is seven days counting today.
    case dtfDays: return kx::IncDay(kx::Date(), 1 - qint64(m_filterDays));
    case dtfHours: return kx::Now() - m_filterHours / 24.0;
    case dtfShifts: {
        // Without a configuration, start and end are both now + 1 minute, so the window is empty.
        if (!m_shiftConfig)
            return kx::IncMinute(kx::Now());
        kx::TDateTime start = 0;
        // The offset 1 − FilterShifts counts back from the current shift: FilterShifts 3 starts
        // two shifts before it.
        m_shiftConfig->GetShiftStartTime(m_filterShiftSchema, kx::Now(), 1 - m_filterShifts, start);
        return start;
    }
    }
    return 0;
}

kx::TDateTime TKXData::EndDate() const
{
    switch (m_dateTimeFilter) {
    // Tomorrow 00:00, so the whole of today lies inside.
    case dtfOff: return kx::IncDay(kx::Date());
    case dtfDate: return m_endDate;
    case dtfDays: return kx::Date() + KXMeasFile::LastSecondOfDay;
    case dtfHours: return kx::IncMinute(kx::Now());
    case dtfShifts: {
        if (!m_shiftConfig)
            return kx::IncMinute(kx::Now());
        kx::TDateTime end = 0;
        m_shiftConfig->GetShiftEndTime(m_filterShiftSchema, kx::Now(), 0, end);
        return end;
    }
    }
    return 0;
}

int TKXData::DaysOfDateWindow() const
{
    // Without two valid stored ends, the stored count stands.
    if (!kx::IsValidDateTime(m_startDate) || !kx::IsValidDateTime(m_endDate))
        return m_filterDays;
    // DateOf drops the times, and llround absorbs floating drift. For example, a start on day 100
    // and an end on day 106 give 6 + 1 = 7.
    return int(std::llround(kx::DateOf(m_endDate) - kx::DateOf(m_startDate))) + 1;
}

void TKXData::SetStartDate(kx::TDateTime value)
{
    m_startDate = value;
    // Under dtfDate with the end on today, FilterDays follows the window as it is edited.
    if (m_dateTimeFilter == dtfDate && IsOnToday(m_endDate))
        m_filterDays = DaysOfDateWindow();
}

void TKXData::SetEndDate(kx::TDateTime value)
{
    m_endDate = value;
    if (m_dateTimeFilter == dtfDate && IsOnToday(m_endDate))
        m_filterDays = DaysOfDateWindow();
}

int TKXData::FilterDays() const
{
    if (m_dateTimeFilter == dtfDate && IsOnToday(m_endDate))
        return DaysOfDateWindow();
    return m_filterDays;
}

// --- filters ----------------------------------------------------------------------------------------

TKXFilter *TKXData::GetFilter(int Index)
{
    // The index is cast to size_t only after the bounds check.
    return Index >= 0 && Index < FilterCount() ? &m_filters[size_t(Index)] : nullptr;
}

bool TKXData::FilterApplies(const TKXFilter &filter)
{
    // A value of ";" is not empty, so the filter applies with two empty parts.
    return !FilterFieldName(filter.Field()).isEmpty() && !filter.Value().isEmpty();
}

bool TKXData::ActiveFilters() const { return std::any_of(m_filters.begin(), m_filters.end(), FilterApplies); }

void TKXData::ClearFilters()
{
    for (TKXFilter &filter : m_filters)
        filter.SetValue(QString());
}

TKXField TKXData::FilterFieldFromIndex(int Index)
{
    if (Index == 1)
        return phfTraceID;
    // Relies on phfUser1 … phfUser10 being consecutive: 2 gives phfUser1 and 11 gives phfUser10.
    if (Index >= 2 && Index <= 11)
        return TKXField(phfUser1 + Index - 2);
    return phfNone;
}

QString TKXData::FilterFieldName(TKXField field)
{
    if (field == phfTraceID)
        return QStringLiteral("TRACEID");
    if (field >= phfUser1 && field <= phfUser10)
        return QStringLiteral("USER%1").arg(field - phfUser1 + 1);
    return {};
}

QString TKXData::QuotedFilterText(QStringView text)
{
    QString quoted;
    // Two extra characters for the quotes; each doubled apostrophe grows the string beyond that.
    // For example, it's becomes 'it''s'.
    quoted.reserve(text.size() + 2);
    quoted += u'\'';
    for (QChar c : text) {
        if (c == u'\'')
            quoted += u'\'';
        quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

QString TKXData::DayNumberText(kx::TDateTime value)
{
    // Zero and non-finite values both give "0", which also keeps log10 away from 0.
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    // As many decimals as leave 15 significant digits, then no trailing zeros.
    const int integerDigits = int(std::floor(std::log10(std::fabs(value)))) + 1;
    // For example, 45000.5 has 5 integer digits, so it gets 10 decimals and is then trimmed to
    // "45000.5". A value below 1 gets 15 or more decimals, at most 18.
    QString text = KXLib::DoubleToStr(value, std::clamp(15 - integerDigits, 0, 18), u'.');
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // Rounding a tiny negative number can leave "-0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString TKXData::FilterText() const
{
    QString text;
    // The first group opens with "(", each later one with " and (".
    const auto openGroup = [&text] { text += text.isEmpty() ? QStringLiteral("(") : QStringLiteral(" and ("); };

    for (const TKXFilter &filter : m_filters) {
        if (!FilterApplies(filter))
            continue;
        const QString field = FilterFieldName(filter.Field());
        openGroup();
        // Parts are taken as they stand: not trimmed, and empty ones kept.
        const QStringList parts = filter.Value().split(u';');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                text += QStringLiteral(" or ");
            // For example, USER1 with "A;B" gives (USER1 = 'A' or USER1 = 'B').
            text += field + QStringLiteral(" = ") + QuotedFilterText(parts[i]);
        }
        text += u')';
    }

    switch (m_dateTimeFilter) {
    case dtfDate:
        openGroup();
        text += QStringLiteral("DATE >= ") + DayNumberText(m_startDate) + QStringLiteral(" and DATE <= ")
                + DayNumberText(m_endDate) + u')';
        break;
    case dtfDays:
        openGroup();
        // Only a lower bound is set, so files dated after today also pass.
        text += QStringLiteral("DATE >= ") + DayNumberText(kx::IncDay(kx::Date(), 1 - qint64(m_filterDays))) + u')';
        break;
    case dtfShifts: {
        // Without a configuration the window starts now; a moment in no shift (or an
        // unknown schema) starts it at 0, showing everything.
        kx::TDateTime start = kx::Now();
        if (m_shiftConfig)
            m_shiftConfig->GetShiftStartTime(m_filterShiftSchema, start, 1 - m_filterShifts, start);
        openGroup();
        text += QStringLiteral("DATE >= ") + DayNumberText(start) + u')';
        break;
    }
    case dtfOff:
    // These two modes add no date condition to the expression.
    case dtfHours: break;
    }
    return text;
}

void TKXData::UpdateFilter()
{
    // Built first: a shift time the configuration cannot read raises before anything
    // has changed.
    const QString expression = FilterText();
    ReadMissingHeaders();

    const kx::TKxUpdateHold hold(*m_table);
    // Filtering is switched off before the expression changes and back on only for a non-empty
    // expression.
    m_filesData->SetFiltered(false);
    m_filesData->SetFilter(expression);
    m_filesData->SetFiltered(!expression.isEmpty());
    m_dataSet->SetFilter(expression);
    m_dataSet->SetFiltered(!expression.isEmpty());
    // Counts what DataSet shows under the new filter.
    m_loadedCount = int(m_dataSet->RecordCount());
    m_filesData->First();
    KXConst::AddLog(QStringLiteral("File filter updated"), expression);
}

// --- values of records ------------------------------------------------------------------------------

QString TKXData::GetFieldValue(TKXField AFieldID, const kx::TKxCursor *ADataSet) const
{
    const kx::TKxCursor &cursor = ADataSet ? *ADataSet : *m_filesData;
    // Returns empty when the cursor has no current record.
    if (!cursor.HasRecord())
        return {};
    switch (AFieldID) {
    case phfSEQName: return cursor.AsString(dfSEQName);
    case phfMeasDate:
    case phfMeasDateTime: {
        const kx::TDateTime date = cursor.AsDateTime(dfDate);
        // A null or invalid date gives an empty string rather than a formatted zero date.
        if (cursor.IsNull(dfDate) || !kx::IsValidDateTime(date))
            return {};
        return AFieldID == phfMeasDate ? kx::DateToStr(date) : kx::DateTimeToStr(date);
    }
    case phfTraceID: return cursor.AsString(dfTraceID);
    default:
        if (AFieldID >= phfUser1 && AFieldID <= phfUser10)
            return cursor.AsString(dfUser1 + (AFieldID - phfUser1));
        return {};
    }
}

QString TKXData::GetFieldValues(TKXField AFieldID, TFieldListOption AListType)
{
    // These list types produce nothing here.
    if (AListType == floCurrentRecord || AListType == floFilterContent)
        return {};
    const bool allRecords = AListType == floAllRecords || AListType == floDistinctRecords;
    const bool distinct = AListType == floDistinctSelectedRecords || AListType == floDistinctRecords;

    kx::TKxCursor &cursor = *m_dataSet;
    const bool wasFiltered = cursor.Filtered();
    // All-records lists drop the filter for the walk and put it back afterwards.
    if (allRecords)
        cursor.SetFiltered(false);
    QStringList values;
    if (AListType == floDistinctRecords)
        values.append(QString()); // the choice "any value" of a filter list
    // The walk moves DataSet itself.
    for (cursor.First(); !cursor.Eof(); cursor.Next())
        if (allRecords || IsSelected(cursor))
            values.append(GetFieldValue(AFieldID, &cursor));
    if (allRecords && cursor.Filtered() != wasFiltered) {
        cursor.SetFiltered(wasFiltered);
        cursor.Last();
    }

    if (distinct) {
        const auto less = [](const QString &a, const QString &b) { return kx::CompareTextIgnoreCase(a, b) < 0; };
        // The stable sort keeps the first of several values that differ only in case, and unique
        // then drops the rest: "abc", "ABC", "x" becomes "abc", "x". The leading empty choice
        // sorts first.
        std::stable_sort(values.begin(), values.end(), less);
        const auto same = [](const QString &a, const QString &b) { return kx::CompareTextIgnoreCase(a, b) == 0; };
        values.erase(std::unique(values.begin(), values.end(), same), values.end());
    }
    QString list;
    for (const QString &value : values)
        list += value + kLineBreak;
    return list;
}

QString TKXData::GetTraceIDList() const
{
    // A copy walks, so the cursor stays where it was.
    kx::TKxCursor cursor(*m_dataSet);
    QString list;
    // The table is ordered newest first, so walking back from the last record lists the oldest
    // first.
    cursor.Last();
    while (cursor.HasRecord()) {
        if (IsSelected(cursor))
            list += cursor.AsString(dfTraceID) + kLineBreak;
        cursor.Prior();
        // Prior on the first record sets Bof, which ends the loop; an empty table never enters it.
        if (cursor.Bof())
            break;
    }
    return list;
}

void TKXData::AddToZipFile(kx::TKxZipWriter &ZipFile) const
{
    // Walks a copy so DataSet's position stays where it is; FilePath puts the folder in front of
    // each FILENAME.
    kx::TKxCursor cursor(*m_dataSet);
    for (cursor.First(); !cursor.Eof(); cursor.Next())
        if (IsSelected(cursor))
            KXLib::AddFileToZip(ZipFile, FilePath(cursor.AsString(dfFileName)));
}
