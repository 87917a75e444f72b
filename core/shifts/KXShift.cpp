#include "core/shifts/KXShift.h"

#include "core/common/KXLib.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using kx::SecsPerDay;

constexpr std::array<const char *, 12> DefaultRounds = {
    "06:00;08:13;", "08:13;10:30;", "10:30;12:42;", "12:42;14:30;", "14:30;16:42;", "16:42;19:00;",
    "19:00;20:42;", "20:42;22:00;", "22:00;00:00;", "00:00;02:30;", "02:30;04:30;", "04:30;06:00;",
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// Midnight of the day holding a moment, in seconds on the timeline.
std::int64_t DayOf(std::int64_t moment) { return FloorDiv(moment, SecsPerDay) * SecsPerDay; }

// A shift's start and end as times of day, in seconds since midnight.
struct TShiftTimes
{
    std::int64_t Start = 0;
    std::int64_t End = 0;

    // The length of the shift; an end equal to the start closes a whole day.
    std::int64_t Length() const
    {
        const std::int64_t length = FloorMod(End - Start, SecsPerDay);
        return length == 0 ? SecsPerDay : length;
    }
};

// A shift on the timeline, [Start, End) in seconds since the day 0 of TDateTime.
struct TShiftWindow
{
    std::int64_t Start = 0;
    std::int64_t End = 0;
};

// The entries of one schema in shift order. Times are read when first needed, so an
// unreadable entry raises only once a query reaches it.
class TSchemaEntries
{
public:
    explicit TSchemaEntries(const QStringList &keyValues)
    {
        m_entries.reserve(keyValues.size());
        for (const QString &line : keyValues) {
            // Keys never hold '=', so the first one ends the key.
            const qsizetype equals = line.indexOf(u'=');
            m_entries.push_back({line.left(equals), line.mid(equals + 1), std::nullopt});
        }
    }

    int Count() const { return int(m_entries.size()); }
    const QString &ID(int index) const { return m_entries[size_t(index)].ID; }
    const QString &Value(int index) const { return m_entries[size_t(index)].Value; }
    // The value's fields: start time, end time, caption.
    QString StartText(int index) const { return KXLib::SubString(Value(index), 0, u';'); }
    QString EndText(int index) const { return KXLib::SubString(Value(index), 1, u';'); }
    QString Caption(int index) const { return KXLib::SubString(Value(index), 2, u';'); }

    const TShiftTimes &Times(int index)
    {
        TEntry &entry = m_entries[size_t(index)];
        if (!entry.Times)
            entry.Times = TShiftTimes{TKXShiftConfig::ReadShiftTime(StartText(index)),
                                      TKXShiftConfig::ReadShiftTime(EndText(index))};
        return *entry.Times;
    }

    int Neighbour(int index, int direction) const
    {
        const int count = Count();
        return (index + direction + count) % count;
    }

private:
    struct TEntry
    {
        QString ID;
        QString Value;
        std::optional<TShiftTimes> Times;
    };
    std::vector<TEntry> m_entries;
};

// The occurrence of a shift that holds `moment`, if any: the shift's latest start at
// or before the moment, when the moment lies before that start plus the length.
std::optional<TShiftWindow> WindowHolding(const TShiftTimes &shift, std::int64_t moment)
{
    const std::int64_t sinceStart = FloorMod(moment - shift.Start, SecsPerDay);
    if (sinceStart >= shift.Length())
        return std::nullopt;
    const std::int64_t start = moment - sinceStart;
    return TShiftWindow{start, start + shift.Length()};
}

// The occurrence of shift `to` next to the occurrence `window` of shift `from`: its
// start moves to the neighbour's start time on the day of the previous start, a day
// earlier (backward) only when that time is later than the previous one, or a day
// later (forward) only when it is earlier; its end is that start plus the shift's
// length. So a neighbour starting at the same time of day stays on the same day (in a
// schema of one shift every step gives the same occurrence), and every window is an
// occurrence of its shift even where shifts overlap.
TShiftWindow Step(const TShiftWindow &window, const TShiftTimes &from, const TShiftTimes &to, int direction)
{
    std::int64_t start = DayOf(window.Start) + to.Start;
    if (direction < 0 && to.Start > from.Start)
        start -= SecsPerDay;
    else if (direction > 0 && to.Start < from.Start)
        start += SecsPerDay;
    return {start, start + to.Length()};
}

// Steps `steps` times from entry `index`, whose occurrence is `window`; returns the
// entry reached and updates `window`.
int StepBy(TSchemaEntries &entries, int index, TShiftWindow &window, std::int64_t steps, int direction)
{
    auto stepOnce = [&](int from, TShiftWindow &w) {
        const int to = entries.Neighbour(from, direction);
        w = Step(w, entries.Times(from), entries.Times(to), direction);
        return to;
    };

    // A full round through the schema comes back to the same entry moved by whole days,
    // the same days for every round (a step depends only on the two entries' times). So
    // one round is walked and the others are added: offsets set by users (counts of
    // shifts on dashboards) must not loop once per shift.
    const int count = entries.Count();
    if (const std::int64_t rounds = steps / count; rounds > 0) {
        TShiftWindow afterRound = window;
        for (int i = 0, at = index; i < count; ++i)
            at = stepOnce(at, afterRound);
        const std::int64_t shift = (afterRound.Start - window.Start) * rounds;
        window.Start += shift;
        window.End += shift;
    }
    for (std::int64_t i = steps % count; i > 0; --i)
        index = stepOnce(index, window);
    return index;
}

} // namespace

