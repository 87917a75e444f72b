// sampledata <project file> <data folder> [--count <n>] [--until now|<yyyy-mm-dd hh:nn[:ss]>]
//            [--interval <minutes>] [--seed <n>] [--top-up] [--scans <scan folder>]
//
// Writes <n> sample measurements (default 150) of the project into the data folder, one
// every <minutes> (default 10), the last one at --until (default now), in the format the
// project's format file gives. Existing files are never replaced: a measurement whose
// name is taken moves on to the next free minute.
//
// --top-up writes only what is missing since the project's newest file in the folder,
// so calling it before every start keeps the data recent without piling up files.
//
// --scans also writes a scan profile (.sgs) into the scan folder for every value of a
// scanned characteristic: those the project marks as scanned, else every gap and flush
// characteristic. The files are named as the index expects them when a measurement
// file names none (the characteristic's ID).
#include "core/features/KXFeature.h"
#include "core/project/KXFormatFile.h"
#include "core/platform/KXLibConvert.h"
#include "core/measurements/KXMeasFile.h"
#include "core/project/KXProjectFile.h"
#include "core/samples/KXSampleData.h"
#include "core/samples/KXSampleProfile.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

namespace {

struct TArguments
{
    QString ProjectFile;
    QString DataDir;
    int Count = 150;
    kx::TDateTime Until = 0; // 0: now
    int IntervalMinutes = 10;
    std::optional<std::uint64_t> Seed;
    bool TopUp = false;
    QString ScanDir; // empty: no scan profiles
};

int fail(const QString &message)
{
    QTextStream(stderr) << "sampledata: " << message << Qt::endl;
    return 1;
}

const char *const Usage =
    "usage: sampledata <project file> <data folder> [--count <n>] [--until now|<yyyy-mm-dd hh:nn[:ss]>]\n"
    "                  [--interval <minutes>] [--seed <n>] [--top-up] [--scans <scan folder>]";

std::optional<int> nonNegative(const QString &text)
{
    const auto value = KXLib::ReadInteger(text);
    return value && *value >= 0 ? value : std::nullopt;
}

bool parseUntil(const QString &text, kx::TDateTime &until)
{
    if (text == u"now") {
        until = 0;
        return true;
    }
    kx::TFormatSettings iso = kx::FormatSettings();
    iso.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    iso.DateSeparator = u'-';
    iso.TimeSeparator = u':';
    return kx::TryStrToDateTime(text, until, iso);
}

std::optional<TArguments> parseArguments(QStringList args)
{
    TArguments parsed;
    QStringList positional;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--top-up") {
            parsed.TopUp = true;
            continue;
        }
        if (!arg.startsWith(u"--")) {
            positional.append(arg);
            continue;
        }
        if (args.isEmpty())
            return std::nullopt;
        const QString value = args.takeFirst();
        if (arg == u"--count") {
            const auto count = nonNegative(value);
            if (!count)
                return std::nullopt;
            parsed.Count = *count;
        } else if (arg == u"--interval") {
            const auto minutes = nonNegative(value);
            if (!minutes || *minutes == 0)
                return std::nullopt;
            parsed.IntervalMinutes = *minutes;
        } else if (arg == u"--seed") {
            const auto seed = nonNegative(value);
            if (!seed)
                return std::nullopt;
            parsed.Seed = std::uint64_t(*seed);
        } else if (arg == u"--until") {
            if (!parseUntil(value, parsed.Until))
                return std::nullopt;
        } else if (arg == u"--scans") {
            if (value.isEmpty())
                return std::nullopt;
            parsed.ScanDir = value;
        } else {
            return std::nullopt;
        }
    }
    if (positional.size() != 2)
        return std::nullopt;
    parsed.ProjectFile = positional[0];
    parsed.DataDir = positional[1];
    return parsed;
}

// What the generator needs of a project file: its characteristics, the format of its
// measurement files, its user fields and the project names its files carry.
struct TSampleProject
{
    TFeatureList Points;
    TKXSampleFormat Format;
    TKXUserFields UserFields;
    QStringList SEQNames;
};

