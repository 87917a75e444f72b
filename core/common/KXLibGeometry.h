#pragma once
// Product utilities: the geometry helpers of the page renderer and the layout
// objects. The text forms of fonts, points and rectangles in layout files and the
// object string, page formats with their sizes and names, fitting and intersection
// of rectangles, the mapping of a painter to page units, the user's measurement
// system, and the page-header cell of old layouts. Plain routines without state;
// reading a text never raises and never overflows: unreadable parts take defaults.
#include "core/platform/KxTypes.h"

#include <QString>
#include <QStringView>
#include <QTransform>
#include <array>
#include <cstdint>

class QLocale;
class QPainter;

// The header, footer and filter fields, declared in full with the product's shared
// enumerations; a header cell only stores one.
enum TKXField : int;

namespace KXLib {

// --- fonts ------------------------------------------------------------------------
// Font text: "(" name #31 size #31 style number #31 colour ")", where the style
// number is the sum of 1 bold, 2 italic, 4 underline, 8 strike-out and the colour
// is signed decimal (system colours are negative).
inline constexpr QChar FontFieldSeparator = QChar(31);

QString FontStylesToStr(TFontStyles styles);
// Bits 1, 2, 4 and 8 of the integer text; other bits and unreadable texts give nothing.
TFontStyles StrToFontStyles(QStringView s);
QString FontToStr(const TFontSpec &font);
// Reads a font text into `font`. A blank text changes nothing; an empty name keeps
// the font's name, an unreadable size or colour keeps the font's value, but the
// styles are always replaced (an unreadable style number gives no styles).
void StrToFont(const QString &s, TFontSpec &font);

// --- points and rectangles ------------------------------------------------------------
// Point text "(x y)" and rectangle text "(left top right bottom)", "()" for an empty
// rectangle. `scale` is the factor between the unit held in memory and the unit
// written: writing divides by it, reading multiplies by it, rounding halves to even;
// a scale of exactly 1 writes and reads the integers unchanged. A written value that
// does not fit an integer (a scale of 0 or NaN) is saturated.
QString CoordsToStr(int x, int y, double scale = 1);
QString PointToStr(TPoint point, double scale = 1);
// A missing, unreadable or unrepresentable coordinate reads as -1 (unassigned).
// Only coordinates of 0 or more are scaled: a negative value, such as the -1 of an
// unassigned point, reads as written. (So with a scale other than 1, a negative
// coordinate does not round-trip: writing divides it, reading does not multiply.)
TPoint StrToPoint(const QString &s, double scale = 1);
QString RectToStr(const TRect &rect, double scale = 1);
// Unreadable coordinates read as 0; any coordinate whose scaled value does not fit
// an integer makes the whole rectangle (0, 0, 0, 0).
TRect StrToRect(const QString &s, double scale = 1);

// The point (-1, -1) means "no point set".
constexpr bool PointAssigned(TPoint p) { return !(p.X == -1 && p.Y == -1); }
constexpr bool PointFAssigned(TPointF p) { return !(p.X == -1.0f && p.Y == -1.0f); }
void GetRectCoords(const TRect &rect, int &left, int &top, int &right, int &bottom);

// --- device mapping ---------------------------------------------------------------------
// Page units on a device: E logical units span one inch of the device in x and in y
// (E = the product of the two factors, rounded up), and logical (0, 0) lies at device
// pixel (OrgX, OrgY). A pure value, so that mouse positions can be mapped back
// without a painter.
struct TPageMapping
{
    int OrgX = 0;
    int OrgY = 0;
    int WindowExtent = 1; // E, at least 1
    int DpiX = 96;        // device pixels per inch
    int DpiY = 96;

    // The mapping for a device of the given resolution. The product of the factors
    // is taken in double precision, so 0.37 x 300 gives 112 (single precision would
    // give 111). A product below 1, or not a number, gives an extent of 1.
    static TPageMapping Make(int orgX, int orgY, float factor1, float factor2, int dpiX, int dpiY);

