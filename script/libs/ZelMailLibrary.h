#pragma once
// The script library "ZelMail": the e-mail component TzelEMail as a script class
// (Create, its properties, Send, Free), the texts of SSL modes, SSL/TLS versions and
// TLS modes, the hand-over to the user's mail program, and DefaultSSLVersion.
#include "script/engine/KxsLibrary.h"

namespace kxs {

class TatZelMailLibrary : public ScriptLibrary
{
public:
    static QString LibraryName() { return QStringLiteral("ZelMail"); }
    QString libraryName() const override { return LibraryName(); }
    void init(SymbolTable &scope) override;
};

} // namespace kxs