// -------------------------------------------------------------------------------------

int TKXShiftConfig::SchemaCount() const { return int(Document().ReadSections().size()); }

int TKXShiftConfig::GetShiftCount(const QString &schema) const { return int(Document().ReadSection(schema).size()); }

void TKXShiftConfig::InitializeWithDefaults()
{
    using ZelLang::LangText;
    const QString shifts = LangText(ZelLang::txtWorkShifts);
    WriteString(shifts, QStringLiteral("1"), QStringLiteral("06:00;14:30;") + LangText(ZelLang::txtEarlyShift));
    WriteString(shifts, QStringLiteral("2"), QStringLiteral("14:30;22:00;") + LangText(ZelLang::txtLateShift));
    WriteString(shifts, QStringLiteral("3"), QStringLiteral("22:00;06:00;") + LangText(ZelLang::txtNightShift));

    const QString rounds = LangText(ZelLang::txtWorkRounds);
    for (size_t i = 0; i < DefaultRounds.size(); ++i)
        WriteString(rounds, QString::number(i + 1), QString::fromLatin1(DefaultRounds[i]));

    if (!FileName().isEmpty())
        UpdateFile();
}

bool TKXShiftConfig::GetShiftTime(const QString &schema, kx::TDateTime time, int shiftOffset, QString &id,
                                  QString &name, kx::TDateTime &startTime, kx::TDateTime &endTime) const
{
    startTime = 0;
    endTime = 0;
    TSchemaEntries entries(Document().ReadSectionValues(schema));
    if (entries.Count() == 0)
        return false;

    const std::int64_t moment = kx::DateTimeToSeconds(time);
    int index = -1;
    TShiftWindow window;
    for (int i = 0; i < entries.Count(); ++i) {
        id = entries.ID(i);
        name = entries.Caption(i);
        if (const auto holding = WindowHolding(entries.Times(i), moment)) {
            index = i;
            window = *holding;
            break;
        }
    }
    if (index < 0)
        return false;

    if (shiftOffset != 0) {
        const int direction = shiftOffset < 0 ? -1 : 1;
        index = StepBy(entries, index, window, std::abs(std::int64_t{shiftOffset}), direction);
        id = entries.ID(index);
        name = entries.Caption(index);
    }
    startTime = kx::SecondsToDateTime(window.Start);
    endTime = kx::SecondsToDateTime(window.End);
    return true;
}

bool TKXShiftConfig::GetShiftStartTime(const QString &schema, kx::TDateTime time, int shiftOffset,
                                       kx::TDateTime &startTime) const
{
    QString id;
    QString name;
    kx::TDateTime endTime = 0;
    return GetShiftTime(schema, time, shiftOffset, id, name, startTime, endTime);
}

bool TKXShiftConfig::GetShiftEndTime(const QString &schema, kx::TDateTime time, int shiftOffset,
                                     kx::TDateTime &endTime) const
{
    QString id;
    QString name;
    kx::TDateTime startTime = 0;
    return GetShiftTime(schema, time, shiftOffset, id, name, startTime, endTime);
}

QStringList TKXShiftConfig::Validate() const
{
    QStringList problems;
    for (const QString &schema : Document().ReadSections()) {
        const TSchemaEntries entries(Document().ReadSectionValues(schema));
        for (int i = 0; i < entries.Count(); ++i) {
            for (const QString &time : {entries.StartText(i), entries.EndText(i)}) {
                try {
                    ReadShiftTime(time);
                } catch (const EConvertError &error) {
                    problems << QStringLiteral("[%1] %2=%3: %4")
                                    .arg(schema, entries.ID(i), entries.Value(i), error.Message());
                }
            }
        }
    }
    return problems;
}

std::int64_t TKXShiftConfig::ReadShiftTime(QStringView text)
{
    kx::TDateTime time = 0;
    if (kx::TryStrToTime(text, time))
        return kx::DateTimeToSeconds(time);
    // The defaults and the files of other stations write ':'; a system whose time
    // separator is another character (a '.') must still read them.
    kx::TFormatSettings colon = kx::FormatSettings();
    colon.TimeSeparator = u':';
    if (kx::TryStrToTime(text, time, colon))
        return kx::DateTimeToSeconds(time);
    return kx::DateTimeToSeconds(kx::StrToTime(text)); // raises the reader's own message
}
