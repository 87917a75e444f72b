#include "script/libs/ScriptLibraries.h"

#include "script/engine/KxsLibrary.h"
#include "script/libs/LangLib.h"
#include "script/libs/ZelMailLib.h"

namespace kxs {

void RegisterScriptLibraries()
{
    LibraryRegistry &registry = LibraryRegistry::instance();
    // ZelLib and ZelWin register here, in this order, before ZelMail.
    registry.registerLibrary(ZelMail::TatZelMailLibrary::LibraryName(),
                             [] { return std::make_unique<ZelMail::TatZelMailLibrary>(); });
    registry.registerLibrary(LangLib::TLangLibLibrary::LibraryName(),
                             [] { return std::make_unique<LangLib::TLangLibLibrary>(); });
}

} // namespace kxs
