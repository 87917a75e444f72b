/*
 * Reads and writes the station's settings file through a kx::TCustomIniFile. ReadStationSettings
 * starts from the current values and replaces a field only when its key exists and its value
 * passes that key's check (a range, a readable number, a valid page format); otherwise the current
 * value stays. WriteStationSettings writes the same keys back. Texts pass through a "#dd" escape
 * for control characters and '#', and floats are written with '.' whatever the locale and read
 * with either mark. DefaultSettings and DefaultPageSize give the starting values that a read then
 * overrides.
 */
#include "app/model/KXSettings.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXLibGeometry.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxIniFile.h"
#include "layout/drawing/ZelGraphics.h"

#include <cmath>
#include <limits>

namespace KXSettings {

namespace {

// statResult keeps codes from 0 up to this one and maps larger codes to statNone.
constexpr int MaxStatResult = statLastDeviation; // the results a setting may name

// Reads the station's settings file key by key, each value checked before it is taken.
class TStationReader
{
public:
    explicit TStationReader(kx::TCustomIniFile &ini) : m_ini(ini) {}

    QString text(QStringView section, QStringView key, const QString &current)
    {
        // A missing key keeps the current text; a present key, even an empty one, replaces it
        // after unescaping.
        if (!m_ini.ValueExists(section.toString(), key.toString()))
            return current;
        return UnescapeControlChars(m_ini.ReadString(section.toString(), key.toString(), current));
    }

    std::optional<int32_t> number(QStringView section, QStringView key)
    {
        if (!m_ini.ValueExists(section.toString(), key.toString()))
            return std::nullopt;
        // Gives nothing when the key is missing; otherwise whatever KXLib::ReadInteger makes of
        // the stored text.
        return KXLib::ReadInteger(m_ini.ReadString(section.toString(), key.toString(), QString()));
    }

    // The number when it lies in lo..hi, else `current`.
    template <typename T>
    void inRange(QStringView section, QStringView key, int32_t lo, int32_t hi, T &field)
    {
        const std::optional<int32_t> v = number(section, key);
        // Both bounds are inclusive. For example, Filter Count 6 against 0..5 keeps the current
        // value. The cast comes after the check, so enum fields only receive values inside their
        // listed range.
        if (v && *v >= lo && *v <= hi)
            field = static_cast<T>(*v);
    }

    void boolean(QStringView section, QStringView key, bool &field)
    {
        // Any non-zero number reads as true; a missing or unreadable value leaves the field alone.
        if (const std::optional<int32_t> v = number(section, key))
            field = *v != 0;
    }

    // A float written with '.' or ','; kept when unreadable or outside lo..hi.
    void real(QStringView section, QStringView key, double lo, double hi, double &field)
    {
        if (!m_ini.ValueExists(section.toString(), key.toString()))
            return;
        const QString s = m_ini.ReadString(section.toString(), key.toString(), QString());
        // The text is tried with '.' as the decimal mark first, then with ','.
        std::optional<long double> v = KXLib::ReadFloat(s, u'.');
        if (!v)
            v = KXLib::ReadFloat(s, u',');
        if (v && *v >= lo && *v <= hi)
            field = double(*v);
    }

    void statResult(QStringView section, QStringView key, TStatResult &field)
    {
        if (const std::optional<int32_t> v = number(section, key))
            field = (*v & 127) <= MaxStatResult ? TStatResult(*v & 127) : statNone;
    }

    // Heights are stored in whole millimetres and held in layout units.
    void heightMM(QStringView section, QStringView key, int &field)
    {
        const std::optional<int32_t> v = number(section, key);
        // Only 0..1000 mm is accepted, then converted to document units; 1000 mm is the largest
        // stored height.
        if (v && *v >= 0 && *v <= 1000)
            field = ZelGraphics::MMToUnits(zpuDocument, float(*v));
    }

