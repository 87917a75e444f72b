#pragma once
// Layout files (.kxm) and the clipboard text of layout objects.
//
// A layout file is an INI file in which every layout object is one key whose value
// is its object string. Two are open at a time: Default.kxm in the project root,
// shared by all projects (and often by several stations), and the project's own
// layout file. Section "Default" holds "Scope": 0 in Default.kxm, 1 in a project
// file, written whenever the file is opened. Header and footer objects live in
// section "Header", the objects of a page in its page section (PageSectionName).
//
// Every write reaches the disk when its operation ends; the operations here write
// each file once (a batch), atomically. The INI class re-reads a file another
// station changed before it writes it, so shared files lose nobody's edits.
//
// The clipboard text of objects is their object strings, one per line, lines
// separated by CR LF, with no break after the last.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"

class TKXCustomObj;
class TKXProject;

namespace KXLayoutFile {

inline const QString DefaultLayoutFileName = QStringLiteral("Default.kxm");
inline const QString DefaultSection = QStringLiteral("Default");
inline const QString ScopeKey = QStringLiteral("Scope");
inline const QString HeaderSection = QStringLiteral("Header");
inline const QString DashboardSectionPrefix = QStringLiteral("Dashboard|");
// Sections of older program versions, erased when a project layout file is opened.
inline const QStringList LegacySections = {QStringLiteral("PointBox"), QStringLiteral("StatsTable"),
                                           QStringLiteral("TrendChart")};
inline const QString GroupImageName = QStringLiteral("GroupImage");
inline const QString ProjectObjPrefix = QStringLiteral("Obj");
inline const QString DefaultObjPrefix = QStringLiteral("Def");

// The writes made while it is open reach the disk once, when it is committed (for
// files on disk; other INI files are written on request anyway). Commit raises
// EKxIniWriteError when the file cannot be written. Left without Commit (an exception
// on its way), it writes what it can and raises nothing.
class TLayoutFileBatch
{
public:
    explicit TLayoutFileBatch(kx::TCustomIniFile *ini);
    TLayoutFileBatch(const TLayoutFileBatch &) = delete;
    TLayoutFileBatch &operator=(const TLayoutFileBatch &) = delete;

    void Commit();

private:
    std::optional<kx::TKxIniFile::BatchScope> m_scope;
};

// A batch on each of several layout files (null and repeated files are skipped), so
// that an operation that touches them writes each once.
class TLayoutFileBatches
{
public:
    explicit TLayoutFileBatches(std::initializer_list<kx::TCustomIniFile *> files);
    explicit TLayoutFileBatches(const std::vector<kx::TCustomIniFile *> &files);
    TLayoutFileBatches(const TLayoutFileBatches &) = delete;
    TLayoutFileBatches &operator=(const TLayoutFileBatches &) = delete;

    // Writes every file, also after one failed; raises the first failure.
    void Commit();
    // Writes every file; the failures, one per file that could not be written.
    std::vector<EKxIniWriteError> CommitEach();

private:
    std::vector<kx::TCustomIniFile *> m_files;
    std::vector<std::unique_ptr<TLayoutFileBatch>> m_batches;
};

// --- opening --------------------------------------------------------------------------------

// Marks an opened Default.kxm: "Default"/"Scope" := 0. Raises EKxIniWriteError
// when the file cannot be written (the caller goes on read-only).
void PrepareDefaultLayoutFile(kx::TCustomIniFile &ini);
// Prepares an opened project layout file: erases the sections of older versions
// and writes "Default"/"Scope" := 1, in one write. A legacy-named section that
// holds current objects is kept: it is the first page of a group of that name.
void PrepareProjectLayoutFile(kx::TCustomIniFile &ini);

// --- names ------------------------------------------------------------------------------------

// The section of a page in a layout of type `layout`: empty without a page (page
// number below 1) or for a type without class; "Dashboard|" and the type number for
// a dashboard layout, the same on every page; otherwise the group's name, followed
// on pages after the first by "|" and the type number (for example "Doors|2").
QString PageSectionName(int layout, int pageNo, const QString &groupName);
// False for a page-section name under which objects would be lost or mixed up: an
// empty one, or one that equals "Default", "Header" or a legacy section (a group of
// that name). The caller warns; the name stays what it is, for compatibility.
bool IsSafePageSectionName(const QString &name);
// The key of a feature object: "<SEQ name>|<group>|<feature>".
QString FeatureObjName(const QString &seqName, const QString &groupName, const QString &featureName);
// "Obj<n>" for an object of the project file, "Def<n>" for one of Default.kxm.
QString NumberedObjName(bool projectSpecific, int number);
// The number of a numbered name: all that follows the three-letter prefix read as
// an integer (so "Obj100000" gives 100000); 1 when that is no integer.
int ObjNameNumber(const QString &name);
// Raises EKxIniWriteError for a name that cannot be a key of a layout file (it
// could not be read back), before anything is written.
void CheckKeyName(const QString &name);

// --- loading and saving objects ------------------------------------------------------------

struct TLoadedObjects
{
    // In file order.
    std::vector<std::unique_ptr<TKXCustomObj>> Objects;
    // Whether the section had any key.
    bool HadLines = false;
    // Why the objects could not be written back; nothing when they were.
    std::optional<EKxIniWriteError> WriteError;
};

// Makes an object of every key of `section` whose value is an object string, with
// `scope`, in file order, and writes each back under its key at once (so the file
// holds every object in the running version, the keys in their order after the
// lines that are no objects); one write of the file. A file that cannot be written
// still gives its objects, with WriteError set.
TLoadedObjects LoadSectionObjects(kx::TCustomIniFile &ini, const QString &section, uint32_t scope, TKXProject *project);
// Every object stores itself in its own file and section, in the given order; each
// file is written once. Raises EKxIniWriteError when a file cannot be written.
void SaveObjects(const std::vector<TKXCustomObj *> &objects);

// --- clipboard text ---------------------------------------------------------------------------

QString ClipboardText(const std::vector<const TKXCustomObj *> &objects);
// The lines of a clipboard text from any program: CR LF, LF and CR all end a line;
// empty lines are left out.
QStringList ClipboardLines(const QString &text);
// The objects of a clipboard text; lines that are no object strings are skipped.
// The objects have no name, file or section yet.
std::vector<std::unique_ptr<TKXCustomObj>> ObjectsFromClipboardText(TKXProject *project, const QString &text);

} // namespace KXLayoutFile
