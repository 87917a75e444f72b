/*
 * Turns unit codes, characteristic-field bits and aggregation levels into captions; all but the
 * unit abbreviations are looked up by language-text id through ZelLang::LangText, so they follow
 * the current language.
 */
#include "core/common/KXLibCaptions.h"

#include "core/common/ZelLang.h"

namespace KXLib {

QString MeasUnitsToStr(uint8_t units) { return units == MeasUnitsInch ? QStringLiteral("in") : QStringLiteral("mm"); }

QString CharFieldCaption(int field)
{
    struct TFieldText
    {
        int Field;
        int TextId;
    };
    static constexpr TFieldText captions[] = {
        {0, 197}, {1, 293}, {2, 346}, {4, 218}, {16, 308}, {64, 357}, {256, 225}, {512, 345}, {1024, 311},
    };
    static constexpr int unknownText = 170;
    // Exact match only: a value combining several bits finds no entry and gets the unknown
    // caption.
    for (const TFieldText &caption : captions)
        if (caption.Field == field)
            return ZelLang::LangText(caption.TextId);
    return ZelLang::LangText(unknownText);
}

QString AggregationCaption(TKXAggregation aggregation)
{
    switch (aggregation) {
    case agActual: return ZelLang::LangText(269);
    case agItem: return ZelLang::LangText(163);
    case agFeature: return ZelLang::LangText(380);
    case agCharacteristic: return ZelLang::LangText(291);
    }
    return QString();
}

} // namespace KXLib
