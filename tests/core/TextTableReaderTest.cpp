// The build step that compiles the text table must refuse every row it cannot
// store faithfully, rather than drop, cut or garble a text.
#include "tools/textgen/TextTableReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace kxtextgen;

namespace {

// Tab-separated header shared by the cases: an id column and a const column, then one text column
// per language, so each data row needs four fields.
const std::string Header = "id\tconst\ten\tde\n";

std::string Repeat(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(TextTableReader, ReadsRowsTextsAndConstants)
{
    // The input mixes CRLF and LF line ends and holds a comment line and a blank line, none of
    // which may become a row.
    const std::string content = "\xEF\xBB\xBF# comment\r\n"
                                "id\tconst\ten\tde\r\n"
                                "\r\n"
                                "0\t-\ten-US\tde-DE\r\n"
                                "101\ttxtOK\tOK\tOK\r\n"
                                "107\ttxtOpen\tOpen\t\xC3\x96"
                                "ffnen\n"
                                "200\t\tSmile \xF0\x9F\x98\x80\t\n"; // no German text, no constant
    const TReadResult result = ReadTextTable(content);
    // The streamed message is evaluated only when the assertion fails, that is when Errors is
    // non-empty, so front() has an element.
    ASSERT_TRUE(result.Errors.empty()) << result.Errors.front();

    ASSERT_EQ(result.Table.Languages.size(), 2u);
    // Header language names map to codes in column order: en to 9, de to 7.
    EXPECT_EQ(result.Table.Languages[0].Code, 9);
    EXPECT_EQ(result.Table.Languages[1].Code, 7);

    const auto &rows = result.Table.Rows;
    // There are four rows: the row with id 0, which holds the locale names, counts as a row, while
    // the comment, header and blank line do not.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Id, 101);
    EXPECT_EQ(rows[1].Const, "txtOK");
    EXPECT_EQ(rows[2].Texts[1], u"\u00D6ffnen");
    EXPECT_EQ(rows[3].Const, "");
    EXPECT_EQ(rows[3].Texts[0], u"Smile \U0001F600");
    EXPECT_EQ(rows[3].Texts[0].size(), 8u) << "a character beyond U+FFFF takes two units";
    EXPECT_TRUE(rows[3].Texts[1].empty());
}

TEST(TextTableReader, LengthLimitCountsUtf16UnitsNotBytes)
{
    // 254 umlauts are 508 bytes of UTF-8 but 254 characters: accepted.
    const std::string umlauts = Repeat("\xC3\xA4", 254);
    // The limit counts UTF-16 units. The 254 umlauts pass, and one more ASCII letter makes 255
    // units, which is refused.
    EXPECT_TRUE(ReadTextTable(Header + "1\t-\t" + umlauts + "\t\n").Errors.empty());
    EXPECT_FALSE(ReadTextTable(Header + "1\t-\t" + umlauts + "a\t\n").Errors.empty());
}

TEST(TextTableReader, RefusesFaultyTables)
{
    struct Case
    {
        const char *what;
        std::string content;
    };
    const Case cases[] = {
        {"empty table", "# only a comment\n"},
        {"header without const", "id\ten\tde\n"},
        {"unknown language", "id\tconst\ten\txx\n"},
        {"language twice", "id\tconst\ten\ten\n"},
        {"too few fields", Header + "101\ttxtOK\tOK\n"},
        {"too many fields", Header + "101\ttxtOK\tOK\tOK\tOK\n"},
        {"id not a number", Header + "x1\t-\ta\tb\n"},
        {"negative id", Header + "-1\t-\ta\tb\n"},
        {"id beyond 16 bits", Header + "65536\t-\ta\tb\n"},
        {"id twice", Header + "101\t-\ta\tb\n101\t-\tc\td\n"},
        {"constant not an identifier", Header + "101\ttxt OK\ta\tb\n"},
        {"constant twice", Header + "101\ttxtOK\ta\tb\n102\ttxtOK\tc\td\n"},
        {"overlong UTF-8", Header + "101\t-\t\xC0\xAF\tb\n"},
        {"UTF-8 surrogate", Header + "101\t-\t\xED\xA0\x80\tb\n"},
        {"cut UTF-8 sequence", Header + "101\t-\t\xE2\x82\tb\n"},
        {"Latin-1 byte", Header + "101\t-\t\xE4\tb\n"},
        {"control character", Header + "101\t-\ta\x01z\tb\n"},
        {"255 characters", Header + "101\t-\t" + std::string(255, 'a') + "\tb\n"},
        // English 1000 lies at 10000, as does German 3000: one would hide the other.
        {"entries collide", Header + "1000\t-\ta\t\n3000\t-\t\tb\n"},
    };
    for (const Case &c : cases) {
        const TReadResult result = ReadTextTable(c.content);
        // The test only checks that some error is reported, not its wording.
        EXPECT_FALSE(result.Errors.empty()) << c.what;
    }
}

TEST(TextTableReader, ErrorsNameTheLine)
{
    const TReadResult result = ReadTextTable(Header + "101\t-\ta\tb\n\n102\t-\ta\n");
    ASSERT_EQ(result.Errors.size(), 1u);
    EXPECT_EQ(result.Errors.front(), "line 4: expected 4 fields, found 3");
}

TEST(TextTableReader, EntryNumberWrapsToSixteenBits)
{
    // The entry number is id + 1000 * language kept to 16 bits. So 101 + 9000 = 9101, and 150 *
    // 1000 = 150000 wraps to 150000 - 131072 = 18928.
    EXPECT_EQ(EntryNumber(101, 9), 9101);
    EXPECT_EQ(EntryNumber(101, 150), 18928 + 101);
    EXPECT_EQ(EntryNumber(0, 0), 0);
}
