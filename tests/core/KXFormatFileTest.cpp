/*
 * Tests the readers for measurement file format definitions and for user field picklists.
 * ParseFormatText turns a format text into a file extension, a field separator and column names,
 * and ReadFormatFile adds file reading with encoding detection on top. ParseUserFieldText reads
 * "#FIELD" blocks into at most ten fields, which ApplyTo then merges into an existing set of user
 * fields. Both file readers give an empty result for a missing file or a directory.
 */
#include "core/project/KXFormatFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// One format text together with the extension, separator and columns it must give; the name labels
// any failure.
struct FormatCase
{
    const char *name;
    const char *text;
    const char *extension;
    char16_t separator;
    QStringList columns;
};

} // namespace

TEST(KXFormatFile, FormatTextGivesExtensionSeparatorAndColumns)
{
    // The columns are the text between "|:" and ":|", or from the start or up to the end when a
    // marker is missing. A tab, real or written as \t, wins over ';', and ';' wins over ','. ':'
    // is used when it is the only candidate, and ',' is the default. Line breaks split columns
    // too, a leading '$' is dropped from each name, and empty fields count. The extension comes
    // from "$EXT=": it is trimmed, gets one dot, and is ".txt" when missing or empty.
    const FormatCase cases[] = {
        {"gauge format",
         "$EXT=txt\r\n|:$TRACE;$DATE;$TIME;$USER1;$USER2;$GROUPNAME;$POINTNAME;$LABEL;$VALUE;$PROFILE:|\r\n",
         ".txt",
         u';',
         {"TRACE", "DATE", "TIME", "USER1", "USER2", "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"}},
        {"other extension",
         "$EXT=dat\r\n|:$GROUPNAME;$POINTNAME;$LABEL;$VALUE:|",
         ".dat",
         u';',
         {"GROUPNAME", "POINTNAME", "LABEL", "VALUE"}},
        {"escaped tab wins over commas", "|:A\\tB,C\\tD:|", ".txt", u'\t', {"A", "B,C", "D"}},
        {"real tab wins over semicolons", "|:A\tB;C:|", ".txt", u'\t', {"A", "B;C"}},
        {"semicolon wins over comma", "|:A,B;C:|", ".txt", u';', {"A,B", "C"}},
        {"colon", "|:A:B:C:|", ".txt", u':', {"A", "B", "C"}},
        {"no separator: comma", "|:$VALUE:|", ".txt", u',', {"VALUE"}},
        {"without markers the whole text", "A,B,$C", ".txt", u',', {"A", "B", "C"}},
        // Kept as the format defines it: without markers the "$EXT=" line is a column.
        {"without markers $EXT= is a column", "$EXT=dat\r\nA;B", ".dat", u';', {"EXT=dat", "A", "B"}},
        {"end marker only", "A;B:|C;D", ".txt", u';', {"A", "B"}},
        {"unclosed definition", "|:A;B", ".txt", u';', {"A", "B"}},
        {"empty column counts", "|:A;;B:|", ".txt", u';', {"A", "", "B"}},
        {"trailing separator counts", "|:A;B;:|", ".txt", u';', {"A", "B", ""}},
        {"leading separator counts", "|:;A:|", ".txt", u';', {"", "A"}},
        {"separators only", "|:;;:|", ".txt", u';', {"", "", ""}},
        {"line breaks separate too", "|:A;B\r\nC;D\rE\nF:|", ".txt", u';', {"A", "B", "C", "D", "E", "F"}},
        {"a separator before a line break", "|:A;\r\nB:|", ".txt", u';', {"A", "", "B"}},
        {"escaped tabs in a row", "|:A\\t\\tB:|", ".txt", u'\t', {"A", "", "B"}},
        // The definition is trimmed as a whole, the names are not.
        {"names as they stand", "|: A ; B :|", ".txt", u';', {"A ", " B"}},
        {"dot of the extension not doubled", "$EXT=.csv\r\n|:A:|", ".csv", u',', {"A"}},
        {"extension trimmed", "$EXT= dat \r\n|:A:|", ".dat", u',', {"A"}},
        {"empty extension", "$EXT=\r\n|:A:|", ".txt", u',', {"A"}},
        {"empty text", "", ".txt", u',', {}},
    };
    for (const FormatCase &c : cases) {
        const TKXMeasFileFormat format = KXFormatFile::ParseFormatText(QString::fromUtf8(c.text));
        EXPECT_EQ(c.extension, format.FileExtension) << c.name;
        EXPECT_EQ(QChar(c.separator), format.FieldSeparator) << c.name;
        EXPECT_EQ(c.columns, format.Columns) << c.name;
    }
}

