// The text library: loaded only on import, DictText's fixed option order.
#include "ScriptTestSupport.h"

#include "core/common/ZelLang.h"
#include "script/libs/LangLib.h"
#include "script/libs/ScriptLibraries.h"

#include <gtest/gtest.h>

namespace {

class LangLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test registers the libraries; the registry test below shows a repeated registration
        // adds no duplicate names.
        kxs::RegisterScriptLibraries();
        // The language is forced to English so the expected texts hold wherever the tests run;
        // TearDown puts the saved language back.
        m_saved = ZelLang::CurrentLanguage();
        ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    }
    void TearDown() override { ZelLang::SetCurrentLanguage(m_saved); }

    // Each expression gets a fresh engine and is wrapped as the result of a function E in a script
    // importing the library by its lowercase name.
    std::string eval(const QString &expression)
    {
        kxs::Engine engine;
        engine.setSource(QStringLiteral("uses langlib;\nfunction E: string;\nbegin\n  Result := ") + expression
                             + QStringLiteral(";\nend;"),
                         QStringLiteral("main"));
        return engine.call(QStringLiteral("E")).toString().toStdString();
    }

private:
    ZelLang::TLanguageCode m_saved = ZelLang::LangEnglish;
};

// The same options in either order give the same text, since DictText applies them in its own
// order. An unknown id gives "[9999]" from DictText but an empty text from KXMText.
TEST_F(LangLibTest, DictTextAppliesItsOptionsInTheirFixedOrder)
{
    const struct
    {
        const char *Expression;
        const char *Expected;
    } cases[] = {
        {"DictText(txtFilter, [doColon])", "Filter: "},
        {"DictText(txtFilter, [doEllipses, doParentheses])", "(Filter)..."},
        {"DictText(txtFilter, [doParentheses, doEllipses])", "(Filter)..."},
        {"DictText(txtFilter, [doEllipses, doAngleBrackets])", "<Filter...>"},
        {"DictText(txtFilter, [doTrailingBlank, doAngleBrackets])", "<Filter >"},
        {"DictText(txtFilter)", "Filter"},
        {"DictText(txtFilter, [])", "Filter"},
        {"DictText(9999)", "[9999]"},
        {"DictText(9999, [doColon])", "[9999]: "},
        {"KXMText(9999)", ""},
        {"KXMText(txtMenuFile)", "File"},
        {"IntToStr(txtOK) + IntToStr(txtConnectorLines)", "101415"},
        {"DefaultLocaleName", "en-US"},
    };
    // The expression is streamed with a failure, so the failing case can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.Expression)), c.Expected) << c.Expression;
}

TEST_F(LangLibTest, TextsFollowTheLanguageAtTheMomentOfTheCall)
{
    // The script is compiled once; the second call after switching language shows the text is
    // looked up on each call, not fixed at compile time.
    kxs::Engine engine;
    engine.setSource(
        QStringLiteral("uses LangLib;\nfunction E: string;\nbegin\n  Result := KXMText(txtMenuFile);\nend;"),
        QStringLiteral("main"));
    const QString english = engine.call(QStringLiteral("E")).toString();
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    // The German text is taken from ZelLang rather than written out, so the test depends on no
    // translation.
    EXPECT_EQ(engine.call(QStringLiteral("E")).toString(), ZelLang::LangText(ZelLang::txtMenuFile));
    EXPECT_EQ(english.toStdString(), "File");
}

TEST_F(LangLibTest, AScriptWithoutTheImportSeesNoneOfItsNames)
{
    kxs::Engine engine;
    engine.setSource(QStringLiteral("function E: Integer;\nbegin\n  Result := txtOK;\nend;"), QStringLiteral("main"));
    try {
        engine.compile();
        ADD_FAILURE() << "compiled";
    } catch (const kxs::ScriptError &e) {
        EXPECT_EQ(e.Message().toStdString(), "main:3:13: Undeclared identifier: 'txtOK'");
    }
}

TEST_F(LangLibTest, TheRegistryFindsLibrariesWithoutRegardToCaseAndOnlyOnce)
{
    // SetUp has already registered the libraries, so this second registration must not list
    // LangLib twice.
    kxs::RegisterScriptLibraries();
    EXPECT_EQ(kxs::LibraryRegistry::instance().names().count(QStringLiteral("LangLib")), 1);
    EXPECT_TRUE(bool(kxs::LibraryRegistry::instance().find(QStringLiteral("LANGLIB"))));
    EXPECT_FALSE(bool(kxs::LibraryRegistry::instance().find(QStringLiteral("NoLib"))));
    // The options are given as a plain mask instead of a set; the result shows angle brackets,
    // parentheses, ellipses, trailing blank and colon all applied together.
    EXPECT_EQ(LangLib::DictText(254, 0x1F).toStdString(), "<(Filter)... >: ");
}

} // namespace
