// Reading SEQ and project files into the editor's table. The editor has its own, simple
// reading rules, shared by every reader here: lines by byte-order mark or code page,
// blank lines skipped, "$" lines are keywords wherever they stand, the first other line
// is the header, fields split at TAB and trimmed.
#include "app/model/KXProjectEditorDoc.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxTextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

QStringList ReadFileLines(const QString &path) { return kx::SplitLines(kx::ReadTextFile(path).Text); }

// Fields of a header or data line. A project file (".mseq") is the editor's own: it
// is read as the saver writes it, as delimited text, so a value the saver had to
// quote or put in apostrophes (it held a TAB or a line break, began with a quote, was
// enclosed in apostrophes or held the line-break code) reads back as it was. A SEQ
// file is read as it stands, unless a line holds a double quote.
QStringList SplitFields(const QString &line, bool delimited)
{
    QStringList fields;
    if (delimited || line.contains(u'"'))
        KXLib::DelimitedStrToArray(line, u'\t', fields, false);
    else
        fields = line.split(u'\t');
    for (QString &f : fields)
        f = f.trimmed();
    return fields;
}

// The header's columns, looked up without regard to letter case.
class THeader
{
public:
    explicit THeader(const QStringList &names = {}) : m_names(names) {}
    bool IsEmpty() const { return m_names.isEmpty(); }
    int Column(const QString &name) const
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    int Required(const QString &name, const QString &fileName) const
    {
        const int c = Column(name);
        if (c < 0)
            throw EKXError(QStringLiteral("Field '%1' not found in %2").arg(name, fileName));
        return c;
    }
    const QStringList &Names() const { return m_names; }

private:
    QStringList m_names;
};

QString FieldAt(const QStringList &values, int column)
{
    return column >= 0 && column < values.size() ? values[column] : QString();
}

// The columns in which a file's rows name their characteristic; each is required, and
// a row too short to reach one of them is an error, not a row of empty names.
struct TCharColumns
{
    TCharColumns() = default;
    TCharColumns(const THeader &header, const QString &fileName)
    {
        Label = Require(header, QStringLiteral("LABEL"), fileName);
        Group = Require(header, QStringLiteral("GROUPNAME"), fileName);
        Point = Require(header, QStringLiteral("POINTNAME"), fileName);
    }
    // Makes another column required; returns its position.
    int Require(const THeader &header, const QString &name, const QString &fileName)
    {
        const int column = header.Required(name, fileName);
        if (column >= m_needed) {
            m_needed = column + 1;
            m_farthest = name;
        }
        return column;
    }
    void CheckRow(const QStringList &values, int lineNumber, const QString &fileName) const
    {
        if (values.size() < m_needed)
            throw EKXError(QStringLiteral("Line %1 of %2 has %3 fields: too few to reach the column %4")
                               .arg(lineNumber)
                               .arg(fileName)
                               .arg(values.size())
                               .arg(m_farthest));
    }
    int Label = -1;
    int Group = -1;
    int Point = -1;

private:
    int m_needed = 0;
    QString m_farthest;
};

// A row's characteristic as its file names it.
struct TCharName
{
    TCharName(const QStringList &values, const TCharColumns &columns)
        : Label(FieldAt(values, columns.Label)), Group(FieldAt(values, columns.Group)),
          Point(FieldAt(values, columns.Point))
    {}
    QString Label;
    QString Group;
    QString Point;
};

// Takes the values of the header's columns into the row's fields. The ids and flags the
// editor computes are never taken from a file.
void TakeValues(TKXCharRow &row, const THeader &header, const QStringList &values, const QString &fileName)
{
    const QStringList &names = header.Names();
    for (int c = 0; c < names.size() && c < values.size(); ++c) {
        const auto field = KXProjectEditor::CharFieldByName(names[c]);
        if (!field || values[c].isEmpty())
            continue;
        switch (*field) {
        case cfGroupID:
        case cfPointID:
        case cfCharID:
        case cfAmbiguous:
        case cfReadState: continue;
        default: break;
        }
        if (KXProjectEditor::IsIntegerField(*field)) {
            const auto n = KXLib::ReadInteger(values[c]);
            if (!n)
                throw EConvertError(
                    QStringLiteral("'%1' is not a valid integer value (%2, %3)").arg(values[c], names[c], fileName));
            row[*field] = QString::number(*n);
        } else {
            row[*field] = values[c];
        }
    }
}