    kx::TCustomIniFile &ini() { return m_ini; }

private:
    kx::TCustomIniFile &m_ini;
};

// Writes floats with '.' whatever the user's locale, so a file reads the same on every
// station and in every export.
void writeFloat(kx::TCustomIniFile &ini, QStringView section, QStringView key, double value)
{
    kx::FormatSettingsGuard guard;
    // The separator is set just before the write, so WriteFloat puts '.' into the file.
    kx::FormatSettings().DecimalSeparator = u'.';
    ini.WriteFloat(section.toString(), key.toString(), value);
}

void writeInt(kx::TCustomIniFile &ini, QStringView section, QStringView key, int32_t value)
{
    ini.WriteInteger(section.toString(), key.toString(), value);
}

void writeBool(kx::TCustomIniFile &ini, QStringView section, QStringView key, bool value)
{
    ini.WriteBool(section.toString(), key.toString(), value);
}

void writeText(kx::TCustomIniFile &ini, QStringView section, QStringView key, const QString &value)
{
    ini.WriteString(section.toString(), key.toString(), EscapeControlChars(value));
}

// The escaped codes are 0..31 and '#' (35).
bool isEscapedCode(int code) { return (code >= 0 && code < 32) || code == '#'; }

// The code of "#dd" at `i`, or -1 when no escape starts there.
int escapeAt(QStringView s, qsizetype i)
{
    // An escape needs '#' and two more characters, so a "#1" at the end of the text stays literal.
    if (i + 2 >= s.size() || s[i] != u'#' || !s[i + 1].isDigit() || !s[i + 2].isDigit())
        return -1;
    // isDigit also accepts digits of other scripts; only ASCII '0'..'9' form an escape.
    if (s[i + 1].unicode() > u'9' || s[i + 2].unicode() > u'9') // other digit scripts
        return -1;
    const int code = (s[i + 1].unicode() - u'0') * 10 + (s[i + 2].unicode() - u'0');
    // "#07" gives 7 and "#35" gives '#', but "#40" is no escape code, gives -1 and stays literal
    // text.
    return isEscapedCode(code) ? code : -1;
}

} // namespace

QString EscapeControlChars(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        // '#' is escaped only where it would otherwise read as an escape. A literal "#07" becomes
        // "#3507", which UnescapeControlChars turns back into "#07"; a lone "#A" is written
        // unchanged.
        if (c < 32 || (c == u'#' && escapeAt(value, i) >= 0))
            out += u'#' + QString::number(int(c)).rightJustified(2, u'0');
        else
            out += value[i];
    }
    return out;
}

