#include "core/common/ZelLang.h"

#include "core/common/ZelLangTable.h"

#include <QLocale>

namespace ZelLang {

namespace {

// Main thread only; constant-initialised, so valid before any module runs.
TLanguageCode g_currentLanguage = LangEnglish;

const QString &NotDefinedName()
{
    static const QString name = QStringLiteral("Not defined");
    return name;
}

} // namespace

TLanguageCode CurrentLanguage() { return g_currentLanguage; }

void SetCurrentLanguage(TLanguageCode language) { g_currentLanguage = language; }

TLanguageCode LanguageOfLocale(const QLocale &locale)
{
    // Our own code for each language the system's language identifiers know;
    // only offered ones are ever returned.
    TLanguageCode code = LangEnglish;
    switch (locale.language()) {
    case QLocale::Chinese: code = 4; break;
    case QLocale::German: code = LangGerman; break;
    case QLocale::Spanish: code = 10; break;
    case QLocale::French: code = 12; break;
    case QLocale::Italian: code = LangItalian; break;
    case QLocale::Japanese: code = 17; break;
    case QLocale::Polish: code = 21; break;
    // The system's identifier for Portuguese is 22, which the program has no
    // texts under; its Portuguese texts are our own code 150.
    case QLocale::Portuguese: code = LangPortuguese; break;
    default: break;
    }
    return SupportedLanguages.Contains(code) ? code : LangEnglish;
}

TLanguageCode GetDefaultLanguage() { return LanguageOfLocale(QLocale::system()); }

TLanguageCode OfferedLanguage(int settingsCode)
{
    if (SupportedLanguages.Contains(settingsCode))
        return static_cast<TLanguageCode>(settingsCode);
    return GetDefaultLanguage();
}

QString LanguageName(int language)
{
    switch (language) {
    case 4: return QStringLiteral("Chinese");
    case LangGerman: return QStringLiteral("Deutsch");
    case LangEnglish: return QStringLiteral("English");
    case 10: return QStringLiteral("Español");
    case 12: return QStringLiteral("Français");
    case LangItalian: return QStringLiteral("Italiano");
    case 17: return QStringLiteral("Japanese");
    case 21: return QStringLiteral("Polski");
    case LangPortuguese: return QStringLiteral("Português");
    default: return NotDefinedName();
    }
}

TLanguageCode LanguageFromName(const QString &name)
{
    for (int code = 0; code <= 255; ++code) {
        if (LanguageName(code) == name)
            return static_cast<TLanguageCode>(code);
    }
    return 255;
}

QString LoadText(int id, int language)
{
    // Unsigned arithmetic wraps modulo 2^32, a multiple of 2^16, so the low 16
    // bits are those of the exact sum for every pair of integers.
    const auto entry = static_cast<std::uint16_t>(
        (static_cast<std::uint32_t>(id) + 1000u * static_cast<std::uint32_t>(language)) & 0xFFFFu);
    return TextTable::Entry(entry).left(MaxTextLength).toString();
}

QString LangText(int id) { return LoadText(id, CurrentLanguage()); }

QString LangText(int id, std::initializer_list<QString> args)
{
    QString text = LangText(id);
    qsizetype from = 0;
    for (const QString &arg : args) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, arg);
        from = at + arg.size();
    }
    return text;
}

} // namespace ZelLang