bool IsLater(const TKXCharRow &a, const TKXCharRow &b)
{
    if (int c = a[cfSeqName].compare(b[cfSeqName]); c != 0)
        return c > 0;
    if (a.GroupID != b.GroupID)
        return a.GroupID > b.GroupID;
    if (a.PointID != b.PointID)
        return a.PointID > b.PointID;
    return a.CharID > b.CharID;
}

// Gives new rows their group, point and characteristic ids. Built once from the table
// and kept up to date as rows are added, so a load stays linear in its rows.
class TIdAssigner
{
public:
    TIdAssigner(const TKXCharTable &table, bool emptyGroupMatches)
        : m_table(table), m_emptyGroupMatches(emptyGroupMatches)
    {
        for (const TKXCharRow &row : table.Rows())
            Note(row);
    }

    struct TIds
    {
        int GroupID, PointID, CharID;
    };

    TIds Assign(const QString &group, const QString &point, int &groupCounter) const
    {
        const TKXCharRow *groupRow = LastOf(m_lastOfGroup, group.toLower());
        if (m_emptyGroupMatches)
            groupRow = Later(groupRow, LastOf(m_lastOfGroup, QString()));
        if (!groupRow) {
            ++groupCounter;
            return {groupCounter, 1, 1};
        }
        const int gid = groupRow->GroupID;
        const TKXCharRow *pointRow = LastOf(m_lastOfPoint, Key(group, point));
        if (m_emptyGroupMatches)
            pointRow = Later(pointRow, LastOf(m_lastOfPoint, Key(QString(), point)));
        // The next numbers are the highest in use plus one, whatever SEQ names the rows
        // carry, so that two new points or characteristics never share an id.
        if (pointRow)
            return {gid, pointRow->PointID, m_maxChar.value(qint64(gid) << 32 | pointRow->PointID) + 1};
        return {gid, m_maxPoint.value(gid) + 1, 1};
    }

    bool HasNames(const QString &group, const QString &point, const QString &label) const
    {
        return m_names.contains(group + QChar(1) + point + QChar(1) + label);
    }

    void Note(const TKXCharRow &row)
    {
        Remember(m_lastOfGroup, row[cfGroupName].toLower(), row);
        Remember(m_lastOfPoint, Key(row[cfGroupName], row[cfPointName]), row);
        m_maxPoint[row.GroupID] = std::max(m_maxPoint.value(row.GroupID), row.PointID);
        const qint64 pk = qint64(row.GroupID) << 32 | row.PointID;
        m_maxChar[pk] = std::max(m_maxChar.value(pk), row.CharID);
        m_names.insert(row[cfGroupName] + QChar(1) + row[cfPointName] + QChar(1) + row[cfLabel]);
    }

private:
    static QString Key(const QString &group, const QString &point)
    {
        return group.toLower() + QChar(1) + point.toLower();
    }
    const TKXCharRow *LastOf(const QHash<QString, int> &map, const QString &key) const
    {
        const auto it = map.constFind(key);
        return it == map.constEnd() ? nullptr : &m_table.Rows()[*it];
    }
    static const TKXCharRow *Later(const TKXCharRow *a, const TKXCharRow *b)
    {
        if (!a)
            return b;
        if (!b)
            return a;
        return IsLater(*b, *a) ? b : a;
    }
    void Remember(QHash<QString, int> &map, const QString &key, const TKXCharRow &row)
    {
        const int index = int(&row - m_table.Rows().data());
        auto it = map.find(key);
        if (it == map.end() || !IsLater(m_table.Rows()[*it], row))
            map.insert(key, index);
    }

    const TKXCharTable &m_table;
    bool m_emptyGroupMatches;
    QHash<QString, int> m_lastOfGroup;
    QHash<QString, int> m_lastOfPoint;
    QHash<int, int> m_maxPoint;
    QHash<qint64, int> m_maxChar;
    QSet<QString> m_names;
};

