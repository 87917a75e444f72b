// Saving the project file and its layout file. Both are built completely in memory and
// each replaces its file atomically; the project file is held back until the layout
// file is on disk, so a failure of either leaves the project file as it was.
#include "app/model/KXProjectEditorDoc.h"

#include "core/project/KXProjectFile.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxSaveFile.h"
#include "core/platform/KxTextFile.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXLayoutFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int LayoutGroupSections = 16;

void CopySection(kx::TMemIniFile &source, kx::TMemIniFile &target, const QString &section)
{
    for (const QString &key : source.ReadSection(section))
        target.WriteString(section, key, source.ReadString(section, key, QString()));
}

void CopyKey(kx::TMemIniFile &source, kx::TMemIniFile &target, const QString &section, const QString &key)
{
    if (!key.isEmpty() && source.ValueExists(section, key))
        target.WriteString(section, key, source.ReadString(section, key, QString()));
}

// The layout files beside the files the rows come from ("<name>.kxm" in the editor's
// folder), each read once, with their section names in lower case: most rows find
// nothing, so only sections that are there are asked for keys. A missing file reads as
// empty; one that cannot be read ends the save.
class TSourceLayouts
{
public:
    explicit TSourceLayouts(const TKXProjectDoc &doc) : m_doc(doc) {}

    struct TLayout
    {
        explicit TLayout(const QString &path) : File(path) {}
        kx::TMemIniFile File;
        QSet<QString> Sections;
    };

    // Nothing for an empty name or a file holding no section.
    TLayout *Get(const QString &baseName)
    {
        if (baseName.isEmpty())
            return nullptr;
        auto it = m_layouts.find(baseName);
        if (it == m_layouts.end()) {
            const QString path = m_doc.FilePath(baseName + QStringLiteral(".kxm"));
            auto layout = QFileInfo(path).isFile() ? std::make_unique<TLayout>(path) : nullptr;
            if (layout)
                for (const QString &section : layout->File.ReadSections())
                    layout->Sections.insert(section.toLower());
            it = m_layouts.emplace(baseName, std::move(layout)).first;
        }
        return it->second && !it->second->Sections.isEmpty() ? it->second.get() : nullptr;
    }

private:
    const TKXProjectDoc &m_doc;
    std::map<QString, std::unique_ptr<TLayout>> m_layouts;
};

bool IsFirstPage(const QString &group) { return group == KXProjectFile::FrontPageGroup; }

// A group's page section in a layout of that type, as the page renderer names it: the
// first page (the group every project opens with) keeps the objects of every layout
// in one section.
QString PageSection(const QString &group, int type)
{
    return IsFirstPage(group) ? group : group + u'|' + QString::number(type);
}

// The objects of a page that belong to no row: its group picture and the objects
// numbered by the container.
bool IsPageObjectKey(const QString &key)
{
    if (key.compare(KXLayoutFile::GroupImageName, Qt::CaseInsensitive) == 0)
        return true;
    const QString &prefix = KXLayoutFile::ProjectObjPrefix;
    if (!key.startsWith(prefix, Qt::CaseInsensitive) || key.size() == prefix.size())
        return false;
    return std::all_of(key.begin() + prefix.size(), key.end(), [](QChar c) { return c.isDigit(); });
}

// Carries what the source layouts hold for the rows into the new layout file: every
// feature object of a row's point, from the page sections of every layout of the
// group the row had in its file, keyed and placed as the project will look for it by
// the SEQ name, group and point the row has now; and, with the first source that
// brings a group to its page, the page's own objects. The keys of a source section
// are carried in their order there (their drawing order); of two sources giving one
// key, the first wins.
class TObjectCarrier
{
public:
    void Add(const TKXCharRow &row, TSourceLayouts::TLayout &source)
    {
        const TKXRowOrigin &origin = row.Origin;
        const QString target = KXLayoutFile::FeatureObjName(row[cfSeqName], row[cfGroupName], row[cfPointName]);
        QStringList sourceKeys{
            KXLayoutFile::FeatureObjName(origin.SeqName, origin.GroupName, origin.PointName).toLower()};
        // The objects of a SEQ file are named after the file itself, whatever its
        // SEQNAME column says, and so were those of a project file until now.
        if (origin.FileBaseName != origin.SeqName)
            sourceKeys
                << KXLayoutFile::FeatureObjName(origin.FileBaseName, origin.GroupName, origin.PointName).toLower();
        for (size_t index : Route(source, row)) {
            for (const QString &key : sourceKeys) {
                QStringList &targets = m_sections[index].Keys[key];
                if (!targets.contains(target))
                    targets << target;
            }
        }
    }

    void Write(kx::TMemIniFile &layout) const
    {
        QSet<QString> written; // section and key, in lower case
        for (const TSourceSection &from : m_sections) {
            kx::TMemIniFile &source = from.Source->File;
            for (const QString &key : source.ReadSection(from.Section)) {
                QStringList targets = from.Keys.value(key.toLower());
                if (targets.isEmpty() && from.PageObjects && IsPageObjectKey(key))
                    targets << key;
                if (targets.isEmpty())
                    continue;
                const QString value = source.ReadString(from.Section, key, QString());
                const int type = from.Type >= 0 ? from.Type : KXGraphObjects::ObjTypeOfString(value);
                if (type < 0 && !IsFirstPage(from.TargetGroup))
                    continue; // no object string: no layout to put it in
                const QString section = PageSection(from.TargetGroup, type);
                for (const QString &target : targets) {
                    const QString id = section.toLower() + u'\n' + target.toLower();
                    if (written.contains(id))
                        continue;
                    written.insert(id);
                    try {
                        layout.WriteString(section, target, value);
                    } catch (const EKxIniWriteError &) {
                        // A name no layout file can hold ("]" in a group, "=" in a
                        // point): the project could not look the object up by it either.
                    }
                }
            }
        }
    }

private:
    struct TSourceSection
    {
        TSourceLayouts::TLayout *Source;
        QString Section;
        int Type; // -1: the first page's section, whose objects go by their own types
        QString TargetGroup;
        bool PageObjects;
        QHash<QString, QStringList> Keys; // source key in lower case -> target keys
    };

