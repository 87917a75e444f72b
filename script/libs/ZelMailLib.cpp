// The script library "ZelMail".
#include "script/libs/ZelMailLib.h"

#include "script/engine/KxsRuntime.h"
#include "script/engine/KxsStringList.h"
#include "script/mail/MapiControl.h"
#include "script/mail/ZelMail.h"

#include <memory>

namespace ZelMail {

namespace {

// The version index of "TLS 1.2".
constexpr int DefaultSSLVersion = 5;

// A TzelEMail that a script created; it goes with the script's Free.
class EMailInstance : public kxs::Instance
{
public:
    // The mail object itself. It lives and dies with the script instance.
    kx::TzelEMail Mail;
};

// The cast holds because every property and the Send method that call this are added to the
// TzelEMail class, whose Create makes an EMailInstance.
kx::TzelEMail &mailOf(kxs::Instance &self) { return static_cast<EMailInstance &>(self).Mail; }

using TextGetter = QString (kx::TzelEMail::*)() const;
using TextSetter = void (kx::TzelEMail::*)(const QString &);

// One helper serves every text property through member-function pointers. The setter turns any
// script value into text.
void addTextProperty(kxs::ScriptClass &cls, const QString &name, TextGetter get, TextSetter set)
{
    cls.addProperty(
        name,
        [get](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &) {
            return kxs::Value((mailOf(self).*get)());
        },
        [set](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &, const kxs::Value &value) {
            (mailOf(self).*set)(value.toString());
        });
}

using IntGetter = int (kx::TzelEMail::*)() const;
using IntSetter = void (kx::TzelEMail::*)(int);

// The same as `addTextProperty` for integer properties, but the setter checks the range first.
void addIntegerProperty(kxs::ScriptClass &cls, const QString &name, IntGetter get, IntSetter set)
{
    cls.addProperty(
        name,
        [get](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &) {
            return kxs::Value((mailOf(self).*get)());
        },
        [set, name](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &, const kxs::Value &value) {
            // A value outside the 32-bit range raises EMailError naming the property, instead of
            // being truncated. For example, a Port of 4294967296 raises.
            const std::int64_t n = value.toInt();
            if (n < INT32_MIN || n > INT32_MAX)
                throw kx::EMailError(QStringLiteral("%1 is out of range for %2").arg(n).arg(name));
            (mailOf(self).*set)(int(n));
        });
}

void defineEMailClass(kxs::SymbolTable &scope)
{
    // The class is defined in the scope before its constructor, properties and method are added to
    // it.
    kxs::ScriptClass *cls = scope.defineClass(QStringLiteral("TzelEMail"));
    // The owner a script names takes no part here: the script frees what it made.
    cls->addConstructor(QStringLiteral("Create"), 1, 1, [](kxs::Runtime &rt, kxs::ScriptClass &c, kxs::ValueList &) {
        // Create takes exactly one argument, the owner, and makes a fresh TzelEMail in its own
        // instance on each call.
        return rt.newObject(c, std::make_unique<EMailInstance>(), true);
    });
    using M = kx::TzelEMail;
    // Port and SSLVersion are the integer properties. All other properties are texts.
    addTextProperty(*cls, QStringLiteral("Attachments"), &M::Attachments, &M::SetAttachments);
    addTextProperty(*cls, QStringLiteral("Body"), &M::Body, &M::SetBody);
    addTextProperty(*cls, QStringLiteral("CC"), &M::CC, &M::SetCC);
    addTextProperty(*cls, QStringLiteral("Host"), &M::Host, &M::SetHost);
    addTextProperty(*cls, QStringLiteral("Password"), &M::Password, &M::SetPassword);
    addIntegerProperty(*cls, QStringLiteral("Port"), &M::Port, &M::SetPort);
    addTextProperty(*cls, QStringLiteral("RecipientEMail"), &M::RecipientEMail, &M::SetRecipientEMail);
    addTextProperty(*cls, QStringLiteral("SenderEMail"), &M::SenderEMail, &M::SetSenderEMail);
    addTextProperty(*cls, QStringLiteral("SenderName"), &M::SenderName, &M::SetSenderName);
    addTextProperty(*cls, QStringLiteral("Subject"), &M::Subject, &M::SetSubject);
    addTextProperty(*cls, QStringLiteral("UserName"), &M::UserName, &M::SetUserName);
    addTextProperty(*cls, QStringLiteral("SSLCertFile"), &M::SSLCertFile, &M::SetSSLCertFile);
    addTextProperty(*cls, QStringLiteral("SSLKeyFile"), &M::SSLKeyFile, &M::SetSSLKeyFile);
    addTextProperty(*cls, QStringLiteral("SSLCAFile"), &M::SSLCAFile, &M::SetSSLCAFile);
    addIntegerProperty(*cls, QStringLiteral("SSLVersion"), &M::SSLVersion, &M::SetSSLVersion);
    // Send takes no arguments and returns an empty value.
    cls->addMethod(QStringLiteral("Send"), 0, 0, [](kxs::Runtime &, kxs::Instance &self, kxs::ValueList &) {
        mailOf(self).Send();
        return kxs::Value();
    });
}

// Turns a script value into an index for the ToText routines.
int indexArgument(const kxs::Value &v)
{
    const std::int64_t n = v.toInt();
    // Without this check, 4294967297 would truncate to 1 and name a real entry. Any value outside
    // the 32-bit range gives -1 instead.
    return n < INT32_MIN || n > INT32_MAX ? -1 : int(n); // out of range names nothing
}

kxs::Value mapiSendMail(kxs::Runtime &, kxs::ValueList &a)
{
    QStringList attachments;
    // A nil AttachmentFileNames passes a null pointer, so the call gets no list at all rather than
    // an empty one.
    const bool given = !a[4].isNil();
    if (given)
        attachments = kxs::StringListOf(a[4]).Items;
    // The handle is read as an integer, and the result is widened to a 64-bit script integer.
    return kxs::Value(std::int64_t(MapiControl::MAPISendMail(qintptr(a[0].toInt()), a[1].toString(), a[2].toString(),
                                                             a[3].toString(), given ? &attachments : nullptr)));
}

} // namespace

void TatZelMailLibrary::init(kxs::SymbolTable &scope)
{
    using kxs::Runtime;
    using kxs::Value;
    using VL = kxs::ValueList;
    // The TzelEMail class is defined before the routines, and the DefaultSSLVersion constant last.
    defineEMailClass(scope);
    const kxs::TypeInfo *text = kxs::types::string();
    const kxs::TypeInfo *integer = kxs::types::integer();
    kxs::DefineRoutines(
        scope, {
                   {"GetSSLModesText", 0, 0, "", [](Runtime &, VL &) { return Value(GetSSLModesText()); }, text},
                   {"SSLModeFromText", 1, 1, "Value: string",
                    [](Runtime &, VL &a) { return Value(SSLModeFromText(a[0].toString())); }, integer},
                   {"SSLModeToText", 1, 1, "SSLMode: TIdSSLMode",
                    [](Runtime &, VL &a) { return Value(SSLModeToText(indexArgument(a[0]))); }, text},
                   {"GetSSLVersionsText", 0, 0, "", [](Runtime &, VL &) { return Value(GetSSLVersionsText()); }, text},
                   {"SSLVersionFromText", 1, 1, "VersionName: string",
                    [](Runtime &, VL &a) { return Value(SSLVersionFromText(a[0].toString())); }, integer},
                   {"SSLVersionToText", 1, 1, "SSLVersion: Integer",
                    [](Runtime &, VL &a) { return Value(SSLVersionToText(indexArgument(a[0]))); }, text},
                   {"GetTLSModes", 0, 0, "", [](Runtime &, VL &) { return Value(GetTLSModes()); }, text},
                   {"TLSModeFromText", 1, 1, "Value: string",
                    [](Runtime &, VL &a) { return Value(TLSModeFromText(a[0].toString())); }, integer},
                   {"TLSModeToText", 1, 1, "TLSMode: TIdUseTLS",
                    [](Runtime &, VL &a) { return Value(TLSModeToText(indexArgument(a[0]))); }, text},
                   {"MAPISendMail", 5, 5,
                    "Handle: HWND; Subject: string; Body: string; Recipients: string; AttachmentFileNames: TStrings",
                    mapiSendMail, integer},
               });
    // Scripts read the default TLS version index through this constant rather than writing the
    // number themselves.
    scope.defineConstant(QStringLiteral("DefaultSSLVersion"), kxs::Value(DefaultSSLVersion));
}

} // namespace ZelMail