bool EndsWithSeq(const QString &name) { return name.endsWith(QLatin1String(".seq"), Qt::CaseInsensitive); }

// A bar of the progress display for the time of one reading, removed also when the
// reading fails.
class TProgressBar
{
public:
    TProgressBar(const TKXEditorProgress &progress, int max, const QString &caption)
        : m_progress(progress), m_added(bool(progress.AddBar))
    {
        if (m_added)
            m_bar = m_progress.AddBar(max, caption);
    }
    ~TProgressBar()
    {
        if (m_added && m_progress.RemoveBar)
            m_progress.RemoveBar();
    }
    TProgressBar(const TProgressBar &) = delete;
    TProgressBar &operator=(const TProgressBar &) = delete;

    // False once the user cancelled.
    bool Update(int position, const QString &caption) const
    {
        return !m_progress.Update || m_progress.Update(m_bar, position, caption);
    }

private:
    const TKXEditorProgress &m_progress;
    bool m_added;
    int m_bar = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------

QString TKXProjectDoc::FilePath(const QString &name) const { return kx::ResolveCaseInsensitive(name, Dir); }

QStringList TKXProjectDoc::FolderFiles(const QString &mask) const
{
    // Name filters ignore letter case, as the stations' file systems do.
    QStringList names;
    const QFileInfoList infos = QDir(Dir).entryInfoList({mask}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : infos)
        names << fi.fileName();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QString TKXProjectDoc::JoinSeqNames(const QStringList &names) { return names.join(u';'); }

QStringList TKXProjectDoc::SplitSeqNames(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

void TKXProjectDoc::AddSeqName(const QString &name)
{
    const auto it = std::lower_bound(SeqFiles.begin(), SeqFiles.end(), name);
    if (it == SeqFiles.end() || *it != name)
        SeqFiles.insert(it, name);
}

void TKXProjectDoc::AddProjectName(const QString &name, const QString &ext)
{
    if (Mode == EditProject && ext.compare(QLatin1String(".mseq"), Qt::CaseInsensitive) == 0) {
        ProjectName = name;
    } else if (Mode == NewProject && ext.compare(QLatin1String(".seq"), Qt::CaseInsensitive) == 0) {
        QStringList names = ProjectName.split(u'/', Qt::SkipEmptyParts);
        names << name;
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QStringList unique;
        for (const QString &n : names)
            if (unique.isEmpty() || unique.last().compare(n, Qt::CaseInsensitive) != 0)
                unique << n;
        ProjectName = unique.join(u'/');
    }
}

static void ChooseKeywordItem(QStringList &items, QString &choice, const QString &value)
{
    if (!choice.isEmpty())
        return;
    // A value the folder does not list (a file in a subfolder, a missing one) is kept, so
    // that saving does not drop it.
    if (!items.contains(value))
        items << value;
    choice = value;
}

bool TKXProjectDoc::LoadSeqFile(const QString &fileName, int &groupCounter)
{
    return LoadSeqLines(fileName, ReadFileLines(FilePath(fileName)), groupCounter);
}

bool TKXProjectDoc::LoadSeqLines(const QString &fileName, const QStringList &lines, int &groupCounter)
{
    const QString ext = QStringLiteral(".") + QFileInfo(fileName).suffix();
    const bool isSeq = ext.toUpper() == QLatin1String(".SEQ");
    const bool isProjectFile = ext.toUpper() == QLatin1String(".MSEQ");
    const QString baseName = QFileInfo(fileName).completeBaseName();
    const QString openCaption = ZelLang::LangText(ZelLang::txtOpen) + QStringLiteral("...");
    const TProgressBar bar(Progress, int(lines.size()), openCaption);
    if (!bar.Update(0, openCaption))
        return false;

    QString fileProject;
    QString fileShortDesc;
    THeader header;
    TCharColumns columns;
    TIdAssigner ids(Table, true);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'$')) {
            const QString value = line.mid(line.indexOf(u' ') + 1);
            if (line.startsWith(QLatin1String("$PROJECTNAME "))) {
                fileProject = value;
                AddProjectName(value, ext);
            } else if (line.startsWith(QLatin1String("$FORMAT "))) {
                ChooseKeywordItem(FormatItems, Format, value);
            } else if (line.startsWith(QLatin1String("$PICKLIST "))) {
                ChooseKeywordItem(PickListItems, PickList, value);
            } else if (line.startsWith(QLatin1String("$SHORTDESC "))) {
                fileShortDesc = value;
                // The project's own short description is saved again as it was read.
                if (Mode == EditProject)
                    OtherKeywordLines << line;
            } else if (line.startsWith(QLatin1String("$SEQFILES "))) {
                FileFilter = value;
                SeqFiles = SplitSeqNames(value);
            } else if (Mode == EditProject && !line.startsWith(QLatin1String("$DATE"))) {
                OtherKeywordLines << line;
            }
            continue;
        }
        if (header.IsEmpty()) {
            header = THeader(SplitFields(line, isProjectFile));
            columns = TCharColumns(header, fileName);
            continue;
        }
        const QStringList values = SplitFields(line, isProjectFile);
        columns.CheckRow(values, i + 1, fileName);
        const auto [label, group, point] = TCharName(values, columns);
        if (label.isEmpty())
            continue;
        if (!bar.Update(i, group + QStringLiteral(" | ") + label))
            return false;

        TKXCharRow row;
        const auto assigned = ids.Assign(group, point, groupCounter);
        row.GroupID = assigned.GroupID;
        row.PointID = assigned.PointID;
        row.CharID = assigned.CharID;
        row.Ambiguous = ids.HasNames(group, point, label) ? 1 : 0;
        // Keyword values go into rows trimmed, as every value of a row is: the saved
        // file must read back the same.
        row[cfProject] = fileProject.trimmed();
        TakeValues(row, header, values, fileName);
        if (row[cfShortDesc].isEmpty())
            row[cfShortDesc] = fileShortDesc.trimmed();
        if (row[cfSeqName].isEmpty() && isSeq)
            row[cfSeqName] = baseName;
        if (!row[cfSeqName].isEmpty())
            AddSeqName(row[cfSeqName]);
        row.Origin = {baseName, row[cfSeqName], group, point};
        Table.Append(std::move(row));
        ids.Note(Table.Rows().back());
    }
    Table.Sort();
    return true;
}

