#pragma once
// The script library "ZelLib": the general helper library's routines as plain global
// routines of the importing script, the record TProductVersion and the colour
// constants. The wrappers convert the script's Variants to the routines' kinds and
// back; versions are plain record values, encodings their names.
#include "script/engine/KxsLibrary.h"

namespace kxs {

class TatZelLibLibrary : public ScriptLibrary
{
public:
    static QString LibraryName() { return QStringLiteral("ZelLib"); }
    QString libraryName() const override { return LibraryName(); }
    void init(SymbolTable &scope) override;
};

} // namespace kxs
