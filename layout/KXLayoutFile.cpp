/*
 * Reads and writes layout objects in ini files and on the clipboard. TLayoutFileBatch builds a
 * BatchScope of a TKxIniFile in place, so that writes made while it lives reach the file when it
 * ends; for any other kind of ini file it does nothing. Loading turns each key of a section into
 * an object and keeps the first write error rather than stopping. Saving opens one batch per
 * distinct file around all saves. Other helpers build section and key names from type numbers,
 * page numbers and prefixes.
 */
#include "layout/KXLayoutFile.h"

#include "core/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "layout/KXGraphObjects.h"

#include <algorithm>
#include <new>

namespace KXLayoutFile {

TLayoutFileBatch::TLayoutFileBatch(kx::TCustomIniFile *ini)
{
    // m_scope is storage that is constructed only for a TKxIniFile. m_active records whether the
    // destructor must end it.
    if (auto *file = dynamic_cast<kx::TKxIniFile *>(ini)) {
        new (&m_scope) kx::TKxIniFile::BatchScope(*file);
        m_active = true;
    }
}

TLayoutFileBatch::~TLayoutFileBatch() noexcept(false)
{
    if (m_active)
        m_scope.~BatchScope(); // writes the file; may raise
}

namespace {

bool sectionHoldsObjects(kx::TCustomIniFile &ini, const QString &section)
{
    // Reads every value of the section; a single object string among them is enough to keep the
    // section.
    const QStringList keys = ini.ReadSection(section);
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) {
        return KXGraphObjects::IsObjectString(ini.ReadString(section, key, QString()));
    });
}

// Runs `work` with a batch open on each of `files`; a batch that ends while an
// exception of an inner one is on its way writes its file and lets that exception
// pass.
template<class Work>
void withBatches(const std::vector<kx::TCustomIniFile *> &files, size_t index, Work &work)
{
    // The recursion nests one batch per file, so work runs with all of them open. The files are
    // written in reverse order as it unwinds.
    if (index == files.size()) {
        work();
        return;
    }
    const TLayoutFileBatch batch(files[index]);
    withBatches(files, index + 1, work);
}

} // namespace

// Scope 0 marks a default layout file; LoadFromIni turns it into scope 2.
void PrepareDefaultLayoutFile(kx::TCustomIniFile &ini) { ini.WriteInteger(DefaultSection, ScopeKey, 0); }

void PrepareProjectLayoutFile(kx::TCustomIniFile &ini)
{
    // The legacy sections holding no object string are erased and the scope is written, all in one
    // batch.
    const TLayoutFileBatch batch(&ini);
    for (const QString &section : LegacySections) {
        if (ini.SectionExists(section) && !sectionHoldsObjects(ini, section))
            ini.EraseSection(section);
    }
    // Scope 1 marks a project file; LoadFromIni turns it into scope 6.
    ini.WriteInteger(DefaultSection, ScopeKey, 1);
}

QString PageSectionName(int layout, int pageNo, const QString &groupName)
{
    // Empty for page numbers below 1 and for types without a class.
    if (pageNo < 1 || !KXGraphObjects::GraphObjClass(layout))
        return QString();
    const QString typeNumber = QString::number(layout);
    // Dashboard types get one section per type whatever the page: a dashboard type 12 gives
    // DashboardSectionPrefix followed by "12".
    if (KXGraphObjects::IsDashboardObjType(layout))
        return DashboardSectionPrefix + typeNumber;
    // Page 1 uses the group name alone. Later pages add the type, not the page: page 2 of type 3
    // in group "A" gives "A|3".
    return pageNo > 1 ? groupName + u'|' + typeNumber : groupName;
}

bool IsSafePageSectionName(const QString &name)
{
    // Compared trimmed and without regard to case, so spaces or capitals do not get a reserved
    // name past the check.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto same = [&](const QString &reserved) { return trimmed.compare(reserved, Qt::CaseInsensitive) == 0; };
    return !same(DefaultSection) && !same(HeaderSection) && std::none_of(LegacySections.begin(), LegacySections.end(), same);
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
    // The first three characters are skipped whatever they are: "abc12" gives 12. A name of three
    // characters or fewer, or one whose rest is not a number, gives 1.
    constexpr int prefixLength = 3;
    return KXLib::StrToIntDef(QStringView(name).sliced(std::min<qsizetype>(prefixLength, name.size())), 1);
}

void CheckKeyName(const QString &name)
{
    // The layout file's own rules decide; a probe document applies them.
    kx::TMemIniFile probe;
    // Writing to a throwaway in-memory file applies its key rules without touching any real file.
    probe.WriteString(HeaderSection, name, QString());
}

TLoadedObjects LoadSectionObjects(kx::TCustomIniFile &ini, const QString &section, uint32_t scope,
                                  TKXProject *project)
{
    TLoadedObjects loaded;
    // Two levels of catch. The inner one lets the remaining keys load after a write fails; the
    // outer one catches a failure raised when the batch ends and writes the file. Only the first
    // message is kept.
    try {
        const TLayoutFileBatch batch(&ini);
        const QStringList keys = ini.ReadSection(section);
        // Tells an empty section apart from one whose lines gave no objects.
        loaded.HadLines = !keys.isEmpty();
        for (const QString &key : keys) {
            try {
                if (auto obj = KXGraphObjects::CreateGraphObjFromIni(project, &ini, section, scope, key))
                    loaded.Objects.push_back(std::move(obj));
            } catch (const EKxIniWriteError &e) {
                if (loaded.WriteError.isEmpty())
                    loaded.WriteError = e.Message();
            }
        }
    } catch (const EKxIniWriteError &e) {
        if (loaded.WriteError.isEmpty())
            loaded.WriteError = e.Message();
    }
    return loaded;
}

void SaveObjects(const std::vector<TKXCustomObj *> &objects)
{
    std::vector<kx::TCustomIniFile *> files;
    // Each file is listed once, in the order first seen, so it gets exactly one batch.
    for (const TKXCustomObj *obj : objects) {
        if (obj->IniFile() && std::find(files.begin(), files.end(), obj->IniFile()) == files.end())
            files.push_back(obj->IniFile());
    }
    auto saveAll = [&] {
        for (TKXCustomObj *obj : objects)
            obj->SaveToIni();
    };
    withBatches(files, 0, saveAll);
}

QString ClipboardText(const std::vector<const TKXCustomObj *> &objects)
{
    QStringList lines;
    lines.reserve(qsizetype(objects.size()));
    for (const TKXCustomObj *obj : objects)
        lines.append(obj->PropsToString());
    // Lines are joined with CR LF; ClipboardLines splits on that as well as on a lone CR or LF.
    return lines.join(QStringLiteral("\r\n"));
}

QStringList ClipboardLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs up to i == n so that a last line without a break is taken, and empty lines are dropped.
    // For "a\r\n\nb": "a" is taken, the CR LF pair is skipped as one break, the next LF gives an
    // empty line that is dropped, and "b" is taken at the end.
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
        // Lines without a creatable type are skipped.
        if (auto obj = KXGraphObjects::CreateGraphObjFromString(project, line))
            objects.push_back(std::move(obj));
    }
    return objects;
}

} // namespace KXLayoutFile
