#pragma once
// The process-wide number and date formats (the regional settings of the user).
// Initialised once from the system locale; tests override fields directly.
#include <QChar>
#include <QString>

namespace kx {

struct TFormatSettings
{
    QChar DecimalSeparator = '.';
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "M/d/yyyy"; // date format string, e.g. "dd.MM.yyyy" style codes of FormatDateTime
    QString LongTimeFormat = "h:nn:ss AM/PM";
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
};

// The process-wide settings (mutable: the conversions' callers may set a separator
// for one call and restore it; tests set fixed formats).
TFormatSettings &FormatSettings();

// Resets FormatSettings() from the system locale (QLocale::system()).
void InitFormatSettingsFromSystem();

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
