/*
 * Batches writes to INI layout files, prepares newly opened files, builds section and key names,
 * and moves layout objects between files and clipboard text. Preparing, loading and saving each
 * open their batches before the first write and commit them after the last. Loading records write
 * failures in its result. Saving throws the first one.
 */
#include "layout/objects/KXLayoutFile.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "layout/objects/KXGraphObjects.h"

#include <algorithm>

namespace KXLayoutFile {

TLayoutFileBatch::TLayoutFileBatch(kx::TCustomIniFile *ini)
{
    // Only a TKxIniFile gets a scope. For any other INI class, or a null pointer, m_scope stays
    // empty and Commit does nothing.
    if (auto *file = dynamic_cast<kx::TKxIniFile *>(ini))
        m_scope.emplace(*file);
}

void TLayoutFileBatch::Commit()
{
    if (m_scope)
        m_scope->Commit();
}

TLayoutFileBatches::TLayoutFileBatches(std::initializer_list<kx::TCustomIniFile *> files)
    : TLayoutFileBatches(std::vector<kx::TCustomIniFile *>(files))
{}

TLayoutFileBatches::TLayoutFileBatches(const std::vector<kx::TCustomIniFile *> &files)
{
    for (kx::TCustomIniFile *file : files) {
        // Null entries and files already listed are skipped, so each file has one batch and is
        // committed once.
        if (!file || std::find(m_files.begin(), m_files.end(), file) != m_files.end())
            continue;
        m_files.push_back(file);
        m_batches.push_back(std::make_unique<TLayoutFileBatch>(file));
    }
}

void TLayoutFileBatches::Commit()
{
    // Every batch is committed before the first failure is thrown, so one unwritable file does not
    // stop the others.
    std::vector<EKxIniWriteError> failures = CommitEach();
    if (!failures.empty())
        throw failures.front();
}

std::vector<EKxIniWriteError> TLayoutFileBatches::CommitEach()
{
    std::vector<EKxIniWriteError> failures;
    for (const auto &batch : m_batches) {
        try {
            batch->Commit();
        } catch (const EKxIniWriteError &e) {
            failures.push_back(e);
        }
    }
    return failures;
}

namespace {

// True when at least one key's value parses as an object string. A section without keys gives
// false.
bool sectionHoldsObjects(kx::TCustomIniFile &ini, const QString &section)
{
    const QStringList keys = ini.ReadSection(section);
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) {
        return KXGraphObjects::IsObjectString(ini.ReadString(section, key, QString()));
    });
}

} // namespace

void PrepareDefaultLayoutFile(kx::TCustomIniFile &ini) { ini.WriteInteger(DefaultSection, ScopeKey, 0); }

void PrepareProjectLayoutFile(kx::TCustomIniFile &ini)
{
    // Opened before the first erase, so the erasures and the Scope value reach the file in one
    // write.
    TLayoutFileBatch batch(&ini);
    for (const QString &section : LegacySections) {
        // A legacy-named section that holds any object string, for example a group named
        // TrendChart, is left in place.
        if (ini.SectionExists(section) && !sectionHoldsObjects(ini, section))
            ini.EraseSection(section);
    }
    ini.WriteInteger(DefaultSection, ScopeKey, 1);
    batch.Commit();
}

QString PageSectionName(int layout, int pageNo, const QString &groupName)
{
    // Example: for layout type 2 with a class and group "Doors", page 1 gives "Doors" and page 2
    // gives "Doors|2". A dashboard type gives the prefix plus its number on every page, because
    // that check comes before the page test.
    if (pageNo < 1 || !KXGraphObjects::GraphObjClass(layout))
        return QString();
    const QString typeNumber = QString::number(layout);
    if (KXGraphObjects::IsDashboardObjType(layout))
        return DashboardSectionPrefix + typeNumber;
    return pageNo > 1 ? groupName + u'|' + typeNumber : groupName;
}