void TKXProjectDoc::InitNewProject(const QStringList &checkedFiles)
{
    ProjectName.clear();
    FormatItems = FolderFiles(QStringLiteral("*.fmt"));
    Format.clear();
    PickListItems = FolderFiles(QStringLiteral("*.uif"));
    PickList.clear();
    const QString previous = KXMFile.trimmed();
    KXMItems = QStringList{QString()};
    for (const QString &f : checkedFiles)
        KXMItems << QFileInfo(f).completeBaseName() + QStringLiteral(".kxm");
    KXMFile = KXMItems.contains(previous) ? previous : QString();
    FileFilter.clear();
    SeqFiles.clear();
    OtherKeywordLines.clear();
}

void TKXProjectDoc::InitProjectFile()
{
    ProjectName.clear();
    FormatItems = FolderFiles(QStringLiteral("*.fmt"));
    Format.clear();
    PickListItems = FolderFiles(QStringLiteral("*.uif"));
    PickList.clear();
    KXMFile = QFileInfo(FileName).completeBaseName() + QStringLiteral(".kxm");
    KXMItems = QStringList{KXMFile};
    FileFilter.clear();
    SeqFiles.clear();
    OtherKeywordLines.clear();
}

bool TKXProjectDoc::RestoringOnError(const std::function<bool()> &load)
{
    // Half a table must never be mistaken for the project: it could be saved.
    TKXProjectDoc before = *this;
    try {
        return load();
    } catch (...) {
        *this = std::move(before);
        throw;
    }
}

bool TKXProjectDoc::LoadCheckedFiles(const QStringList &checkedFiles)
{
    return RestoringOnError([&] {
        InitNewProject(checkedFiles);
        Table.Clear();
        int groupCounter = 0;
        bool complete = true;
        for (const QString &f : checkedFiles)
            if (!LoadSeqFile(f, groupCounter)) {
                complete = false; // Cancel stops the whole load, not just the file
                break;
            }
        if (FormatItems.size() == 1)
            Format = FormatItems.first();
        if (PickListItems.size() == 1)
            PickList = PickListItems.first();
        FileFilter = JoinSeqNames(SeqFiles);
        return complete;
    });
}

