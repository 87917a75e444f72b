/*
 * Parses a project's format file and user-field file from their text. The format parse takes the
 * extension and the column definition from the text separately, picks a separator from the
 * definition, then splits it into positional column names. The user-field parse scans lines for
 * "#FIELD" markers. The Read functions run each parser on kx::ReadTextFile's text and turn an
 * EInOutError into no result, and ApplyTo copies a parsed user-field file onto the project's
 * fields.
 */
#include "core/project/KXFormatFile.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

namespace {

constexpr QStringView kExtensionKey = u"$EXT=";
constexpr QStringView kDefinitionStart = u"|:";
constexpr QStringView kDefinitionEnd = u":|";
constexpr QStringView kEscapedTab = u"\\t";
constexpr QStringView kFieldKey = u"#FIELD";
// The options digit stands at the eighth character of a "#FIELD" line: "#FIELD 2".
constexpr qsizetype kOptionsPos = 7;

qsizetype LineEnd(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n')
            return i;
    return text.size();
}

// Only the first "$EXT=" counts: "$EXT= .dat" gives ".dat", while "$EXT=." is empty once its dot
// is dropped and falls back to ".txt".
QString ExtensionOf(QStringView text)
{
    const qsizetype key = text.indexOf(kExtensionKey);
    if (key >= 0) {
        const qsizetype start = key + kExtensionKey.size();
        QStringView value = text.sliced(start, LineEnd(text, start) - start).trimmed();
        // "$EXT=.dat" means the same as "$EXT=dat": the dot is ours to add.
        if (value.startsWith(u'.'))
            value = value.sliced(1);
        if (!value.isEmpty())
            return u'.' + value.toString();
    }
    return QStringLiteral(".txt");
}

// Without "|:" the search for ":|" starts at 0; without ":|" the definition runs to the text's
// end.
QStringView ColumnDefinitionOf(QStringView text)
{
    const qsizetype marker = text.indexOf(kDefinitionStart);
    const qsizetype start = marker < 0 ? 0 : marker + kDefinitionStart.size();
    const qsizetype end = text.indexOf(kDefinitionEnd, start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start).trimmed();
}

// Candidates are tried in this order, not by where they occur: "A,B;C" gives ';'.
QChar SeparatorOf(QStringView definition)
{
    for (const QChar candidate : {QChar(u'\t'), QChar(u';'), QChar(u','), QChar(u':')})
        if (definition.contains(candidate))
            return candidate;
    return u',';
}

// The names between separators and line breaks (CR LF, CR or LF), as they stand:
// columns are positional, so every gap is a column, an empty one at either end too
// ("A;B;" has three). An empty definition has no columns.
QStringList SplitColumnNames(QStringView definition, QChar separator)
{
    QStringList names;
    if (definition.isEmpty())
        return names;
    qsizetype start = 0;
    // Running to size inclusive emits the last gap, and a CR LF pair counts as one break:
    // "A;B\r\nC" gives A, B, C, and "A;B;" gives A, B and an empty name.
    for (qsizetype i = 0; i <= definition.size(); ++i) {
        if (i < definition.size() && definition[i] != separator && definition[i] != u'\r' && definition[i] != u'\n')
            continue;
        names << definition.sliced(start, i - start).toString();
        if (i + 1 < definition.size() && definition[i] == u'\r' && definition[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return names;
}

} // namespace

void TKXUserFieldFile::ApplyTo(TKXUserFields &fields) const
{
    // Only the first min(Fields.size(), fields.size()) fields change; options are always
    // overwritten, captions only when the file had a caption line.
    for (size_t k = 0; k < Fields.size() && k < fields.size(); ++k) {
        fields[k].Options = Fields[k].Options;
        if (Fields[k].Caption)
            fields[k].Caption = *Fields[k].Caption;
    }
}

namespace KXFormatFile {

TKXMeasFileFormat ParseFormatText(QStringView text)
{
    TKXMeasFileFormat format;
    format.FileExtension = ExtensionOf(text);

    QString definition = ColumnDefinitionOf(text).toString();
    // The literal two characters "\t" are turned into a real TAB before splitting and force TAB as
    // the separator.
    if (definition.contains(kEscapedTab)) {
        definition.replace(kEscapedTab.toString(), QStringLiteral("\t"));
        format.FieldSeparator = u'\t';
    } else {
        format.FieldSeparator = SeparatorOf(definition);
    }
    // '$' is removed after the separator is chosen, so a '$' next to a separator never hides it.
    definition.remove(u'$');
    format.Columns = SplitColumnNames(definition, format.FieldSeparator);
    return format;
}

std::optional<TKXMeasFileFormat> ReadFormatFile(const QString &fileName)
{
    try {
        return ParseFormatText(kx::ReadTextFile(fileName).Text);
    } catch (const EInOutError &) {
        return std::nullopt;
    }
}

TKXUserFieldFile ParseUserFieldText(QStringView text)
{
    TKXUserFieldFile file;
    const QStringList lines = kx::SplitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (!line.startsWith(kFieldKey, Qt::CaseInsensitive))
            continue;
        // An eleventh "#FIELD" line ends the scan and marks the file as not read to its end.
        if (file.Fields.size() == UserFieldCount) {
            file.ReadToEnd = false;
            break;
        }
        TKXUserFieldEntry entry;
        if (line.size() > kOptionsPos)
            entry.Options = uint32_t(KXLib::StrToIntDef(QStringView(line).sliced(kOptionsPos, 1), 0));
        // i is not advanced past the caption, so a caption line that itself starts with "#FIELD"
        // opens the next field.
        if (i + 1 < lines.size())
            entry.Caption = lines[i + 1];
        file.Fields.push_back(std::move(entry));
    }
    return file;
}

std::optional<TKXUserFieldFile> ReadUserFieldFile(const QString &fileName)
{
    try {
        return ParseUserFieldText(kx::ReadTextFile(fileName).Text);
    } catch (const EInOutError &) {
        return std::nullopt;
    }
}

} // namespace KXFormatFile
