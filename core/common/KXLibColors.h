#pragma once
// Product utilities: colours. The program stores class-library colour values
// ($00BBGGRR: red in the low byte) in settings, layout files and script constants;
// the drawing layer works with alpha colours ($AARRGGBB: blue in the low byte).
//
// A negative value (top byte $FF) names a system colour by its low byte, such as the
// window background. It is resolved through a fixed table of the standard desktop
// colours rather than the running desktop's theme, so pages, PDF files and tests
// come out the same on every machine.
//
// The colour chooser is a window, which the core never shows: ExecuteColorDialog
// calls whatever chooser the application has installed.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QColor;

// A class-library colour value: $00BBGGRR, red in the low byte; a top byte of $FF
// marks a system colour, which makes the value negative.
using TColor = int32_t;
// A colour of the drawing layer: $AARRGGBB, blue in the low byte.
using TAlphaColor = uint32_t;

namespace KXLib {

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// --- system colours ----------------------------------------------------------------------
inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clButtonAlternateFace = clSystemColor | 25;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

constexpr bool IsSystemColor(TColor color) { return color < 0; }
// The red-green-blue value of a system colour index (0 to 30); black for any other.
TColor SysColor(int index);
// The red-green-blue value of a colour: a system colour (any negative value) becomes
// the value of its index (the low byte); every other value is returned as it is.
TColor ColorToRGB(TColor color);

// --- byte order --------------------------------------------------------------------------
// The low byte (red) and the third byte (blue) exchanged; the second byte and the top
// byte stay, so a plain colour gets alpha 0 and the caller sets the alpha it wants.
constexpr TAlphaColor ColorToAlphaColor(TColor value)
{
    const auto v = uint32_t(value);
    return (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
}
// The class-library colour of an alpha colour: bytes exchanged back, alpha dropped.
constexpr TColor AlphaColorToColor(TAlphaColor value)
{
    return TColor((value & 0x0000FF00u) | (value & 0xFFu) << 16 | (value >> 16 & 0xFFu));
}
// Opaque Qt colour of a class-library colour (system colours resolved), and back
// (alpha dropped).
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);

// --- brightness --------------------------------------------------------------------------
// Perceived brightness 0 to 255 of the colour's red-green-blue value (system colours
// resolved): the square root of 0.241 R² + 0.691 G² + 0.068 B². White gives 255,
// pure red about 125, pure green about 212, pure blue about 66.
float RGBBrightness(TColor color);
// A text colour that reads well on the background: white on a background of
// brightness 127 or less, else black.
TColor BackgroundToTextColor(TColor backgroundColor);

// --- custom colours of the colour chooser ------------------------------------------------
// Sixteen slots "ColorA" to "ColorP", stored in the setting "Custom Colors" as comma
// text: "ColorA=0000ff,ColorB=ffffffff,..." with each value as six lower-case
// hexadecimal digits of $00BBGGRR, and an unset slot as "ffffffff".
inline constexpr int CustomColorCount = 16;
inline constexpr TColor UnsetCustomColor = -1;
using TCustomColors = std::array<TColor, CustomColorCount>;

// All sixteen slots unset.
TCustomColors NoCustomColors();
// Reads the comma text (slot names in any letter case). A slot is unset when its
// entry is missing or empty, or its value is not one to eight hexadecimal digits of a
// red-green-blue value (at most ffffff; "ffffffff" and system colours are unset).
// Entries without "=" or of other names are ignored, and so is a repeated slot: the
// first entry of a slot counts. Never fails.
TCustomColors StrToCustomColors(const QString &commaText);
// The comma text of all sixteen slots; a value that is no red-green-blue value is
// written as unset.
QString CustomColorsToStr(const TCustomColors &colors);
// A chooser without an "unset" state shows unset slots in white: the slots as the
// user left them, where a slot that was unset and still shows white stays unset.
TCustomColors CustomColorsFromChooser(const TCustomColors &before, const TCustomColors &shown);

// --- the colour chooser ------------------------------------------------------------------
// Shows a colour chooser preset with `color` and `customColors`, offering any solid
// colour. On OK it stores the chosen colour and the sixteen slots as the user left
// them and returns true; on Cancel it returns false and must leave both alone.
using TColorDialogFunction = std::function<bool(TColor &color, TCustomColors &customColors)>;

// Installs the chooser and returns the one installed before. An empty function, the
// state at start, makes every choice a Cancel.
TColorDialogFunction SetColorDialogFunction(TColorDialogFunction chooser);

// Lets the user choose a colour. On OK `color` becomes the choice and `customColors`
// the comma text of all sixteen slots, and the result is true; on Cancel both stay as
// they were and the result is false.
bool ExecuteColorDialog(TColor &color, QString &customColors);

} // namespace KXLib
