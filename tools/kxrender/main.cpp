// kxrender --project <project file> [folders] [--layout <type>] [--feature <type>]
//          [--page <n>|all] [--png <file>] [--dpi <n>] [--zoom <z>] [--pdf <file>]
//          [--recent <n>] [--now <yyyy-mm-dd hh:nn[:ss]>]
//
// The headless page renderer: loads a project and its measurements the way the
// program does, and writes its pages through the program's renderer, without a
// window. A test harness; it is not installed.
//
// Folders, in the order they are taken (later ones win):
//   --progdata <folder>         a program data folder: the station's settings file in
//                               its "Config" folder (<host name>.ini, else Default.ini)
//                               gives the project, data and scan folders, the file
//                               count, the decimals and the dashboards' rating rules;
//                               System.ini there names the shift configuration
//   --sysdata <file> [--profile <section>]
//                               the program data folder named by a profile file
//                               (key "ProgDataDir" of the section, the first by default)
//   --seq-dir, --data-dir, --scan-dir <folder>
//                               the project root (home of Default.kxm), measurement and
//                               scan folders themselves
// Without a project root, the project file's folder is taken.
//
// The index holds the newest files up to the settings' file count (125 by default),
// and the newest --recent of them are selected (0, the default: all it holds).
//
// --png writes the page as an image at --dpi (default 96) times --zoom (default 1);
// with several pages, "%1" in the name is replaced by the page number, or the
// number is put before the extension. --pdf writes every page of the project into
// one PDF file (600 dpi, one landscape page per group). --page (default 1) chooses the
// page of --png; "all" writes every page. --layout is the type of the pages' feature
// objects or a dashboard's type (default 2, the feature table). --now fixes the clock
// (shift dashboards and date windows).
//
// Exit status 0 when everything asked for was written; 1 on a failure, also when the
// disk refused to store the places of new objects in a layout file (a layout file
// that may only be read is reported, and is no failure).
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxPath.h"
#include "layout/page/KXCompatibility.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QTextStream>
#include <exception>
#include <memory>
#include <optional>

