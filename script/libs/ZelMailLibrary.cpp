/*
 * Registers the ZelMail script library: a TzelEMail class whose Create wraps a new component in an
 * EMailInstance, plus routines for the SSL/TLS texts and MAPISendMail, plus the DefaultSSLVersion
 * constant. The class's properties are generated from the component's Qt meta-object, so the
 * script sees every property the component declares. Every property accessor and Send reach the
 * component through mailOf.
 */
#include "script/libs/ZelMailLibrary.h"

#include "script/engine/KxsRuntime.h"
#include "script/engine/KxsStringList.h"
#include "script/libs/LibArgs.h"
#include "script/mail/MapiControl.h"
#include "script/mail/ZelMail.h"

#include <QMetaProperty>

namespace kxs {

namespace {

using namespace libargs;
using VL = ValueList;

// A component a script made; it goes with the script object (Free, or the engine's end).
class EMailInstance : public Instance
{
public:
    kx::TzelEMail Mail;
};

// Gives back the component inside a script object. An instance not made by this class's Create
// raises EInvalidCast, so it never reaches a null pointer.
kx::TzelEMail &mailOf(Instance &self)
{
    auto *instance = dynamic_cast<EMailInstance *>(&self);
    if (!instance)
        Raise("EInvalidCast", QStringLiteral("TzelEMail object expected"));
    return instance->Mail;
}

// The component's properties as its meta-object lists them: texts and integers.
void defineProperties(ScriptClass &cls)
{
    const QMetaObject &meta = kx::TzelEMail::staticMetaObject;
    // Starting at propertyOffset skips the properties inherited from QObject, such as objectName,
    // so only those TzelEMail declares itself become script properties.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Any property that is not a QString is treated as an integer: it is read as 64 bits and
        // written through Int32 with the property's name.
        const bool isText = property.metaType().id() == QMetaType::QString;
        cls.addProperty(
            QString::fromLatin1(property.name()),
            [property, isText](Runtime &, Instance &self, const ValueList &) {
                const QVariant v = property.read(&mailOf(self));
                return isText ? Value(v.toString()) : Value(std::int64_t(v.toLongLong()));
            },
            [property, isText](Runtime &, Instance &self, const ValueList &, const Value &value) {
                const QVariant v = isText ? QVariant(value.toString()) : QVariant(Int32(value, property.name()));
                // The write goes through whatever WRITE accessor the component declares for the
                // property, so the component's own range checks apply.
                property.write(&mailOf(self), v);
            });
    }
}

void defineEMailClass(SymbolTable &scope)
{
    ScriptClass *cls = scope.defineClass(QStringLiteral("TzelEMail"));
    // The owner is accepted as the class library's constructors take one; the
    // component stays the script's, freed by Free or when the script engine ends.
    cls->addConstructor(QStringLiteral("Create"), 0, 1, [](Runtime &rt, ScriptClass &c, ValueList &args) {
        // The optional owner must be an object or nil. It is otherwise ignored, because the
        // instance is created without one.
        if (!args.empty() && !IsObjectOrNil(args[0]))
            ObjectExpected("AOwner", "TComponent");
        return rt.newObject(c, std::make_unique<EMailInstance>(), true);
    });
    defineProperties(*cls);
    cls->addMethod(QStringLiteral("Send"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        mailOf(self).Send();
        return Value();
    });
}

// Reads the five script arguments in order. For the attachments, nil passes a null list, any other
// non-object is an error, and an object is read as a string list whose Items are handed over.
unsigned mapiSendMail(VL &a)
{
    const qintptr handle = qintptr(a[0].toInt()); // a window handle elsewhere; read, not used
    const QString subject = a[1].toString(), body = a[2].toString(), recipients = a[3].toString();
    if (a[4].isNil())
        return MapiControl::MAPISendMail(handle, subject, body, recipients, nullptr);
    if (a[4].type() != VType::Object)
        ObjectExpected("AttachmentFileNames", "TStrings");
    const QStringList attachments = StringListOf(a[4]).Items;
    return MapiControl::MAPISendMail(handle, subject, body, recipients, &attachments);
}

} // namespace

void TatZelMailLibrary::init(SymbolTable &scope)
{
    defineEMailClass(scope);

    // Each entry becomes a routine taking exactly Args arguments. ParamText is its signature text,
    // and Result is a declared result type; only SSLVersionFromText sets one.
    struct Entry
    {
        const char *Name;
        int Args;
        const char *ParamText;
        NativeFn Fn;
        const TypeInfo *Result = nullptr;
    };
    const std::vector<Entry> entries = {
        {"GetSSLModesText", 0, "", [](Runtime &, VL &) { return Value(ZelMail::GetSSLModesText()); }},
        {"SSLModeFromText", 1, "Value: string", [](Runtime &, VL &a) { return Value(ZelMail::SSLModeFromText(a[0].toString())); }},
        {"SSLModeToText", 1, "SSLMode: TIdSSLMode",
         [](Runtime &, VL &a) { return Value(ZelMail::SSLModeToText(Int32(a[0], "SSLMode"))); }},
        {"GetSSLVersionsText", 0, "", [](Runtime &, VL &) { return Value(ZelMail::GetSSLVersionsText()); }},
        {"SSLVersionFromText", 1, "VersionName: string",
         [](Runtime &, VL &a) { return Value(ZelMail::SSLVersionFromText(a[0].toString())); }, types::integer()},
        {"SSLVersionToText", 1, "SSLVersion: Integer",
         [](Runtime &, VL &a) { return Value(ZelMail::SSLVersionToText(Int32(a[0], "SSLVersion"))); }},
        {"GetTLSModes", 0, "", [](Runtime &, VL &) { return Value(ZelMail::GetTLSModes()); }},
        {"TLSModeFromText", 1, "Value: string", [](Runtime &, VL &a) { return Value(ZelMail::TLSModeFromText(a[0].toString())); }},
        {"TLSModeToText", 1, "TLSMode: TIdUseTLS",
         [](Runtime &, VL &a) { return Value(ZelMail::TLSModeToText(Int32(a[0], "TLSMode"))); }},
        {"MAPISendMail", 5,
         "Handle: HWND; Subject: string; Body: string; Recipients: string; AttachmentFileNames: TStrings",
         [](Runtime &, VL &a) { return Value(std::int64_t(mapiSendMail(a))); }},
    };
    for (const Entry &e : entries) {
        // The same count is given as both minimum and maximum, so a call with fewer or more
        // arguments is refused.
        NativeRoutine &r = scope.defineRoutine(QString::fromLatin1(e.Name), e.Args, e.Args, e.Fn);
        r.ParamText = QString::fromLatin1(e.ParamText);
        r.ResultType = e.Result;
    }

    // The version index of "TLS 1.2".
    scope.defineConstant(QStringLiteral("DefaultSSLVersion"), Value(5));
}

} // namespace kxs
