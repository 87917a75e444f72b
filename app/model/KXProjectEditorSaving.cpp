// Saving the project file and its layout file. Both are built completely in memory and
// each replaces its file atomically; the project file is held back until the layout
// file is on disk, so a failure of either leaves the project file as it was.
#include "app/model/KXProjectEditorDoc.h"

#include "core/KXProjectFile.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxPath.h"
#include "core/platform/KxSaveFile.h"
#include "core/platform/KxTextFile.h"

#include <QFileInfo>
#include <QSet>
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
    layout.WriteInteger(QStringLiteral("Default"), QStringLiteral("Scope"), 1);
    if (!KXMFile.trimmed().isEmpty()) {
        const QString front = FilePath(KXMFile.trimmed());
        if (QFileInfo(front).isFile() && QFileInfo(front) != QFileInfo(layout.FileName())) {
            kx::TMemIniFile source(front);
            CopySection(source, layout, QStringLiteral("Front Page"));
            CopySection(source, layout, QStringLiteral("Header"));
        }
    }
    std::unique_ptr<kx::TMemIniFile> seqLayout;
    QSet<QString> seqSections; // lower-cased: most rows find nothing, so ask only where there is something
    bool first = true;
    QString previousSeq;
    for (const TKXCharRow &row : Table.Rows()) {
        if (first || row[cfSeqName] != previousSeq) {
            first = false;
            previousSeq = row[cfSeqName];
            const QString seqPath =
                row[cfSeqName].isEmpty() ? QString() : FilePath(row[cfSeqName] + QStringLiteral(".kxm"));
            seqLayout = QFileInfo(seqPath).isFile() ? std::make_unique<kx::TMemIniFile>(seqPath)
                                                    : std::make_unique<kx::TMemIniFile>();
            seqSections.clear();
            for (const QString &section : seqLayout->ReadSections())
                seqSections.insert(section.toLower());
        }
        if (seqSections.isEmpty())
            continue;
        if (!row[cfPointName].isEmpty() && seqSections.contains(row[cfPointName].toLower()))
            CopySection(*seqLayout, layout, row[cfPointName]);
        for (int i = 0; i < LayoutGroupSections; ++i) {
            const QString section = row[cfGroupName] + u'|' + QString::number(i);
            if (!seqSections.contains(section.toLower()))
                continue;
            CopyKey(*seqLayout, layout, section, row[cfPointName]);
            CopyKey(*seqLayout, layout, section, row[cfLabel]);
        }
    }

    kx::TKxSaveFile project(path);
    project.Write(bytes);
    layout.UpdateFile(); // throws; the project file is then dropped unwritten
    project.Commit();
}
