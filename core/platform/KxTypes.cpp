/*
 * Turns the class-library font description into a QFont, mapping each style flag to its QFont
 * setter.
 */
#include "core/platform/KxTypes.h"

#include <QFont>

QFont TFontSpec::toQFont() const
{
    QFont font(Name);
    if (Size > 0)
        font.setPointSize(Size);
    font.setBold(Style.testFlag(TFontStyle::fsBold));
    font.setItalic(Style.testFlag(TFontStyle::fsItalic));
    font.setUnderline(Style.testFlag(TFontStyle::fsUnderline));
    font.setStrikeOut(Style.testFlag(TFontStyle::fsStrikeOut));
    return font;
}
