#include "script/libs/ScriptLibraries.h"

#include "script/engine/KxsLibrary.h"
#include "script/libs/LangLib.h"
#include "script/libs/ZelLibLibrary.h"
#include "script/libs/ZelMailLib.h"
#include "script/libs/ZelWinLibrary.h"

namespace kxs {

void RegisterScriptLibraries()
{
    LibraryRegistry &registry = LibraryRegistry::instance();
    registry.registerLibrary(TatZelLibLibrary::LibraryName(), [] { return std::make_unique<TatZelLibLibrary>(); });
    registry.registerLibrary(TatZelWinLibrary::LibraryName(), [] { return std::make_unique<TatZelWinLibrary>(); });
    registry.registerLibrary(ZelMail::TatZelMailLibrary::LibraryName(),
                             [] { return std::make_unique<ZelMail::TatZelMailLibrary>(); });
    registry.registerLibrary(LangLib::TLangLibLibrary::LibraryName(),
                             [] { return std::make_unique<LangLib::TLangLibLibrary>(); });
}

} // namespace kxs
