/*
 * Checks TKXShiftConfig, which holds schemas as INI sections whose entries read id=start;end;name,
 * and answers, for a moment and an offset, which shift holds the moment and where that shift
 * starts and ends. Offsets step through a schema's entries as a cycle, moving across midnight and
 * days as the times require. The helpers turn text moments into TDateTime values, run GetShiftTime
 * and turn its answer into strings that compare and print well. The fixture fixes the time format
 * settings and English, then fills m_defaults with the default Shifts and Rounds schemas. Other
 * tests cover reading times, validation, languages and the INI file.
 */
#include "core/shifts/KXShift.h"

#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

using kx::TDateTime;

namespace {

// "2022-11-28 10:00:00[.zzz]" as a TDateTime, independent of the time zone.
TDateTime At(const char *text)
{
    // Milliseconds are parsed only when the text has a '.', which the half-open test needs. The
    // date and time fields go to EncodeDateTime one by one, so no zone conversion takes place.
    const QDateTime parsed = QDateTime::fromString(
        QString::fromLatin1(text), QString::fromLatin1(text).contains(u'.') ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An unparseable moment fails the test and names its text, but the function still goes on to
    // encode it.
    EXPECT_TRUE(parsed.isValid()) << text;
    const QDate d = parsed.date();
    const QTime t = parsed.time();
    return kx::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// Seconds only, so answers that differ in milliseconds print alike; nn stands for minutes in this
// format.
QString Show(TDateTime value) { return kx::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", value); }

// What GetShiftTime answers, in a form that compares and prints well.
struct TAnswer
{
    bool Found = false;
    QString ID;
    QString Name;
    QString Start;
    QString End;
};

// start and end begin at -1 so that an output the call never touched prints as a date rather than
// "0"; the zero that GetShiftTime gives when nothing is found prints as "0".
TAnswer Ask(const TKXShiftConfig &config, const QString &schema, TDateTime time, int offset = 0)
{
    TAnswer answer;
    TDateTime start = -1;
    TDateTime end = -1;
    answer.Found = config.GetShiftTime(schema, time, offset, answer.ID, answer.Name, start, end);
    answer.Start = start == 0 ? QStringLiteral("0") : Show(start);
    answer.End = end == 0 ? QStringLiteral("0") : Show(end);
    return answer;
}

// A configuration from INI lines.
std::unique_ptr<TKXShiftConfig> FromText(const QStringList &lines)
{
    auto config = std::make_unique<TKXShiftConfig>();
    config->SetStrings(lines);
    return config;
}

class KXShiftTest : public testing::Test
{
protected:
    // ReadShiftTime depends on these settings: TimeSeparator besides ':', and the AM and PM
    // strings for times such as 2:30 PM. English is set before InitializeWithDefaults because the
    // default section and shift names follow the current language.
    void SetUp() override
    {
        kx::TFormatSettings &fs = kx::FormatSettings();
        fs.TimeSeparator = u':';
        fs.DecimalSeparator = u'.';
        fs.TimeAMString = QStringLiteral("AM");
        fs.TimePMString = QStringLiteral("PM");
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
        m_defaults.InitializeWithDefaults();
    }
    // The language is shared state; m_savedLanguage was read when the fixture was built, before
    // SetUp changed it.
    void TearDown() override { ZelLang::SetCurrentLanguage(m_savedLanguage); }

    TKXShiftConfig m_defaults;

private:
    kx::FormatSettingsGuard m_savedFormats;
    ZelLang::TLanguageCode m_savedLanguage = ZelLang::CurrentLanguage();
};

void ExpectAnswer(const TAnswer &got, const char *id, const char *name, const char *start, const char *end,
                  const std::string &context)
{
    EXPECT_TRUE(got.Found) << context;
    EXPECT_EQ(got.ID, QString::fromUtf8(id)) << context;
    EXPECT_EQ(got.Name, QString::fromUtf8(name)) << context;
    EXPECT_EQ(got.Start, QString::fromLatin1(start)) << context;
    EXPECT_EQ(got.End, QString::fromLatin1(end)) << context;
}

struct TShiftCase
{
    const char *Schema;
    const char *Moment;
    int Offset;
    const char *ID;
    const char *Name;
    const char *Start;
    const char *End;
};

// The array size is a template parameter, so a local brace-initialised array passes without a
// separate count; every failure names the schema, moment and offset.
template <size_t N>
void ExpectCases(const TKXShiftConfig &config, const TShiftCase (&cases)[N])
{
    for (const TShiftCase &c : cases) {
        const std::string context = std::string(c.Schema) + " " + c.Moment + " offset " + std::to_string(c.Offset);
        ExpectAnswer(Ask(config, QString::fromLatin1(c.Schema), At(c.Moment), c.Offset), c.ID, c.Name, c.Start, c.End,
                     context);
    }
}

TEST_F(KXShiftTest, DefaultSchemasWithOffsets)
{
    // Shifts has three entries: 1 from 06:00 to 14:30, 2 to 22:00, 3 to 06:00. From 10:00, inside
    // shift 1, offset -1 reaches the night shift that began at 22:00 the day before. -30 is ten
    // rounds of three, so it lands on shift 1 ten days earlier; 31 is ten rounds plus one, the
    // late shift ten days later; -300000 is 100000 rounds, 100000 days back. Rounds has twelve
    // entries, so offset 12 from round 1 is round 1 of the next day.
    const TShiftCase cases[] = {
        // The current shift and four steps either way, across midnight and day ends.
        {"Shifts", "2022-11-28 10:00:00", 0, "1", "Early Shift", "2022-11-28 06:00:00", "2022-11-28 14:30:00"},
        {"Shifts", "2022-11-28 10:00:00", -1, "3", "Night Shift", "2022-11-27 22:00:00", "2022-11-28 06:00:00"},
        {"Shifts", "2022-11-28 10:00:00", -2, "2", "Late Shift", "2022-11-27 14:30:00", "2022-11-27 22:00:00"},
        {"Shifts", "2022-11-28 10:00:00", -3, "1", "Early Shift", "2022-11-27 06:00:00", "2022-11-27 14:30:00"},
        {"Shifts", "2022-11-28 10:00:00", -4, "3", "Night Shift", "2022-11-26 22:00:00", "2022-11-27 06:00:00"},
        {"Shifts", "2022-11-28 10:00:00", 1, "2", "Late Shift", "2022-11-28 14:30:00", "2022-11-28 22:00:00"},
        {"Shifts", "2022-11-28 10:00:00", 2, "3", "Night Shift", "2022-11-28 22:00:00", "2022-11-29 06:00:00"},
        {"Shifts", "2022-11-28 10:00:00", 3, "1", "Early Shift", "2022-11-29 06:00:00", "2022-11-29 14:30:00"},
        {"Shifts", "2022-11-28 10:00:00", 4, "2", "Late Shift", "2022-11-29 14:30:00", "2022-11-29 22:00:00"},
        // The night shift seen from both sides of midnight.
        {"Shifts", "2022-11-29 03:00:00", 0, "3", "Night Shift", "2022-11-28 22:00:00", "2022-11-29 06:00:00"},
        {"Shifts", "2022-11-29 03:00:00", 1, "1", "Early Shift", "2022-11-29 06:00:00", "2022-11-29 14:30:00"},
        {"Shifts", "2022-11-28 23:00:00", 0, "3", "Night Shift", "2022-11-28 22:00:00", "2022-11-29 06:00:00"},
        {"Shifts", "2022-11-28 23:00:00", -1, "2", "Late Shift", "2022-11-28 14:30:00", "2022-11-28 22:00:00"},
        // Year end.
        {"Shifts", "2023-01-01 02:00:00", -4, "2", "Late Shift", "2022-12-30 14:30:00", "2022-12-30 22:00:00"},
        {"Shifts", "2022-12-31 20:00:00", 4, "3", "Night Shift", "2023-01-01 22:00:00", "2023-01-02 06:00:00"},
        // Offsets that wrap the list many times.
        {"Shifts", "2022-11-28 10:00:00", -30, "1", "Early Shift", "2022-11-18 06:00:00", "2022-11-18 14:30:00"},
        {"Shifts", "2022-11-28 10:00:00", 31, "2", "Late Shift", "2022-12-08 14:30:00", "2022-12-08 22:00:00"},
        {"Shifts", "2022-11-28 10:00:00", -300000, "1", "Early Shift", "1749-02-12 06:00:00", "1749-02-12 14:30:00"},
        // Rounds: one ends at midnight of the next day, one starts there.
        {"Rounds", "2022-11-28 23:00:00", 0, "9", "", "2022-11-28 22:00:00", "2022-11-29 00:00:00"},
        {"Rounds", "2022-11-29 00:00:00", 0, "10", "", "2022-11-29 00:00:00", "2022-11-29 02:30:00"},
        {"Rounds", "2022-11-29 00:00:00", -1, "9", "", "2022-11-28 22:00:00", "2022-11-29 00:00:00"},
        {"Rounds", "2022-11-28 23:00:00", 1, "10", "", "2022-11-29 00:00:00", "2022-11-29 02:30:00"},
        {"Rounds", "2022-11-28 05:59:59", 0, "12", "", "2022-11-28 04:30:00", "2022-11-28 06:00:00"},
        {"Rounds", "2022-11-28 05:59:59", 1, "1", "", "2022-11-28 06:00:00", "2022-11-28 08:13:00"},
        {"Rounds", "2022-11-28 06:30:00", -1, "12", "", "2022-11-28 04:30:00", "2022-11-28 06:00:00"},
        {"Rounds", "2022-11-28 06:30:00", 12, "1", "", "2022-11-29 06:00:00", "2022-11-29 08:13:00"},
    };
    ExpectCases(m_defaults, cases);
}

// Every moment of a gapless schema has a shift, and stepping walks the shifts without
// gap or overlap: shift k + 1 starts where shift k ends, and each step's window is the
// window GetShiftTime finds for its own start.
TEST_F(KXShiftTest, SteppingTilesTheTimeline)
{
    // Its shifts change at 05:30 rather than 06:00 as in the defaults, so the night shift ends
    // before the start of the default day.
    auto crossing = FromText({"[ELN]", "E=05:30;14:00;Early", "L=14:00;22:00;Late", "N=22:00;05:30;Night"});
    const std::pair<const TKXShiftConfig *, QString> schemas[] = {
        {&m_defaults, "Shifts"}, {&m_defaults, "Rounds"}, {crossing.get(), "ELN"}};
    for (const auto &[config, schema] : schemas) {
        // One second before ELN's 14:00 boundary, so the starting shift ends almost at once.
        const TDateTime from = At("2022-11-28 13:59:59");
        TDateTime previousEnd = 0;
        // Thirty-one offsets; the first has no previous end, so the start check begins at -14.
        for (int offset = -15; offset <= 15; ++offset) {
            const std::string context = schema.toStdString() + " offset " + std::to_string(offset);
            QString id;
            QString name;
            TDateTime start = 0;
            TDateTime end = 0;
            // ASSERT stops the whole test, not just this schema, because every later check needs
            // start and end.
            ASSERT_TRUE(config->GetShiftTime(schema, from, offset, id, name, start, end)) << context;
            if (offset > -15) {
                EXPECT_EQ(Show(start), Show(previousEnd)) << context;
            }
            // Asking at the shift's own start must give the same shift and window, which also
            // shows that starts are inclusive.
            const TAnswer own = Ask(*config, schema, start);
            EXPECT_EQ(own.ID, id) << context;
            EXPECT_EQ(own.Start, Show(start)) << context;
            EXPECT_EQ(own.End, Show(end)) << context;
            previousEnd = end;
        }
    }
}

// A shift runs from its start up to, not including, its end: no moment falls between
// two shifts, not even within the last second before a boundary.
TEST_F(KXShiftTest, ShiftsAreHalfOpenAtWholeSeconds)
{
    const struct
    {
        const char *Moment;
        const char *ID;
    } cases[] = {
        {"2022-11-28 14:29:58.000", "1"}, {"2022-11-28 14:29:59.000", "1"}, {"2022-11-28 14:29:59.400", "1"},
        {"2022-11-28 14:29:59.999", "1"}, {"2022-11-28 14:30:00.000", "2"}, {"2022-11-28 21:59:59.500", "2"},
        {"2022-11-28 22:00:00.000", "3"}, {"2022-11-29 00:00:00.000", "3"}, {"2022-11-29 05:59:59.999", "3"},
        {"2022-11-29 06:00:00.000", "1"},
    };
    // 14:29:59.999 is still shift 1 and 14:30:00.000 is shift 2, so the boundary holds to the
    // millisecond; midnight stays in the night shift that began at 22:00.
    for (const auto &c : cases)
        EXPECT_EQ(Ask(m_defaults, "Shifts", At(c.Moment)).ID, QString::fromLatin1(c.ID)) << c.Moment;
}

// Schemas of other plants: ids that are not numbers, a shift across 06:00, a shift
// of a whole day.
TEST_F(KXShiftTest, UserSchemas)
{
    // Each bracketed line opens a schema whose entries run to the next one. Whole has an entry
    // without a name, and Nested and Twins hold shifts that overlap.
    auto config = FromText({"[ELN]", "E=05:30;14:00;Early", "L=14:00;22:00;Late", "N=22:00;05:30;Night", "[Across6]",
                            "X=05:00;07:00;Change", "[Day]", "D=06:00;06:00;Day", "[Noon]", "D=12:00;12:00;From noon",
                            "[Nested]", "A=10:00;11:00;Inner", "B=09:00;12:00;Outer", "[Whole]", "1=06:00;06:00",
                            "[Twins]", "A=06:00;14:00;Short", "B=06:00;18:00;Long"});
    // In ELN, 05:29:59 is still the night shift that began at 22:00 the day before. An entry whose
    // start equals its end, as in Day and Noon, lasts a whole day, so 05:00 falls into the
    // occurrence that began the day before.
    const TShiftCase cases[] = {
        {"ELN", "2022-11-28 05:45:00", 0, "E", "Early", "2022-11-28 05:30:00", "2022-11-28 14:00:00"},
        {"ELN", "2022-11-28 05:29:59", 0, "N", "Night", "2022-11-27 22:00:00", "2022-11-28 05:30:00"},
        {"ELN", "2022-11-28 05:45:00", -1, "N", "Night", "2022-11-27 22:00:00", "2022-11-28 05:30:00"},
        {"ELN", "2022-11-28 05:45:00", 1, "L", "Late", "2022-11-28 14:00:00", "2022-11-28 22:00:00"},
        {"ELN", "2022-11-28 05:45:00", -3, "E", "Early", "2022-11-27 05:30:00", "2022-11-27 14:00:00"},
        {"Across6", "2022-11-28 06:30:00", 0, "X", "Change", "2022-11-28 05:00:00", "2022-11-28 07:00:00"},
        {"Across6", "2022-11-28 05:00:00", 0, "X", "Change", "2022-11-28 05:00:00", "2022-11-28 07:00:00"},
        {"Day", "2022-11-28 05:00:00", 0, "D", "Day", "2022-11-27 06:00:00", "2022-11-28 06:00:00"},
        {"Day", "2022-11-28 06:00:00", 0, "D", "Day", "2022-11-28 06:00:00", "2022-11-29 06:00:00"},
        {"Noon", "2022-11-28 05:00:00", 0, "D", "From noon", "2022-11-27 12:00:00", "2022-11-28 12:00:00"},
        // A step moves a day only when the neighbour starts strictly later (backward)
        // or earlier (forward) in the day: in a schema of one shift, and between two
        // shifts that start together, every step stays on the same day.
        {"Whole", "2022-11-28 05:00:00", 0, "1", "", "2022-11-27 06:00:00", "2022-11-28 06:00:00"},
        {"Whole", "2022-11-28 05:00:00", -1, "1", "", "2022-11-27 06:00:00", "2022-11-28 06:00:00"},
        {"Whole", "2022-11-28 05:00:00", 1, "1", "", "2022-11-27 06:00:00", "2022-11-28 06:00:00"},
        {"Whole", "2022-11-28 10:00:00", 1000000, "1", "", "2022-11-28 06:00:00", "2022-11-29 06:00:00"},
        {"Noon", "2022-11-28 05:00:00", -2, "D", "From noon", "2022-11-27 12:00:00", "2022-11-28 12:00:00"},
        {"Twins", "2022-11-28 10:00:00", 1, "B", "Long", "2022-11-28 06:00:00", "2022-11-28 18:00:00"},
        {"Twins", "2022-11-28 10:00:00", -1, "B", "Long", "2022-11-28 06:00:00", "2022-11-28 18:00:00"},
        {"Twins", "2022-11-28 10:00:00", 2, "A", "Short", "2022-11-28 06:00:00", "2022-11-28 14:00:00"},
        // Overlapping shifts: the first in key order wins, and a step gives a whole
        // occurrence of the neighbour, never an end before its start.
        {"Nested", "2022-11-28 10:30:00", 0, "A", "Inner", "2022-11-28 10:00:00", "2022-11-28 11:00:00"},
        {"Nested", "2022-11-28 10:30:00", -1, "B", "Outer", "2022-11-28 09:00:00", "2022-11-28 12:00:00"},
        {"Nested", "2022-11-28 10:30:00", -2, "A", "Inner", "2022-11-27 10:00:00", "2022-11-27 11:00:00"},
    };
    // From 10:00, Twins finds A, first in key order; both neighbours of A are B, so 1 and -1 both
    // give B on the same day, and 2 comes back to A. In Nested, -1 from A reaches B on the same
    // day because B starts earlier, and -2 returns to A, which starts later than B, so a day back.
    ExpectCases(*config, cases);
}

TEST_F(KXShiftTest, NoShiftGivesFalseWithZeroTimes)
{
    // Gaps leaves 12:00 to 13:00 and 17:00 to 08:00 uncovered; Empty has a header and no entries.
    auto config = FromText({"[Gaps]", "A=08:00;12:00;Morning", "B=13:00;17:00;Afternoon", "[Empty]"});

    // A moment between the shifts: id and name are those of the last entry.
    const TAnswer gap = Ask(*config, "Gaps", At("2022-11-28 12:30:00"), -1);
    // Even with offset -1 the answer is false: a moment in a gap gives no shift to step from, and
    // start and end are still zeroed.
    EXPECT_FALSE(gap.Found);
    EXPECT_EQ(gap.Start, "0");
    EXPECT_EQ(gap.End, "0");
    EXPECT_EQ(gap.ID, "B");
    EXPECT_EQ(gap.Name, "Afternoon");

    // Unknown and empty schemas leave id and name alone.
    for (const char *schema : {"Unknown", "Empty"}) {
        // The outputs start with marker values so the test sees which ones the call changes: start
        // and end are zeroed, id and name stay.
        QString id = "kept";
        QString name = "kept";
        TDateTime start = 5;
        TDateTime end = 5;
        EXPECT_FALSE(config->GetShiftTime(schema, At("2022-11-28 10:00:00"), 0, id, name, start, end)) << schema;
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 0);
        EXPECT_EQ(id, "kept");
        EXPECT_EQ(name, "kept");
    }

    TDateTime edge = 5;
    // These give one side of GetShiftTime's answer: at 14:00, inside B, offset -1 reaches A's
    // start at 08:00 and its end at 12:00; in the gap they give false and zero.
    EXPECT_FALSE(config->GetShiftStartTime("Gaps", At("2022-11-28 12:30:00"), 0, edge));
    EXPECT_EQ(edge, 0);
    ASSERT_TRUE(config->GetShiftStartTime("Gaps", At("2022-11-28 14:00:00"), -1, edge));
    EXPECT_EQ(Show(edge), "2022-11-28 08:00:00");
    ASSERT_TRUE(config->GetShiftEndTime("Gaps", At("2022-11-28 14:00:00"), -1, edge));
    EXPECT_EQ(Show(edge), "2022-11-28 12:00:00");

    // A NaN moment is not taken as 'no shift' but raises.
    EXPECT_THROW(Ask(*config, "Gaps", std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

// Offsets are counts that users set; the largest ones take no longer than one round
// and end beyond the calendar.
TEST_F(KXShiftTest, HugeOffsetsRaiseInsteadOfLooping)
{
    // INT_MIN has no positive counterpart in int, so the two extremes cover both directions; with
    // twelve entries, INT_MAX steps are about 179 million rounds.
    for (int offset : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        EXPECT_THROW(Ask(m_defaults, "Rounds", At("2022-11-28 10:00:00"), offset), EConvertError) << offset;
}

TEST_F(KXShiftTest, CountsOfSchemasAndShifts)
{
    EXPECT_EQ(m_defaults.SchemaCount(), 2);
    EXPECT_EQ(m_defaults.GetShiftCount("Shifts"), 3);
    EXPECT_EQ(m_defaults.GetShiftCount("rounds"), 12); // schema names ignore case
    EXPECT_EQ(m_defaults.GetShiftCount("Unknown"), 0);
    // A config built without a path or defaults holds no schemas.
    EXPECT_EQ(TKXShiftConfig().SchemaCount(), 0);
}

// An unreadable time raises when a query reaches its entry, and the validation reports
// it once, whatever the number of queries.
TEST_F(KXShiftTest, UnreadableTimeRaisesAndIsReportedOnce)
{
    auto config = FromText({"[Bad]", "1=06:00;14:30;Early", "2=25:99;22:00;Late", "3=22:00;06:00;Night"});
    // Entries are read in key order until one holds the moment, so entry 2 is parsed only when a
    // query gets past entry 1: at 15:00, at 23:00, which entry 3 holds, and for offset 1, whose
    // neighbour is entry 2.
    EXPECT_EQ(Ask(*config, "Bad", At("2022-11-28 10:00:00")).ID, "1"); // the bad entry is not reached
    EXPECT_THROW(Ask(*config, "Bad", At("2022-11-28 15:00:00")), EConvertError);
    EXPECT_THROW(Ask(*config, "Bad", At("2022-11-28 10:00:00"), 1), EConvertError);
    try {
        Ask(*config, "Bad", At("2022-11-28 23:00:00"));
        ADD_FAILURE() << "no conversion error";
    } catch (const EConvertError &error) {
        EXPECT_TRUE(error.Message().contains("25:99")) << error.Message().toStdString();
    }

    // The three failed queries above add nothing to this list; each problem names the section, key
    // and raw value, then quotes the text that failed.
    const QStringList problems = config->Validate();
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith("[Bad] 2=25:99;22:00;Late: ")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains("'25:99'")) << problems[0].toStdString();

    // WriteString changes the same in-memory schema that Validate walks, so the count rises to 2.
    config->WriteString("Bad", "4", "06:00"); // no end at all
    EXPECT_EQ(config->Validate().size(), 2);
    EXPECT_TRUE(m_defaults.Validate().isEmpty());
}

TEST_F(KXShiftTest, ReadShiftTime)
{
    const struct
    {
        const char *Text;
        std::int64_t Seconds;
    } readable[] = {
        {"06:00", 6 * 3600}, {"6:00", 6 * 3600},      {" 14:30 ", 14 * 3600 + 1800}, {"14:30:15", 14 * 3600 + 1815},
        {"00:00", 0},        {"23:59:59.999", 86399}, {"2:30 PM", 14 * 3600 + 1800},
    };
    // Seconds since midnight: blanks around the text are dropped, seconds are optional, a fraction
    // is cut off (23:59:59.999 gives 86399), and 2:30 PM, read with the AM and PM strings from
    // SetUp, gives 14:30.
    for (const auto &c : readable)
        EXPECT_EQ(TKXShiftConfig::ReadShiftTime(QString::fromLatin1(c.Text)), c.Seconds) << c.Text;
    // Hours from 24 and minutes from 60 are rejected, as are an empty text, unit letters and
    // anything after the time.
    for (const char *text : {"", "24:00", "25:99", "6h", "06:00;", "06:60", "abc"})
        EXPECT_THROW(TKXShiftConfig::ReadShiftTime(QString::fromLatin1(text)), EConvertError) << text;

    // A system with another time separator reads its own and the file's ':'.
    kx::FormatSettings().TimeSeparator = u'.';
    EXPECT_EQ(TKXShiftConfig::ReadShiftTime(u"06.00"), 6 * 3600);
    EXPECT_EQ(TKXShiftConfig::ReadShiftTime(u"06:00"), 6 * 3600);
}

TEST_F(KXShiftTest, DefaultsInEveryLanguage)
{
    const struct
    {
        ZelLang::TLanguageCode Language;
        const char *Shifts, *Rounds, *Early, *Late, *Night;
    } cases[] = {
        {ZelLang::LangEnglish, "Shifts", "Rounds", "Early Shift", "Late Shift", "Night Shift"},
        {ZelLang::LangGerman, "Schichten", "Runden", "Frühschicht", "Spätschicht", "Nachtschicht"},
        {ZelLang::LangItalian, "Turni", "Giri", "Turno del mattino", "Turno del pomeriggio", "Turno di notte"},
        {ZelLang::LangPortuguese, "Turnos", "Rodadas", "Turno da manhã", "Turno da tarde", "Turno da noite"},
    };
    // A new config is built after each language change, since InitializeWithDefaults takes its
    // names from the current language; sections come in the order Shifts, Rounds in every
    // language.
    for (const auto &c : cases) {
        ZelLang::SetCurrentLanguage(c.Language);
        TKXShiftConfig config;
        config.InitializeWithDefaults();
        const QString shifts = QString::fromUtf8(c.Shifts);
        const QString rounds = QString::fromUtf8(c.Rounds);
        EXPECT_EQ(config.ReadSections(), QStringList({shifts, rounds})) << c.Shifts;
        EXPECT_EQ(config.ReadSectionValues(shifts), QStringList({"1=06:00;14:30;" + QString::fromUtf8(c.Early),
                                                                 "2=14:30;22:00;" + QString::fromUtf8(c.Late),
                                                                 "3=22:00;06:00;" + QString::fromUtf8(c.Night)}))
            << c.Shifts;
        // Rounds entries have empty names and the same times in every language; round 9 ends at
        // 00:00, the next midnight.
        EXPECT_EQ(config.ReadSectionValues(rounds),
                  QStringList({"1=06:00;08:13;", "2=08:13;10:30;", "3=10:30;12:42;", "4=12:42;14:30;", "5=14:30;16:42;",
                               "6=16:42;19:00;", "7=19:00;20:42;", "8=20:42;22:00;", "9=22:00;00:00;",
                               "10=00:00;02:30;", "11=02:30;04:30;", "12=04:30;06:00;"}))
            << c.Rounds;
        // Queries go by the localized section name.
        EXPECT_EQ(Ask(config, shifts, At("2022-11-28 10:00:00")).Name, QString::fromUtf8(c.Early));
    }
}

TEST_F(KXShiftTest, FileIsReadAndDefaultsAreSaved)
{
    kxtest::TempDir dir;
    const QString path = dir.write("Shifts.ini", "[Shifts]\r\n1=06:00;14:30;Early Shift\r\n2=14:30;22:00;Late Shift\r\n"
                                                 "3=22:00;06:00;Night Shift\r\n[Rounds]\r\n1=06:00;08:13;\r\n");
    // The constructor reads the file at once, and ReadError stays empty after a clean read.
    TKXShiftConfig read(path);
    EXPECT_TRUE(read.ReadError().isEmpty());
    EXPECT_EQ(read.SchemaCount(), 2);
    EXPECT_EQ(read.GetShiftCount("Rounds"), 1);
    EXPECT_EQ(Ask(read, "Shifts", At("2022-11-28 23:00:00")).Name, "Night Shift");

    // A missing file: empty, and the defaults create it.
    const QString fresh = dir.file("Fresh.ini");
    {
        // A missing file is no error and leaves the config empty. The block ends this config's
        // life before the file is read back, and by then the file holds the defaults with CR LF
        // line ends.
        TKXShiftConfig config(fresh);
        EXPECT_TRUE(config.ReadError().isEmpty());
        EXPECT_EQ(config.SchemaCount(), 0);
        config.InitializeWithDefaults();
    }
    const QByteArray saved = kxtest::readBytes(fresh);
    EXPECT_TRUE(saved.startsWith("[Shifts]\r\n1=06:00;14:30;Early Shift\r\n2=14:30;22:00;Late Shift\r\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("12=04:30;06:00;\r\n")) << saved.toStdString();
    // Rereading the saved file brings back all twelve rounds.
    TKXShiftConfig reread(fresh);
    EXPECT_EQ(reread.GetShiftCount("Rounds"), 12);
}

// A file that exists but cannot be read is never replaced: the defaults stay in memory
// and saving them fails with a clear error.
TEST_F(KXShiftTest, UnreadableFileIsNotOverwritten)
{
    kxtest::TempDir dir;
    const QString folder = dir.file("Shifts.ini");
    // A folder under the file's name can be neither read nor written as a file.
    ASSERT_TRUE(QDir().mkpath(folder));
    TKXShiftConfig config(folder);
    EXPECT_FALSE(config.ReadError().isEmpty());
    EXPECT_EQ(config.SchemaCount(), 0);
    // InitializeWithDefaults fills memory and raises only when writing, so afterwards the defaults
    // answer queries and the folder is left in place.
    EXPECT_THROW(config.InitializeWithDefaults(), EKxIniWriteError);
    EXPECT_EQ(config.SchemaCount(), 2);
    EXPECT_EQ(Ask(config, "Shifts", At("2022-11-28 10:00:00")).ID, "1");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
