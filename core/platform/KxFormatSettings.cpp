#include "core/platform/KxFormatSettings.h"

#include <QLocale>

namespace kx {

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

void InitFormatSettingsFromSystem()
{
    const QLocale locale = QLocale::system();
    TFormatSettings &fs = FormatSettings();
    const QString point = locale.decimalPoint();
    fs.DecimalSeparator = point.isEmpty() ? QChar('.') : point.at(0);
}

} // namespace kx
