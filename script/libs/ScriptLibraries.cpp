#include "script/libs/ScriptLibraries.h"

#include "script/engine/KxsLibrary.h"
#include "script/libs/LangLib.h"

namespace kxs {

void RegisterScriptLibraries()
{
    LibraryRegistry &registry = LibraryRegistry::instance();
    // ZelLib, ZelWin and ZelMail register here, in this order, before LangLib.
    registry.registerLibrary(LangLib::TLangLibLibrary::LibraryName(),
                             [] { return std::make_unique<LangLib::TLangLibLibrary>(); });
}

} // namespace kxs
