#pragma once
// Sample measurement files: random measurements of a project's characteristics,
// written in the project's measurement-file format into a data folder, so that the
// views can be tried (and the program run) without a gauge.
//
// Every measurement is one file per project name (SEQ name) holding one line per
// characteristic of that project's points. Values lie around the nominal value with
// a normal spread, so a few fall outside the tolerance. The files are what a gauge
// writes: the format's columns, separator and extension, the index's date format and
// decimal separator, UTF-8 with a byte-order mark and CR LF, and a modification time
// equal to the measurement time.
//
// The generator never replaces a file: when a measurement's file name is taken (by an
// earlier run or by a gauge), the measurement moves on to the next free minute. Files
// appear complete or not at all, so a live index never reads half a file.
#include "core/project/KXFormatFile.h"
#include "core/platform/KxDateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class TFeatureList;

// What the generator needs of one characteristic.
struct TKXSampleChar
{
    QString SEQName; // the project file of its point; empty belongs to every project
    QString GroupName;
    QString PointName;
    QString Label;
    QString Feature;
    int ID = 0; // the row number in the project file (scan-file names derive from it)
    int Decimals = 1;
    double Nominal = std::numeric_limits<double>::quiet_NaN();
    double MinSpec = std::numeric_limits<double>::quiet_NaN();
    double MaxSpec = std::numeric_limits<double>::quiet_NaN();
    double MinReasonable = std::numeric_limits<double>::quiet_NaN();
    double MaxReasonable = std::numeric_limits<double>::quiet_NaN();
    double Offset = 0;
    // The mean of the values measured so far: the centre of the values when the
    // characteristic has no nominal value (else 0).
    double ActualMean = std::numeric_limits<double>::quiet_NaN();
};

// How the files are written: the format file's layout and the index settings that
// govern dates and numbers.
struct TKXSampleFormat
{
    TKXMeasFileFormat Layout; // columns, field separator, extension
    QString DateFormat = QStringLiteral("MM/DD/YYYY");
    QChar DecimalSeparator = u'.';
};

// One value of a written file.
struct TKXSampleValue
{
    int CharIndex = 0; // into the characteristics given to the generator
    double Value = 0;  // as written, rounded to the characteristic's decimals
};

// One written file.
struct TKXSampleFile
{
    QString FileName; // full path
    QString SEQName;
    int Number = 0;                     // the measurement, 0 .. Count - 1
    kx::TDateTime Time = 0;             // measurement time and file modification time
    std::vector<TKXSampleValue> Values; // in line order
};

struct TKXSampleOptions
{
    QString Directory; // the data folder; it must exist
    // The project names to write files for, one file per name and measurement, each
    // with the characteristics whose SEQName is that name or empty. See FileSEQNames.
    QStringList SEQNames;
    kx::TDateTime StartTime = 0;       // the first measurement is one interval later
    int Count = 25;                    // measurements; a count below 1 writes nothing
    std::int64_t IntervalSeconds = 60; // between measurements, at least one second
    // Standard deviation of the values. NaN: per characteristic a sixth of its
    // tolerance (so about one value in two hundred is NOK), 0.25 without limits.
    double StdDev = 0.25;
    std::optional<std::uint64_t> Seed; // none: a new sequence every run
    TKXUserFields UserFields;          // captions and options of USER1 … USER10

    // Called before each measurement with the number done so far and the count;
    // returning false stops the run (the files written stay).
    std::function<bool(int done, int count)> OnProgress;
    // Called after each file is in place: the hook for companion files of a
    // measurement, such as the scan profiles of its values.
    std::function<void(const TKXSampleFile &file)> OnFileWritten;
};

struct TKXSampleResult
{
    std::vector<TKXSampleFile> Files; // in the order written
    // Files that went to a later minute because their name was taken.
    int MovedFiles = 0;
    bool Cancelled = false;
};

namespace KXSampleData {

// The columns the generator fills (index to name: SEQNAME 0 … GROUPNAME 26) and the
// index of a name, -1 for others; names compare without regard to ASCII letter case,
// as the reader of the files compares them. Other columns are written empty.
QString SampleFieldName(int index);
int SampleFieldIndex(QStringView name);

// The characteristics of every point, in list order.
std::vector<TKXSampleChar> SampleChars(const TFeatureList &points);

// The names to write files for: the project's sub-project names when they name
// anything other than the project file itself (a multi-project file's "$SEQFILES"),
// else the project's own name. Duplicates and empty names are dropped.
QStringList FileSEQNames(const QString &seqName, const QStringList &subSEQNames);

// The file name (without folder) of a measurement: the SEQ name, "_", the time as
// "YYMMDD HHNNSS" and the extension, without characters that file names cannot hold
// (KXLib::StrToFileName), so the name never reaches into another folder.
QString SampleFileName(const QString &seqName, kx::TDateTime time, const QString &extension);

// Writes the measurements. Raises EInOutError when a file cannot be written (files
// written before stay) and EConvertError for a start time that is no valid date.
TKXSampleResult CreateSampleFiles(const std::vector<TKXSampleChar> &chars, const TKXSampleFormat &format,
                                  const TKXSampleOptions &options);

} // namespace KXSampleData
