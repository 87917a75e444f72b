#include "core/samples/KXSampleData.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibFiles.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <unistd.h>

namespace KXSampleData {

namespace {

enum TSampleField : int {
    sfSEQName,
    sfLabel,
    sfOffset,
    sfVersion,
    sfFeature,
    sfStatus,
    sfMaxReasLimit,
    sfMaxSpecLimit,
    sfNominal,
    sfMinSpecLimit,
    sfMinReasLimit,
    sfDate,
    sfTime,
    sfTrace,
    sfUser1,
    sfUser10 = sfUser1 + 9,
    sfValue,
    sfPointName,
    sfGroupName,
    sfCount
};

constexpr std::array<const char16_t *, sfCount> SampleFieldNames = {
    u"SEQNAME",      u"LABEL",   u"OFFSET",       u"VERSION",      u"FEATURE",   u"STATUS",    u"MAXREASLIMIT",
    u"MAXSPECLIMIT", u"NOMINAL", u"MINSPECLIMIT", u"MINREASLIMIT", u"DATE",      u"TIME",      u"TRACE",
    u"USER1",        u"USER2",   u"USER3",        u"USER4",        u"USER5",     u"USER6",     u"USER7",
    u"USER8",        u"USER9",   u"USER10",       u"VALUE",        u"POINTNAME", u"GROUPNAME",
};

// USER4 always carries the plain cycle number, whatever its caption.
constexpr int PlainNumberUserField = 4;

// The uniform and normal numbers of the values. Our own arithmetic on the engine's
// bits, so a seed gives the same files with every standard library.
class TSampleRandom
{
public:
    explicit TSampleRandom(std::uint64_t seed) : m_engine(seed) {}

    // Uniform in [0, 1).
    double Uniform() { return double(m_engine() >> 11) * 0x1.0p-53; }

    // Normal with the given mean and standard deviation (Marsaglia's polar method).
    double Gaussian(double mean, double stdDev)
    {
        double u = 0;
        double s = 0;
        do {
            u = 2 * Uniform() - 1;
            const double v = 2 * Uniform() - 1;
            s = u * u + v * v;
        } while (s >= 1 || s == 0);
        return mean + stdDev * u * std::sqrt(-2 * std::log(s) / s);
    }

private:
    std::mt19937_64 m_engine;
};

// The centre and spread of a characteristic's values. With a given standard deviation
// each value is the nominal value, shifted by up to ±0.1, plus normal noise of that
// deviation. Without one, shift and noise scale with the tolerance (±10 % and a sixth
// of its width), so narrow and wide tolerances alike show mostly OK values and a few NOK.
double RandomValue(const TKXSampleChar &c, double stdDev, TSampleRandom &random)
{
    double nominal = c.Nominal;
    if (!KXLib::IsDoubleOK(nominal))
        nominal = KXLib::IsDoubleOK(c.ActualMean) ? c.ActualMean : 0;
    double shiftScale = 1;
    if (!KXLib::IsDoubleOK(stdDev)) {
        const double tolerance = c.MaxSpec - c.MinSpec;
        if (KXLib::IsDoubleOK(tolerance) && tolerance > 0) {
            shiftScale = tolerance;
            stdDev = tolerance / 6;
        } else {
            stdDev = 0.25;
        }
    }
    const double mean = nominal + (random.Uniform() / 5 - 0.1) * shiftScale;
    return random.Gaussian(mean, stdDev);
}

// What the lines of one measurement have in common.
struct TMeasurement
{
    QString SEQName;
    int Number = 0;
    QString DateText;
    QString TimeText;
    QString TraceText;
};

class TSampleFileWriter
{
public:
    TSampleFileWriter(const std::vector<TKXSampleChar> &chars, const TKXSampleFormat &format,
                      const TKXSampleOptions &options)
        : m_chars(chars), m_format(format), m_options(options),
          m_random(options.Seed ? *options.Seed : std::random_device{}())
    {
        m_dateSettings = kx::FormatSettings();
        m_dateSettings.DateSeparator = u'/';
        m_dateSettings.DecimalSeparator = format.DecimalSeparator;
        for (const QString &column : format.Layout.Columns)
            m_fields.push_back(SampleFieldIndex(column));
    }

    TKXSampleResult Run();

private:
    // The characteristics whose lines go into the files of a project name.
    std::vector<int> CharsOf(const QString &seqName) const;
    QString FilePath(const QString &seqName, kx::TDateTime time) const;
    bool AnyFileExists(kx::TDateTime time) const;
    TKXSampleFile WriteMeasurement(int seqIndex, int number, kx::TDateTime time, int &movedFiles);
    QString FieldValue(int field, const TKXSampleChar &c, double value, const TMeasurement &m) const;
    QString Number(double value, int decimals) const
    {
        return KXLib::DoubleToStr(value, decimals, m_format.DecimalSeparator);
    }