void loadProject(const QString &fileName, TSampleProject &project)
{
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    const QString seqName = info.completeBaseName();
    const QStringList lines = KXProjectFile::ReadLines(fileName, feDefault);
    const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(lines);

    TKXProjectTableOptions table;
    table.FileType = KXProjectFile::FileTypeOf(fileName);
    table.SEQName = seqName;
    table.ProjectName = keywords.ProjectName;
    table.ShortDesc = keywords.ShortDesc;
    KXProjectFile::ReadTable(lines, table, project.Points);

    const QString formatFile = KXProjectFile::CompanionPath(folder, keywords.FormatFileName());
    const auto layout = KXFormatFile::ReadFormatFile(formatFile);
    if (!layout)
        throw EInOutError(QStringLiteral("The format file \"%1\" cannot be read.").arg(formatFile));
    project.Format.Layout = *layout;
    if (!keywords.PickList.isEmpty())
        if (const auto userFields =
                KXFormatFile::ReadUserFieldFile(KXProjectFile::CompanionPath(folder, keywords.PickList)))
            userFields->ApplyTo(project.UserFields);
    project.SEQNames = KXSampleData::FileSEQNames(seqName, keywords.SEQFiles.split(u';'));
}

// The newest measurement file of the project in the folder; 0 when it has none.
kx::TDateTime newestFileTime(const QString &dataDir, const TSampleProject &project)
{
    kx::TDateTime newest = 0;
    for (const TKXMeasFileEntry &entry :
         KXMeasFile::ScanFolder(dataDir, project.SEQNames, project.Format.Layout.FileExtension))
        newest = std::max(newest, entry.TimeStamp);
    return newest;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto args = parseArguments(app.arguments().mid(1));
    if (!args)
        return fail(QString::fromLatin1(Usage));

    try {
        TSampleProject project;
        loadProject(args->ProjectFile, project);
        if (!QDir().mkpath(args->DataDir))
            return fail(QStringLiteral("cannot create the folder %1").arg(args->DataDir));

        const std::int64_t interval = std::int64_t(args->IntervalMinutes) * 60;
        const kx::TDateTime until = args->Until != 0 ? args->Until : kx::Now();
        TKXSampleOptions options;
        options.Directory = args->DataDir;
        options.SEQNames = project.SEQNames;
        options.Count = args->Count;
        options.IntervalSeconds = interval;
        options.StartTime = kx::IncSecond(until, -interval * args->Count);
        options.StdDev = std::numeric_limits<double>::quiet_NaN(); // spread from each tolerance
        options.Seed = args->Seed;
        options.UserFields = project.UserFields;
        if (args->TopUp) {
            const kx::TDateTime newest = newestFileTime(args->DataDir, project);
            if (newest > options.StartTime) {
                options.StartTime = newest;
                options.Count = int(std::max<std::int64_t>(kx::SecondsDiff(until, newest) / interval, 0));
            }
        }
        const std::vector<TKXSampleChar> chars = KXSampleData::SampleChars(project.Points);
        int profiles = 0;
        if (!args->ScanDir.isEmpty()) {
            if (!QDir().mkpath(args->ScanDir))
                return fail(QStringLiteral("cannot create the folder %1").arg(args->ScanDir));
            // The profiles of each measurement's values, written beside it as a gauge does.
            options.OnFileWritten = [&, scanned =
                                            KXSampleProfile::ScannedChars(project.Points)](const TKXSampleFile &file) {
                profiles += KXSampleProfile::WriteSampleProfiles(file, chars, scanned, args->ScanDir);
            };
        }

        const TKXSampleResult result = KXSampleData::CreateSampleFiles(chars, project.Format, options);
        QTextStream out(stdout);
        out << "sampledata: " << result.Files.size() << " files written to " << args->DataDir << " ("
            << result.MovedFiles << " moved to a later minute)";
        if (!args->ScanDir.isEmpty())
            out << ", " << profiles << " scan profiles to " << args->ScanDir;
        out << Qt::endl;
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