bool IsSafePageSectionName(const QString &name)
{
    // Names are trimmed and compared without case, so " header " is rejected like "Header".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto same = [&](const QString &reserved) { return trimmed.compare(reserved, Qt::CaseInsensitive) == 0; };
    return !same(DefaultSection) && !same(HeaderSection)
           && std::none_of(LegacySections.begin(), LegacySections.end(), same);
}

QString FeatureObjName(const QString &seqName, const QString &groupName, const QString &featureName)
{
    return seqName + u'|' + groupName + u'|' + featureName;
}

QString NumberedObjName(bool projectSpecific, int number)
{
    return (projectSpecific ? ProjectObjPrefix : DefaultObjPrefix) + QString::number(number);
}

int ObjNameNumber(const QString &name)
{
    constexpr int prefixLength = 3;
    // The min keeps the slice in range for names shorter than the prefix. "Def7" gives 7, while
    // "Ob" slices to empty and gives the default 1.
    return KXLib::StrToIntDef(QStringView(name).sliced(std::min<qsizetype>(prefixLength, name.size())), 1);
}

void CheckKeyName(const QString &name)
{
    // The layout file's own rules decide; a probe document applies them.
    kx::TMemIniFile probe;
    // The probe is a throwaway in-memory document, so a rejected name raises before any real
    // layout file is touched.
    probe.WriteString(HeaderSection, name, QString());
}

TLoadedObjects LoadSectionObjects(kx::TCustomIniFile &ini, const QString &section, uint32_t scope, TKXProject *project)
{
    TLoadedObjects loaded;
    // Only the first write error is kept. Later ones are dropped, and loading goes on with the
    // next key.
    const auto keepFirst = [&](const EKxIniWriteError &e) {
        if (!loaded.WriteError)
            loaded.WriteError = e;
    };
    TLayoutFileBatch batch(&ini);
    const QStringList keys = ini.ReadSection(section);
    // Set from the raw keys, so it is true even when no key yields an object.
    loaded.HadLines = !keys.isEmpty();
    for (const QString &key : keys) {
        try {
            if (auto obj = KXGraphObjects::CreateGraphObjFromIni(project, &ini, section, scope, key))
                loaded.Objects.push_back(std::move(obj));
        } catch (const EKxIniWriteError &e) {
            keepFirst(e);
        }
    }
    try {
        // A failed commit is recorded like a per-key failure, so the objects built so far are
        // still returned.
        batch.Commit();
    } catch (const EKxIniWriteError &e) {
        keepFirst(e);
    }
    return loaded;
}

void SaveObjects(const std::vector<TKXCustomObj *> &objects)
{
    std::vector<kx::TCustomIniFile *> files;
    files.reserve(objects.size());
    for (const TKXCustomObj *obj : objects)
        files.push_back(obj->IniFile());
    // Batches are opened before any object saves, so every write lands inside one.
    TLayoutFileBatches batches(files);
    for (TKXCustomObj *obj : objects)
        obj->SaveToIni();
    batches.Commit();
}

QString ClipboardText(const std::vector<const TKXCustomObj *> &objects)
{
    QStringList lines;
    lines.reserve(qsizetype(objects.size()));
    for (const TKXCustomObj *obj : objects)
        lines.append(obj->PropsToString());
    // No separator follows the last line. An empty list gives an empty string.
    return lines.join(QStringLiteral("\r\n"));
}

QStringList ClipboardLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Running to i == n flushes a last line that has no terminator. Example "a\r\nb": at i=1 "a"
    // is added and the LF is skipped, start becomes 3, and at i=4 "b" is added. The i > start test
    // drops empty lines.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            lines.append(text.sliced(start, i - start));
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

std::vector<std::unique_ptr<TKXCustomObj>> ObjectsFromClipboardText(TKXProject *project, const QString &text)
{
    std::vector<std::unique_ptr<TKXCustomObj>> objects;
    for (const QString &line : ClipboardLines(text)) {
        if (auto obj = KXGraphObjects::CreateGraphObjFromString(project, line))
            objects.push_back(std::move(obj));
    }
    return objects;
}

} // namespace KXLayoutFile
