#include "core/common/KXLibColors.h"

#include "core/platform/KXLibConvert.h"

#include <QColor>
#include <QStringList>

#include <cmath>
#include <utility>

namespace KXLib {

namespace {

constexpr TColor RGB(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

// The standard desktop colours of the system colour indices 0 to 30, as a freshly
// installed desktop of the stations' system reports them.
constexpr std::array<TColor, 31> SystemColors = {
    RGB(200, 200, 200), //  0 scroll bar
    RGB(0, 0, 0),       //  1 desktop background
    RGB(153, 180, 209), //  2 active caption
    RGB(191, 205, 219), //  3 inactive caption
    RGB(240, 240, 240), //  4 menu
    RGB(255, 255, 255), //  5 window
    RGB(100, 100, 100), //  6 window frame
    RGB(0, 0, 0),       //  7 menu text
    RGB(0, 0, 0),       //  8 window text
    RGB(0, 0, 0),       //  9 caption text
    RGB(180, 180, 180), // 10 active border
    RGB(244, 247, 252), // 11 inactive border
    RGB(171, 171, 171), // 12 application workspace
    RGB(0, 120, 215),   // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(240, 240, 240), // 15 button face
    RGB(160, 160, 160), // 16 button shadow
    RGB(109, 109, 109), // 17 grey text
    RGB(0, 0, 0),       // 18 button text
    RGB(0, 0, 0),       // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(105, 105, 105), // 21 3D dark shadow
    RGB(227, 227, 227), // 22 3D light
    RGB(0, 0, 0),       // 23 tooltip text
    RGB(255, 255, 225), // 24 tooltip background
    RGB(0, 0, 0),       // 25 alternate button face
    RGB(0, 102, 204),   // 26 hot-tracked item
    RGB(185, 209, 234), // 27 gradient of the active caption
    RGB(215, 228, 242), // 28 gradient of the inactive caption
    RGB(0, 120, 215),   // 29 menu highlight
    RGB(240, 240, 240), // 30 menu bar
};

constexpr int Red(TColor c) { return c & 0xFF; }
constexpr int Green(TColor c) { return c >> 8 & 0xFF; }
constexpr int Blue(TColor c) { return c >> 16 & 0xFF; }

// Lower-case hexadecimal digits, at least `minDigits` of them.
QString HexText(uint32_t value, int minDigits)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text;
    do {
        text.prepend(QChar(digits[value & 0xF]));
        value >>= 4;
    } while (value != 0);
    if (text.size() < minDigits)
        text.prepend(QString(minDigits - text.size(), u'0'));
    return text;
}

constexpr QStringView SlotNamePrefix = u"Color";

QString SlotName(int slot) { return SlotNamePrefix.toString() + QChar(u'A' + slot); }

// The slot 0..15 of an entry name "ColorA".."ColorP" (any letter case), else -1.
int SlotOfName(QStringView name)
{
    if (name.size() != SlotNamePrefix.size() + 1 || !name.startsWith(SlotNamePrefix, Qt::CaseInsensitive))
        return -1;
    const char16_t letter = name.back().toUpper().unicode();
    return letter >= u'A' && letter < u'A' + CustomColorCount ? letter - u'A' : -1;
}

TColor CustomColorOfValue(QStringView value)
{
    if (value.isEmpty())
        return UnsetCustomColor;
    // Only the hexadecimal digits themselves: no sign, prefix or blank may come first.
    QString hex = QStringLiteral("$");
    hex.append(value);
    const std::optional<int32_t> number = ReadInteger(hex);
    return number && *number >= 0 && *number <= clWhite ? *number : UnsetCustomColor;
}

TColorDialogFunction &InstalledColorDialog()
{
    static TColorDialogFunction chooser;
    return chooser;
}

} // namespace

// --- system colours ----------------------------------------------------------------------

TColor SysColor(int index)
{
    return index >= 0 && index < int(SystemColors.size()) ? SystemColors[std::size_t(index)] : clBlack;
}

TColor ColorToRGB(TColor color) { return IsSystemColor(color) ? SysColor(color & 0xFF) : color; }

// --- byte order --------------------------------------------------------------------------

QColor ColorToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(Red(rgb), Green(rgb), Blue(rgb));
}

TColor QColorToColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

// --- brightness --------------------------------------------------------------------------

float RGBBrightness(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    const long double r = Red(rgb);
    const long double g = Green(rgb);
    const long double b = Blue(rgb);
    return float(std::sqrt(0.241L * r * r + 0.691L * g * g + 0.068L * b * b));
}

TColor BackgroundToTextColor(TColor backgroundColor)
{
    return RGBBrightness(backgroundColor) <= 127 ? clWhite : clBlack;
}

// --- custom colours ----------------------------------------------------------------------

TCustomColors NoCustomColors()
{
    TCustomColors colors;
    colors.fill(UnsetCustomColor);
    return colors;
}

TCustomColors StrToCustomColors(const QString &commaText)
{
    TCustomColors colors = NoCustomColors();
    std::array<bool, CustomColorCount> read{};
    QStringList entries;
    DelimitedStrToArray(commaText, u',', entries, true);
    for (const QString &entry : std::as_const(entries)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0)
            continue;
        const int slot = SlotOfName(QStringView(entry).left(equals).trimmed());
        if (slot < 0 || read[std::size_t(slot)])
            continue;
        read[std::size_t(slot)] = true;
        colors[std::size_t(slot)] = CustomColorOfValue(QStringView(entry).sliced(equals + 1).trimmed());
    }
    return colors;
}

QString CustomColorsToStr(const TCustomColors &colors)
{
    QStringList entries;
    entries.reserve(CustomColorCount);
    for (int slot = 0; slot < CustomColorCount; ++slot) {
        const TColor color = colors[std::size_t(slot)];
        const bool set = color >= 0 && color <= clWhite;
        entries.append(SlotName(slot) + u'=' + HexText(set ? uint32_t(color) : uint32_t(UnsetCustomColor), 6));
    }
    return entries.join(u',');
}

TCustomColors CustomColorsFromChooser(const TCustomColors &before, const TCustomColors &shown)
{
    TCustomColors colors = shown;
    for (std::size_t slot = 0; slot < colors.size(); ++slot)
        if (before[slot] == UnsetCustomColor && shown[slot] == clWhite)
            colors[slot] = UnsetCustomColor;
    return colors;
}

// --- the colour chooser ------------------------------------------------------------------

TColorDialogFunction SetColorDialogFunction(TColorDialogFunction chooser)
{
    return std::exchange(InstalledColorDialog(), std::move(chooser));
}

bool ExecuteColorDialog(TColor &color, QString &customColors)
{
    // A copy: the chooser may install another one while it runs.
    const TColorDialogFunction chooser = InstalledColorDialog();
    if (!chooser)
        return false;
    TColor chosen = color;
    TCustomColors customSlots = StrToCustomColors(customColors);
    if (!chooser(chosen, customSlots))
        return false;
    color = chosen;
    customColors = CustomColorsToStr(customSlots);
    return true;
}

} // namespace KXLib
