/*
 * Implements the shared dashboard routines, the rating of measurements and the shift look-ups of
 * the dashboard bases. Shift configuration problems go through one process-wide list, so each
 * distinct text reaches the session log and the handler once until the list is cleared.
 * RatedMeasurements asks DataGeneration whether the key built by CurrentDataKey has changed, and
 * rebuilds its list only then. RebuildRatedMeasurements reads the selected visible records,
 * numbers their MEASIDs by first appearance, and lets MeasurementStatuses rate every row in one
 * pass over the characteristics. Setters and UpdateData call InvalidateData, which forces a new
 * generation on the next query.
 */
#include "layout/dashboard/KXDashboardObj.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/shifts/KXShift.h"
#include "core/features/ZelStatistics.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxError.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace ZelStatistics;

// --- routines --------------------------------------------------------------------------------

namespace KXDashboardObj {
namespace {

// Process-wide state of problem reporting: the texts already reported, in report order, and the
// one handler told of each new text.
struct TShiftConfigProblems
{
    QStringList Reported;
    std::function<void(const QString &)> Handler;
};

// A function-local static, built on first use, so reporting works whatever the order in which the
// static objects of other files are constructed.
TShiftConfigProblems &shiftConfigProblems()
{
    static TShiftConfigProblems problems;
    return problems;
}

} // namespace

// Example: -5 gives 0, and 5000 with a bound of 1000 gives 1000. std::clamp needs maxCount ≥ 0.
int BoundedCount(int value, int maxCount) { return std::clamp(value, 0, maxCount); }

kx::TDateTime CurrentTime() { return kx::TruncToSecond(kx::Now()); }

double Percent(int count, int total)
{
    if (total <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Multiplying before dividing keeps exact shares exact: 7 of 20 gives 700 / 20 = 35.
    return double(count) * 100.0 / double(total);
}

void ReportShiftConfigProblem(const QString &text)
{
    TShiftConfigProblems &problems = shiftConfigProblems();
    // A repeated text returns here, before the log and the handler. The search is linear over the
    // texts reported so far.
    if (problems.Reported.contains(text))
        return;
    problems.Reported.append(text);
    KXConst::AddLog(QStringLiteral("Shift configuration"), text);
    // Without a handler, the problem goes only to the session log.
    if (problems.Handler)
        problems.Handler(text);
}

void SetShiftConfigProblemHandler(std::function<void(const QString &)> handler)
{
    // Earlier problems are not passed to the new handler, and an empty function stops calls to the
    // user.
    shiftConfigProblems().Handler = std::move(handler);
}

QStringList ShiftConfigProblems() { return shiftConfigProblems().Reported; }

void ForgetShiftConfigProblems() { shiftConfigProblems().Reported.clear(); }

} // namespace KXDashboardObj

// --- small value types -----------------------------------------------------------------------

bool TKXShiftWindow::Contains(kx::TDateTime time) const
{
    // An invalid time lies in no window and is not converted.
    return kx::IsValidDateTime(time) && ContainsSecond(kx::DateTimeToSeconds(time));
}

double TKXPercentValues::Percent() const { return KXDashboardObj::Percent(Count, Total); }

// --- TKXCustomDashboardObj -------------------------------------------------------------------

namespace {

constexpr TColor kNewOKColor = 0x00F000;  // green
constexpr TColor kNewNOKColor = 0x0000F0; // red

// Statuses reaching this value end the search for a measurement's worst status.
constexpr uint32_t kDecidingStatus = 0x100;

// Builds the list StatusRank searches, best first. The two lists differ only in where
// asInTolerance stands: third usually, fifth (after asMissing and asOutsideMask) under ucRatedOK.
// Status 0 is first in both, so any listed status outranks a measurement's starting value.
std::vector<uint32_t> statusRanking(TUnmeasuredChars unmeasuredChars)
{
    if (unmeasuredChars == ucRatedOK)
        return {0,
                asNoTolerance,
                asMissing,
                asOutsideMask,
                asInTolerance,
                asOutsideWarning,
                asOutsideTolerance,
                asUnreasonable};
    return {0,
            asNoTolerance,
            asInTolerance,
            asMissing,
            asOutsideMask,
            asOutsideWarning,
            asOutsideTolerance,
            asUnreasonable};
}

// A colour field: a decimal integer, read with the current value as default.
QString colorToStr(TColor color) { return QString::number(color); }

} // namespace

constinit const TKXObjClassInfo TKXCustomDashboardObj::ClassInfo{"TKXCustomDashboardObj", &TKXCustomObj::ClassInfo,
                                                                 nullptr};

// The initializer reads m_unmeasuredChars, which is already set because it is declared before
// m_statusRanking in the class.
TKXCustomDashboardObj::TKXCustomDashboardObj(TKXProject *project)
    : TKXCustomObj(project), m_okColor(kNewOKColor), m_nokColor(kNewNOKColor),
      m_statusRanking(statusRanking(m_unmeasuredChars))
{}

TKXCustomDashboardObj::~TKXCustomDashboardObj() = default;

TKXCustomObjClass TKXCustomDashboardObj::ClassType() const { return &ClassInfo; }

void TKXCustomDashboardObj::SetGroupName(const QString &value)
{
    // An equal name returns early, so setting the same group keeps the cached ratings.
    if (value == m_groupName)
        return;
    m_groupName = value;
    InvalidateData();
}

void TKXCustomDashboardObj::SetUnmeasuredChars(TUnmeasuredChars value)
{
    // Invalidates even when the value is unchanged. The ranking is rebuilt because it depends on
    // this rule.
    m_unmeasuredChars = value;
    m_statusRanking = statusRanking(m_unmeasuredChars);
    InvalidateData();
}

void TKXCustomDashboardObj::SetCharsWithoutSpecs(TUnmeasuredChars value)
{
    m_charsWithoutSpecs = value;
    // The ranking depends only on m_unmeasuredChars, so this call rebuilds the same list; the
    // invalidation still starts a new generation.
    m_statusRanking = statusRanking(m_unmeasuredChars);
    InvalidateData();
}

TKXDashboardSource TKXCustomDashboardObj::DataSource() const
{
    // One given pointer is enough: the other stays null and is not taken from the project.
    if (m_sourcePoints || m_sourceRecords || !Project())
        return {m_sourcePoints, m_sourceRecords};
    return {&Project()->Points(), &Project()->Data().DataSet()};
}

void TKXCustomDashboardObj::SetDataSource(const TFeatureList *points, const kx::TKxCursor *records)
{
    m_sourcePoints = points;
    m_sourceRecords = records;
    InvalidateData();
}

bool TKXCustomDashboardObj::FeatureTakesPart(const TFeature &feature) const
{
    // QString equality, so letter case counts.
    return m_groupName.isEmpty() || feature.GroupName().isEmpty() || feature.GroupName() == m_groupName;
}

int TKXCustomDashboardObj::StatusRank(uint32_t status) const
{
    const auto found = std::find(m_statusRanking.begin(), m_statusRanking.end(), status);
    return found == m_statusRanking.end() ? -1 : int(found - m_statusRanking.begin());
}

uint32_t TKXCustomDashboardObj::RatedStatus(uint32_t status) const
{
    // Only exactly asMissing, or any status with the asUnreasonable bit set, is rated again; every
    // other status passes through.
    if (status != asMissing && (status & asUnreasonable) == 0)
        return status;
    switch (m_unmeasuredChars) {
    case ucIgnore: return 0;
    case ucRatedOK: return asInTolerance;
    case ucRatedNOK: return asOutsideTolerance;
    case ucUnrated: break;
    }
    return status;
}

uint32_t TKXCustomDashboardObj::WorseStatus(uint32_t a, uint32_t b) const
{
    // With b the running result: an unlisted `a` (rank -1) never wins, an unlisted `b` loses to
    // any listed `a`, and equal ranks keep `b`. Example in the usual ranking: a = $100 (rank 6), b
    // = $20 (rank 2) gives $100.
    return StatusRank(b) < StatusRank(a) ? a : b;
}

std::vector<const TChar *> TKXCustomDashboardObj::CharsTakingPart() const
{
    std::vector<const TChar *> chars;
    const TFeatureList *points = DataSource().Points;
    // Without points, the list is empty and every measurement's status is 0.
    if (!points)
        return chars;
    for (const TFeature *feature : *points) {
        if (!FeatureTakesPart(*feature))
            continue;
        for (const TChar *ch : feature->Chars())
            chars.push_back(ch);
    }
    return chars;
}

uint32_t TKXCustomDashboardObj::MeasurementStatus(const QString &measID) const
{
    return MeasurementStatus(measID, CharsTakingPart());
}

uint32_t TKXCustomDashboardObj::MeasurementStatus(const QString &measID, const std::vector<const TChar *> &chars) const
{
    uint32_t result = 0;
    for (const TChar *ch : chars) {
        const std::optional<TActual> actual = ch->Actuals().Find(measID);
        if (!actual)
            continue;
        // The new value's status goes in as `a`, so an unlisted status or an equal rank leaves the
        // result unchanged.
        result = WorseStatus(RatedStatus(actual->Status), result);
        // A numeric test, not a rank test: the first status of $100 or more ends the walk, and
        // later characteristics are not looked at.
        if (result >= kDecidingStatus)
            break;
    }
    return result;
}

TKXCustomDashboardObj::TDataKey TKXCustomDashboardObj::CurrentDataKey(const TKXDashboardSource &source) const
{
    TDataKey key;
    key.Points = source.Points;
    if (source.Points) {
        // Values and their selection change together with the index's records, except
        // when a project is loaded again or values are selected in the model directly;
        // their numbers tell those apart cheaply.
        for (const TFeature *feature : *source.Points) {
            for (const TChar *ch : feature->Chars()) {
                // Sums over every characteristic of every point, not only those of the group, so a
                // key costs one full pass.
                key.ValueCount += ch->Actuals().Count();
                key.SelectedValueCount += ch->Actuals().SelectedCount();
            }
        }
    }
    if (source.Records) {
        // The table's address tells tables apart; DataVersion tells the states of one table apart.
        key.Table = &source.Records->Table();
        key.DataVersion = source.Records->Table().DataVersion();
        key.Filter = source.Records->Filter();
        key.Filtered = source.Records->Filtered();
    }
    return key;
}

std::uint64_t TKXCustomDashboardObj::DataGeneration() const
{
    TDataKey key = CurrentDataKey(DataSource());
    // The counter starts at 0 and is incremented before the first return, so a returned generation
    // is never 0.
    if (!m_dataKeyValid || !(key == m_dataKey)) {
        m_dataKey = std::move(key);
        m_dataKeyValid = true;
        ++m_dataGeneration;
    }
    return m_dataGeneration;
}

const std::vector<TKXRatedMeasurement> &TKXCustomDashboardObj::RatedMeasurements() const
{
    const std::uint64_t generation = DataGeneration();
    // After InvalidateData, m_ratedGeneration is 0, which no generation equals, so the list is
    // rebuilt.
    if (generation != m_ratedGeneration) {
        RebuildRatedMeasurements(DataSource());
        m_ratedGeneration = generation;
    }
    return m_ratedMeasurements;
}

void TKXCustomDashboardObj::RebuildRatedMeasurements(const TKXDashboardSource &source) const
{
    // Cleared first, so every early return leaves an empty list.
    m_ratedMeasurements.clear();
    if (!source.Records)
        return;
    const kx::TKxRecordTable &table = source.Records->Table();
    const int selectedField = table.FieldIndex(u"SELECTED");
    const int measIDField = table.FieldIndex(u"MEASID");
    const int dateField = table.FieldIndex(u"DATE");
    // A cursor lacking any of the three fields yields no measurements rather than an error.
    if (selectedField < 0 || measIDField < 0 || dateField < 0)
        return;

    // Several records may name one measurement; each is rated once, in a row of its own.
    QHash<QString, int> rowOfMeasID;
    std::vector<int> rowOfRecord;
    // VisibleIds carries the cursor's order and filter into the list.
    for (const kx::TKxRecordId id : source.Records->VisibleIds()) {
        const kx::TKxRecordView record = table.Record(id);
        if (record.AsInteger(selectedField) != 1)
            continue;
        const auto row = rowOfMeasID.constFind(record.AsString(measIDField));
        // Rows are numbered by first appearance. The size is read before the insert runs, so ids
        // A, B, A give rows 0, 1, 0.
        rowOfRecord.push_back(row != rowOfMeasID.constEnd()
                                  ? *row
                                  : *rowOfMeasID.insert(record.AsString(measIDField), int(rowOfMeasID.size())));

        TKXRatedMeasurement measurement;
        measurement.Record = id;
        measurement.Date = record.AsDateTime(dateField);
        if (kx::IsValidDateTime(measurement.Date))
            measurement.DateSecond = kx::DateTimeToSeconds(measurement.Date);
        m_ratedMeasurements.push_back(measurement);
    }

    const std::vector<uint32_t> statuses = MeasurementStatuses(rowOfMeasID, CharsTakingPart());
    // Each record copies the status of its MEASID's row; records sharing an id share a status.
    for (size_t i = 0; i < m_ratedMeasurements.size(); ++i)
        m_ratedMeasurements[i].Status = statuses[size_t(rowOfRecord[i])];
}

std::vector<uint32_t> TKXCustomDashboardObj::MeasurementStatuses(const QHash<QString, int> &rowOfMeasID,
                                                                 const std::vector<const TChar *> &chars) const
{
    // The statuses of all measurements at once, characteristic by characteristic: each
    // list is walked in its own order rather than searched once per measurement. A
    // measurement sees its characteristics in list order, as MeasurementStatus does,
    // and a status of kDecidingStatus or more ends its search as there.
    struct TRated
    {
        uint32_t Status = 0;
        int Rank = 0; // StatusRank(Status)
    };
    // Every row starts at status 0 with rank 0, since 0 leads both rankings.
    std::vector<TRated> rated(size_t(rowOfMeasID.size()), TRated{0, StatusRank(0)});
    // The lists of a project mostly hold the same measurements in the same order, and
    // the values of one measurement share the text of its id: the text found at a
    // place of the previous list tells the row without hashing the id again. A text is
    // the same one only where its characters lie at the same place with the same length.
    struct TKnownText
    {
        const QChar *Text = nullptr;
        qint32 Length = -1;
        qint32 Row = -1;
    };
    std::vector<TKnownText> known;
    // Values take few distinct statuses: the last one's rating is kept.
    uint32_t lastStatus = 0;
    // The cache starts as the rating of raw status 0, matching lastStatus.
    TRated lastRated{RatedStatus(0), StatusRank(RatedStatus(0))};
    for (const TChar *ch : chars) {
        // `place` counts the values of the current characteristic from 0. `known` grows to the
        // longest list seen, so entries past a shorter list keep earlier data.
        size_t place = 0;
        if (known.size() < size_t(ch->Actuals().Count()))
            known.resize(size_t(ch->Actuals().Count()));
        ch->Actuals().VisitStatusesByID([&](QStringView measID, uint32_t valueStatus) {
            TKnownText &text = known[place++];
            // The same pointer and length mean the same characters, so the row is reused without
            // hashing. Equal text at another address is looked up again.
            if (text.Text != measID.data() || text.Length != measID.size()) {
                text.Text = measID.data();
                text.Length = qint32(std::min<qsizetype>(measID.size(), std::numeric_limits<qint32>::max()));
                // fromRawData wraps the characters without copying. -1 marks an id that belongs to
                // no selected record.
                text.Row = rowOfMeasID.value(QString::fromRawData(measID.data(), measID.size()), -1);
                if (text.Length != measID.size())
                    text.Text = nullptr; // too long to be told by its length: always looked up
            }
            // Values of measurements that are not selected are skipped.
            if (text.Row < 0)
                return;
            TRated &measurement = rated[size_t(text.Row)];
            // A row already at $100 or more takes no further values, matching the break in
            // MeasurementStatus.
            if (measurement.Status >= kDecidingStatus)
                return;
            // Rating and ranking are computed again only when the raw status differs from the
            // previous value's.
            if (valueStatus != lastStatus) {
                lastStatus = valueStatus;
                lastRated.Status = RatedStatus(valueStatus);
                lastRated.Rank = StatusRank(lastRated.Status);
            }
            // WorseStatus(lastRated.Status, measurement.Status)
            if (measurement.Rank < lastRated.Rank)
                measurement = lastRated;
        });
    }
    std::vector<uint32_t> statuses;
    statuses.reserve(rated.size());
    for (const TRated &measurement : rated)
        statuses.push_back(measurement.Status);
    return statuses;
}

void TKXCustomDashboardObj::InvalidateData()
{
    // The next DataGeneration call increments even if the key is unchanged.
    m_dataKeyValid = false;
    m_ratedMeasurements.clear();
    m_ratedGeneration = 0;
}

TColor TKXCustomDashboardObj::OKLimitColor(double percent) const
{
    // A limit that fails IsDoubleOK gives NOK. With a limit of 80, 79.9 gives NOK and 80 gives OK.
    return !KXLib::IsDoubleOK(m_okLimit) || percent < m_okLimit ? m_nokColor : m_okColor;
}

QString TKXCustomDashboardObj::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofColor1: return colorToStr(m_okColor);
    case ofColor2: return colorToStr(m_nokColor);
    default: return TKXCustomObj::GetFieldAsString(field);
    }
}

