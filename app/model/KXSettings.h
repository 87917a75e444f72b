#pragma once
// The station's settings: the settings record with its defaults, and the station's
// settings file that carries the record together with the values that live outside
// it (the language, the date filter of the measurement index, the renderer's object
// settings and page setup).
//
// The settings file is an INI file written with our INI class: one atomic write of the
// whole file, lines the write does not touch stay as they were. Every value read is
// checked: a missing key, an unreadable number or a value outside its range keeps the
// value the receiving field holds at that moment, so a damaged or hostile file never
// gives the program a value it cannot work with.
#include "core/common/KXConst.h"
#include "layout/render/KXReport.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace kx {
class TCustomIniFile;
}

// How the live view is refreshed: by scanning the data folder, or by notices that
// arrive over TCP.
enum TLiveMethod : int { lmDirectoryScan, lmTCP };

// Carried in the record for the reasonable limits; nothing sets, stores or reads it
// (MaskUnreasonable is the setting in force).
enum TKXReasLimitMode : int { rlmIgnore, rlmMasking, rlmScrapLimits };

// The settings record. The folders have no default here: DefaultSettings fills them
// from the user's documents folder and the program data folder.
struct TKXSettings
{
    TUnmeasuredChars CharsWithoutSpecs = ucIgnore;
    bool ClearFiltersAfterProjectChange = false;
    QString CustomColors; // the colour dialog's custom colours, "ColorA=0000ff,..."
    std::uint8_t Decimals = 1;
    QChar DecimalSeparator = u'.'; // not stored
    // A distributor's contact; kept for scripts, not stored.
    QString DistributorEMail = QStringLiteral("sales@example.invalid");
    QString DistributorName = QStringLiteral("Example Distribution");
    QString DistributorWebAddress = QStringLiteral("https://www.example.invalid");
    int FilterCount = 0; // field filters the main window offers, 0..5
    QString FMSFile;
    TKXContentFilter LiveContent = lcfShowAll;
    int LiveInterval = 10; // seconds, 1..86400
    TLiveMethod LiveMethod = lmDirectoryScan;
    int LiveSampleOffset = 0;
    QString LiveTCPMessageEnd = QStringLiteral("\r\n");
    int LiveTCPPort = 777; // 1..65535
    QString LiveMessage_FileNotFound = QStringLiteral("File not found");
    QString LogoFile;
    bool MaskUnreasonable = false;
    TKXCharIdent MeasCharIdentification = ciGroupLabel;
    QString MeasDir;
    int MeasEncoding = 0; // 0 by byte-order mark, 1 ANSI, 2 UTF-8
    int MeasMaxFileCount = 125;
    std::uint16_t Recent1Count = 3; // files selected by the shortcut buttons, 0 = all
    std::uint16_t Recent2Count = 5;
    std::uint16_t Recent3Count = 10;
    std::uint16_t Recent4Count = 25;
    TKXReasLimitMode ReasLimitMode = rlmIgnore; // not stored
    QString ScanDir;
    TKXScanFileNameFormat ScanFileNameFormat = sffCharId;
    QString ScriptDir;
    QString SeqDir;
    int SEQEncoding = 0;             // as MeasEncoding
    QChar SeqFieldSeparator = u'\t'; // not stored
    bool ShowFileCount = false;
    TUnmeasuredChars UnmeasuredChars = ucIgnore;
    bool UseSysLanguage = true; // stored as "Language" = -1

    bool operator==(const TKXSettings &) const = default;
};

// Everything the station's settings file holds: the record and the values of other
// owners that travel with it.
struct TKXStationSettings
{
    TKXSettings Settings;
    // The language in force (a code of ZelLang::SupportedLanguages); written as -1 while
    // Settings.UseSysLanguage is set.
    int Language = 9;
    TKXDateTimeFilter DateTimeFilter = dtfOff;
    QString FilterShiftSchema;
    TKXObjSettings ObjectSettings;
    TKXPageSetup PageSetup;
};

namespace KXSettings {

// The section names of the settings file.
inline constexpr QStringView SectionSettings = u"Settings";
inline constexpr QStringView SectionConnector = u"Settings\\Connector";
inline constexpr QStringView SectionFeatureTable = u"Settings\\Feature Table";
inline constexpr QStringView SectionLineChart = u"Settings\\Line Chart";
inline constexpr QStringView SectionScanChart = u"Settings\\Scan Chart";
inline constexpr QStringView SectionStats = u"Settings\\Stats";
inline constexpr QStringView SectionHeader = u"Settings\\Header\\";

// The record's defaults: the data folders "Kestrix/SEQ", "Kestrix/Data" and
// "Kestrix/Scans" under `documentsDir`, the script folder "Script" under
// `programDataDir`.
TKXSettings DefaultSettings(const QString &documentsDir, const QString &programDataDir);

// The page format of a station by its measurement system (the locale item "0" metric,
// "1" U.S.; anything else counts as metric): US Letter for U.S. units, else A4.
std::uint16_t DefaultPageSize(const QString &measurementSystem);

// Reads the settings file into a copy of `current`: each key that is missing, not a
// number or out of range keeps the value `current` holds (the language: `current`'s
// language with UseSysLanguage cleared, as a file that names no language means the
// language in force). "CharsWithoutSpecs" defaults to what was read for
// "Unmeasured Chars"; an empty "TCP Message End" reads as CR LF.
TKXStationSettings ReadStationSettings(kx::TCustomIniFile &ini, const TKXStationSettings &current);

// Writes every key, in the order of the settings file, into `ini` (the caller writes
// the file once afterwards). Floats are written with '.' as decimal mark, so a file
// reads the same on every station.
void WriteStationSettings(kx::TCustomIniFile &ini, const TKXStationSettings &values);

// Text values holding control characters (the TCP message end CR LF) cannot stand in
// an INI line. They are written in the escaped form "#13#10": each control character
// as '#' and two decimal digits, and a '#' that would otherwise read as an escape as
// "#35". Values without control characters and without such a '#' stay as they are.
QString EscapeControlChars(const QString &value);
// The inverse: "#00".."#31" and "#35" become their characters, everything else stays.
QString UnescapeControlChars(const QString &text);

} // namespace KXSettings
