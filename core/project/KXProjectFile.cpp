#include "core/project/KXProjectFile.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype kMaxProjectNameLength = 50;
constexpr int kMaxDecimals = 15;

// --- keyword lines ---

struct TKeyword
{
    QStringView Key;
    QString TKXProjectKeywords::*Value;
};

// "$DEPENDS" is not here: its value is a list.
const TKeyword kKeywords[] = {
    {u"$PROJECTNAME", &TKXProjectKeywords::ProjectName}, {u"$FORMAT", &TKXProjectKeywords::FormatFile},
    {u"$PICKLIST", &TKXProjectKeywords::PickList},       {u"$SEQFILES", &TKXProjectKeywords::SEQFiles},
    {u"$SHORTDESC", &TKXProjectKeywords::ShortDesc},
};
constexpr QStringView kDependsKey = u"$DEPENDS";

// The value begins one blank after the keyword, whatever stands there.
QString KeywordValue(const QString &line, QStringView key) { return line.mid(key.size() + 1); }

// At most `length` characters, never half of a surrogate pair.
QString Truncated(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.left(length);
}

bool IsKeywordLine(const QString &line) { return line.startsWith(u'$'); }

// --- the table's columns ---

enum TTableColumn {
    tcLabel,
    tcPointName,
    tcGroupName,
    tcSEQName,
    tcProject,
    tcShortDesc,
    tcNDecimals,
    tcFeature,
    tcGage,
    tcID,
    tcSource,
    tcFormula,
    tcAlgorithm,
    tcBmpImage,
    tcBmpCol,
    tcBmpRow,
    tcBmLabelX,
    tcBmLabelY,
    tcNomValue,
    tcMinValue,
    tcMaxValue,
    tcRMinValue,
    tcRMaxValue,
    tcColumnCount
};

constexpr QStringView kTableColumnNames[tcColumnCount] = {
    u"LABEL",    u"POINTNAME", u"GROUPNAME", u"SEQNAME",   u"PROJECT",   u"SHORTDESC",  u"NDECIMALS",  u"FEATURE",
    u"GAGE",     u"ID",        u"SOURCE",    u"FORMULA",   u"ALGORITHM", u"BMP_Image",  u"BMP_Col",    u"BMP_Row",
    u"BMLabelX", u"BMLabelY",  u"NOM_VALUE", u"MIN_VALUE", u"MAX_VALUE", u"RMIN_VALUE", u"RMAX_VALUE",
};

// The fields of one line, looked up by the reader's column names.
class TRowFields
{
public:
    // Finds every column in the header: the first header field of that name, letter
    // case ignored.
    explicit TRowFields(const QStringList &header)
    {
        for (int column = 0; column < tcColumnCount; ++column) {
            m_index[column] = -1;
            for (qsizetype i = 0; i < header.size(); ++i) {
                if (QStringView(header[i]).trimmed().compare(kTableColumnNames[column], Qt::CaseInsensitive) == 0) {
                    m_index[column] = i;
                    break;
                }
            }
        }
    }

    QStringList &Fields() { return m_fields; }

    // The trimmed field; empty when the header lacks the column or the row is too short.
    QString Text(TTableColumn column) const { return View(column).toString(); }
    QStringView View(TTableColumn column) const
    {
        const qsizetype i = m_index[column];
        return i >= 0 && i < m_fields.size() ? QStringView(m_fields[i]).trimmed() : QStringView();
    }
    int Integer(TTableColumn column, int missing) const { return KXLib::StrToIntDef(View(column), missing); }

private:
    qsizetype m_index[tcColumnCount];
    QStringList m_fields;
};

// The numbers of the table: written with the project's decimal separator, rounded on
// their digits to the characteristic's decimals (halves away from zero, as the text
// reads); NaN when not a number. The separator is handed to the number reader, so
// the process-wide one is never touched.
double TableNumber(QStringView text, int decimals, QChar decimalSeparator)
{
    return KXLib::ReadRoundedFloat(text, decimalSeparator, decimals);
}

// The groups in order of appearance, "Front Page" first.
class TGroupCollector
{
public:
    void Add(const QString &name, const QString &pictureFileName)
    {
        if (m_groups.empty())
            Append(KXProjectFile::FrontPageGroup, pictureFileName);
        if (!m_names.contains(name))
            Append(name, pictureFileName);
    }
    std::vector<TKXGroupEntry> Take() { return std::move(m_groups); }

private:
    void Append(const QString &name, const QString &pictureFileName)
    {
        m_groups.push_back({name, pictureFileName});
        m_names.insert(name);
    }

    std::vector<TKXGroupEntry> m_groups;
    QSet<QString> m_names;
};