    // Logical to device coordinates, as the painter applies them.
    QTransform Transform() const;
    // Sets the painter's window and viewport to this mapping.
    void ApplyTo(QPainter &painter) const;

    friend bool operator==(const TPageMapping &, const TPageMapping &) = default;
};

// Maps `painter` so that logical units are page units (see TPageMapping), using the
// logical resolution of its device. Returns the mapping it set.
TPageMapping SetDCMapping(QPainter &painter, int orgX, int orgY, float factor1, float factor2);
// Logical to device pixel and back, each rounded to the nearest integer with halves
// away from zero, computed exactly in integers.
TPoint LogicalToDevicePoint(const TPageMapping &mapping, TPoint logical);
TPoint DeviceToLogicalPoint(const TPageMapping &mapping, TPoint device);

// --- fitting and intersection -------------------------------------------------------------
// The largest rectangle of aspect cy:cx centred in `rect` (height = width x cy / cx).
// A ratio or rectangle without area (cx, cy, width or height of 0 or less) gives
// `rect` unchanged.
TRect FitRectToRatio(const TRect &rect, int cx, int cy);
TRect FitRectToSize(const TRect &rect, TSize size);
// The point where the line from `origin` (the centre of a label box `rect`) towards
// `target` leaves the box. A horizontal line leaves through the left or right side;
// a result that cannot be represented is replaced by the nearest border point.
TPoint RectBorderIntersection(TPoint target, TPoint origin, const TRect &rect);

// --- page formats -----------------------------------------------------------------------------
// Codes: 1 US Letter and 9 A4 (the printers' paper numbers) and the screen formats
// 257 to 261, 210 mm wide.
inline constexpr uint16_t PageFormatLetter = 1;
inline constexpr uint16_t PageFormatA4 = 9;
// The page formats in code order, as the settings offer them.
inline constexpr std::array<uint16_t, 7> PageFormatCodes = {1, 9, 257, 258, 259, 260, 261};

bool IsValidPageFormat(int32_t code);
// `code` when it is one of the page formats, else A4: for codes read from the
// command line, settings or layout files, so that no undefined format gets in.
uint16_t ValidPageFormat(int32_t code);
// The page size in units of `scale` per millimetre, portrait unless `landscape`,
// rounded halves to even. An unknown code, or a size that does not fit an integer,
// gives (0, 0).
TSize GetPageSize(uint16_t pageFormat, bool landscape, float scale);
// The long and short names; empty for codes that are no page format.
QString PageFormatName(uint16_t pageFormat);
QString PageFormatShortName(uint16_t pageFormat);
// The code whose short name equals `text`, ASCII letter case ignored; A4 for any
// other text, the empty text included.
uint16_t PageFormatFromShortName(const QString &text);

// --- locale ----------------------------------------------------------------------------------
// The locale item of the measurement system: "0" metric, "1" U.S. units.
inline constexpr int LOCALE_IMEASURE = 13;
// The value of a locale item of the user's locale; the empty text for items that
// are not provided (only LOCALE_IMEASURE is).
QString GetUserLocaleInfo(int lcType);
QString GetUserLocaleInfo(int lcType, const QLocale &locale);

// --- page-header cells of old layouts ------------------------------------------------------
struct TKXHdrCellInfo
{
    TAlignment Alignment = TAlignment::taLeftJustify;
    uint16_t BorderFlags = 0;
    QString Caption;
    TKXField FieldID = TKXField(0);
    QString FontName;
    int32_t FontSize = 0;
    TFontStyles FontStyle;
    bool ShowLabel = false;
    QString Text;
    int32_t Width = 0;
};

void SetHdrCellFont(TKXHdrCellInfo &cell, const QString &fontName, int32_t fontSize, TFontStyles fontStyle);
// Sets the field, the font and the borders; alignment, caption, label, text and
// width keep their values.
void InitHdrCellInfo(TKXHdrCellInfo &cell, TKXField fieldID, const QString &fontName, int32_t fontSize,
                     TFontStyles fontStyle, uint16_t borderFlags);

} // namespace KXLib