bool TKXProjectDoc::LoadProjectFile()
{
    return RestoringOnError([&] {
        Mode = EditProject;
        InitProjectFile();
        Table.Clear();
        int groupCounter = 0;
        return LoadSeqFile(QFileInfo(FileName).fileName(), groupCounter);
    });
}

TKXProjectDoc::TSeqLines TKXProjectDoc::ReadSeqLines(const QString &seqName) const
{
    TSeqLines result;
    QStringList lines = ReadFileLines(FilePath(EndsWithSeq(seqName) ? seqName : seqName + QStringLiteral(".seq")));
    int first = 0;
    for (; first < lines.size(); ++first) {
        const QString &line = lines[first];
        if (line.startsWith(u'$')) {
            const QString value = line.mid(line.indexOf(u' ') + 1);
            if (line.startsWith(QLatin1String("$PROJECTNAME ")))
                result.ProjectName = value;
            else if (line.startsWith(QLatin1String("$SHORTDESC ")))
                result.ShortDesc = value;
        } else if (!line.trimmed().isEmpty()) {
            result.Header = SplitFields(line, false);
            ++first;
            break;
        }
    }
    result.Lines = lines.mid(first);
    result.FirstLineNumber = first + 1;
    return result;
}

int TKXProjectDoc::AddChars(const QString &seqName, const QList<int> &lineIndexes)
{
    const TSeqLines seq = ReadSeqLines(seqName);
    const THeader header(seq.Header);
    const QString name = EndsWithSeq(seqName) ? seqName.chopped(4) : seqName;
    const TCharColumns columns(header, name);
    const auto command = Table.BeginCommand();
    int groupCounter = 0;
    for (const TKXCharRow &row : Table.Rows())
        groupCounter = std::max(groupCounter, row.GroupID);
    TIdAssigner ids(Table, false);
    QSet<QString> present;
    for (const TKXCharRow &row : Table.Rows())
        present.insert(row[cfSeqName] + QChar(1) + row[cfGroupName] + QChar(1) + row[cfPointName] + QChar(1)
                       + row[cfLabel]);
    int added = 0;
    for (int index : lineIndexes) {
        if (index < 0 || index >= seq.Lines.size())
            continue;
        // A blank or keyword line adds nothing, nor does a row without a label, nor a
        // characteristic the project has already: the point belongs to its identity
        // as much as group and label do.
        const QString &line = seq.Lines[index];
        if (line.trimmed().isEmpty() || line.startsWith(u'$'))
            continue;
        const QStringList values = SplitFields(line, false);
        columns.CheckRow(values, seq.FirstLineNumber + index, name + QStringLiteral(".seq"));
        const auto [label, group, point] = TCharName(values, columns);
        if (label.isEmpty())
            continue;
        const QString key = name + QChar(1) + group + QChar(1) + point + QChar(1) + label;
        if (present.contains(key))
            continue;
        TKXCharRow row;
        const auto assigned = ids.Assign(group, point, groupCounter);
        row.GroupID = assigned.GroupID;
        row.PointID = assigned.PointID;
        row.CharID = assigned.CharID;
        TakeValues(row, header, values, name);
        row[cfSeqName] = name;
        row[cfProject] = seq.ProjectName.trimmed();
        if (row[cfShortDesc].isEmpty())
            row[cfShortDesc] = seq.ShortDesc.trimmed();
        row.Origin = {name, name, group, point};
        Table.Append(std::move(row));
        ids.Note(Table.Rows().back());
        present.insert(key);
        ++added;
    }
    Table.Sort();
    if (added > 0) {
        AddSeqName(name);
        FileFilter = JoinSeqNames(SeqFiles);
    }
    return added;
}

