/*
 * Keeps the process-wide list of named library factories and defines a library's routine table in
 * a scope. Names are compared after Fold, so "SysUtils" and "sysutils" name one entry, and every
 * lookup scans the entries in registration order.
 */
#include "script/engine/KxsLibrary.h"

#include "script/engine/KxsLexer.h"

namespace kxs {

void DefineRoutines(SymbolTable &scope, const std::vector<LibraryRoutine> &routines)
{
    for (const LibraryRoutine &e : routines) {
        // The table's Latin-1 texts become QStrings; the result type and by-reference indexes are
        // copied onto the routine defineRoutine gives back.
        NativeRoutine &r = scope.defineRoutine(QString::fromLatin1(e.Name), e.MinArgs, e.MaxArgs, e.Fn, e.IsFunction);
        r.ParamText = QString::fromLatin1(e.ParamText);
        r.ResultType = e.Result;
        r.ByRef = e.ByRef;
    }
}

LibraryRegistry &LibraryRegistry::instance()
{
    static LibraryRegistry registry;
    return registry;
}

void LibraryRegistry::registerLibrary(const QString &name, LibraryFactory factory)
{
    for (const auto &entry : m_entries)
        if (Fold(entry.first) == Fold(name))
            return;
    m_entries.emplace_back(name, std::move(factory));
}

LibraryFactory LibraryRegistry::find(const QString &name) const
{
    const QString folded = Fold(name);
    for (const auto &entry : m_entries)
        if (Fold(entry.first) == folded)
            return entry.second;
    return {};
}

QStringList LibraryRegistry::names() const
{
    QStringList out;
    for (const auto &entry : m_entries)
        out.append(entry.first);
    return out;
}

} // namespace kxs