TEST(KXFormatFile, FormatFileMissingOrUnreadableGivesNothing)
{
    // A missing file and a directory that has the format extension both give no result, rather
    // than an empty format.
    kxtest::TempDir dir;
    EXPECT_FALSE(KXFormatFile::ReadFormatFile(dir.file("Missing.fmt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.fmt"));
    EXPECT_FALSE(KXFormatFile::ReadFormatFile(dir.file("Folder.fmt")));
}

TEST(KXFormatFile, SharedFormatFileReadsInAnyEncoding)
{
    kxtest::TempDir dir;
    // A shared format file in Windows-1252 with CR line breaks, and a UTF-16 one.
    const QString ansi = dir.write("Shared.fms", "$EXT=m\xE4\x1\r|:$Stra\xDF"
                                                 "e;$VALUE:|\r");
    // The expected texts are the same characters in UTF-8, so the file was decoded with the
    // single-byte code page. A lone CR ends a line just as CR LF does.
    const auto fromAnsi = KXFormatFile::ReadFormatFile(ansi);
    ASSERT_TRUE(fromAnsi);
    EXPECT_EQ(QString::fromUtf8(".m\xC3\xA4\x01"), fromAnsi->FileExtension);
    EXPECT_EQ(QStringList({QString::fromUtf8("Stra\xC3\x9F"
                                             "e"),
                           "VALUE"}),
              fromAnsi->Columns);

    // Builds UTF-16 little-endian text by hand: the FF FE byte-order mark, then each code unit
    // with its low byte first. The escaped \t must still select a tab after decoding.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QStringLiteral("|:$A\\t$B:|"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const auto fromUtf16 = KXFormatFile::ReadFormatFile(dir.write("Utf16.fms", utf16));
    ASSERT_TRUE(fromUtf16);
    EXPECT_EQ(QChar(u'\t'), fromUtf16->FieldSeparator);
    EXPECT_EQ(QStringList({"A", "B"}), fromUtf16->Columns);
}

TEST(KXFormatFile, UserFieldsFromPicklist)
{
    // The header is matched without regard to case ("#field"). The digit after "#FIELD " gives the
    // options and the next line gives the caption. ReadToEnd is true because the text ended before
    // the field limit.
    const TKXUserFieldFile file = KXFormatFile::ParseUserFieldText(u"#FIELD 0\r\nLine\r\n#field 2\r\nOperator\r\n");
    ASSERT_EQ(2u, file.Fields.size());
    EXPECT_TRUE(file.ReadToEnd);
    EXPECT_EQ(0u, file.Fields[0].Options);
    EXPECT_EQ(QString("Line"), file.Fields[0].Caption);
    EXPECT_EQ(2u, file.Fields[1].Options);
    EXPECT_EQ(QString("Operator"), file.Fields[1].Caption);

    // ApplyTo matches fields by their position in the file and sets caption and options. Fields
    // the file does not reach keep all their values.
    TKXUserFields fields;
    fields[1].Caption = "Old";
    fields[2] = {"Kept", "a;b", 3};
    file.ApplyTo(fields);
    EXPECT_EQ("Line", fields[0].Caption);
    EXPECT_EQ("Operator", fields[1].Caption);
    EXPECT_TRUE(fields[1].IsNumeric());
    EXPECT_EQ((TKXUserField{"Kept", "a;b", 3}), fields[2]) << "a field the file does not mention keeps its values";
}

TEST(KXFormatFile, UserFieldOptionsAreTheEighthCharacter)
{
    struct Case
    {
        const char *line;
        uint32_t options;
    };
    // Options come from the single character at index 7 of the line. A digit gives its value;
    // anything else, or no character there, gives 0. So "#FIELD 12" reads 1 and "#FIELD  3" reads
    // 0.
    const Case cases[] = {
        {"#FIELD 7", 7}, {"#FIELD 12", 1}, {"#FIELD x", 0}, {"#FIELD  3", 0},
        {"#FIELD -", 0}, {"#FIELD", 0},    {"#FIELD2", 0},  {"#Field 4 Operator", 4},
    };
    for (const Case &c : cases) {
        const TKXUserFieldFile file = KXFormatFile::ParseUserFieldText(QString::fromLatin1(c.line) + "\r\nCaption");
        ASSERT_EQ(1u, file.Fields.size()) << c.line;
        EXPECT_EQ(c.options, file.Fields[0].Options) << c.line;
    }
    // Options are a set of values: 2 marks a numeric field whatever else is set.
    for (uint32_t options : {2u, 3u, 6u, 7u})
        EXPECT_TRUE((TKXUserField{"", "", options}.IsNumeric())) << options;
    for (uint32_t options : {0u, 1u, 4u, 5u})
        EXPECT_FALSE((TKXUserField{"", "", options}.IsNumeric())) << options;
}

TEST(KXFormatFile, UserFieldLinesEdgeCases)
{
    // The caption line is looked at too: here it opens the second field.
    TKXUserFieldFile file = KXFormatFile::ParseUserFieldText(u"#FIELD 1\n#FIELD 2\nSecond\n");
    ASSERT_EQ(2u, file.Fields.size());
    EXPECT_EQ(QString("#FIELD 2"), file.Fields[0].Caption);
    EXPECT_EQ(QString("Second"), file.Fields[1].Caption);

    // A "#FIELD" line at the end has no caption: the field keeps its own.
    file = KXFormatFile::ParseUserFieldText(u"comment\r  #FIELD 1\r#FIELD 5");
    // "  #FIELD 1" is indented, so it is skipped. The final "#FIELD 5" has no line after it, so
    // its caption stays unset, and ApplyTo keeps "Line" while setting options 5.
    ASSERT_EQ(1u, file.Fields.size()) << "only a line that begins with #FIELD opens a field";
    EXPECT_FALSE(file.Fields[0].Caption);
    TKXUserFields fields;
    fields[0].Caption = "Line";
    file.ApplyTo(fields);
    EXPECT_EQ((TKXUserField{"Line", "", 5}), fields[0]);

    // An eleventh field stops reading at once.
    QString twelve;
    // Headers use the digit k mod 10, so the tenth is "#FIELD 0" and gets options 0. Reading stops
    // at the eleventh header, leaving ten fields and ReadToEnd false.
    for (int k = 1; k <= 12; ++k)
        twelve += QStringLiteral("#FIELD %1\r\nField %2\r\n").arg(k % 10).arg(k);
    file = KXFormatFile::ParseUserFieldText(twelve);
    ASSERT_EQ(10u, file.Fields.size());
    EXPECT_FALSE(file.ReadToEnd);
    EXPECT_EQ(QString("Field 10"), file.Fields[9].Caption);
    EXPECT_EQ(0u, file.Fields[9].Options);
}

TEST(KXFormatFile, UserFieldFileMissingOrUnreadableGivesNothing)
{
    kxtest::TempDir dir;
    // As with format files, a missing picklist or a directory gives no result.
    EXPECT_FALSE(KXFormatFile::ReadUserFieldFile(dir.file("Picklist.dat")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.dat"));
    EXPECT_FALSE(KXFormatFile::ReadUserFieldFile(dir.file("Folder.dat")));

    // UTF-8 without byte-order mark is read as UTF-8.
    const auto read = KXFormatFile::ReadUserFieldFile(dir.write("Picklist.dat", "#FIELD 2\nPr\xC3\xBC"
                                                                                "fer\n"));
    ASSERT_TRUE(read);
    ASSERT_EQ(1u, read->Fields.size());
    EXPECT_EQ(QString::fromUtf8("Pr\xC3\xBC"
                                "fer"),
              read->Fields[0].Caption);
}
