// The project file as the project editor writes it (".mseq").
#include "core/project/KXProjectFile.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

namespace {

constexpr QStringView kMseqColumnNames[MseqColumnCount] = {
    u"SEQNAME",   u"PROJECT",   u"GROUPNAME",  u"POINTNAME",  u"LABEL",     u"FEATURE", u"MIN_VALUE",
    u"NOM_VALUE", u"MAX_VALUE", u"RMIN_VALUE", u"RMAX_VALUE", u"BMP_IMAGE", u"BMP_COL", u"BMP_ROW",
    u"BMLABELX",  u"BMLABELY",  u"SHORTDESC",  u"ID",         u"GAGE",
};
constexpr QStringView kLineEnd = u"\r\n";
constexpr QStringView kLineBreakCode = u"$D$A";

bool HasLineBreak(QStringView text) { return text.contains(u'\r') || text.contains(u'\n'); }

// Whether the value would read back as something else when written as it stands:
// split at its separator or line break, unquoted, stripped of enclosing apostrophes,
// or turned into a line break.
bool NeedsQuoting(QStringView value, QChar separator)
{
    const bool inApostrophes = value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'';
    return value.contains(separator) || HasLineBreak(value) || value.startsWith(u'"') || inApostrophes
           || value.contains(kLineBreakCode);
}

// A value as it is written: as it stands, or in the quoted form of delimited text;
// `doubleQuotes` forces the form in double quotes.
QString Cell(const QString &value, QChar separator, bool doubleQuotes = false)
{
    if (!doubleQuotes && !NeedsQuoting(value, separator))
        return value;
    const QString quoted = KXLib::ArrayToDelimitedStr({value}, separator);
    // The delimited form is in double quotes already when it holds a double quote.
    if (doubleQuotes && !quoted.startsWith(u'"'))
        return u'"' + quoted + u'"';
    return quoted;
}

// The reader skips lines that are empty after trimming and lines beginning with "$".
bool ReadsAsData(QStringView line) { return !line.startsWith(u'$') && !line.trimmed().isEmpty(); }

void AppendRow(QString &text, const TKXMseqRow &row, QChar separator)
{
    QString line;
    for (const QString &value : row)
        line += Cell(value, separator) + separator;
    if (!ReadsAsData(line)) {
        // Quoting the first value keeps the row a row.
        line = Cell(row[0], separator, true) + separator;
        for (int i = 1; i < MseqColumnCount; ++i)
            line += Cell(row[i], separator) + separator;
    }
    line += kLineEnd;
    text += line;
}

void AppendKeyword(QString &text, QStringView keyword, const QString &value)
{
    if (HasLineBreak(value))
        throw EConvertError(QStringLiteral("%1 cannot be written: its value holds a line break").arg(keyword));
    text += keyword;
    text += u' ';
    text += value;
    text += kLineEnd;
}

} // namespace

namespace KXProjectFile {

QString MseqColumnName(int index)
{
    return index >= 0 && index < MseqColumnCount ? kMseqColumnNames[index].toString() : QString();
}

QString MseqText(const TKXMseqKeywords &keywords, const std::vector<TKXMseqRow> &rows, QChar separator)
{
    if (separator == u'\r' || separator == u'\n' || separator == u'"')
        throw EConvertError(QStringLiteral("'%1' cannot separate the fields of a project file").arg(separator));

    QString text;
    AppendKeyword(text, u"$FORMAT", keywords.FormatFile);
    AppendKeyword(text, u"$DATE", kx::FormatDateTime(u"mm/dd/yyyy@hh:nn:ss", keywords.Date));
    AppendKeyword(text, u"$PROJECTNAME", keywords.ProjectName);
    AppendKeyword(text, u"$PICKLIST", keywords.PickList);
    AppendKeyword(text, u"$SEQFILES", keywords.SEQFiles);
    for (const QStringView name : kMseqColumnNames)
        text += Cell(name.toString(), separator) + separator;
    text += kLineEnd;
    for (const TKXMseqRow &row : rows)
        AppendRow(text, row, separator);
    return text;
}

void WriteMseqFile(const QString &fileName, const TKXMseqKeywords &keywords, const std::vector<TKXMseqRow> &rows,
                   QChar separator)
{
    const QString text = MseqText(keywords, rows, separator);
    const kx::TTextEncoding encoding =
        kx::FitsWindows1252(text) ? kx::TTextEncoding::Windows1252 : kx::TTextEncoding::Utf8Bom;
    kx::WriteTextFile(fileName, text, encoding);
}

} // namespace KXProjectFile