    const std::vector<TKXSampleChar> &m_chars;
    const TKXSampleFormat &m_format;
    const TKXSampleOptions &m_options;
    TSampleRandom m_random;
    kx::TFormatSettings m_dateSettings;
    std::vector<int> m_fields; // the generator's field of each format column, -1 for none
    QStringList m_seqNames;
    std::vector<std::vector<int>> m_charsOfSEQ;
};

std::vector<int> TSampleFileWriter::CharsOf(const QString &seqName) const
{
    std::vector<int> indices;
    for (int i = 0; i < int(m_chars.size()); ++i)
        if (m_chars[i].SEQName.isEmpty() || m_chars[i].SEQName == seqName)
            indices.push_back(i);
    return indices;
}

QString TSampleFileWriter::FilePath(const QString &seqName, kx::TDateTime time) const
{
    return KXLib::AddBackSlash(m_options.Directory) + SampleFileName(seqName, time, m_format.Layout.FileExtension);
}

bool TSampleFileWriter::AnyFileExists(kx::TDateTime time) const
{
    for (const QString &seqName : m_seqNames)
        if (QFileInfo::exists(FilePath(seqName, time)))
            return true;
    return false;
}

// Creates `path` with `bytes` and the modification time `time` unless a file of that
// name exists: false then, and nothing is touched. The file is written under a
// temporary name that no project's file mask matches and then linked to its name,
// which fails instead of replacing a file that appeared in the meantime.
bool CreateNewFile(const QString &path, const QByteArray &bytes, kx::TDateTime time)
{
    const QFileInfo target(path);
    if (target.exists())
        return false;
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.kxsample-XXXXXX.tmp"));
    if (!temporary.open())
        throw EInOutError(QStringLiteral("Unable to write the file \"%1\": %2").arg(path, temporary.errorString()));
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw EInOutError(QStringLiteral("Unable to write the file \"%1\": %2").arg(path, temporary.errorString()));
    temporary.close();
    if (!kx::SetFileModifiedTime(temporary.fileName(), time))
        throw EInOutError(QStringLiteral("Unable to set the time of the file \"%1\".").arg(path));

    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST)
        return false;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EXDEV && error != EMLINK)
        throw EInOutError(QStringLiteral("Unable to write the file \"%1\": %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(error))));

    // A file system without hard links: create the file only if it is new.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            return false;
        throw EInOutError(QStringLiteral("Unable to write the file \"%1\": %2").arg(path, file.errorString()));
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || !kx::SetFileModifiedTime(path, time)) {
        file.remove(); // our own half-written file, never someone else's
        throw EInOutError(QStringLiteral("Unable to write the file \"%1\".").arg(path));
    }
    return true;
}

QString TSampleFileWriter::FieldValue(int field, const TKXSampleChar &c, double value, const TMeasurement &m) const
{
    if (field >= sfUser1 && field <= sfUser10) {
        const int user = field - sfUser1 + 1;
        const QString cycle = QString::number(m.Number % 3 + 1);
        const TKXUserField &userField = m_options.UserFields[user - 1];
        if (user == PlainNumberUserField || userField.IsNumeric())
            return cycle;
        return userField.Caption + cycle;
    }
    switch (field) {
    case sfSEQName: return m.SEQName;
    case sfLabel: return c.Label;
    case sfOffset: return Number(c.Offset, c.Decimals);
    case sfFeature: return c.Feature;
    case sfMaxReasLimit: return Number(c.MaxReasonable, c.Decimals);
    case sfMaxSpecLimit: return Number(c.MaxSpec, c.Decimals);
    case sfNominal: return Number(c.Nominal, c.Decimals);
    case sfMinSpecLimit: return Number(c.MinSpec, c.Decimals);
    case sfMinReasLimit: return Number(c.MinReasonable, c.Decimals);
    case sfDate: return m.DateText;
    case sfTime: return m.TimeText;
    case sfTrace: return m.TraceText;
    case sfValue: return Number(value, c.Decimals);
    case sfPointName: return c.PointName;
    case sfGroupName: return c.GroupName;
    default: return QString(); // VERSION, STATUS and columns the generator does not know
    }
}

TKXSampleFile TSampleFileWriter::WriteMeasurement(int seqIndex, int number, kx::TDateTime time, int &movedFiles)
{
    TKXSampleFile file;
    file.SEQName = m_seqNames[seqIndex];
    file.Number = number;

    TMeasurement measurement;
    measurement.SEQName = file.SEQName;
    measurement.Number = number;
    measurement.TraceText = kx::FormatDateTime(u"YYMMDDHHNN", kx::Now()) + QString::number(number);

    const QChar separator = m_format.Layout.FieldSeparator;
    std::vector<double> values;
    for (int charIndex : m_charsOfSEQ[seqIndex]) {
        const TKXSampleChar &c = m_chars[charIndex];
        const double value = KXLib::RoundHalfAwayFromZero(RandomValue(c, m_options.StdDev, m_random), c.Decimals);
        file.Values.push_back({charIndex, value});
    }

    // The name may have been taken since the measurement's time was chosen (a gauge
    // writing into the same folder): then this file moves on by minutes.
    bool moved = false;
    while (true) {
        measurement.DateText = kx::FormatDateTime(m_format.DateFormat, time, m_dateSettings);
        measurement.TimeText = kx::FormatDateTime(u"HHNNSS", time, m_dateSettings);
        QStringList lines;
        for (const TKXSampleValue &v : file.Values) {
            QStringList fields;
            for (int field : m_fields)
                fields.append(FieldValue(field, m_chars[v.CharIndex], v.Value, measurement));
            // Every value is followed by the separator, the last one too, as gauges write.
            lines.append(fields.isEmpty() ? QString() : KXLib::ArrayToDelimitedStr(fields, separator) + separator);
        }
        const QByteArray bytes = kx::EncodeText(kx::JoinLines(lines), kx::TTextEncoding::Utf8Bom);
        file.FileName = FilePath(file.SEQName, time);
        if (CreateNewFile(file.FileName, bytes, time))
            break;
        time = kx::IncMinute(time);
        moved = true;
    }
    file.Time = time;
    if (moved)
        ++movedFiles;
    return file;
}

TKXSampleResult TSampleFileWriter::Run()
{
    TKXSampleResult result;
    if (!kx::IsValidDateTime(m_options.StartTime))
        throw EConvertError(QStringLiteral("The start time of the sample files is not a valid date."));

    for (const QString &seqName : m_options.SEQNames) {
        std::vector<int> chars = CharsOf(seqName);
        if (chars.empty() || KXLib::StrToFileName(seqName).isEmpty())
            continue; // a project without points, or a name no file can carry
        m_seqNames.append(seqName);
        m_charsOfSEQ.push_back(std::move(chars));
    }
    if (m_seqNames.isEmpty())
        return result;

    const std::int64_t interval = std::max<std::int64_t>(m_options.IntervalSeconds, 1);
    kx::TDateTime time = kx::TruncToSecond(m_options.StartTime);
    for (int number = 0; number < m_options.Count; ++number) {
        if (m_options.OnProgress && !m_options.OnProgress(number, m_options.Count)) {
            result.Cancelled = true;
            break;
        }
        time = kx::IncSecond(time, interval);
        // All files of one measurement share its time: the first minute at which
        // none of their names is taken.
        bool moved = false;
        while (AnyFileExists(time)) {
            time = kx::IncMinute(time);
            moved = true;
        }
        if (moved)
            result.MovedFiles += int(m_seqNames.size());
        for (int seqIndex = 0; seqIndex < m_seqNames.size(); ++seqIndex) {
            result.Files.push_back(WriteMeasurement(seqIndex, number, time, result.MovedFiles));
            if (m_options.OnFileWritten)
                m_options.OnFileWritten(result.Files.back());
        }
    }
    return result;
}

} // namespace