namespace {

const char *const Usage =
    "usage: kxrender --project <project file> [--progdata <folder> | --sysdata <file> [--profile <section>]]\n"
    "                [--seq-dir <folder>] [--data-dir <folder>] [--scan-dir <folder>]\n"
    "                [--layout <type>] [--feature <char type>] [--page <n>|all]\n"
    "                [--png <file>] [--dpi <n>] [--zoom <z>] [--pdf <file>]\n"
    "                [--recent <n>] [--now <yyyy-mm-dd hh:nn[:ss]>]";

struct TArguments
{
    QString ProjectFile;
    QString ProgDataDir;
    QString SysDataFile;
    QString Profile;
    QString SeqDir, DataDir, ScanDir;
    int Layout = otFeatTable;
    QString Feature;
    std::optional<int> Page = 1; // none: every page
    QString PngFile;
    double Dpi = 96;
    double Zoom = 1;
    QString PdfFile;
    int Recent = 0;
    std::optional<kx::TDateTime> Now;
};

// What the harness takes of the station's settings, with the program's defaults.
struct TStationSettings
{
    QString SeqDir, MeasDir, ScanDir;
    int MeasMaxFileCount = 125;
    uint8_t Decimals = 1;
    TUnmeasuredChars UnmeasuredChars = ucIgnore;
    TUnmeasuredChars CharsWithoutSpecs = ucIgnore;
    double OKPercentLimit = 80.0;
    uint16_t PageSize = KXLib::PageFormatA4;
    QString ShiftConfigFile;
};

int fail(const QString &message)
{
    QTextStream(stderr) << "kxrender: " << message << Qt::endl;
    return 1;
}

std::optional<double> positiveNumber(const QString &text)
{
    const auto value = KXLib::ReadFloat(text, u'.');
    return value && *value > 0 ? std::optional<double>(double(*value)) : std::nullopt;
}

bool parseMoment(const QString &text, kx::TDateTime &moment)
{
    kx::TFormatSettings iso = kx::FormatSettings();
    iso.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    iso.DateSeparator = u'-';
    iso.TimeSeparator = u':';
    return kx::TryStrToDateTime(text, moment, iso);
}

std::optional<TArguments> parseArguments(QStringList args)
{
    TArguments parsed;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (!arg.startsWith(u"--") || args.isEmpty())
            return std::nullopt;
        const QString value = args.takeFirst();
        if (arg == u"--project")
            parsed.ProjectFile = value;
        else if (arg == u"--progdata")
            parsed.ProgDataDir = value;
        else if (arg == u"--sysdata")
            parsed.SysDataFile = value;
        else if (arg == u"--profile")
            parsed.Profile = value;
        else if (arg == u"--seq-dir")
            parsed.SeqDir = value;
        else if (arg == u"--data-dir")
            parsed.DataDir = value;
        else if (arg == u"--scan-dir")
            parsed.ScanDir = value;
        else if (arg == u"--feature")
            parsed.Feature = value;
        else if (arg == u"--png")
            parsed.PngFile = value;
        else if (arg == u"--pdf")
            parsed.PdfFile = value;
        else if (arg == u"--layout") {
            const auto layout = KXLib::ReadInteger(value);
            if (!layout || !KXGraphObjects::GraphObjClass(*layout))
                return std::nullopt;
            parsed.Layout = *layout;
        } else if (arg == u"--page") {
            if (value == u"all") {
                parsed.Page.reset();
                continue;
            }
            const auto page = KXLib::ReadInteger(value);
            if (!page || *page < 1)
                return std::nullopt;
            parsed.Page = *page;
        } else if (arg == u"--recent") {
            const auto recent = KXLib::ReadInteger(value);
            if (!recent || *recent < 0)
                return std::nullopt;
            parsed.Recent = *recent;
        } else if (arg == u"--dpi" || arg == u"--zoom") {
            const auto number = positiveNumber(value);
            if (!number)
                return std::nullopt;
            (arg == u"--dpi" ? parsed.Dpi : parsed.Zoom) = *number;
        } else if (arg == u"--now") {
            kx::TDateTime moment = 0;
            if (!parseMoment(value, moment))
                return std::nullopt;
            parsed.Now = moment;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.ProjectFile.isEmpty() || (parsed.PngFile.isEmpty() && parsed.PdfFile.isEmpty()))
        return std::nullopt;
    return parsed;
}

// The program data folder a profile file names.
QString progDataDirOf(const QString &sysDataFile, const QString &profile)
{
    kx::TMemIniFile ini(sysDataFile);
    const QStringList sections = ini.ReadSections();
    if (sections.isEmpty())
        throw EInOutError(QStringLiteral("the profile file %1 has no profile").arg(sysDataFile));
    return ini.ReadString(profile.isEmpty() ? sections.first() : profile, QStringLiteral("ProgDataDir"), QString());
}

// The station's settings as the program reads them at start.
TStationSettings readStationSettings(const QString &progDataDir)
{
    TStationSettings settings;
    if (progDataDir.isEmpty())
        return settings;
    const QDir config(QDir(progDataDir).filePath(QStringLiteral("Config")));
    QString fileName = config.filePath(QSysInfo::machineHostName() + QStringLiteral(".ini"));
    if (!QFileInfo::exists(fileName))
        fileName = config.filePath(QStringLiteral("Default.ini"));
    const QString section = QStringLiteral("Settings");
    kx::TMemIniFile ini(fileName);
    settings.SeqDir = ini.ReadString(section, QStringLiteral("SEQ Directory"), QString());
    settings.MeasDir = ini.ReadString(section, QStringLiteral("Data Directory"), QString());
    settings.ScanDir = ini.ReadString(section, QStringLiteral("Scan Directory"), QString());
    settings.MeasMaxFileCount = ini.ReadInteger(section, QStringLiteral("Max File Count"), settings.MeasMaxFileCount);
    settings.Decimals = uint8_t(std::clamp(ini.ReadInteger(section, QStringLiteral("Decimals"), 1), 0, 15));
    settings.UnmeasuredChars = TUnmeasuredChars(std::clamp(
        ini.ReadInteger(section, QStringLiteral("Unmeasured Chars"), ucIgnore), int(ucIgnore), int(ucRatedNOK)));
    settings.CharsWithoutSpecs = TUnmeasuredChars(
        std::clamp(ini.ReadInteger(section, QStringLiteral("CharsWithoutSpecs"), settings.UnmeasuredChars),
                   int(ucIgnore), int(ucRatedNOK)));
    settings.OKPercentLimit = ini.ReadFloat(section, QStringLiteral("OK Percent Limit"), settings.OKPercentLimit);
    settings.PageSize =
        KXLib::ValidPageFormat(ini.ReadInteger(section, QStringLiteral("Page Size"), settings.PageSize));

    kx::TMemIniFile systemIni(config.filePath(QStringLiteral("System.ini")));
    settings.ShiftConfigFile = systemIni.ReadString(QStringLiteral("General"), QStringLiteral("ShiftConfigFile"),
                                                    config.filePath(QStringLiteral("Shifts.ini")));
    return settings;
}

// The name of the image of page `page` when `pageCount` pages are written.
QString pngFileName(const QString &pattern, int page, int pageCount)
{
    if (pattern.contains(u"%1"))
        return QString(pattern).replace(QStringLiteral("%1"), QString::number(page));
    if (pageCount == 1)
        return pattern;
    const QFileInfo info(pattern);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.dir().filePath(info.completeBaseName() + u'-' + QString::number(page) + suffix);
}

int run(const TArguments &args)
{
    std::optional<kx::ClockOverride> clock;
    if (args.Now)
        clock.emplace(*args.Now);

    QString progDataDir = args.ProgDataDir;
    if (!args.SysDataFile.isEmpty())
        progDataDir = progDataDirOf(args.SysDataFile, args.Profile);
    TStationSettings settings = readStationSettings(progDataDir);
    if (!args.SeqDir.isEmpty())
        settings.SeqDir = args.SeqDir;
    if (!args.DataDir.isEmpty())
        settings.MeasDir = args.DataDir;
    if (!args.ScanDir.isEmpty())
        settings.ScanDir = args.ScanDir;
    if (settings.SeqDir.isEmpty())
        settings.SeqDir = QFileInfo(args.ProjectFile).absolutePath();

    // The application's part: the shift configuration, the project, the renderer and
    // the hand-over of the dashboard settings to every object added to a page.
    auto shiftConfig = settings.ShiftConfigFile.isEmpty() ? std::make_unique<TKXShiftConfig>()
                                                          : std::make_unique<TKXShiftConfig>(settings.ShiftConfigFile);
    TKXProject project;
    project.Data().SetShiftConfig(shiftConfig.get());
    TKXReport report(&project);
    report.SetShiftConfig(shiftConfig.get());
    report.PageSetup().PageSize = settings.PageSize;
    const TKXDashboardSettings dashboardSettings{shiftConfig.get(), settings.OKPercentLimit, settings.UnmeasuredChars,
                                                 settings.CharsWithoutSpecs};
    report.OnItemAdded = [&](TKXCustomObj *obj) { KXReport::GiveDashboardSettings(obj, dashboardSettings); };
    report.OnKXMLoaded = [&](kx::TCustomIniFile *ini) {
        if (QFileInfo(ini->FileName()).fileName() == KXLayoutFile::DefaultLayoutFileName
            && !KXCompatibility::HasHeaderSection(*ini))
            KXCompatibility::ConvertOldHeader(report.Objects(), {report.PageRect(), report.PageSetup().Margins, {}},
                                              *ini);
    };
    report.OnWarning = [](const QString &text) { QTextStream(stderr) << "kxrender: " << text << Qt::endl; };

    TKXProjectSettings projectSettings;
    projectSettings.Decimals = settings.Decimals;
    projectSettings.SeqDir = settings.SeqDir;
    projectSettings.MeasDir = settings.MeasDir;
    projectSettings.MeasMaxFileCount = settings.MeasMaxFileCount;
    project.ApplySettings(projectSettings);
    report.ApplySettings({settings.SeqDir, settings.Decimals, settings.ScanDir});

    const TSEQResults results = project.LoadFromFile(args.ProjectFile);
    if (!results.IsEmpty())
        QTextStream(stderr) << KXConst::SEQResultsToText(results, args.ProjectFile);
    if (results.Contains(seqReadError))
        return 1;
    project.Data().LoadFiles(project.SubSEQNames(), lmUpdateAll);
    project.Data().UpdateFilter();
    project.Data().SelectRecentFiles(args.Recent);

    report.SetKXMFileName(kx::ChangeFileExt(project.LoadedFileName(), u".kxm"));
    report.SetFeature(args.Feature);
    report.SetLayout(TObjType(args.Layout));

    QTextStream out(stdout);
    out << "kxrender: " << project.Name() << ", " << project.GroupCount() << " pages, "
        << project.Data().SelectedCount() << " measurements selected" << Qt::endl;

    if (!args.PngFile.isEmpty()) {
        const int first = args.Page.value_or(1);
        const int last = args.Page.value_or(project.GroupCount());
        if (first > project.GroupCount())
            return fail(QStringLiteral("the project has no page %1").arg(first));
        for (int page = first; page <= last; ++page) {
            project.SetGroupIndex(page - 1);
            report.SetPageNo(page);
            report.LoadObjects();
            const QString fileName = pngFileName(args.PngFile, page, last - first + 1);
            if (!KXReport::RenderPageImage(report, args.Dpi, args.Zoom).save(fileName, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(fileName));
            out << "kxrender: page " << page << " written to " << fileName << Qt::endl;
        }
    }
    if (!args.PdfFile.isEmpty()) {
        KXReport::ExportPdf(report, args.PdfFile, {project.Name()});
        out << "kxrender: " << project.GroupCount() << " pages written to " << args.PdfFile << Qt::endl;
    }
    // A layout file that may only be read is a station's normal state (reported
    // above); a write the disk refused lost what it was to store.
    if (!report.RefusedWrites().isEmpty())
        return fail(
            QStringLiteral("the disk refused writing %1").arg(report.RefusedWrites().join(QStringLiteral(", "))));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto args = parseArguments(app.arguments().mid(1));
    if (!args)
        return fail(QString::fromLatin1(Usage));
    try {
        return run(*args);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}
