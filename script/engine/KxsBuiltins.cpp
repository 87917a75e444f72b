/*
 * Builds the classes every script engine shares: TObject, Exception with its descendants, and the
 * TStrings classes. They are built once, on first use, in one registry that keeps them in
 * definition order and indexes them by case-folded name. The Exception class gets a Message
 * property and two constructors, both backed by ExceptionInstance. The public helpers create
 * exception objects, read their message and class name, and raise a built-in exception by class
 * name as a ScriptException.
 */
#include "script/engine/KxsBuiltins.h"

#include "script/engine/KxsError.h"
#include "script/engine/KxsFormat.h"
#include "script/engine/KxsLexer.h"
#include "script/engine/KxsRuntime.h"

namespace kxs {

namespace {

// Owned holds the classes for the process's lifetime. All keeps insertion order, parents first.
// ByName maps the folded name, so lookups ignore ASCII case.
struct Registry
{
    std::vector<std::unique_ptr<ScriptClass>> Owned;
    std::vector<ScriptClass *> All;
    QHash<QString, ScriptClass *> ByName;

    // The parent must already be registered, since children take its pointer; a repeated name
    // replaces the earlier entry in ByName but stays in All.
    ScriptClass *add(const char *name, ScriptClass *parent)
    {
        auto cls = std::make_unique<ScriptClass>(QString::fromLatin1(name), parent);
        ScriptClass *p = cls.get();
        Owned.push_back(std::move(cls));
        All.push_back(p);
        ByName.insert(Fold(p->name()), p);
        return p;
    }
};

// Message reads and writes through this. An instance that is not an ExceptionInstance raises
// EInvalidCast as a script exception instead of failing silently.
ExceptionInstance &exceptionOf(Instance &self)
{
    auto *e = dynamic_cast<ExceptionInstance *>(&self);
    if (!e)
        Raise("EInvalidCast", QStringLiteral("Exception object expected"));
    return *e;
}

void defineException(ScriptClass *exception)
{
    exception->addProperty(
        QStringLiteral("Message"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(exceptionOf(self).Message); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) { exceptionOf(self).Message = v.toString(); });
    exception->addConstructor(QStringLiteral("Create"), 1, 1, [](Runtime &rt, ScriptClass &cls, ValueList &args) {
        return rt.newObject(cls, std::make_unique<ExceptionInstance>(args[0].toString()), true);
    });
    exception->addConstructor(QStringLiteral("CreateFmt"), 2, 2, [](Runtime &rt, ScriptClass &cls, ValueList &args) {
        ValueList items;
        // A second argument that is not an array, or has no array data, formats with no items.
        if (args[1].type() == VType::Array && args[1].arrayData())
            items = args[1].arrayData()->Items;
        return rt.newObject(cls, std::make_unique<ExceptionInstance>(Format(args[0].toString(), items)), true);
    });
}

Registry &registry()
{
    // Built on first call under the guarantees of a function-local static; the registry is never
    // deleted, so pointers from BuiltinClass stay valid until the process exits.
    static Registry *r = [] {
        auto *reg = new Registry; // lives for the process, like the classes of a compiled library
        ScriptClass *tobject = reg->add("TObject", nullptr);
        tobject->addConstructor(QStringLiteral("Create"), 0, 0, [](Runtime &rt, ScriptClass &cls, ValueList &) {
            return rt.newObject(cls, std::make_unique<Instance>(), true);
        });
        ScriptClass *exception = reg->add("Exception", tobject);
        defineException(exception);
        ScriptClass *convert = reg->add("EConvertError", exception);
        (void)convert;
        ScriptClass *math = reg->add("EMathError", exception);
        reg->add("EZeroDivide", math);
        reg->add("EOverflow", math);
        ScriptClass *intError = reg->add("EIntError", exception);
        reg->add("EDivByZero", intError);
        reg->add("ERangeError", intError);
        reg->add("EIntOverflow", intError);
        reg->add("EVariantError", exception);
        reg->add("EInvalidCast", exception);
        reg->add("EListError", exception);
        reg->add("EStringListError", exception);
        reg->add("EInOutError", exception);
        reg->add("EFOpenError", exception);
        reg->add("EFCreateError", exception);
        reg->add("EAccessViolation", exception);
        reg->add("EInvalidOperation", exception);
        reg->add("EInvalidArgument", exception);
        reg->add("EArgumentException", exception);
        reg->add("EOutOfMemory", exception);
        reg->add("EAbort", exception);
        reg->add("EAssertionFailed", exception);
        ScriptClass *tpersistent = reg->add("TPersistent", tobject);
        ScriptClass *tstrings = reg->add("TStrings", tpersistent);
        ScriptClass *tstringlist = reg->add("TStringList", tstrings);
        // The string-list classes get their members from another file, after their parents exist.
        DefineStringListClasses(tstrings, tstringlist);
        return reg;
    }();
    return *r;
}

} // namespace

ScriptClass *BuiltinClass(const QString &name) { return registry().ByName.value(Fold(name), nullptr); }

const std::vector<ScriptClass *> &BuiltinClasses() { return registry().All; }

Value MakeException(ScriptClass *cls, const QString &message)
{
    // A null class falls back to Exception, so Raise with an unknown class name still throws an
    // Exception.
    if (!cls)
        cls = BuiltinClass(QStringLiteral("Exception"));
    auto box = std::make_shared<ObjectBox>();
    box->Class = cls;
    box->Object = std::make_unique<ExceptionInstance>(message);
    box->ScriptOwned = true;
    return Value::object(std::move(box));
}

QString ExceptionMessage(const Value &exceptionObject)
{
    // Exception objects give their Message. For any other value the message is its text; if
    // converting to text throws, the type's name is used instead.
    if (exceptionObject.type() == VType::Object && exceptionObject.objectBox() && exceptionObject.objectBox()->Object)
        if (auto *e = dynamic_cast<ExceptionInstance *>(exceptionObject.objectBox()->Object.get()))
            return e->Message;
    try {
        return exceptionObject.toString();
    } catch (...) {
        return exceptionObject.typeName();
    }
}

QString ExceptionClassName(const Value &exceptionObject)
{
    // Non-objects report as "Exception", so a thrown plain value still has a class name.
    if (exceptionObject.type() == VType::Object && exceptionObject.objectBox())
        return exceptionObject.objectBox()->Class->name();
    return QStringLiteral("Exception");
}

void Raise(const char *className, const QString &message)
{
    ScriptClass *cls = BuiltinClass(QString::fromLatin1(className));
    throw ScriptException{MakeException(cls, message), SourcePos{}};
}

} // namespace kxs
