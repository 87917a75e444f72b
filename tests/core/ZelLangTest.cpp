/*
 * Tests the language text lookup. One lookup picks a table entry from a text number and a language
 * code; the other uses the process-wide current language and fills "%s" placeholders from its
 * arguments, and further functions translate between codes, names and locales. The fixture records
 * the current language when it is built and sets it back in TearDown, so tests that call
 * SetCurrentLanguage leave later ones unaffected. UsedTextIds lists every text number the program
 * asks for. The table tests require each of these numbers in all four offered languages, within
 * MaxTextLength, with English's placeholder count, and in the order of the generated constants.
 */
#include "core/common/ZelLang.h"
#include "core/common/ZelLangTable.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using namespace ZelLang;

namespace {

// Restores the process-wide language after a test that changes it.
class ZelLangTest : public testing::Test
{
protected:
    void TearDown() override { SetCurrentLanguage(m_saved); }

private:
    // Initialised when the fixture is constructed, before the test body can change the language.
    TLanguageCode m_saved = CurrentLanguage();
};

// The four languages with texts; OfferedLanguagesInCodeOrder checks that SupportedLanguages holds
// exactly these.
constexpr int Languages[] = {LangEnglish, LangGerman, LangItalian, LangPortuguese};

// Every text number the program looks up: the script constants 101..415 and the
// four texts without a constant (416..419).
const std::vector<int> &UsedTextIds()
{
    // The immediately invoked lambda builds the list once, on the first call. The numbers stay
    // ascending, which the comparison with TextTable::Constants relies on.
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        auto range = [&v](int first, int last) {
            for (int id = first; id <= last; ++id)
                v.push_back(id);
        };
        range(101, 111);
        range(113, 143);
        range(145, 176);
        range(178, 179);
        v.push_back(191);
        v.push_back(197);
        range(200, 228);
        v.push_back(238);
        range(247, 262);
        range(264, 279);
        v.push_back(283);
        // This range also holds 416..419.
        range(288, 419);
        range(440, 445);
        range(470, 471);
        range(500, 505);
        range(507, 512);
        range(560, 569);
        range(580, 586);
        range(590, 592);
        return v;
    }();
    return ids;
}

} // namespace

