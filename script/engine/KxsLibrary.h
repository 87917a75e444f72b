#pragma once
// Script libraries: named bundles of routines, constants and types that a script
// imports with `uses`. The registry is filled once at program start by an explicit
// call (never by static initialisers, whose order is unspecified); an engine creates
// a library's instance only when a compiled script names it, matched without regard
// to ASCII letter case, and keeps it for its own life.
#include "script/engine/KxsScope.h"

#include <functional>
#include <memory>

namespace kxs {

class ScriptLibrary
{
public:
    virtual ~ScriptLibrary() = default;
    virtual QString libraryName() const = 0;
    // Defines the library's names in `scope`; they become plain global names of every
    // module that imports the library.
    virtual void init(SymbolTable &scope) = 0;
};

// One routine of a library as its table lists it. The wrapper reads the script's
// arguments by index, converts them, calls the routine and converts its result;
// the values it leaves at the `ByRef` indexes go back into the script's variables.
struct LibraryRoutine
{
    const char *Name;
    int MinArgs;
    int MaxArgs;
    const char *ParamText; // as editors show it; "" for none
    NativeFn Fn;
    const TypeInfo *Result = nullptr; // nullptr: a Variant
    bool IsFunction = true;
    std::vector<int> ByRef = {};
};
// `IsFunction` of a routine that gives no result.
inline constexpr bool kProcedure = false;
// Defines the table's routines in `scope`, in the table's order.
void DefineRoutines(SymbolTable &scope, const std::vector<LibraryRoutine> &routines);

using LibraryFactory = std::function<std::unique_ptr<ScriptLibrary>()>;

class LibraryRegistry
{
public:
    static LibraryRegistry &instance();
    // Adds a library; a second registration under the same name is ignored, so start-up
    // code may run twice (tests) without duplicates.
    void registerLibrary(const QString &name, LibraryFactory factory);
    // The factory of a library by name (ASCII case ignored), or an empty function.
    LibraryFactory find(const QString &name) const;
    QStringList names() const; // in registration order

private:
    std::vector<std::pair<QString, LibraryFactory>> m_entries;
};

} // namespace kxs
