#pragma once
// The program's translated texts for scripts: KXMText and DictText over the text
// table, in the current language at the moment of each call.
#include "script/engine/KxsLibrary.h"

#include <QString>

#include <cstdint>

namespace LangLib {

enum TDictOption { doParentheses = 0, doEllipses = 1, doTrailingBlank = 2, doAngleBrackets = 3, doColon = 4 };

// The text of a text id in the current language; empty when the table has none.
QString KXMText(int id);
// KXMText, "[id]" when empty, then the options (bit n = option n) applied in their
// fixed order whatever order the caller named them in.
QString DictText(int id, std::uint8_t options = 0);

// The script library "LangLib".
class TLangLibLibrary : public kxs::ScriptLibrary
{
public:
    static QString LibraryName() { return QStringLiteral("LangLib"); }
    QString libraryName() const override { return LibraryName(); }
    void init(kxs::SymbolTable &scope) override;
};

} // namespace LangLib