// The points and characteristics of the table as it is read, found by a hash of
// their names instead of a walk of the lists, so a table loads in time linear in its
// rows. It finds what TFeatureList::FindOrCreate and TCharList::FindOrCreate would:
// the first point of that group and name whose project file is the row's or empty,
// and the first characteristic of that name in the point. Every point and
// characteristic of the lists is made through it (the lists start empty).
class TTableLookup
{
public:
    explicit TTableLookup(TFeatureList &points) : m_list(points) {}

    TFeature *FindOrCreatePoint(const QString &seqName, const QString &groupName, const QString &pointName)
    {
        const auto exact = m_points.constFind({seqName, groupName, pointName});
        // A point without project file stands for every project file.
        const auto anyFile = seqName.isEmpty() || !m_anyFilePoints
                                 ? m_points.cend()
                                 : m_points.constFind({QString(), groupName, pointName});
        const bool haveExact = exact != m_points.cend();
        const bool haveAny = anyFile != m_points.cend();
        if (haveExact || haveAny)
            return !haveAny || (haveExact && exact->Order < anyFile->Order) ? exact->Point : anyFile->Point;
        TFeature *point = m_list.NewFeature(seqName, groupName, pointName);
        m_points.insert({seqName, groupName, pointName}, {int(m_points.size()), point});
        m_anyFilePoints |= seqName.isEmpty();
        return point;
    }

    TChar *FindOrCreateChar(TFeature *point, const QString &charName)
    {
        TChar *&c = m_chars[{point, charName}];
        if (!c)
            c = point->Chars().NewChar(charName);
        return c;
    }

private:
    struct TPointKey
    {
        QString SEQName, GroupName, PointName;
        bool operator==(const TPointKey &) const = default;
        friend size_t qHash(const TPointKey &key, size_t seed)
        {
            return qHashMulti(seed, key.SEQName, key.GroupName, key.PointName);
        }
    };
    struct TFoundPoint
    {
        int Order; // of creation, which is list order
        TFeature *Point;
    };
    struct TCharKey
    {
        const TFeature *Point;
        QString CharName;
        bool operator==(const TCharKey &) const = default;
        friend size_t qHash(const TCharKey &key, size_t seed) { return qHashMulti(seed, key.Point, key.CharName); }
    };

    TFeatureList &m_list;
    QHash<TPointKey, TFoundPoint> m_points; // the first point of each key
    bool m_anyFilePoints = false;           // whether a point has no project file
    QHash<TCharKey, TChar *> m_chars;
};

// Texts each taken once without regard to case (as first spelt), handed out sorted
// without regard to case. Collected in a set and sorted once, so that a table with
// many distinct texts costs no more than their sort.
class TSortedUniqueTexts
{
public:
    void Add(const QString &text)
    {
        const QString folded = text.toCaseFolded();
        if (m_folded.contains(folded))
            return;
        m_folded.insert(folded);
        m_texts.append(text);
    }

    QStringList Take()
    {
        std::sort(m_texts.begin(), m_texts.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        m_folded.clear();
        return std::move(m_texts);
    }

private:
    QSet<QString> m_folded;
    QStringList m_texts;
};

} // namespace

QString TKXProjectKeywords::FormatFileName() const
{
    if (!FormatFile.isEmpty())
        return FormatFile;
    for (const QString &name : Depends)
        if (name.endsWith(u".fmt", Qt::CaseInsensitive))
            return name;
    return QString();
}

namespace KXProjectFile {

TKXPFileType FileTypeOf(const QString &fileName)
{
    return kx::ExtractFileExt(fileName).compare(u".MSEQ", Qt::CaseInsensitive) == 0 ? pftMSEQ : pftSensorMaster;
}

QStringList ReadLines(const QString &fileName, TKXFileEncoding encoding)
{
    kx::TDecodedText decoded = kx::ReadTextFile(fileName);
    // Decoding is lossless, so encoding the text again gives back the file's bytes.
    if (encoding == feAnsi && decoded.Encoding == kx::TTextEncoding::Utf8)
        decoded.Text = kx::DecodeWindows1252(decoded.Text.toUtf8());
    return kx::SplitLines(decoded.Text);
}

TKXProjectKeywords ReadKeywords(const QStringList &lines)
{
    TKXProjectKeywords keywords;
    for (const QString &line : lines) {
        if (!IsKeywordLine(line)) {
            keywords.HeaderColumns = line.split(u'\t');
            break;
        }
        if (line.startsWith(kDependsKey)) {
            keywords.Depends = KeywordValue(line, kDependsKey).split(u' ', Qt::SkipEmptyParts);
            continue;
        }
        for (const TKeyword &keyword : kKeywords) {
            if (line.startsWith(keyword.Key)) {
                keywords.*keyword.Value = KeywordValue(line, keyword.Key);
                break;
            }
        }
    }
    keywords.ProjectName = Truncated(keywords.ProjectName, kMaxProjectNameLength);
    return keywords;
}

QString CompanionPath(const QString &projectDir, const QString &name)
{
    if (name.isEmpty())
        return QString();
    // Windows ignores blanks and dots at the end of a name; "." and ".." stay folders.
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u' ' || name[end - 1] == u'.'))
        --end;
    if (end == 0 || name[end - 1] == u'/' || name[end - 1] == u'\\')
        end = name.size();
    return kx::ResolveCaseInsensitive(QStringView(name).first(end), projectDir);
}

