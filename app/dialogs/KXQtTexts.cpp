/*
 * Keeps Qt's own texts in the program's language through one function-local record that owns the
 * installed translator. Follow removes the old translator before it installs the next one, so at
 * most one is in force at a time.
 */
#include "app/dialogs/KXQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcQtTexts, "kx.qttexts")

// Entry 0 of a language's texts holds its locale name ("de-DE"); it is no text the
// program shows, so the table gives it no name.
constexpr int LocaleNameEntry = 0;

struct TInstalled
{
    int Language = ZelLang::LangEnglish;
    bool Loaded = true;
    std::unique_ptr<QTranslator> Translator;
};

TInstalled &Installed()
{
    static TInstalled installed;
    return installed;
}

} // namespace

namespace KXQtTexts {

bool Follow(ZelLang::TLanguageCode language)
{
    TInstalled &installed = Installed();
    // Asking again for the language in force returns the stored outcome, so a load that failed is
    // not retried.
    if (installed.Language == language)
        return installed.Loaded;
    // The translator is removed from the application before it is destroyed, because the
    // application keeps only a pointer to it.
    if (installed.Translator) {
        QCoreApplication::removeTranslator(installed.Translator.get());
        installed.Translator.reset();
    }
    installed.Language = language;
    installed.Loaded = true;
    if (language == ZelLang::LangEnglish)
        return true;
    // Entry 0 holds a name such as "de-DE", which gives the locale used to find the qtbase file in
    // Qt's translations folder.
    const QLocale locale(ZelLang::LoadText(LocaleNameEntry, language));
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCInfo(lcQtTexts) << "no translation of Qt's own texts for" << locale.name();
        installed.Loaded = false;
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed.Translator = std::move(translator);
    return true;
}

} // namespace KXQtTexts
