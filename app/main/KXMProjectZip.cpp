/*
 * Packs the loaded project, its layout files and the station's settings file into one ZIP archive,
 * and unpacks such an archive again. Export hands each file to kx::TKxZipWriter in a fixed order,
 * writes the archive with Commit, then logs every file the writer refused. Import works on a
 * reader that is already open. EntryNames lists what the reader holds, ImportQuestion builds the
 * question shown before unpacking, and ImportArchive sends each entry to the data folder or the
 * project folder, as IsMeasurementEntry decides.
 */
#include "app/main/KXMProjectZip.h"

#include "app/settings/KXMApp.h"
#include "core/common/KXLibFiles.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxZip.h"
#include "core/platform/KxZipReader.h"
#include "layout/render/KXReport.h"


namespace KXMProjectZip {

namespace {

// The extension of an entry's file name with its dot; empty without one.
QString EntryExtension(const QString &entryName)
{
    QString name = entryName;
    // Backslashes become slashes, so the folder part is cut off whichever separator the entry
    // uses. A dot in a folder name then never counts: "a.d\\file" gives an empty extension, and
    // "sub/b.kxm" gives ".kxm".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

TExportResult ExportProject(const TKXMApp &app, const QString &archivePath)
{
    kx::TKxZipWriter zip(archivePath);
    // Entries are packed in call order, and the result lists them in that order.
    app.Project().AddToZipFile(zip);
    KXLib::AddFileToZip(zip, app.Report().KXMFileName());
    KXLib::AddFileToZip(zip, app.Report().DefaultFileName());
    QString stationIni;
    // The station's settings file is added only when FindClientIni finds one.
    if (app.FindClientIni(stationIni))
        KXLib::AddFileToZip(zip, stationIni);
    // Nothing is written before this point; the skipped list is read only after the commit.
    zip.Commit();
    for (const QString &file : zip.SkippedFiles())
        KXConst::AddLog(QStringLiteral("File not exported"),
                        file + QStringLiteral(": the archive holds a file of that name already"));
    return {zip.EntryNames(), zip.SkippedFiles()};
}

QString ImportQuestion(const QStringList &entryNames)
{
    // The text starts with the language's "Save" text and a colon. With entries "a.kxm", "b.kxm",
    // "c.kx" and "m.txt", the extensions " *.kxm *.kx" follow.
    QString question = ZelLang::LangText(ZelLang::txtSave) + u':';
    // Each extension once, compared whole: "*.kx" is another than "*.kxm".
    QStringList named;
    for (const QString &name : entryNames) {
        // Measurement files go to the data folder, not to the folder the question asks about.
        if (IsMeasurementEntry(name))
            continue;
        const QString extension = EntryExtension(name);
        if (extension.isEmpty() || named.contains(extension))
            continue;
        named.append(extension);
        question += QStringLiteral(" *") + extension;
    }
    return question;
}

// The comparison is case-sensitive, so "A.TXT" goes to the project folder.
bool IsMeasurementEntry(const QString &entryName) { return entryName.endsWith(QStringLiteral(".txt")); }

QStringList EntryNames(const kx::TKxZipReader &archive)
{
    QStringList names;
    for (const kx::TKxZipEntry &entry : archive.Entries())
        names.append(entry.Name);
    return names;
}

QString SkippedMessage(const QStringList &skipped, int maxLines)
{
    QString text = QStringLiteral("%1 entries of the archive were not unpacked:").arg(skipped.size());
    // With 25 skipped entries and maxLines 20, the text lists 20 names and then "... and 5 more".
    // Lines are joined with CRLF.
    for (int i = 0; i < skipped.size() && i < maxLines; ++i)
        text += QStringLiteral("\r\n") + skipped[i];
    if (skipped.size() > maxLines)
        text += QStringLiteral("\r\n... and %1 more (see the session log).").arg(skipped.size() - maxLines);
    return text;
}

TImportResult ImportArchive(kx::TKxZipReader &reader, const QString &projectDir, const QString &dataDir)
{
    TImportResult result;
    result.Written = reader.Extract(
        [&](const kx::TKxZipEntry &entry) { return IsMeasurementEntry(entry.Name) ? dataDir : projectDir; });
    result.Skipped = reader.Skipped();
    for (const QString &skipped : result.Skipped)
        KXConst::AddLog(QStringLiteral("File not imported"), skipped);
    return result;
}

} // namespace KXMProjectZip
