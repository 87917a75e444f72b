#pragma once
// The language module: the language every text of the program is shown in, the
// languages offered to the user, their display names, and the lookup of the
// program's texts by text number.
//
// A text is addressed by its text number and a language code: the entry number
// (number + 1000 × code) keeps its low 16 bits, so English lies at 9000 + n,
// German at 7000 + n, Italian at 16000 + n and Portuguese (code 150) at
// 18928 + n. Entry 0 of each block holds the locale name ("en-US", "de-DE", ...).
// The named text numbers (txtOK, ...) come with it, generated from the table.
#include "ZelLangIds.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

class QLocale;

namespace ZelLang {

// A language code: the primary language number of the system's language
// identifiers (7 German, 9 English, 16 Italian, ...); Portuguese is our own 150.
using TLanguageCode = std::uint8_t;

inline constexpr TLanguageCode LangGerman = 7;
inline constexpr TLanguageCode LangEnglish = 9;
inline constexpr TLanguageCode LangItalian = 16;
inline constexpr TLanguageCode LangPortuguese = 150;

// A set of language codes 0..255. Constant-initialised, so it is complete before
// any code of any module can ask it.
class TLanguageSet
{
public:
    constexpr TLanguageSet(std::initializer_list<TLanguageCode> codes)
    {
        for (TLanguageCode code : codes)
            m_bits[code / 64] |= std::uint64_t{1} << (code % 64);
    }
    // True for a code in the set; a value outside 0..255 is never in it.
    constexpr bool Contains(int code) const
    {
        return code >= 0 && code <= 255 && (m_bits[code / 64] >> (code % 64) & 1u) != 0;
    }

private:
    std::uint64_t m_bits[4] = {};
};

// The languages the program has texts for and offers to the user.
inline constexpr TLanguageSet SupportedLanguages{LangGerman, LangEnglish, LangItalian, LangPortuguese};

// The language of every text the program fetches; English until the settings
// are read. Main thread only.
TLanguageCode CurrentLanguage();
void SetCurrentLanguage(TLanguageCode language);

// The offered language of a locale: German 7, Italian 16, Portuguese 150 (any
// Portuguese locale, Brazil or not), every other locale English 9.
TLanguageCode LanguageOfLocale(const QLocale &locale);
// The offered language of the user's locale (LC_ALL, LC_MESSAGES, LANG).
TLanguageCode GetDefaultLanguage();

// The language to use for the code stored in the settings: the code itself when
// it is offered; otherwise (the system-language marker -1, or a code the program
// has no texts for) the language of the user's locale. A settings file naming a
// language without texts must not blank every caption of the program.
TLanguageCode OfferedLanguage(int settingsCode);

// The display name of a language, in that language ("Deutsch", "Português");
// "Not defined" for a code without a name.
QString LanguageName(int language);
// The smallest code 0..255 whose display name equals `name` exactly (letter case
// counts); "Not defined" gives 0, an unknown name 255.
TLanguageCode LanguageFromName(const QString &name);

// The text with number `id` in `language`; the empty text when the table has no
// such entry. At most 254 UTF-16 units. Any integers are accepted (scripts pass
// arbitrary numbers): the entry number is (id + 1000 × language) modulo 65536.
QString LoadText(int id, int language);
// The text with number `id` in the current language: the lookup every window,
// message and layout object uses.
QString LangText(int id);
// The text with number `id` in the current language, each "%s" replaced by the next
// of `args` (an argument's own "%s" stays as it is).
QString LangText(int id, std::initializer_list<QString> args);

// Longest text LoadText returns, in UTF-16 units.
inline constexpr int MaxTextLength = 254;

} // namespace ZelLang