QString UnescapeControlChars(const QString &text)
{
    // Text without '#' can hold no escape and is returned as it is.
    if (!text.contains(u'#'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = escapeAt(text, i);
        if (code >= 0) {
            out += QChar(char16_t(code));
            // Skips the two digits that escapeAt already consumed.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TKXSettings DefaultSettings(const QString &documentsDir, const QString &programDataDir)
{
    TKXSettings s;
    // Every default folder lies under one folder in the documents directory; only the script
    // folder lies under the program data directory.
    const QString documents = KXLib::AddBackSlash(documentsDir) + QStringLiteral("Kestrix/");
    s.SeqDir = documents + QStringLiteral("SEQ");
    s.MeasDir = documents + QStringLiteral("Data");
    s.ScanDir = documents + QStringLiteral("Scans");
    s.ScriptDir = KXLib::AddBackSlash(programDataDir) + QStringLiteral("Script");
    return s;
}

std::uint16_t DefaultPageSize(const QString &measurementSystem)
{
    // "1" gives Letter. Anything else, including unreadable text (which falls back to 0), gives
    // A4.
    return KXLib::StrToIntDef(measurementSystem, 0) == 1 ? KXLib::PageFormatLetter : KXLib::PageFormatA4;
}

TKXStationSettings ReadStationSettings(kx::TCustomIniFile &ini, const TKXStationSettings &current)
{
    // Starts from a copy of the current values, so every key that is absent or rejected keeps its
    // value.
    TKXStationSettings r = current;
    TKXSettings &s = r.Settings;
    TStationReader in(ini);
    const QStringView S = SectionSettings;

    // A file without "Language" keeps the language in force and no longer follows the
    // system's; a code without texts gives the system's language instead of blank
    // captions.
    const std::optional<int32_t> language = in.number(S, u"Language");
    if (language && *language == -1) {
        s.UseSysLanguage = true;
        // -1 is the stored code for following the system's language.
        r.Language = ZelLang::OfferedLanguage(-1);
    } else {
        s.UseSysLanguage = false;
        r.Language = language ? ZelLang::OfferedLanguage(*language) : current.Language;
    }

    in.inRange(S, u"Unmeasured Chars", ucIgnore, ucRatedNOK, s.UnmeasuredChars);
    // CharsWithoutSpecs first takes the value just read for Unmeasured Chars, so a file without
    // CharsWithoutSpecs gives both the same value.
    s.CharsWithoutSpecs = s.UnmeasuredChars;
    in.inRange(S, u"CharsWithoutSpecs", ucIgnore, ucRatedNOK, s.CharsWithoutSpecs);
    in.boolean(S, u"ClearFiltersAfterProjectChange", s.ClearFiltersAfterProjectChange);
    s.CustomColors = in.text(S, u"Custom Colors", s.CustomColors);
    in.inRange(S, u"MeasCharIdent", ciGroupLabel, ciLabel, s.MeasCharIdentification);
    s.MeasDir = in.text(S, u"Data Directory", s.MeasDir);
    in.inRange(S, u"Data Encoding", feDefault, feUTF8, s.MeasEncoding);
    in.inRange(S, u"Max File Count", 0, std::numeric_limits<int32_t>::max(), s.MeasMaxFileCount);
    in.inRange(S, u"Filter Count", 0, 5, s.FilterCount);
    s.FMSFile = in.text(S, u"FMS File", s.FMSFile);
    in.inRange(S, u"Live Content", lcfShowAll, lcfNOKChars, s.LiveContent);
    in.inRange(S, u"Refresh Interval", 1, 86400, s.LiveInterval);
    in.inRange(S, u"Live Offset", 0, std::numeric_limits<int32_t>::max(), s.LiveSampleOffset);
    s.LiveMessage_FileNotFound = in.text(S, u"Live FileErrorMsg", s.LiveMessage_FileNotFound);
    in.inRange(S, u"Live Method", lmDirectoryScan, lmTCP, s.LiveMethod);
    s.LiveTCPMessageEnd = in.text(S, u"TCP Message End", s.LiveTCPMessageEnd);
    if (s.LiveTCPMessageEnd.isEmpty()) // no marker would make every chunk a message
        s.LiveTCPMessageEnd = QStringLiteral("\r\n");
    in.inRange(S, u"TCP Port", 1, 65535, s.LiveTCPPort);
    s.ScanDir = in.text(S, u"Scan Directory", s.ScanDir);
    s.SeqDir = in.text(S, u"SEQ Directory", s.SeqDir);
    in.inRange(S, u"SEQ Encoding", feDefault, feUTF8, s.SEQEncoding);
    in.inRange(S, u"Decimals", 0, 15, s.Decimals);
    s.LogoFile = in.text(S, u"Logo File", s.LogoFile);
    in.boolean(S, u"Mask Unreasonable", s.MaskUnreasonable);
    in.inRange(S, u"RecentFiles1", 0, 65535, s.Recent1Count);
    in.inRange(S, u"RecentFiles2", 0, 65535, s.Recent2Count);
    in.inRange(S, u"RecentFiles3", 0, 65535, s.Recent3Count);
    in.inRange(S, u"RecentFiles4", 0, 65535, s.Recent4Count);
    s.ScriptDir = in.text(S, u"Script Directory", s.ScriptDir);
    in.boolean(S, u"ShowFileCount", s.ShowFileCount);
    in.inRange(S, u"Filter DateTime", dtfOff, dtfShifts, r.DateTimeFilter);
    r.FilterShiftSchema = in.text(S, u"Filter Shift Schema", r.FilterShiftSchema);

    TKXObjSettings &o = r.ObjectSettings;
    {
        const std::optional<int32_t> color = in.number(SectionConnector, u"PenColor");
        // Colours are taken as read, with no range check.
        if (color)
            o.ConnectorColor = TColor(*color);
        // real works on double, so the float goes through a double temporary and back.
        double penSize = o.ConnectorPenSize;
        in.real(SectionConnector, u"PenSize", 0.0, 100.0, penSize);
        o.ConnectorPenSize = float(penSize);
    }
    in.inRange(SectionFeatureTable, u"Columns", csBestFit, csEvenWidths, o.FeatTableColumns);
    if (const std::optional<int32_t> color = in.number(SectionFeatureTable, u"EmptyValueColor"))
        o.FeatTableEmptyValueColor = TColor(*color);
    in.inRange(SectionFeatureTable, u"NOKColor", ccmStandard, ccmStopLightBackground, o.FeatTableNOKColor);
    in.inRange(SectionFeatureTable, u"OKColor", ccmStandard, ccmStopLightBackground, o.FeatTableOKColor);
    in.boolean(SectionFeatureTable, u"SpecsAsDeviation", o.FeatTableSpecsAsDeviation);
    in.inRange(SectionLineChart, u"M", 0, std::numeric_limits<int32_t>::max(), o.LineChart_M);
    in.inRange(SectionLineChart, u"VScale", 0, 65535, o.LineChart_VScale);
    in.boolean(SectionLineChart, u"RegressionGraph", o.LineChart_Regression);
    for (int i = 1; i <= 3; ++i) { // results are numbered from 1
        TStatResult result = o.GetLineChartResult(i);
        in.statResult(SectionLineChart, QStringLiteral("Result%1").arg(i), result);
        o.SetLineChart_Result(i, result);
    }
    in.boolean(SectionLineChart, u"Show Gaps", o.LineChart_ShowGaps);
    in.boolean(SectionLineChart, u"Hide unplausible", o.LineChart_HideUnplausible);
    in.real(S, u"OK Percent Limit", 0.0, 100.0, o.OKPercentLimit);
    if (ini.ValueExists(SectionScanChart.toString(), QStringLiteral("Resolution"))) {
        // Either decimal mark; a text that is no number gives no resolution.
        const QString text = ini.ReadString(SectionScanChart.toString(), QStringLiteral("Resolution"), QString());
        // Unlike the other keys, a present Resolution always replaces the value, with no range
        // check.
        o.ScanResolution = KXLib::StrToDouble(text, 2, true);
    }
    in.inRange(S, u"Scan FileNameFormat", sffCharId, sffCharLabel, s.ScanFileNameFormat);
    for (int i = 1; i <= 4; ++i) {
        TStatResult result = o.GetStatsResult(i);
        in.statResult(SectionStats, QStringLiteral("Result%1").arg(i), result);
        o.SetStatsResult(i, result);
    }

    TKXPageSetup &p = r.PageSetup;
    // A page size is taken only when KXLib recognises it as a page format; otherwise the current
    // size stays.
    if (const std::optional<int32_t> size = in.number(S, u"Page Size"); size && KXLib::IsValidPageFormat(*size))
        p.PageSize = std::uint16_t(*size);
    in.boolean(SectionHeader, u"FirstPageDifferent", p.DifferentFirstPage);
    in.heightMM(S, u"Page Footer", p.FooterHeight);
    in.heightMM(S, u"Page Header", p.HeaderHeight);
    return r;
}

void WriteStationSettings(kx::TCustomIniFile &ini, const TKXStationSettings &values)
{
    const TKXSettings &s = values.Settings;
    const QStringView S = SectionSettings;
    // The language written is -1 while the system's language is followed, so the next read sets
    // UseSysLanguage again.
    writeInt(ini, S, u"Language", s.UseSysLanguage ? -1 : values.Language);
    writeInt(ini, S, u"CharsWithoutSpecs", s.CharsWithoutSpecs);
    writeBool(ini, S, u"ClearFiltersAfterProjectChange", s.ClearFiltersAfterProjectChange);
    writeText(ini, S, u"Custom Colors", s.CustomColors);
    writeInt(ini, S, u"MeasCharIdent", s.MeasCharIdentification);
    writeText(ini, S, u"Data Directory", s.MeasDir);
    writeInt(ini, S, u"Data Encoding", s.MeasEncoding);
    writeInt(ini, S, u"Max File Count", s.MeasMaxFileCount);
    writeInt(ini, S, u"Filter Count", s.FilterCount);
    writeText(ini, S, u"FMS File", s.FMSFile);
    writeInt(ini, S, u"Live Content", s.LiveContent);
    writeInt(ini, S, u"Refresh Interval", s.LiveInterval);
    writeInt(ini, S, u"Live Offset", s.LiveSampleOffset);
    writeText(ini, S, u"Live FileErrorMsg", s.LiveMessage_FileNotFound);
    writeInt(ini, S, u"Live Method", s.LiveMethod);
    writeText(ini, S, u"TCP Message End", s.LiveTCPMessageEnd);
    writeInt(ini, S, u"TCP Port", s.LiveTCPPort);
    writeText(ini, S, u"Scan Directory", s.ScanDir);
    writeText(ini, S, u"SEQ Directory", s.SeqDir);
    writeInt(ini, S, u"SEQ Encoding", s.SEQEncoding);
    writeInt(ini, S, u"Decimals", s.Decimals);
    writeText(ini, S, u"Logo File", s.LogoFile);
    writeBool(ini, S, u"Mask Unreasonable", s.MaskUnreasonable);
    writeInt(ini, S, u"RecentFiles1", s.Recent1Count);
    writeInt(ini, S, u"RecentFiles2", s.Recent2Count);
    writeInt(ini, S, u"RecentFiles3", s.Recent3Count);
    writeInt(ini, S, u"RecentFiles4", s.Recent4Count);
    writeText(ini, S, u"Script Directory", s.ScriptDir);
    writeBool(ini, S, u"ShowFileCount", s.ShowFileCount);
    // Unmeasured Chars and CharsWithoutSpecs are both written, so a read restores each one
    // separately.
    writeInt(ini, S, u"Unmeasured Chars", s.UnmeasuredChars);
    writeInt(ini, S, u"Filter DateTime", values.DateTimeFilter);
    writeText(ini, S, u"Filter Shift Schema", values.FilterShiftSchema);

    const TKXObjSettings &o = values.ObjectSettings;
    writeInt(ini, SectionConnector, u"PenColor", int32_t(o.ConnectorColor));
    // The float widens to double for writing.
    writeFloat(ini, SectionConnector, u"PenSize", o.ConnectorPenSize);
    writeInt(ini, SectionFeatureTable, u"Columns", o.FeatTableColumns);
    writeInt(ini, SectionFeatureTable, u"EmptyValueColor", int32_t(o.FeatTableEmptyValueColor));
    writeInt(ini, SectionFeatureTable, u"NOKColor", o.FeatTableNOKColor);
    writeInt(ini, SectionFeatureTable, u"OKColor", o.FeatTableOKColor);
    writeBool(ini, SectionFeatureTable, u"SpecsAsDeviation", o.FeatTableSpecsAsDeviation);
    writeInt(ini, SectionLineChart, u"M", o.LineChart_M);
    writeInt(ini, SectionLineChart, u"VScale", o.LineChart_VScale);
    writeBool(ini, SectionLineChart, u"RegressionGraph", o.LineChart_Regression);
    for (int i = 1; i <= 3; ++i)
        writeInt(ini, SectionLineChart, QStringLiteral("Result%1").arg(i), o.GetLineChartResult(i));
    writeBool(ini, SectionLineChart, u"Show Gaps", o.LineChart_ShowGaps);
    writeBool(ini, SectionLineChart, u"Hide unplausible", o.LineChart_HideUnplausible);
    writeFloat(ini, S, u"OK Percent Limit", o.OKPercentLimit);
    // The resolution is rounded to two decimals and written with '.'; for example, 0.125 is
    // written as "0.13".
    ini.WriteString(SectionScanChart.toString(), QStringLiteral("Resolution"),
                    KXLib::DoubleToStr(KXLib::RoundHalfAwayFromZero(o.ScanResolution, 2), 2, u'.'));
    writeInt(ini, S, u"Scan FileNameFormat", values.Settings.ScanFileNameFormat);
    for (int i = 1; i <= 4; ++i)
        writeInt(ini, SectionStats, QStringLiteral("Result%1").arg(i), o.GetStatsResult(i));

    const TKXPageSetup &p = values.PageSetup;
    writeInt(ini, S, u"Page Size", p.PageSize);
    writeBool(ini, SectionHeader, u"FirstPageDifferent", p.DifferentFirstPage);
    // Heights go back to whole millimetres, the unit heightMM reads them in.
    writeInt(ini, S, u"Page Footer", ZelGraphics::UnitsToMM(p.FooterHeight, zpuDocument));
    writeInt(ini, S, u"Page Header", ZelGraphics::UnitsToMM(p.HeaderHeight, zpuDocument));
}

} // namespace KXSettings
