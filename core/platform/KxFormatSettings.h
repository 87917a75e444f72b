#pragma once
// The process-wide number and date formats (the regional settings of the user).
// Initialised once from the system locale; tests override fields directly.
#include <QChar>
#include <QString>
#include <QStringView>

namespace kx {

// Date and time formats use the program's own codes (see FormatDateTime in
// KxDateTime.h: "m" is the month, "n" the minute, "/" and ":" the separators below),
// not Qt's pattern language.
struct TFormatSettings
{
    QChar DecimalSeparator = '.';
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "M/d/yyyy"; // the order of d, m and y also governs reading dates
    QString LongTimeFormat = "h:nn:ss AM/PM";
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    QString LongDateFormat = "dddd, mmmm d, yyyy";
    QString ShortTimeFormat = "h:nn AM/PM";

    friend bool operator==(const TFormatSettings &, const TFormatSettings &) = default;
};

// The process-wide settings (mutable: the conversions' callers may set a separator
// for one call and restore it; tests set fixed formats).
TFormatSettings &FormatSettings();

// Resets FormatSettings() from the system locale (QLocale::system()). The short date
// format is always numeric, so that a date written with it reads back.
void InitFormatSettingsFromSystem();

// The separator of a Qt date or time pattern: its first character outside quotes that is
// neither a letter, a digit, a blank nor an invisible mark; null when it has none.
QChar QtPatternSeparator(QStringView qtPattern);

// Converts a Qt date/time pattern ("M/d/yy", "h:mm:ss AP t") into the program's codes
// ("m/d/yy", "h:nn:ss AM/PM"): Qt's minutes "m"/"mm" become "n"/"nn", months "M…"
// become "m…", "H" becomes "h", "AP"/"A" become "AM/PM" and "ap"/"a" "am/pm"; the time
// zone "t" is dropped with the blanks and brackets around it. Outside quotes,
// `dateSeparator` becomes "/" and `timeSeparator` ":"; literal text that the program
// would read as codes is quoted; invisible marks (U+200F…) are dropped.
QString QtPatternToFormat(QStringView qtPattern, QChar dateSeparator = QChar(), QChar timeSeparator = QChar());

// Restores the previous settings when it goes out of scope; for code that changes
// a setting for one call, also when that call throws.
class FormatSettingsGuard
{
public:
    FormatSettingsGuard() : m_saved(FormatSettings()) {}
    ~FormatSettingsGuard() { FormatSettings() = m_saved; }
    FormatSettingsGuard(const FormatSettingsGuard &) = delete;
    FormatSettingsGuard &operator=(const FormatSettingsGuard &) = delete;

private:
    TFormatSettings m_saved;
};

} // namespace kx
