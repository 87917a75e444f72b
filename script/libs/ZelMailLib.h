#pragma once
// The script library "ZelMail": the e-mail component as the script class TzelEMail,
// the names of the SSL modes, SSL/TLS versions and TLS modes, MAPISendMail, and the
// constant DefaultSSLVersion.
#include "script/engine/KxsLibrary.h"

namespace ZelMail {

class TatZelMailLibrary : public kxs::ScriptLibrary
{
public:
    static QString LibraryName() { return QStringLiteral("ZelMail"); }
    QString libraryName() const override { return LibraryName(); }
    void init(kxs::SymbolTable &scope) override;
};

} // namespace ZelMail
