#pragma once
// Shift schemas: the ways a plant divides its production day (three shifts, twelve
// rounds, ...), and which shift a moment falls in, or lies a number of shifts before
// or after it.
//
// The configuration is an INI document held in memory and written back on request:
//
//   [Shifts]                     one section per schema; the section name is its name
//   1=06:00;14:30;Early Shift    one key per shift, in shift order: id=start;end;caption
//   2=14:30;22:00;Late Shift
//   3=22:00;06:00;Night Shift
//
// Times are times of day, hours and minutes with optional seconds, read with the
// system's time reader. The key order is the shift order: stepping from a shift to
// its neighbours walks the keys cyclically.
//
// A shift runs from its start up to, not including, its end, at whole seconds: with
// 14:30 between two shifts, 14:29:59.9 belongs to the first and 14:30:00 to the
// second, so every moment of a gapless schema has a shift. A shift may cross midnight
// or the start of the production day (06:00); one whose end equals its start lasts
// the whole day. When shifts overlap, the first in key order wins.
#include "core/platform/KxDateTime.h"
#include "core/platform/KxIniFile.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>

class TKXShiftConfig final : public kx::TMemIniFile
{
public:
    // An empty configuration without a file.
    TKXShiftConfig() = default;
    // A configuration bound to `fileName`, read from it when it exists. A file that
    // exists but cannot be read leaves the configuration empty and sets ReadError();
    // UpdateFile then refuses to write, so a file we could not read is never replaced
    // by defaults.
    explicit TKXShiftConfig(const QString &fileName) : kx::TMemIniFile(fileName, TUnreadable::KeepEmpty) {}

    // --- schemas ----------------------------------------------------------------------
    // The number of schemas (sections).
    int SchemaCount() const;
    // The number of shifts of a schema; 0 for an unknown schema.
    int GetShiftCount(const QString &schema) const;

    // Writes the default schemas "Shifts" (three shifts) and "Rounds" (twelve rounds),
    // their names and captions in the current language, then saves the file when the
    // configuration has one. The schemas stay in memory when saving fails (the error
    // is raised after they are written).
    void InitializeWithDefaults();

    // The shift holding `time`, or the shift `shiftOffset` steps before (negative) or
    // after it, with its id (key), caption and start and end moments.
    //
    // False, with start and end 0, for an unknown or empty schema (id and name are
    // left alone) and for a moment in no shift (id and name then hold the last
    // entry's). Raises EConvertError for a time the reader cannot read, among the
    // entries it looks at, and for an invalid `time`.
    //
    // Stepping walks the keys cyclically. Each step moves the start to the neighbour's
    // start time on the day of the previous start, one day earlier (backward) only when
    // that time is later than the previous one, or one day later (forward) only when it
    // is earlier; the end is that start plus the shift's length. So from the early shift
    // of 28 November, one step back is the night shift 27 November 22:00 to 28 November
    // 06:00, and in a schema of one shift every step stays on the shift's own day. Any
    // offset costs at most one round through the schema.
    bool GetShiftTime(const QString &schema, kx::TDateTime time, int shiftOffset, QString &id, QString &name,
                      kx::TDateTime &startTime, kx::TDateTime &endTime) const;
    bool GetShiftStartTime(const QString &schema, kx::TDateTime time, int shiftOffset, kx::TDateTime &startTime) const;
    bool GetShiftEndTime(const QString &schema, kx::TDateTime time, int shiftOffset, kx::TDateTime &endTime) const;

    // Every entry whose start or end cannot be read, one text per unreadable time:
    // "[schema] id=value: <the reader's message>". Empty when every entry reads. A
    // caller checks this once after loading and shows one message, instead of meeting
    // the conversion error on every evaluation.
    QStringList Validate() const;

    // A shift time as the configuration reads it: the system's time reader, which
    // here also accepts ':' between the parts (the separator the file is written with)
    // when the system uses another one. Seconds since midnight, 0..86399 (milliseconds
    // are dropped). Raises EConvertError for an unreadable text. The shift editor checks
    // its input with this.
    static std::int64_t ReadShiftTime(QStringView text);

private:
    // The document the const queries read: reading a document held in memory changes
    // nothing, though the INI interface's reads are not const (a file on disk is read
    // again on reading).
    kx::TMemIniFile &Document() const { return const_cast<TKXShiftConfig &>(*this); }
};