void TKXCustomDashboardObj::SetFieldAsString(TObjField field, const QString &value)
{
    switch (field) {
    case ofColor1: m_okColor = KXLib::StrToIntDef(value, m_okColor); break;
    case ofColor2: m_nokColor = KXLib::StrToIntDef(value, m_nokColor); break;
    default: TKXCustomObj::SetFieldAsString(field, value); break;
    }
}

bool TKXCustomDashboardObj::IsDashboardObj() const { return true; }

void TKXCustomDashboardObj::UpdateData() { InvalidateData(); }

// --- TKXCustomShiftObj -----------------------------------------------------------------------

constinit const TKXObjClassInfo TKXCustomShiftObj::ClassInfo{"TKXCustomShiftObj", &TKXCustomDashboardObj::ClassInfo,
                                                             nullptr};

TKXCustomShiftObj::TKXCustomShiftObj(TKXProject *project) : TKXCustomDashboardObj(project) {}

TKXCustomShiftObj::~TKXCustomShiftObj() = default;

TKXCustomObjClass TKXCustomShiftObj::ClassType() const { return &ClassInfo; }

void TKXCustomShiftObj::SetShiftConfig(TKXShiftConfig *value)
{
    m_shiftConfig = value;
    // A null configuration or one that has schemas is kept as it is; only an empty one gets
    // defaults.
    if (!m_shiftConfig || m_shiftConfig->SchemaCount() > 0)
        return;
    try {
        // Only EKxIniWriteError is caught; any other exception leaves this method.
        m_shiftConfig->InitializeWithDefaults();
    } catch (const EKxIniWriteError &error) {
        // The default schemas are in memory and serve; only the file is behind.
        KXDashboardObj::ReportShiftConfigProblem(error.Message());
    }
}

