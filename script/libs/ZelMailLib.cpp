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
    kx::TzelEMail Mail;
};

kx::TzelEMail &mailOf(kxs::Instance &self) { return static_cast<EMailInstance &>(self).Mail; }

using TextGetter = QString (kx::TzelEMail::*)() const;
using TextSetter = void (kx::TzelEMail::*)(const QString &);

void addTextProperty(kxs::ScriptClass &cls, const QString &name, TextGetter get, TextSetter set)
{
    cls.addProperty(
        name, [get](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &) { return kxs::Value((mailOf(self).*get)()); },
        [set](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &, const kxs::Value &value) {
            (mailOf(self).*set)(value.toString());
        });
}

using IntGetter = int (kx::TzelEMail::*)() const;
using IntSetter = void (kx::TzelEMail::*)(int);

void addIntegerProperty(kxs::ScriptClass &cls, const QString &name, IntGetter get, IntSetter set)
{
    cls.addProperty(
        name, [get](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &) { return kxs::Value((mailOf(self).*get)()); },
        [set, name](kxs::Runtime &, kxs::Instance &self, const kxs::ValueList &, const kxs::Value &value) {
            const std::int64_t n = value.toInt();
            if (n < INT32_MIN || n > INT32_MAX)
                throw kx::EMailError(QStringLiteral("%1 is out of range for %2").arg(n).arg(name));
            (mailOf(self).*set)(int(n));
        });
}

void defineEMailClass(kxs::SymbolTable &scope)
{
    kxs::ScriptClass *cls = scope.defineClass(QStringLiteral("TzelEMail"));
    // The owner a script names takes no part here: the script frees what it made.
    cls->addConstructor(QStringLiteral("Create"), 1, 1, [](kxs::Runtime &rt, kxs::ScriptClass &c, kxs::ValueList &) {
        return rt.newObject(c, std::make_unique<EMailInstance>(), true);
    });
    using M = kx::TzelEMail;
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
    cls->addMethod(QStringLiteral("Send"), 0, 0, [](kxs::Runtime &, kxs::Instance &self, kxs::ValueList &) {
        mailOf(self).Send();
        return kxs::Value();
    });
}

kxs::NativeRoutine &defineText(kxs::SymbolTable &scope, const QString &name, int args, const QString &paramText,
                               kxs::NativeFn fn, const kxs::TypeInfo *result)
{
    kxs::NativeRoutine &routine = scope.defineRoutine(name, args, args, std::move(fn));
    routine.ParamText = paramText;
    routine.ResultType = result;
    return routine;
}

int indexArgument(const kxs::Value &v)
{
    const std::int64_t n = v.toInt();
    return n < INT32_MIN || n > INT32_MAX ? -1 : int(n); // out of range names nothing
}

} // namespace

void TatZelMailLibrary::init(kxs::SymbolTable &scope)
{
    defineEMailClass(scope);

    const kxs::TypeInfo *text = kxs::types::string();
    const kxs::TypeInfo *integer = kxs::types::integer();
    defineText(scope, QStringLiteral("GetSSLModesText"), 0, QString(),
               [](kxs::Runtime &, kxs::ValueList &) { return kxs::Value(GetSSLModesText()); }, text);
    defineText(scope, QStringLiteral("SSLModeFromText"), 1, QStringLiteral("Value: string"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(SSLModeFromText(a[0].toString())); }, integer);
    defineText(scope, QStringLiteral("SSLModeToText"), 1, QStringLiteral("SSLMode: TIdSSLMode"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(SSLModeToText(indexArgument(a[0]))); }, text);
    defineText(scope, QStringLiteral("GetSSLVersionsText"), 0, QString(),
               [](kxs::Runtime &, kxs::ValueList &) { return kxs::Value(GetSSLVersionsText()); }, text);
    defineText(scope, QStringLiteral("SSLVersionFromText"), 1, QStringLiteral("VersionName: string"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(SSLVersionFromText(a[0].toString())); },
               integer);
    defineText(scope, QStringLiteral("SSLVersionToText"), 1, QStringLiteral("SSLVersion: Integer"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(SSLVersionToText(indexArgument(a[0]))); },
               text);
    defineText(scope, QStringLiteral("GetTLSModes"), 0, QString(),
               [](kxs::Runtime &, kxs::ValueList &) { return kxs::Value(GetTLSModes()); }, text);
    defineText(scope, QStringLiteral("TLSModeFromText"), 1, QStringLiteral("Value: string"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(TLSModeFromText(a[0].toString())); }, integer);
    defineText(scope, QStringLiteral("TLSModeToText"), 1, QStringLiteral("TLSMode: TIdUseTLS"),
               [](kxs::Runtime &, kxs::ValueList &a) { return kxs::Value(TLSModeToText(indexArgument(a[0]))); }, text);
    defineText(
        scope, QStringLiteral("MAPISendMail"), 5,
        QStringLiteral("Handle: HWND; Subject: string; Body: string; Recipients: string; AttachmentFileNames: TStrings"),
        [](kxs::Runtime &, kxs::ValueList &a) {
            QStringList attachments;
            const bool given = !a[4].isNil();
            if (given)
                attachments = kxs::StringListOf(a[4]).Items;
            return kxs::Value(std::int64_t(MapiControl::MAPISendMail(qintptr(a[0].toInt()), a[1].toString(),
                                                                     a[2].toString(), a[3].toString(),
                                                                     given ? &attachments : nullptr)));
        },
        integer);

    scope.defineConstant(QStringLiteral("DefaultSSLVersion"), kxs::Value(DefaultSSLVersion));
}

} // namespace ZelMail