TEST_F(ZelLangTest, LoadTextSelectsTheEntryOfNumberAndLanguage)
{
    struct Case
    {
        int id;
        int language;
        const char16_t *expected;
    };
    // The entry is id + 1000 * language wrapped to 16 bits, so ids that differ by a multiple of
    // 65536 reach the same text: 101 - 65536 and 101 + 3 * 65536 both give English entry 9101.
    const Case cases[] = {
        {101, LangEnglish, u"OK"}, // entry 9101
        {101, LangGerman, u"OK"},  // entry 7101
        {102, LangGerman, u"Abbrechen"},
        {394, LangGerman, u"Ja"},
        {395, LangGerman, u"Nein"},
        {102, LangItalian, u"Annulla"},     // entry 16102
        {102, LangPortuguese, u"Cancelar"}, // entry 18928 + 102
        {275, LangEnglish, u"Click %s to design front page"},
        {0, LangEnglish, u"en-US"},
        {0, LangGerman, u"de-DE"},
        {0, LangItalian, u"it-IT"},
        {0, LangPortuguese, u"pt-BR"},
        // Portuguese 150 * 1000 + n wraps to 18928 + n: the same entry as text
        // 18928 + n of the language with code 0.
        {18928 + 102, 0, u"Cancelar"},
        {101 - 65536, LangEnglish, u"OK"},
        {101 + 3 * 65536, LangEnglish, u"OK"},
        // INT_MIN is a multiple of 65536: the locale-name entry of the language.
        {INT_MIN, LangEnglish, u"en-US"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadText(c.id, c.language), QString::fromUtf16(c.expected)) << c.id << " / " << c.language;
}

TEST_F(ZelLangTest, LoadTextGivesTheEmptyTextWhereTheTableHasNone)
{
    struct Case
    {
        int id;
        int language;
    };
    // None of these reaches a stored text. They are unknown numbers and languages, and extreme
    // values whose sums must wrap rather than overflow.
    const Case cases[] = {
        {9999, LangEnglish}, // no such number
        {112, LangEnglish},  // a gap between used numbers
        {101, 12},           // French: no texts
        {101, 22},           // the system's Portuguese code, not ours
        {INT_MAX, LangEnglish},
        {-1, LangEnglish},
        {INT_MAX, INT_MAX}, // no signed overflow anywhere
        {INT_MIN, INT_MIN},
        {101, -1},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(LoadText(c.id, c.language).isEmpty()) << c.id << " / " << c.language;
}

TEST_F(ZelLangTest, LangTextFollowsTheCurrentLanguage)
{
    // This holds only while nothing earlier in the process has set another language; the fixture
    // restores whatever language it found.
    EXPECT_EQ(CurrentLanguage(), LangEnglish) << "English until the settings are read";
    EXPECT_EQ(LangText(102), "Cancel");

    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(LangText(102), "Abbrechen");
    SetCurrentLanguage(LangPortuguese);
    EXPECT_EQ(LangText(395), QString::fromUtf16(u"Não"));
    // A language without texts gives empty texts, not English ones.
    SetCurrentLanguage(12);
    EXPECT_TRUE(LangText(102).isEmpty());
}

TEST_F(ZelLangTest, LangTextFillsInItsArgumentsInOrder)
{
    // 441: "Row %s: the ID "%s" is used twice."
    EXPECT_EQ(LangText(441, {"3", "A"}), "Row 3: the ID \"A\" is used twice.");
    // Arguments fill the placeholders from left to right, and a filled-in argument is not scanned
    // again, so its own "%s" stays literal.
    EXPECT_EQ(LangText(441, {"%s", "B"}), "Row %s: the ID \"B\" is used twice.") << "an argument's own %s stays";
    // Too few arguments leave the remaining "%s" as they are.
    EXPECT_EQ(LangText(441, {"1"}), "Row 1: the ID \"%s\" is used twice.");
    // A text without placeholders ignores its arguments.
    EXPECT_EQ(LangText(102, {"x"}), "Cancel");
}

TEST_F(ZelLangTest, LangTextFillsPdfSavedInEveryLanguage)
{
    EXPECT_EQ(LangText(txtPdfSaved, {"Door.pdf", "3"}), "Saved as PDF: Door.pdf (3 pages)");
    // An argument that holds "%s" itself is not filled in again; missing ones stay.
    EXPECT_EQ(LangText(txtPdfSaved, {"%s.pdf"}), "Saved as PDF: %s.pdf (%s pages)");
    EXPECT_EQ(LangText(txtPdfSaved, {"a", "1", "extra"}), "Saved as PDF: a (1 pages)");
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(LangText(txtPdfSaved, {"Door.pdf", "3"}), "Als PDF gespeichert: Door.pdf (3 Seiten)");
}

TEST(ZelLangNames, LanguageNameOfEachCode)
{
    // Codes without a name, including 0, 22 and 255 and the values -1 and 256 + 9, give "Not
    // defined"; 256 + 9 does not fold back onto English.
    const std::map<int, const char16_t *> names = {
        {4, u"Chinese"},      {7, u"Deutsch"},           {9, u"English"},      {10, u"Español"},
        {12, u"Français"},    {16, u"Italiano"},         {17, u"Japanese"},    {21, u"Polski"},
        {150, u"Português"},  {0, u"Not defined"},       {22, u"Not defined"}, {255, u"Not defined"},
        {-1, u"Not defined"}, {256 + 9, u"Not defined"},
    };
    for (const auto &[code, name] : names)
        EXPECT_EQ(LanguageName(code), QString::fromUtf16(name)) << code;
}

TEST(ZelLangNames, LanguageFromNameTakesTheSmallestCodeOfAnExactName)
{
    // The match is exact and case-sensitive. The smallest matching code wins, and 255 comes back
    // when nothing matches.
    const std::map<QString, int> cases = {
        {"English", 9},
        {"english", 255},   // letter case counts
        {"Not defined", 0}, // every code without a name shows it; 0 is the first
        {QString::fromUtf16(u"Português"), 150},
        {QString::fromUtf16(u"Español"), 10},
        {QString::fromUtf16(u"Esnañol"), 255},
        {"", 255},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(LanguageFromName(name), code) << name.toStdString();
}

TEST(ZelLangNames, OfferedLanguagesInCodeOrder)
{
    // The order the settings dialog lists them in.
    QStringList offered;
    // The loop runs from -1 to 256, past both ends of a byte, so a supported code outside the four
    // would show up in the list.
    for (int code = -1; code <= 256; ++code) {
        if (SupportedLanguages.Contains(code))
            offered << LanguageName(code);
    }
    EXPECT_EQ(offered, QStringList({"Deutsch", "English", "Italiano", QString::fromUtf16(u"Português")}));
}

TEST(ZelLangDefault, LanguageOfLocale)
{
    // The locale's language decides, whatever its country; a language without texts falls back to
    // English, code 9.
    const std::map<QString, int> cases = {
        {"de_DE", 7},   {"de_AT", 7}, {"it_IT", 16}, {"it_CH", 16}, {"pt_BR", 150},
        {"pt_PT", 150}, // any Portuguese system gets the Portuguese texts
        {"en_US", 9},   {"en_GB", 9}, {"fr_FR", 9},  {"es_ES", 9},  {"pl_PL", 9}, // languages without texts
        {"C", 9},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(LanguageOfLocale(QLocale(name)), code) << name.toStdString();
    // GetDefaultLanguage follows the machine's locale, so the test checks only that it is
    // supported.
    EXPECT_TRUE(SupportedLanguages.Contains(GetDefaultLanguage()));
}

TEST(ZelLangDefault, OfferedLanguageOfASettingsCode)
{
    // Each offered code maps to itself.
    for (int code : Languages)
        EXPECT_EQ(OfferedLanguage(code), code);
    // The system-language marker, codes without texts and nonsense all fall back
    // to the user's locale instead of blanking every caption.
    for (int code : {-1, 0, 12, 22, 255, 256, 150 + 256, INT_MIN, INT_MAX})
        EXPECT_EQ(OfferedLanguage(code), GetDefaultLanguage()) << code;
}

// The table holds every text the program uses, in every offered language.
TEST(ZelLangTable, EveryUsedTextExistsInEveryLanguage)
{
    const QString placeholder = QStringLiteral("%s");
    for (int id : UsedTextIds()) {
        // English is the reference for the placeholder count.
        const QString english = LoadText(id, LangEnglish);
        for (int language : Languages) {
            const QString text = LoadText(id, language);
            EXPECT_FALSE(text.isEmpty()) << "text " << id << " missing in language " << language;
            // The raw entry is read with the same wrapped entry number LoadText uses. The length
            // bound therefore holds for the stored text, not just for what LoadText returns.
            EXPECT_LE(TextTable::Entry(static_cast<quint16>(id + 1000 * language)).size(), MaxTextLength)
                << id << " / " << language;
            // Equal counts let LangText fill the same arguments in every language.
            EXPECT_EQ(text.count(placeholder), english.count(placeholder)) << id << " / " << language;
            EXPECT_EQ(text, text.trimmed()) << "stray blanks in text " << id << " / " << language;
        }
    }
}

TEST(ZelLangTable, FontStyleButtonsAreSingleDistinctLetters)
{
    const std::map<int, QString> expected = {
        {LangEnglish, "BIU"}, {LangGerman, "FKU"}, {LangItalian, "GCS"}, {LangPortuguese, "NIS"}};
    for (const auto &[language, letters] : expected) {
        QString shown;
        for (int id : {209, 210, 211}) {
            const QString letter = LoadText(id, language);
            // ASSERT stops this test at the first entry that is not exactly one character.
            ASSERT_EQ(letter.size(), 1) << id << " / " << language;
            shown += letter;
        }
        EXPECT_EQ(shown, letters) << language;
    }
}

TEST(ZelLangTable, NoStoredTextIsLongerThanTheLookupReturns)
{
    // Walks all 65536 entries, used or not, and stops at the first one that is too long.
    for (int entry = 0; entry <= 0xFFFF; ++entry)
        ASSERT_LE(TextTable::Entry(static_cast<quint16>(entry)).size(), MaxTextLength) << entry;
}

TEST(ZelLangTable, ConstantsNameEveryUsedTextInOrder)
{
    const auto constants = TextTable::Constants();
    std::vector<int> ids;
    QSet<QString> names;
    for (const TextTable::TTextConstant &constant : constants) {
        ids.push_back(constant.Id);
        names.insert(QString::fromLatin1(constant.Name));
    }
    // The constants must name exactly the used numbers, in the same ascending order.
    EXPECT_EQ(ids, UsedTextIds());
    // Equal sizes mean the set dropped no duplicate name.
    EXPECT_EQ(names.size(), static_cast<qsizetype>(constants.size())) << "names are unique";

    const std::map<int, QString> spotChecks = {
        {101, "txtOK"},
        {172, "txtXb"},
        {260, "txtAnzahlFilter"},
        {275, "txtClick_ToDesignFrontPage"},
        {412, "txtDisplay_Actual"},
        {415, "txtConnectorLines"},
        {416, "txtObject"},
        {417, "txtReasonableLimits"},
    };
    for (const TextTable::TTextConstant &constant : constants) {
        // Only the listed numbers are compared by name; the ids comparison above already requires
        // a constant for every used number.
        const auto it = spotChecks.find(constant.Id);
        if (it != spotChecks.end()) {
            EXPECT_EQ(QString::fromLatin1(constant.Name), it->second);
        }
    }
}