QString SampleFieldName(int index)
{
    return index >= 0 && index < sfCount ? QString::fromUtf16(SampleFieldNames[index]) : QString();
}

int SampleFieldIndex(QStringView name)
{
    for (int i = 0; i < sfCount; ++i)
        if (name.compare(QStringView(SampleFieldNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::vector<TKXSampleChar> SampleChars(const TFeatureList &points)
{
    std::vector<TKXSampleChar> chars;
    for (const TFeature *point : points)
        for (const TChar *c : point->Chars()) {
            const TKXChar &kx = c->KX();
            TKXSampleChar &s = chars.emplace_back();
            s.SEQName = point->SEQName();
            s.GroupName = point->GroupName();
            s.PointName = point->Name();
            s.Label = c->Name();
            s.Feature = kx.Feature();
            s.ID = kx.ID();
            s.Decimals = c->Decimals();
            s.Nominal = kx.Nom_Value();
            s.MinSpec = kx.Min_Value();
            s.MaxSpec = kx.Max_Value();
            s.MinReasonable = kx.RMin_Value();
            s.MaxReasonable = kx.RMax_Value();
            s.Offset = kx.Offset();
            s.ActualMean = c->Xbar();
        }
    return chars;
}

QStringList FileSEQNames(const QString &seqName, const QStringList &subSEQNames)
{
    QStringList names;
    for (const QString &name : subSEQNames)
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    if (names.isEmpty() || (names.size() == 1 && names.front() == seqName))
        return seqName.isEmpty() ? QStringList() : QStringList{seqName};
    return names;
}

QString SampleFileName(const QString &seqName, kx::TDateTime time, const QString &extension)
{
    // Cleaned as a whole: neither a project name nor an extension from a format file
    // can lead the file out of the data folder.
    return KXLib::StrToFileName(seqName + u'_' + kx::FormatDateTime(u"YYMMDD HHNNSS", time) + extension);
}

TKXSampleResult CreateSampleFiles(const std::vector<TKXSampleChar> &chars, const TKXSampleFormat &format,
                                  const TKXSampleOptions &options)
{
    return TSampleFileWriter(chars, format, options).Run();
}

} // namespace KXSampleData