std::optional<TKXShiftWindow> TKXCustomShiftObj::FindShift(const QString &schema, kx::TDateTime time,
                                                           int shiftOffset) const
{
    if (!m_shiftConfig)
        return std::nullopt;
    TKXShiftWindow shift;
    try {
        // A false result means no shift and is not reported.
        if (!m_shiftConfig->GetShiftTime(schema, time, shiftOffset, shift.Id, shift.Caption, shift.StartTime,
                                         shift.EndTime))
            return std::nullopt;
        shift.StartSecond = kx::DateTimeToSeconds(shift.StartTime);
        shift.EndSecond = kx::DateTimeToSeconds(shift.EndTime);
    } catch (const EConvertError &error) {
        // When Validate finds problems, its texts are reported instead of the exception's message;
        // each text is still reported once.
        const QStringList problems = m_shiftConfig->Validate();
        if (problems.isEmpty())
            KXDashboardObj::ReportShiftConfigProblem(error.Message());
        for (const QString &problem : problems)
            KXDashboardObj::ReportShiftConfigProblem(problem);
        return std::nullopt;
    }
    shift.Offset = shiftOffset;
    return shift;
}

std::optional<TKXShiftWindow> TKXCustomShiftObj::CurrentShift(const QString &schema, int shiftOffset) const
{
    return FindShift(schema, KXDashboardObj::CurrentTime(), shiftOffset);
}