TKXProjectTable ReadTable(const QStringList &lines, const TKXProjectTableOptions &options, TFeatureList &points)
{
    points.Clear();
    TKXProjectTable table;
    TGroupCollector groups;
    TTableLookup lookup(points);
    TSortedUniqueTexts charTypes;
    const bool multiProject = options.FileType == pftMSEQ;

    qsizetype i = 0;
    const auto nextTableLine = [&]() -> const QString * {
        for (; i < lines.size(); ++i)
            if (!IsKeywordLine(lines[i]) && !QStringView(lines[i]).trimmed().isEmpty())
                return &lines[i++];
        return nullptr;
    };

    const QString *headerLine = nextTableLine();
    if (headerLine) {
        QStringList header;
        KXLib::DelimitedStrToArray(*headerLine, options.FieldSeparator, header, false);
        TRowFields row(header);
        int rowNumber = 0;
        while (const QString *line = nextTableLine()) {
            ++rowNumber;
            KXLib::DelimitedStrToArray(*line, options.FieldSeparator, row.Fields(), false);
            const QString label = row.Text(tcLabel);
            if (label.isEmpty())
                continue;

            const QString seqName = multiProject ? row.Text(tcSEQName) : options.SEQName;
            QString project = row.Text(tcProject);
            if (project.isEmpty())
                project = options.ProjectName;
            QString shortDesc = row.Text(tcShortDesc);
            if (shortDesc.isEmpty())
                shortDesc = options.ShortDesc;
            const QString pointName = row.Text(tcPointName);

            TFeature *point = lookup.FindOrCreatePoint(seqName, row.Text(tcGroupName), pointName);
            point->SetProject(project);
            TChar *c = lookup.FindOrCreateChar(point, label);
            TKXChar &kx = c->KX();
            kx.SetPointName(pointName);
            kx.SetProject(project);
            kx.SetProjectShortDesc(shortDesc);

            int decimals = row.Integer(tcNDecimals, options.Decimals);
            if (decimals < 0 || decimals > kMaxDecimals)
                decimals = options.Decimals;
            c->SetDecimals(decimals);

            const QString picture = row.Text(tcBmpImage);
            kx.SetFeature(row.Text(tcFeature));
            kx.SetGage(row.Text(tcGage));
            kx.SetGroupName(point->GroupName());
            kx.SetID(rowNumber);
            kx.SetIDText(row.Text(tcID));
            kx.SetSource(row.Text(tcSource));
            kx.SetFormula(row.Text(tcFormula));
            kx.SetAlgorithm(row.Text(tcAlgorithm));
            kx.SetBMP_Image(picture);
            kx.SetBMP_ImageIndex(KXLib::StrToIntDef(picture, -1));

            groups.Add(point->GroupName(), picture);

            kx.SetBMP_Col(row.Integer(tcBmpCol, -1));
            kx.SetBMP_Row(row.Integer(tcBmpRow, -1));
            kx.SetBMLabelX(row.Integer(tcBmLabelX, -1));
            kx.SetBMLabelY(row.Integer(tcBmLabelY, -1));
            const auto number = [&](TTableColumn column) {
                return TableNumber(row.View(column), decimals, options.DecimalSeparator);
            };
            kx.SetNom_Value(number(tcNomValue));
            kx.SetMin_Value(number(tcMinValue));
            kx.SetMax_Value(number(tcMaxValue));
            kx.SetRMin_Value(number(tcRMinValue));
            kx.SetRMax_Value(number(tcRMaxValue));
            if (options.MaskUnreasonable) {
                c->SetLMask(kx.RMin_Value());
                c->SetUMask(kx.RMax_Value());
            }

            charTypes.Add(kx.CharType());
        }
    }

    table.Groups = groups.Take();
    table.CharTypes = charTypes.Take();
    table.FeaturesLoadedText =
        QStringLiteral("%1 groups, %2 points").arg(qsizetype(table.Groups.size())).arg(points.Count());
    return table;
}

} // namespace KXProjectFile
