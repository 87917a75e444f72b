#pragma once
// Shared by the script fuzz targets: the program's script libraries with the routines
// that reach outside the process made harmless, so a fuzzed script neither creates
// folders and files, starts programs, waits on the network nor sends mail. Registered
// in place of the real ones (the registry keeps the first library of a name).
#include "script/engine/KxsRuntime.h"
#include "script/engine/KxsScope.h"
#include "script/libs/ScriptLibraries.h"
#include "script/libs/ZelLibLibrary.h"
#include "script/libs/ZelMailLib.h"
#include "script/libs/ZelWinLibrary.h"
#include "script/mail/MapiControl.h"

#include <initializer_list>

namespace kxfuzz {

inline void replaceRoutines(kxs::SymbolTable &scope, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        kxs::NativeRoutine *real = scope.findRoutine(QString::fromLatin1(name));
        kxs::NativeRoutine harmless = *real;
        harmless.Fn = [](kxs::Runtime &, kxs::ValueList &) { return kxs::Value(false); };
        scope.defineRoutine(std::move(harmless));
    }
}

class HarmlessZelLib : public kxs::TatZelLibLibrary
{
public:
    void init(kxs::SymbolTable &scope) override
    {
        TatZelLibLibrary::init(scope);
        replaceRoutines(scope, {"CheckDir", "IsDirectoryWriteable"});
    }
};

class HarmlessZelWin : public kxs::TatZelWinLibrary
{
public:
    void init(kxs::SymbolTable &scope) override
    {
        TatZelWinLibrary::init(scope);
        replaceRoutines(scope, {"ShellExec", "PingTCPPort", "WriteWindowPlacementToRegistry"});
    }
};

class HarmlessZelMail : public ZelMail::TatZelMailLibrary
{
public:
    void init(kxs::SymbolTable &scope) override
    {
        TatZelMailLibrary::init(scope);
        const kxs::Symbol *mail = scope.find(QStringLiteral("tzelemail"));
        mail->C->addMethod(QStringLiteral("Send"), 0, 0,
                           [](kxs::Runtime &, kxs::Instance &, kxs::ValueList &) { return kxs::Value(); });
    }
};

inline void registerHarmlessLibraries()
{
    // MAPISendMail runs its own steps but finds no mail program to start.
    static MapiControl::TMailProgramScope noMailProgram{MapiControl::TMailProgram(QString())};
    kxs::LibraryRegistry &registry = kxs::LibraryRegistry::instance();
    registry.registerLibrary(HarmlessZelLib::LibraryName(), [] { return std::make_unique<HarmlessZelLib>(); });
    registry.registerLibrary(HarmlessZelWin::LibraryName(), [] { return std::make_unique<HarmlessZelWin>(); });
    registry.registerLibrary(HarmlessZelMail::LibraryName(), [] { return std::make_unique<HarmlessZelMail>(); });
    kxs::RegisterScriptLibraries(); // the rest (LangLib)
}

} // namespace kxfuzz
