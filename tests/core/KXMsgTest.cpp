/*
 * Tests that MsgDlg and ShowMsg route to an installed sink, or else to a process-wide default sink
 * that records them and answers mrOk. They also test that scopes and SetMsgSink install and
 * restore routing, and that buttons map to modal results and captions in the current language. The
 * default sink and the current language are global, so tests clear the sink and use scopes to
 * restore the language.
 */
#include "core/common/KXMsg.h"

#include "core/common/ZelLang.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace KXMsg;

namespace {

// Sets the language for one test and restores the one before.
class LanguageScope
{
public:
    // The previous language is saved before switching, and the destructor restores it when the
    // test body ends, even after a failed ASSERT returns early.
    explicit LanguageScope(ZelLang::TLanguageCode language) : m_saved(ZelLang::CurrentLanguage())
    {
        ZelLang::SetCurrentLanguage(language);
    }
    ~LanguageScope() { ZelLang::SetCurrentLanguage(m_saved); }

private:
    ZelLang::TLanguageCode m_saved;
};

} // namespace

TEST(KXMsgRouting, WithoutInstalledSinkTheDefaultRecordsAndAnswersOk)
{
    // The default sink lives across tests, so it is cleared before and after so counts do not
    // depend on test order.
    DefaultMsgSink().Clear();
    // With no sink installed, the default answers mrOk even when only Yes and No are offered.
    EXPECT_EQ(MsgDlg("Delete the page?", {mbYes, mbNo}), mrOk);
    ShowMsg("Picture not found");

    const auto &messages = DefaultMsgSink().Messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].Msg, "Delete the page?");
    EXPECT_EQ(messages[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(messages[1].Msg, "Picture not found");
    // ShowMsg is recorded with a single OK button.
    EXPECT_EQ(messages[1].Buttons, TMsgDlgButtons{mbOK});
    DefaultMsgSink().Clear();
}

TEST(KXMsgRouting, InstalledSinkReceivesEverythingAndItsAnswerIsReturned)
{
    DefaultMsgSink().Clear();
    TKXRecordingMsgSink sink;
    sink.SetResult(mrNo);
    {
        // The scope installs the sink only until this block closes.
        TKXMsgSinkScope scope(sink);
        EXPECT_EQ(MsgDlg("Overwrite?", {mbYes, mbNo, mbCancel}), mrNo);
        ShowMsg("Done");
    }
    ASSERT_EQ(sink.Messages().size(), 2);
    EXPECT_EQ(sink.Messages()[1].Buttons, TMsgDlgButtons{mbOK});
    // While the sink was installed, nothing reached the default.
    EXPECT_TRUE(DefaultMsgSink().Messages().isEmpty());

    // Out of the scope, messages go to the default again.
    ShowMsg("after");
    EXPECT_EQ(sink.Messages().size(), 2);
    EXPECT_EQ(DefaultMsgSink().Messages().size(), 1);
    DefaultMsgSink().Clear();
}

TEST(KXMsgRouting, ScopesNestAndRestoreAlsoWhenLeftByAnException)
{
    TKXRecordingMsgSink outer;
    TKXRecordingMsgSink inner;
    // outerScope lasts to the end of the test, so after the throw unwinds innerScope, "outer"
    // lands in the outer sink.
    TKXMsgSinkScope outerScope(outer);
    try {
        TKXMsgSinkScope innerScope(inner);
        ShowMsg("inner");
        throw std::runtime_error("load failed");
    } catch (const std::runtime_error &) {
    }
    ShowMsg("outer");
    ASSERT_EQ(inner.Messages().size(), 1);
    ASSERT_EQ(outer.Messages().size(), 1);
    EXPECT_EQ(outer.Messages()[0].Msg, "outer");
}

TEST(KXMsgRouting, SetMsgSinkReturnsThePreviousAndNullReinstatesTheDefault)
{
    TKXRecordingMsgSink sink;
    // nullptr here means no sink was installed before, which relies on earlier tests' scopes
    // having ended.
    EXPECT_EQ(SetMsgSink(&sink), nullptr);
    EXPECT_EQ(SetMsgSink(nullptr), &sink);
    DefaultMsgSink().Clear();
    ShowMsg("x");
    EXPECT_TRUE(sink.Messages().isEmpty());
    EXPECT_EQ(DefaultMsgSink().Messages().size(), 1);
    DefaultMsgSink().Clear();
}

TEST(KXMsgButtons, ModalResultAndEnglishCaptionOfEveryKind)
{
    LanguageScope english(ZelLang::LangEnglish);
    struct Case
    {
        TMsgDlgBtn Kind;
        int Result;
        const char *Caption;
    };
    // mbAbort yields 2, the same value as mbCancel, so it gets the Cancel caption. mbHelp yields 0
    // with an empty caption.
    const Case cases[] = {
        {mbYes, 6, "Yes"},
        {mbNo, 7, "No"},
        {mbOK, 1, "OK"},
        {mbCancel, 2, "Cancel"},
        {mbAbort, 2, "Cancel"},
        {mbRetry, 4, "Retry"},
        {mbIgnore, 5, "Ignore"},
        {mbAll, 12, "All"},
        {mbNoToAll, 13, "No (All)"},
        {mbYesToAll, 14, "Yes (All)"},
        {mbHelp, 0, ""},
        {mbClose, 8, "Close"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(ModalResultOf(c.Kind), c.Result);
        EXPECT_EQ(ButtonCaption(c.Result), QString::fromLatin1(c.Caption));
    }
    // A button carrying Abort itself is captioned like Cancel.
    EXPECT_EQ(ButtonCaption(mrAbort), "Cancel");
}

TEST(KXMsgButtons, CaptionsFollowTheCurrentLanguageAndFallBackToEnglish)
{
    {
        LanguageScope german(ZelLang::LangGerman);
        EXPECT_EQ(ButtonCaption(mrYes), "Ja");
        EXPECT_EQ(ButtonCaption(mrNo), "Nein");
        EXPECT_EQ(ButtonCaption(mrCancel), "Abbrechen");
        // Combined captions are built from their parts, giving "Ja (…)" instead of a separate
        // text.
        EXPECT_EQ(ButtonCaption(mrYesToAll), ButtonCaption(mrYes) + " (" + ButtonCaption(mrAll) + ")");
    }
    // A language without texts (Spanish) must not blank the buttons.
    LanguageScope spanish(10);
    EXPECT_EQ(ButtonCaption(mrOk), "OK");
    EXPECT_EQ(ButtonCaption(mrNoToAll), "No (All)");
}