bool TKXProjectDoc::ReloadSeqFiles()
{
    const auto command = Table.BeginCommand();
    // An outer bar over the files; each file adds an inner one over its lines.
    const TProgressBar bar(Progress, int(SeqFiles.size()), QString());
    for (int i = 0; i < SeqFiles.size(); ++i) {
        if (!bar.Update(i, SeqFiles[i]))
            return false;
        const QString name = EndsWithSeq(SeqFiles[i]) ? SeqFiles[i] : SeqFiles[i] + QStringLiteral(".seq");
        if (!ReloadSeqFile(name))
            return false;
    }
    return true;
}

bool TKXProjectDoc::ReloadSeqFile(const QString &fileName)
{
    const QStringList lines = ReadFileLines(FilePath(fileName));
    const QString seq = EndsWithSeq(fileName) ? fileName.chopped(4) : QFileInfo(fileName).completeBaseName();
    QHash<QString, int> byNames; // all rows, whatever the view shows
    for (const TKXCharRow &row : Table.Rows())
        byNames.insert(row[cfSeqName] + QChar(1) + row[cfGroupName] + QChar(1) + row[cfPointName] + QChar(1)
                           + row[cfLabel],
                       row.RowId);
    const auto lookup = [&](const QString &s, const QString &g, const QString &p, const QString &l) {
        return byNames.value(s + QChar(1) + g + QChar(1) + p + QChar(1) + l, 0);
    };

    const TProgressBar bar(Progress, int(lines.size()), QString());
    QString fileShortDesc;
    bool haveShortDesc = false;
    THeader header;
    TCharColumns columns;
    int imageCol = -1, shortDescCol = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'$')) {
            if (line.startsWith(QLatin1String("$SHORTDESC"))) {
                fileShortDesc = line.indexOf(u' ') < 0 ? QString() : line.mid(line.indexOf(u' ') + 1).trimmed();
                haveShortDesc = true;
            }
            continue;
        }
        if (header.IsEmpty()) {
            header = THeader(SplitFields(line, false));
            columns = TCharColumns(header, fileName);
            imageCol = columns.Require(header, QStringLiteral("BMP_IMAGE"), fileName);
            shortDescCol = header.Column(QStringLiteral("SHORTDESC"));
            continue;
        }
        const QStringList values = SplitFields(line, false);
        columns.CheckRow(values, i + 1, fileName);
        const auto [label, group, point] = TCharName(values, columns);
        if (label.isEmpty())
            continue;
        int rowId = lookup(seq, group, point, label);
        if (!rowId)
            rowId = lookup(seq, QString(), point, label);
        if (!rowId)
            rowId = lookup(QString(), group, point, label);
        if (!rowId)
            rowId = lookup(QString(), QString(), point, label);
        if (!rowId)
            continue;
        if (!bar.Update(i, seq + QStringLiteral(" | ") + group + QStringLiteral(" | ") + label))
            return false;

        TKXCharRow &row = *Table.Edit(rowId);
        TKXCharRow fromFile;
        TakeValues(fromFile, header, values, fileName);
        bool changed = false;
        const auto update = [&](TKXCharField f) {
            if (header.Column(KXProjectEditor::CharFieldName(f)) < 0)
                return;
            if (row[f] != fromFile[f]) {
                row[f] = fromFile[f];
                changed = true;
            }
        };
        for (TKXCharField f : {cfGage, cfFeature, cfID})
            update(f);
        // Positions belong to their picture: they follow only while the picture is the same.
        if (FieldAt(values, imageCol) == row[cfBmpImage]) {
            update(cfBmpCol);
            update(cfBmpRow);
        }
        for (TKXCharField f : {cfMinValue, cfMaxValue, cfNomValue, cfRMinValue, cfRMaxValue, cfBmLabelX, cfBmLabelY})
            update(f);
        // The short description as loading takes it: the row's own value first, else the
        // file's "$SHORTDESC"; neither leaves the row's as it is.
        QString shortDesc = FieldAt(values, shortDescCol);
        if (shortDesc.isEmpty() && haveShortDesc)
            shortDesc = fileShortDesc;
        if ((shortDescCol >= 0 || haveShortDesc) && !shortDesc.isEmpty() && row[cfShortDesc] != shortDesc) {
            row[cfShortDesc] = shortDesc;
            changed = true;
        }
        row.ReadState = changed ? 1 : 0;
    }
    return true;
}