int TKXCustomShiftObj::ShiftCount(const QString &schema) const
{
    return m_shiftConfig ? m_shiftConfig->GetShiftCount(schema) : 0;
}

int TKXCustomShiftObj::ShiftPosition(const QString &schema, const QString &id) const
{
    // indexOf returns -1 for an id missing from the schema's keys.
    return m_shiftConfig ? int(m_shiftConfig->ReadSection(schema).indexOf(id)) : -1;
}

void TKXCustomShiftObj::CountMeasurement(uint32_t status, TKXPercentValues &values) const
{
    // Only exactly asMissing counts as missing. Under ucIgnore and ucRatedNOK it adds nothing.
    // Example: ucRatedOK with KPI $20 adds to Total only.
    if (status == asMissing) {
        if (UnmeasuredChars() == ucUnrated) {
            ++values.Total;
        } else if (UnmeasuredChars() == ucRatedOK) {
            if (m_kpi == asMissing)
                ++values.Count;
            ++values.Total;
        }
        return;
    }
    // Equality, not a bit test, so a composite status never matches a single KPI bit.
    if (status == m_kpi)
        ++values.Count;
    ++values.Total;
}

QString TKXCustomShiftObj::GetFieldAsString(TObjField field) const
{
    // Custom field 1 carries the shift schema's name; every other field goes to the base.
    if (field == ofCustom1)
        return m_shiftType;
    return TKXCustomDashboardObj::GetFieldAsString(field);
}

void TKXCustomShiftObj::SetFieldAsString(TObjField field, const QString &value)
{
    if (field == ofCustom1)
        m_shiftType = value;
    else
        TKXCustomDashboardObj::SetFieldAsString(field, value);
}

TObjType TKXCustomShiftObj::ObjType() const { return otShiftTable; }