    // The page sections of the source that hold objects of the row's group as it was
    // named there (one for the first page, else one per layout), each with the group
    // the row has now; made once for each source, group there and group now.
    const std::vector<size_t> &Route(TSourceLayouts::TLayout &source, const TKXCharRow &row)
    {
        const QString &from = row.Origin.GroupName;
        const QString &to = row[cfGroupName];
        const QString id = source.File.FileName() + u'\n' + from + u'\n' + to;
        auto route = m_routes.constFind(id);
        if (route != m_routes.constEnd())
            return *route;
        // A page takes its own objects from one source: the first to bring its group.
        const QString pageSource = source.File.FileName() + u'\n' + from.toLower();
        auto owner = m_pageOwners.constFind(to.toLower());
        if (owner == m_pageOwners.constEnd())
            owner = m_pageOwners.insert(to.toLower(), pageSource);
        const bool pageObjects = !IsFirstPage(to) && !IsFirstPage(from) && *owner == pageSource;
        std::vector<size_t> sections;
        for (int type = 0; type < (IsFirstPage(from) ? 1 : LayoutGroupSections); ++type) {
            const QString section = PageSection(from, type);
            if (!source.Sections.contains(section.toLower()))
                continue;
            m_sections.push_back({&source, section, IsFirstPage(from) ? -1 : type, to, pageObjects, {}});
            sections.push_back(m_sections.size() - 1);
        }
        return *m_routes.insert(id, std::move(sections));
    }

    std::vector<TSourceSection> m_sections;
    QHash<QString, std::vector<size_t>> m_routes;
    QHash<QString, QString> m_pageOwners; // target group in lower case -> the source of its page objects
};

} // namespace

QString TKXProjectDoc::ProjectFileText(kx::TDateTime now) const
{
    TKXMseqKeywords keywords;
    keywords.FormatFile = Format;
    keywords.ProjectName = ProjectName;
    keywords.PickList = PickList;
    keywords.SEQFiles = FileFilter;
    keywords.Date = now;
    std::vector<TKXMseqRow> rows;
    rows.reserve(Table.Rows().size());
    for (const TKXCharRow &row : Table.Rows()) {
        TKXMseqRow out;
        for (int c = 0; c < KXProjectEditor::ProjectFieldCount; ++c)
            out[c] = row[KXProjectEditor::ProjectField(c)];
        rows.push_back(std::move(out));
    }
    QString text = KXProjectFile::MseqText(keywords, rows, Separator);
    if (!OtherKeywordLines.isEmpty()) {
        // Keyword lines the editor does not manage go after its own five, unchanged.
        int pos = 0;
        for (int line = 0; line < 5; ++line)
            pos = text.indexOf(QLatin1String("\r\n"), pos) + 2;
        text.insert(pos, OtherKeywordLines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    }
    return text;
}

void TKXProjectDoc::Save(const QString &path, kx::TDateTime now) const
{
    const QString text = ProjectFileText(now);
    const kx::TTextEncoding encoding =
        kx::FitsWindows1252(text) ? kx::TTextEncoding::Windows1252 : kx::TTextEncoding::Utf8Bom;
    const QByteArray bytes = kx::EncodeText(text, encoding);

    const QFileInfo info(path);
    kx::TMemIniFile layout(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".kxm"));
    layout.WriteInteger(KXLayoutFile::DefaultSection, KXLayoutFile::ScopeKey, 1);
    if (!KXMFile.trimmed().isEmpty()) {
        const QString front = FilePath(KXMFile.trimmed());
        if (QFileInfo(front).isFile() && QFileInfo(front) != QFileInfo(layout.FileName())) {
            kx::TMemIniFile source(front);
            CopySection(source, layout, KXProjectFile::FrontPageGroup);
            CopySection(source, layout, KXLayoutFile::HeaderSection);
        }
    }
    // Keys of older versions, named by the point or the label alone, from the layout
    // of the row's SEQ file; then the objects as the project names them.
    TSourceLayouts sources(*this);
    TObjectCarrier carrier;
    for (const TKXCharRow &row : Table.Rows()) {
        if (TSourceLayouts::TLayout *seqLayout = sources.Get(row[cfSeqName])) {
            if (!row[cfPointName].isEmpty() && seqLayout->Sections.contains(row[cfPointName].toLower()))
                CopySection(seqLayout->File, layout, row[cfPointName]);
            for (int i = 0; i < LayoutGroupSections; ++i) {
                const QString section = row[cfGroupName] + u'|' + QString::number(i);
                if (!seqLayout->Sections.contains(section.toLower()))
                    continue;
                CopyKey(seqLayout->File, layout, section, row[cfPointName]);
                CopyKey(seqLayout->File, layout, section, row[cfLabel]);
            }
        }
        if (TSourceLayouts::TLayout *origin = sources.Get(row.Origin.FileBaseName))
            carrier.Add(row, *origin);
    }
    carrier.Write(layout);

    kx::TKxSaveFile project(path);
    project.Write(bytes);
    layout.UpdateFile(); // throws; the project file is then dropped unwritten
    project.Commit();
}
