/*
 * Tests the program's process-wide date, time and number format record and the conversion of Qt
 * date/time patterns into the program's own format codes. kx::FormatSettings() returns a shared
 * mutable record; FormatSettingsGuard saves it and puts it back when it leaves scope, which tests
 * that change the record rely on. QtPatternToFormat and QtPatternSeparator are checked case by
 * case, and then converted patterns of real locales are written by kx::FormatDateTime and compared
 * with what Qt writes from the original patterns.
 */
#include "core/platform/KxDateTime.h"
#include "core/platform/KxFormatSettings.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>
#include <stdexcept>

TEST(FormatSettings, GuardRestoresAfterThrow)
{
    // The known value is set outside the guard, so that after the throw a restored '.' can be told
    // apart from the ',' set inside.
    kx::FormatSettings().DecimalSeparator = '.';
    try {
        // The guard is created before the change and destroyed while the exception unwinds the try
        // block.
        kx::FormatSettingsGuard guard;
        kx::FormatSettings().DecimalSeparator = ',';
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(kx::FormatSettings().DecimalSeparator, QChar('.'));
}

TEST(FormatSettings, QtPatternsBecomeTheProgramsCodes)
{
    // A separator of zero means none is given to the conversion.
    struct Case
    {
        const char16_t *Qt;
        char16_t DateSeparator;
        char16_t TimeSeparator;
        const char16_t *Expected;
    };
    // The cases show these rules. Qt's M becomes m and the minute mm becomes nn. AP and ap become
    // AM/PM and am/pm. The time-zone code t is dropped together with the comma, brackets or space
    // that belong to it. Quoted text moves into double quotes. A pattern character equal to the
    // given separator becomes '/' in dates and ':' in times, while a literal '/' that is not the
    // separator gets quoted. For example, "H.mm.ss t" with '.' gives "h:nn:ss".
    const Case cases[] = {
        {u"M/d/yy", u'/', 0, u"m/d/yy"},
        {u"dd.MM.yyyy", u'.', 0, u"dd/mm/yyyy"},
        {u"yyyy-MM-dd", 0, 0, u"yyyy-mm-dd"},        // a literal "-" stays
        {u"dd.MM/yyyy", u'.', 0, u"dd/mm\"/\"yyyy"}, // a literal "/" is quoted
        {u"yyyy. MM. dd.", u'.', 0, u"yyyy/ mm/ dd/"},
        {u"d\u200F/M\u200F/yyyy", u'/', 0, u"d/m/yyyy"}, // invisible marks dropped
        {u"dddd, d 'de' MMMM 'de' yyyy", 0, 0, u"dddd, d \"de\" mmmm \"de\" yyyy"},
        {u"h:mm:ss AP t", 0, u':', u"h:nn:ss AM/PM"},
        {u"h:mm ap", 0, u':', u"h:nn am/pm"},
        {u"AP h:mm", 0, u':', u"AM/PM h:nn"},
        {u"HH:mm:ss t", 0, u':', u"hh:nn:ss"},
        {u"H.mm.ss t", 0, u'.', u"h:nn:ss"},
        {u"H:mm:ss (t)", 0, u':', u"h:nn:ss"},
        {u"h:mm:ss AP, t", 0, u':', u"h:nn:ss AM/PM"},
        {u"t HH:mm:ss", 0, u':', u"hh:nn:ss"},
        {u"H:mm:ss 'ч'. t", 0, u':', u"h:nn:ss ч."},
        {u"HH:mm:ss.zzz", 0, u':', u"hh:nn:ss.zzz"},
        {u"hh 'o''clock'", 0, 0, u"hh \"o'clock\""},
        {u"'It''s' h", 0, 0, u"\"It's\" h"},
        {u"'say \"hi\"' h", 0, 0, u"\"say\" '\"'\"hi\"'\"' h"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Qt).toStdString());
        EXPECT_EQ(
            kx::QtPatternToFormat(QStringView(c.Qt), QChar(c.DateSeparator), QChar(c.TimeSeparator)).toStdString(),
            QString::fromUtf16(c.Expected).toStdString());
    }

    // The separator is the first character found between fields, with quoted text ignored, so
    // "'x:'HH.mm" gives '.' and not ':'. Spaces do not count, nor do the CJK unit characters, so
    // both of the last two patterns have none.
    EXPECT_EQ(kx::QtPatternSeparator(u"M/d/yy"), QChar('/'));
    EXPECT_EQ(kx::QtPatternSeparator(u"yyyy. MM. dd."), QChar('.'));
    EXPECT_EQ(kx::QtPatternSeparator(u"d\u200F/M\u200F/yyyy"), QChar('/'));
    EXPECT_EQ(kx::QtPatternSeparator(u"'x:'HH.mm"), QChar('.'));
    EXPECT_TRUE(kx::QtPatternSeparator(u"d MMM yyyy").isNull());
    EXPECT_TRUE(kx::QtPatternSeparator(u"H\u6642mm\u5206ss\u79D2 t").isNull());
}

// The converted patterns of real locales must write what Qt writes with the originals
// (English names; only the separators and the codes differ in spelling).
TEST(FormatSettings, ConvertedLocalePatternsWriteWhatQtWrites)
{
    // Every field of this moment differs from the others, and an afternoon hour makes 12-hour and
    // 24-hour output differ, so a code mapped to the wrong field changes the text.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9, 45), Qt::LocalTime);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const char *locales[] = {"en_US", "en_GB", "de_DE", "fi_FI", "hu_HU", "it_IT", "pt_BR",
                             "es_ES", "ko_KR", "ja_JP", "nl_NL", "ru_RU", "sq_AL", "zh_CN"};
    for (const char *name : locales) {
        const QLocale locale(QString::fromLatin1(name));
        const QString patterns[] = {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
                                    locale.timeFormat(QLocale::ShortFormat)};
        for (const QString &pattern : patterns) {
            SCOPED_TRACE(std::string(name) + " " + pattern.toStdString());
            kx::TFormatSettings settings;
            // One separator serves as both the date and the time separator, because each pattern
            // is either a date pattern or a time pattern.
            const QChar separator = kx::QtPatternSeparator(pattern);
            settings.DateSeparator = separator;
            settings.TimeSeparator = separator;
            // The converted format, written by the program with this separator, must give the same
            // text as Qt writing the original pattern.
            const QString format = kx::QtPatternToFormat(pattern, separator, separator);
            EXPECT_EQ(kx::FormatDateTime(format, kx::QDateTimeToDateTime(moment), settings).toStdString(),
                      english.toString(moment, pattern).toStdString());
        }
    }
}

TEST(FormatSettings, SystemSettingsAreReadableAndComplete)
{
    // The guard keeps the system's settings from leaking into the tests that run afterwards.
    kx::FormatSettingsGuard guard;
    kx::InitFormatSettingsFromSystem();
    const kx::TFormatSettings &fs = kx::FormatSettings();
    EXPECT_FALSE(fs.DecimalSeparator.isNull());
    EXPECT_FALSE(fs.DateSeparator.isNull());
    EXPECT_FALSE(fs.TimeSeparator.isNull());
    for (const QString &format : {fs.ShortDateFormat, fs.LongDateFormat, fs.ShortTimeFormat, fs.LongTimeFormat}) {
        SCOPED_TRACE(format.toStdString());
        EXPECT_FALSE(format.isEmpty());
        EXPECT_FALSE(format.contains(QLatin1Char('t'))); // no time zone
    }
    // The short date may not hold a month-name code of three or more letters, in either case.
    EXPECT_FALSE(fs.ShortDateFormat.contains(QLatin1String("mmm"), Qt::CaseInsensitive));
}
