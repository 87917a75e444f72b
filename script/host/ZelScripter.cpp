/*
 * Lets scripts drive a Qt window. The host wraps each QObject in a script class picked by its Qt
 * type, registers the window and its named descendants as script globals, and routes Qt signals to
 * script event handlers. Facades defines the fixed classes (TComponent, TControl, TForm and the
 * rest) once per host, on first need. It also keeps the handler table and the signal connections,
 * both keyed by object and event name. Loading source, setting source and BeforeCompile each run
 * PrepareFormScope, which drops the previous compile's connections and handlers and re-adds Self,
 * Scripter and the controls. Classes for other QObject types are built from their meta-objects.
 */
#include "script/host/ZelScripter.h"

#include "script/engine/KxsLexer.h"
#include "script/engine/KxsRuntime.h"
#include "script/host/ZelQtBridge.h"
#include "script/host/ZelWinForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

using kxs::Instance;
using kxs::Runtime;
using kxs::ScriptClass;
using kxs::Value;
using kxs::ValueList;
using ZelQtBridge::ObjectOf;
using ZelQtBridge::TQObjectInstance;

// The classes scripts know the window's objects by, and the event handlers scripts
// have assigned (by object and event), which hold method references of the compiled
// script and are dropped when it is compiled again.
struct TzelFormScripter::Facades
{
    explicit Facades(TzelFormScripter &host) : Host(host) {}
    // Defines the classes in `scope`, each by its own routine, parents first.
    void DefineAll(kxs::SymbolTable &scope);

    TzelFormScripter &Host;
    ScriptClass *Component = nullptr;
    ScriptClass *Control = nullptr;
    ScriptClass *Form = nullptr;
    ScriptClass *Button = nullptr;
    ScriptClass *MenuItem = nullptr;
    ScriptClass *Panel = nullptr;
    ScriptClass *Label = nullptr;
    ScriptClass *Edit = nullptr;
    ScriptClass *ComboBox = nullptr;
    ScriptClass *Memo = nullptr;
    ScriptClass *Timer = nullptr;
    ScriptClass *PageControl = nullptr;
    ScriptClass *Scripter = nullptr;
    // The handler each object and event name holds. The event property's getter reads it, and
    // BindEvent's slot looks it up each time the signal fires.
    QHash<QPair<const QObject *, QString>, Value> Handlers;
    // One connection per object and event. An entry also tells BindEvent the pair is already
    // connected; the destructor and PrepareFormScope disconnect each one.
    QHash<QPair<const QObject *, QString>, QMetaObject::Connection> Connections;
    // The receiver of every connection the host makes: going with the host, it takes
    // them all along, so no signal reaches a host that is gone.
    QObject Context;

private:
    Value Wrap(QObject *o) { return Host.WrapObject(o); }
    template <typename Signal, typename Sender>
    void BindEvent(QObject *o, const QString &event, Signal signal, Sender *sender);
    void AddEventProperty(ScriptClass *cls, const QString &name, std::function<void(QObject *)> bind);
    void DefineComponent(kxs::SymbolTable &scope);
    void DefineControl(kxs::SymbolTable &scope);
    void DefineWindows(kxs::SymbolTable &scope);
    void DefineEdits(kxs::SymbolTable &scope);
    void DefineButton(kxs::SymbolTable &scope);
    void DefineMenuItem(kxs::SymbolTable &scope);
    void DefineTimer(kxs::SymbolTable &scope);
    void DefinePageControl(kxs::SymbolTable &scope);
    void DefineScripter(kxs::SymbolTable &scope);
};

namespace {

// The action a menu item stands for: a menu's own action, or the action itself.
QAction *ActionOf(QObject *object)
{
    // A QMenu stands for its menuAction, so captions, visibility and checks of submenus all go
    // through a QAction.
    if (auto *menu = qobject_cast<QMenu *>(object))
        return menu->menuAction();
    return qobject_cast<QAction *>(object);
}

// The menu whose items a menu item holds: the menu itself, or an action's submenu. It is nullptr
// for a plain action, so Count reads 0.
QMenu *MenuOf(QObject *object)
{
    if (auto *menu = qobject_cast<QMenu *>(object))
        return menu;
    if (auto *action = qobject_cast<QAction *>(object))
        return action->menu();
    return nullptr;
}

bool IsIdentifier(const QString &name)
{
    // Empty names and Qt's own qt_ names are never registered as script globals.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        // A digit passes only after the first character, so "Button1" passes and "1Button" fails.
        // Letters outside ASCII fail too.
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

QString CaptionOf(QObject *o)
{
    // Tried in this order: actions and menus, buttons, labels, group boxes, top-level windows.
    // Anything else reads a dynamic "Caption" property, which is empty until set.
    if (QAction *a = ActionOf(o))
        return a->text();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        return w->windowTitle();
    return o->property("Caption").toString();
}

void SetCaptionOf(QObject *o, const QString &text)
{
    // A menu is matched before the action branch, so its own title is set rather than only its
    // action's text.
    if (auto *menu = qobject_cast<QMenu *>(o))
        menu->setTitle(text);
    else if (QAction *a = ActionOf(o))
        a->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(text);
    else if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        w->setWindowTitle(text);
    else
        o->setProperty("Caption", text);
}

QString TextOf(QObject *o)
{
    // Edit-like widgets give their content; anything else falls back to the caption, so Text on a
    // button reads its caption.
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(o))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(o))
        return m->toPlainText();
    if (auto *m = qobject_cast<QTextEdit *>(o))
        return m->toPlainText();
    return CaptionOf(o);
}

void SetTextOf(QObject *o, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(o))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(o))
        c->setCurrentText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(o))
        m->setPlainText(text);
    else if (auto *m = qobject_cast<QTextEdit *>(o))
        m->setPlainText(text);
    else
        SetCaptionOf(o, text);
}

bool VisibleOf(QObject *o)
{
    if (QAction *a = ActionOf(o))
        return a->isVisible();
    // isVisibleTo the parent gives the visibility the control would have once its parent shows. A
    // control on a hidden form therefore reads true unless it is hidden itself.
    if (auto *w = qobject_cast<QWidget *>(o))
        return w->isVisibleTo(w->parentWidget() ? w->parentWidget() : w) && !w->isHidden();
    // Objects that are neither an action nor a widget, such as timers, read as invisible.
    return false;
}

void SetVisibleOf(QObject *o, bool visible)
{
    if (QAction *a = ActionOf(o))
        a->setVisible(visible);
    else if (auto *w = qobject_cast<QWidget *>(o))
        w->setVisible(visible);
}

QWidget *WidgetOf(Instance &self)
{
    // Geometry, focus and painting need a widget; any other object raises EInvalidOperation naming
    // the object.
    auto *w = qobject_cast<QWidget *>(ObjectOf(self));
    if (!w)
        kxs::Raise("EInvalidOperation", QStringLiteral("%1 is no control").arg(ObjectOf(self)->objectName()));
    return w;
}

// A component's components: its direct children that carry a name, as the
// class library's ownership list would hold them.
QObjectList ComponentsOf(QObject *o)
{
    QObjectList list;
    // Only direct children count, and unnamed ones such as layouts are left out, so Components
    // indices skip them.
    for (QObject *child : o->children())
        if (!child->objectName().isEmpty())
            list << child;
    return list;
}

QObject *FindNamed(QObject *root, const QString &name)
{
    // Depth-first and without case: each child is tested before its own subtree, so the first
    // match in child order wins. The result is nullptr when nothing matches.
    for (QObject *child : root->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
        if (QObject *deeper = FindNamed(child, name))
            return deeper;
    }
    return nullptr;
}

// The routines of the "Menus" library. Shortcuts travel as their texts ("Ctrl+F5").
void DefineMenusRoutines(kxs::SymbolTable &scope)
{
    // The text is passed through QKeySequence, which parses a shortcut such as "Ctrl+F5" and gives
    // back Qt's portable text form.
    scope.defineRoutine(QStringLiteral("ShortCutToText"), 1, 1,
                        [](Runtime &, ValueList &a) { return Value(QKeySequence(a[0].toString()).toString()); });
    scope.defineRoutine(QStringLiteral("TextToShortCut"), 1, 1,
                        [](Runtime &, ValueList &a) { return Value(QKeySequence(a[0].toString()).toString()); });
}

// Registered under the name "Menus", so its init defines the shortcut routines in the scope it is
// given.
class TMenusLibrary : public kxs::ScriptLibrary
{
public:
    QString libraryName() const override { return QStringLiteral("Menus"); }
    void init(kxs::SymbolTable &scope) override { DefineMenusRoutines(scope); }
};

} // namespace

TzelFormScripter::TzelFormScripter(QWidget *owner) : m_facades(std::make_unique<Facades>(*this))
{
    // A child widget is replaced by its top-level window, and a missing owner by the active
    // window. The active window may be nullptr when none is active.
    if (!owner || !owner->isWindow())
        owner = owner ? owner->window() : QApplication::activeWindow();
    m_owner = owner;
    // Units are looked for where the program was started, beside the program, in its
    // "Script" folder, then in the folders the program adds (its script folder).
    const QString appDir = QCoreApplication::applicationDirPath();
    setSearchPath({QDir::currentPath(), appDir, appDir + QStringLiteral("/Script")});
    // Each compile reruns PrepareFormScope, so handlers bound to an earlier compiled script never
    // outlive it.
    BeforeCompile = [this](kxs::Engine &) { PrepareFormScope(); };
    // Scripts written for the window name the menu library in their uses clause.
    kxs::LibraryRegistry::instance().registerLibrary(QStringLiteral("Menus"),
                                                     [] { return std::make_unique<TMenusLibrary>(); });
    // Which script values are windows only the host can tell: it tells the library
    // "ZelWin", whose placement routines take forms. Stateless, so any host may.
    kxs::SetZelWinObjects(ZelWinForms::Objects());
}

TzelFormScripter::~TzelFormScripter()
{
    // Every connection made by BindEvent is cut before the host's members go.
    for (const QMetaObject::Connection &c : std::as_const(m_facades->Connections))
        QObject::disconnect(c);
}

void TzelFormScripter::LoadScriptFile(const QString &path)
{
    loadFile(path);
    // The scope is refreshed after loading so Self, Scripter and the controls exist for the new
    // source.
    PrepareFormScope();
}

void TzelFormScripter::SetScriptSource(const QString &text, const QString &fileName)
{
    setSource(text, fileName);
    PrepareFormScope();
}

bool TzelFormScripter::ExistsScriptRoutine(const QString &name)
{
    // With no source there is nothing to search, so the lookup is skipped.
    if (source().isEmpty())
        return false;
    return routineExists(name);
}

Value TzelFormScripter::ExecuteMethod(const QString &name, const ValueList &params)
{
    // While a script has set Debugging, calls from the host return an empty value without running
    // anything.
    if (!ExistsScriptRoutine(name) || m_debugging)
        return Value();
    // A by-reference value hands over what it refers to now.
    ValueList args;
    args.reserve(params.size());
    for (const Value &p : params)
        args.push_back(p.type() == kxs::VType::Ref && p.refTarget() ? *p.refTarget() : p);
    return call(name, std::move(args));
}

kxs::NativeRoutine &TzelFormScripter::DefineMethod(const QString &name, int minArgs, int maxArgs, HostRoutine fn,
                                                   bool isFunction)
{
    // The runtime argument is dropped, so host routines see only the argument list.
    return host().defineRoutine(
        name, minArgs, maxArgs, [fn = std::move(fn)](Runtime &, ValueList &args) { return fn(args); }, isFunction);
}

// The object is wrapped as non-owning, so its lifetime stays with the host.
void TzelFormScripter::AddObject(const QString &name, QObject *object) { host().addObject(name, WrapObject(object)); }

ScriptClass *TzelFormScripter::DefineClassByMetaObject(const QMetaObject &meta)
{
    // Each meta-object is turned into a class only once; later requests get the cached class.
    if (ScriptClass *known = m_metaClasses.value(&meta))
        return known;
    // Facades come first so that TComponent exists as the root parent.
    DefineFacades();
    ScriptClass *parent = m_facades->Component;
    // Qt superclasses are defined first, recursively, so script inheritance mirrors the Qt
    // hierarchy. QObject itself maps to TComponent.
    if (meta.superClass() && meta.superClass() != &QObject::staticMetaObject)
        parent = DefineClassByMetaObject(*meta.superClass());
    // Scripts know a class by its own name, without the namespace it lives in.
    const QString className = QString::fromLatin1(meta.className()).section(QStringLiteral("::"), -1);
    ScriptClass *cls = host().defineClass(className, parent);
    // The class is cached before members are added. A property whose type leads back to this class
    // then finds it here instead of recursing without end.
    m_metaClasses.insert(&meta, cls);
    auto wrap = [this](QObject *o) { return WrapObject(o); };

    // The offsets start at this class's own members; inherited ones are already on the parent
    // class.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty prop = meta.property(i);
        // Every read goes through ObjectOf, so reading from a freed object raises.
        kxs::PropGetter get = [prop, wrap](Runtime &, Instance &self, const ValueList &) {
            return ZelQtBridge::FromVariant(prop.read(ObjectOf(self)), wrap);
        };
        kxs::PropSetter set;
        // Read-only properties get no setter.
        if (prop.isWritable())
            set = [prop](Runtime &, Instance &self, const ValueList &, const Value &v) {
                QObject *o = ObjectOf(self);
                // write returns false when the value cannot be stored, and that becomes a script
                // error naming the property.
                if (!prop.write(o, ZelQtBridge::ToVariant(v, prop.metaType())))
                    kxs::Raise("EInvalidOperation",
                               QStringLiteral("%1 cannot be set").arg(QString::fromLatin1(prop.name())));
            };
        cls->addProperty(QString::fromLatin1(prop.name()), std::move(get), std::move(set));
        // The classes of object-valued properties are defined in turn.
        if (const QMetaObject *sub = prop.metaType().metaObject())
            DefineClassByMetaObject(*sub);
    }
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Only public invokable methods qualify; signals, slots and constructors are skipped.
        if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
            continue;
        // Minimum and maximum are both the full count, so scripts must pass every parameter and
        // default arguments are not offered.
        const int count = method.parameterCount();
        const bool isFunction = method.returnMetaType().id() != QMetaType::Void;
        // A parameter of a reference type ("QString&") is by reference: the method
        // changes the value handed in, which goes back into the script's variable.
        struct Parameter
        {
            QMetaType Type;
            QByteArray TypeName; // as the method declares it, for references
            bool ByRef = false;
        };
        std::vector<Parameter> parameters;
        for (int p = 0; p < count; ++p) {
            Parameter param;
            param.TypeName = method.parameterTypeName(p);
            param.ByRef = param.TypeName.endsWith('&');
            // For a reference, the meta type comes from the name without "&", so "QString&" gives
            // QString. The full name is kept so that invoke matches the signature.
            param.Type = param.ByRef ? QMetaType::fromName(param.TypeName.chopped(1)) : method.parameterMetaType(p);
            parameters.push_back(param);
        }
        kxs::MethodInfo &info = cls->addMethod(
            QString::fromLatin1(method.name()), count, count,
            [method, wrap, parameters](Runtime &, Instance &self, ValueList &args) {
                QObject *o = ObjectOf(self);
                std::vector<QVariant> values;
                values.reserve(args.size());
                // Arguments are converted into storage that lives until after invoke, since each
                // QGenericArgument only points at its value.
                for (size_t p = 0; p < args.size(); ++p)
                    values.push_back(ZelQtBridge::ToVariant(args[p], parameters[p].Type));
                // QMetaMethod::invoke takes at most ten arguments; the unused slots stay empty.
                QGenericArgument a[10];
                // A by-reference argument passes a writable pointer under its declared name, so
                // the callee's change lands in values[p].
                for (size_t p = 0; p < values.size() && p < 10; ++p)
                    a[p] = parameters[p].ByRef ? QGenericArgument(parameters[p].TypeName.constData(), values[p].data())
                                               : QGenericArgument(values[p].typeName(), values[p].constData());
                // The result buffer is built with the return type so that invoke can write into
                // it.
                QVariant result(method.returnMetaType(), nullptr);
                QGenericReturnArgument r;
                if (method.returnMetaType().id() != QMetaType::Void)
                    r = QGenericReturnArgument(method.returnMetaType().name(), result.data());
                if (!method.invoke(o, Qt::DirectConnection, r, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                   a[9]))
                    kxs::Raise("EInvalidOperation",
                               QStringLiteral("%1 cannot be called").arg(QString::fromLatin1(method.name())));
                // Changed by-reference values are copied back into args. info.ByRef, filled below,
                // records which positions these are.
                for (size_t p = 0; p < values.size(); ++p)
                    if (parameters[p].ByRef)
                        args[p] = ZelQtBridge::FromVariant(values[p], wrap);
                return method.returnMetaType().id() == QMetaType::Void ? Value()
                                                                       : ZelQtBridge::FromVariant(result, wrap);
            },
            isFunction);
        for (int p = 0; p < count; ++p)
            if (parameters[size_t(p)].ByRef)
                info.ByRef.push_back(p);
    }
    // Enumerator keys are defined in the host scope under their bare names, not under the class.
    for (int i = meta.enumeratorOffset(); i < meta.enumeratorCount(); ++i) {
        const QMetaEnum e = meta.enumerator(i);
        for (int k = 0; k < e.keyCount(); ++k)
            host().defineConstant(QString::fromLatin1(e.key(k)), Value(std::int64_t(e.value(k))));
    }
    return cls;
}

Value TzelFormScripter::WrapObject(QObject *o)
{
    // A null object becomes nil, which ObjectOf maps back to nullptr.
    if (!o)
        return Value::nil();
    DefineFacades();
    const Facades &f = *m_facades;
    ScriptClass *cls = nullptr;
    // Order matters: specific Qt types are tested before QWidget, and windows before other
    // widgets, so a top-level widget is a TForm and a child QWidget a TPanel. Other objects get a
    // meta-object class only when their class adds properties or methods of its own; otherwise
    // TComponent serves.
    if (qobject_cast<QMenu *>(o) || qobject_cast<QAction *>(o))
        cls = f.MenuItem;
    else if (qobject_cast<QAbstractButton *>(o))
        cls = f.Button;
    else if (qobject_cast<QTimer *>(o))
        cls = f.Timer;
    else if (qobject_cast<QLineEdit *>(o))
        cls = f.Edit;
    else if (qobject_cast<QComboBox *>(o))
        cls = f.ComboBox;
    else if (qobject_cast<QPlainTextEdit *>(o) || qobject_cast<QTextEdit *>(o))
        cls = f.Memo;
    else if (qobject_cast<QLabel *>(o))
        cls = f.Label;
    else if (qobject_cast<QTabWidget *>(o) || qobject_cast<QStackedWidget *>(o))
        cls = f.PageControl;
    else if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        cls = f.Form;
    else if (qobject_cast<QWidget *>(o))
        cls = f.Panel;
    else if (o->metaObject()->propertyOffset() < o->metaObject()->propertyCount()
             || o->metaObject()->methodOffset() < o->metaObject()->methodCount())
        cls = DefineClassByMetaObject(*o->metaObject());
    else
        cls = f.Component;
    // Objects the host wraps are never owned by the script instance.
    return wrap(*cls, std::make_unique<TQObjectInstance>(o, false), false);
}

void TzelFormScripter::PrepareFormScope()
{
    DefineFacades();
    // Handlers hold routines of the script compiled before: they go with it.
    for (const QMetaObject::Connection &c : std::as_const(m_facades->Connections))
        QObject::disconnect(c);
    m_facades->Connections.clear();
    m_facades->Handlers.clear();
    // Self is the owner window, or nil when there is none.
    host().addObject(QStringLiteral("Self"), WrapObject(m_owner));
    // Scripter is a plain instance with no QObject behind it; its properties act on the host and
    // ignore self.
    host().addObject(QStringLiteral("Scripter"), wrap(*m_facades->Scripter, std::make_unique<Instance>(), false));
    if (m_owner)
        AddFormControls(m_owner);
}

void TzelFormScripter::AddFormControls(QObject *parent)
{
    // Every descendant is visited depth-first, so controls inside panels, tabs and menus are
    // reachable by name.
    for (QObject *child : parent->children()) {
        AddNamed(child);
        AddFormControls(child);
    }
}

void TzelFormScripter::AddNamed(QObject *object)
{
    const QString name = object->objectName();
    if (!IsIdentifier(name))
        return;
    // Entries are keyed by the folded name, so two names that fold alike count as one.
    const QString folded = kxs::Fold(name);
    auto it = m_added.find(folded);
    // Registered once; a control deleted since gives way to a new one of its name.
    if (it != m_added.end() && !it->isNull())
        return;
    m_added.insert(folded, object);
    host().addObject(name, WrapObject(object));
}

void TzelFormScripter::DefineFacades()
{
    // The classes are defined once per host, by whichever method needs them first.
    if (m_facadesDefined)
        return;
    m_facadesDefined = true;
    m_facades->DefineAll(host());
}

namespace {

// The properties that read and write a control's caption or its text.
void AddCaptionProperty(ScriptClass *cls)
{
    // Caption reads and writes through CaptionOf and SetCaptionOf, so one property serves forms,
    // panels, labels, buttons and menu items.
    cls->addProperty(
        QStringLiteral("Caption"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(CaptionOf(ObjectOf(self))); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            SetCaptionOf(ObjectOf(self), v.toString());
        });
}

void AddTextProperty(ScriptClass *cls)
{
    // For non-edit objects, Text falls back to the caption.
    cls->addProperty(
        QStringLiteral("Text"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(TextOf(ObjectOf(self))); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) { SetTextOf(ObjectOf(self), v.toString()); });
}

} // namespace

void TzelFormScripter::Facades::DefineAll(kxs::SymbolTable &scope)
{
    // Each class takes its parent from a member set by an earlier call, and DefineMenuItem copies
    // properties from Control, so this order must hold.
    DefineComponent(scope);
    DefineControl(scope);
    DefineWindows(scope);
    DefineEdits(scope);
    DefineButton(scope);
    DefineMenuItem(scope);
    DefineTimer(scope);
    DefinePageControl(scope);
    DefineScripter(scope);
}

// Connects a signal once per object and event; the script's handler is looked up
// when the signal comes, so assigning another one needs no new connection.
template <typename Signal, typename Sender>
void TzelFormScripter::Facades::BindEvent(QObject *o, const QString &event, Signal signal, Sender *sender)
{
    const QPair<const QObject *, QString> key(o, event);
    // Already connected: a reassigned handler is read from Handlers when the signal fires.
    if (Connections.contains(key))
        return;
    // The guard turns null when the object is deleted, so a signal arriving afterwards does
    // nothing.
    QPointer<QObject> guard(o);
    // A later object at the same address must not inherit the handler.
    QObject::connect(o, &QObject::destroyed, &Context, [this, key] {
        Handlers.remove(key);
        Connections.remove(key);
    });
    // The slot's receiver is Context, so it stops when the host goes. The signal's own arguments
    // are ignored.
    Connections.insert(key, QObject::connect(sender, signal, &Context, [this, guard, key]() {
                           if (!guard)
                               return;
                           // Nil, or any value that is not a method reference, means there is no
                           // handler, for example after a script assigns nil to OnClick.
                           const Value handler = Handlers.value(key);
                           if (handler.type() != kxs::VType::Method)
                               return;
                           // The outer value is kept so that a handler fired from within another
                           // handler restores the outer sender afterwards.
                           QObject *previous = ZelQtBridge::SignallingObject();
                           ZelQtBridge::SignallingObject() = guard.data();
                           // Script errors must not escape into Qt's signal dispatch. They go to
                           // OnEventError with the event name, or to the log when none is set.
                           try {
                               Host.callMethod(handler, {Wrap(guard.data())});
                           } catch (...) {
                               if (Host.OnEventError)
                                   Host.OnEventError(std::current_exception(), key.second);
                               else
                                   qWarning("script error in %s", qPrintable(key.second));
                           }
                           // This runs after both a normal return and a caught error.
                           ZelQtBridge::SignallingObject() = previous;
                       }));
}

// An event property (OnClick): it holds the script's handler and connects the signal.
void TzelFormScripter::Facades::AddEventProperty(ScriptClass *cls, const QString &name,
                                                 std::function<void(QObject *)> bind)
{
    // The getter returns an empty value until a handler is assigned.
    kxs::PropertyInfo &p = cls->addProperty(
        name,
        [this, name](Runtime &, Instance &self, const ValueList &) {
            return Handlers.value({ObjectOf(self), name});
        },
        [this, name, bind](Runtime &, Instance &self, const ValueList &, const Value &v) {
            QObject *o = ObjectOf(self);
            // The handler is stored before bind runs, so the first signal finds it. bind runs on
            // every assignment, but BindEvent connects only once per object and event.
            Handlers.insert({o, name}, v);
            bind(o);
        });
    p.IsEvent = true;
}

void TzelFormScripter::Facades::DefineComponent(kxs::SymbolTable &scope)
{
    Component = scope.defineClass(QStringLiteral("TComponent"));
    Component->addProperty(
        QStringLiteral("Name"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(ObjectOf(self)->objectName()); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            ObjectOf(self)->setObjectName(v.toString());
        });
    Component->addProperty(
        QStringLiteral("Tag"),
        [](Runtime &, Instance &self, const ValueList &) {
            // Tag is a dynamic property and reads 0 until a script sets it.
            return Value(std::int64_t(ObjectOf(self)->property("Tag").toLongLong()));
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            ObjectOf(self)->setProperty("Tag", qlonglong(v.toInt()));
        });
    Component->addProperty(QStringLiteral("Owner"), [this](Runtime &, Instance &self, const ValueList &) {
        // Owner is the QObject parent, or nil for an object without one.
        return Wrap(ObjectOf(self)->parent());
    });
    Component->addProperty(QStringLiteral("ComponentCount"), [](Runtime &, Instance &self, const ValueList &) {
        return Value(std::int64_t(ComponentsOf(ObjectOf(self)).size()));
    });
    Component->addProperty(
        QStringLiteral("Components"),
        [this](Runtime &, Instance &self, const ValueList &index) {
            const QObjectList list = ComponentsOf(ObjectOf(self));
            // The index is checked against a list rebuilt on each read. For example, with three
            // named children, index 3 raises EListError.
            const std::int64_t i = index.at(0).toInt();
            if (i < 0 || i >= list.size())
                kxs::Raise("EListError", QStringLiteral("List index out of bounds (%1)").arg(i));
            return Wrap(list.at(int(i)));
        },
        {}, 1);
    Component->addMethod(
        QStringLiteral("FindComponent"), 1, 1,
        [this](Runtime &, Instance &self, ValueList &args) {
            // Unlike Components, which holds only direct named children, this searches the whole
            // subtree without case. It gives nil when nothing matches.
            return Wrap(FindNamed(ObjectOf(self), args[0].toString()));
        },
        true);
}

void TzelFormScripter::Facades::DefineControl(kxs::SymbolTable &scope)
{
    Control = scope.defineClass(QStringLiteral("TControl"), Component);
    ScriptClass *c = Control;
    c->addProperty(
        QStringLiteral("Visible"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(VisibleOf(ObjectOf(self))); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) { SetVisibleOf(ObjectOf(self), v.toBool()); });
    c->addProperty(
        QStringLiteral("Enabled"),
        [](Runtime &, Instance &self, const ValueList &) {
            QObject *o = ObjectOf(self);
            // Menu items are actions, so Enabled and Hint use the action's state. An object that
            // is neither a widget nor an action reads false and ignores writes.
            if (QAction *a = ActionOf(o))
                return Value(a->isEnabled());
            return Value(qobject_cast<QWidget *>(o) ? qobject_cast<QWidget *>(o)->isEnabled() : false);
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            QObject *o = ObjectOf(self);
            if (QAction *a = ActionOf(o))
                a->setEnabled(v.toBool());
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setEnabled(v.toBool());
        });
    c->addProperty(
        QStringLiteral("Hint"),
        [](Runtime &, Instance &self, const ValueList &) {
            QObject *o = ObjectOf(self);
            if (QAction *a = ActionOf(o))
                return Value(a->toolTip());
            return Value(qobject_cast<QWidget *>(o) ? qobject_cast<QWidget *>(o)->toolTip() : QString());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            QObject *o = ObjectOf(self);
            if (QAction *a = ActionOf(o))
                a->setToolTip(v.toString());
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setToolTip(v.toString());
        });
    // Each entry pairs a property name with the QRect getter that reads it.
    struct Bound
    {
        const char *Name;
        int (QRect::*Get)() const;
    };
    for (const Bound &b : {Bound{"Left", &QRect::left}, Bound{"Top", &QRect::top}, Bound{"Width", &QRect::width},
                           Bound{"Height", &QRect::height}}) {
        const QString name = QString::fromLatin1(b.Name);
        c->addProperty(
            name,
            [get = b.Get](Runtime &, Instance &self, const ValueList &) {
                // The values are relative to the parent widget, as QWidget::geometry gives them.
                return Value((WidgetOf(self)->geometry().*get)());
            },
            [name](Runtime &, Instance &self, const ValueList &, const Value &v) {
                QWidget *w = WidgetOf(self);
                QRect r = w->geometry();
                const int n = int(v.toInt());
                // Left and Top move the rectangle and keep its size; Width and Height resize it
                // and keep the top-left corner. For example, Left 10 on a 100-wide control at x 0
                // gives x 10 and width 100.
                if (name == u"Left")
                    r.moveLeft(n);
                else if (name == u"Top")
                    r.moveTop(n);
                else if (name == u"Width")
                    r.setWidth(n);
                else
                    r.setHeight(n);
                w->setGeometry(r);
            });
    }
    c->addProperty(QStringLiteral("Parent"), [this](Runtime &, Instance &self, const ValueList &) {
        // Parent is the parent widget, while Owner gives the QObject parent.
        return Wrap(WidgetOf(self)->parentWidget());
    });
    c->addMethod(QStringLiteral("Show"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        // This goes through SetVisibleOf, so an object that is neither widget nor action is left
        // alone instead of raising.
        SetVisibleOf(ObjectOf(self), true);
        return Value();
    });
    c->addMethod(QStringLiteral("Hide"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        SetVisibleOf(ObjectOf(self), false);
        return Value();
    });
    c->addMethod(QStringLiteral("SetFocus"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        WidgetOf(self)->setFocus();
        return Value();
    });
    c->addMethod(QStringLiteral("Repaint"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        WidgetOf(self)->repaint();
        return Value();
    });
}

// TForm, TPanel and TLabel.
void TzelFormScripter::Facades::DefineWindows(kxs::SymbolTable &scope)
{
    Form = scope.defineClass(QStringLiteral("TForm"), Control);
    AddCaptionProperty(Form);
    Form->addMethod(QStringLiteral("Close"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        // close() sends a close event, which the window may refuse.
        WidgetOf(self)->close();
        return Value();
    });
    Form->addProperty(QStringLiteral("WindowState"), [](Runtime &, Instance &self, const ValueList &) {
        const Qt::WindowStates s = WidgetOf(self)->windowState();
        // Read-only: 1 for minimized, 2 for maximized, 0 otherwise. Minimized is tested first, so
        // a window flagged as both reads 1.
        return Value(s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0);
    });
    Panel = scope.defineClass(QStringLiteral("TPanel"), Control);
    AddCaptionProperty(Panel);
    Label = scope.defineClass(QStringLiteral("TLabel"), Control);
    AddCaptionProperty(Label);
}

// TEdit, TComboBox and TMemo.
void TzelFormScripter::Facades::DefineEdits(kxs::SymbolTable &scope)
{
    Edit = scope.defineClass(QStringLiteral("TEdit"), Control);
    AddTextProperty(Edit);
    ComboBox = scope.defineClass(QStringLiteral("TComboBox"), Control);
    AddTextProperty(ComboBox);
    ComboBox->addProperty(
        QStringLiteral("ItemIndex"),
        [](Runtime &, Instance &self, const ValueList &) {
            // WrapObject gives TComboBox only to QComboBox objects, which this cast relies on.
            return Value(qobject_cast<QComboBox *>(ObjectOf(self))->currentIndex());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            qobject_cast<QComboBox *>(ObjectOf(self))->setCurrentIndex(int(v.toInt()));
        });
    ComboBox->addProperty(
        QStringLiteral("Items"),
        [](Runtime &, Instance &self, const ValueList &) {
            auto *combo = qobject_cast<QComboBox *>(ObjectOf(self));
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            // Items travel as one string with one item per CRLF-separated line. For example, items
            // "a" and "b" read as "a\r\nb".
            return Value(items.join(QStringLiteral("\r\n")));
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            auto *combo = qobject_cast<QComboBox *>(ObjectOf(self));
            combo->clear();
            // An empty string clears the list rather than adding one empty item, which splitting
            // it would give.
            if (!v.toString().isEmpty())
                combo->addItems(v.toString().split(QStringLiteral("\r\n")));
        });
    Memo = scope.defineClass(QStringLiteral("TMemo"), Control);
    AddTextProperty(Memo);
    // Lines reads and writes the whole text, the same as Text.
    Memo->addProperty(
        QStringLiteral("Lines"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(TextOf(ObjectOf(self))); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) { SetTextOf(ObjectOf(self), v.toString()); });
}

void TzelFormScripter::Facades::DefineButton(kxs::SymbolTable &scope)
{
    Button = scope.defineClass(QStringLiteral("TButton"), Control);
    AddCaptionProperty(Button);
    Button->addProperty(
        QStringLiteral("Down"),
        [](Runtime &, Instance &self, const ValueList &) {
            // Down is the button's checked state.
            return Value(qobject_cast<QAbstractButton *>(ObjectOf(self))->isChecked());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            qobject_cast<QAbstractButton *>(ObjectOf(self))->setChecked(v.toBool());
        });
    Button->addMethod(QStringLiteral("Click"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        // click() emits clicked, so an assigned OnClick handler runs as if the user had clicked.
        qobject_cast<QAbstractButton *>(ObjectOf(self))->click();
        return Value();
    });
    // Connects QAbstractButton::clicked, on the first assignment only.
    AddEventProperty(Button, QStringLiteral("OnClick"), [this](QObject *o) {
        BindEvent(o, QStringLiteral("OnClick"), &QAbstractButton::clicked, qobject_cast<QAbstractButton *>(o));
    });
    Button->addConstructor(QStringLiteral("Create"), 1, 1, [](Runtime &rt, ScriptClass &cls, ValueList &args) {
        QObject *owner = ObjectOf(args[0]);
        // A widget owner becomes the parent; any other owner gives the constructor nullptr.
        auto *button = new QPushButton(qobject_cast<QWidget *>(owner));
        if (owner && !qobject_cast<QWidget *>(owner))
            button->setParent(nullptr);
        // A parentless button is owned by its script instance and deleted with it; a parented one
        // is left to its parent.
        return rt.newObject(cls, std::make_unique<TQObjectInstance>(button, !button->parent()), !button->parent());
    });
}

void TzelFormScripter::Facades::DefineMenuItem(kxs::SymbolTable &scope)
{
    MenuItem = scope.defineClass(QStringLiteral("TMenuItem"), Component);
    ScriptClass *m = MenuItem;
    AddCaptionProperty(m);
    // Visible, Enabled and Hint reuse TControl's accessors, which reach actions through ActionOf;
    // a name that is not found is skipped.
    for (const char *name : {"Visible", "Enabled", "Hint"})
        if (const kxs::PropertyInfo *p = Control->findProperty(kxs::Fold(QString::fromLatin1(name))))
            m->addProperty(p->Name, p->Get, p->Set);
    m->addProperty(
        QStringLiteral("Checked"),
        [](Runtime &, Instance &self, const ValueList &) { return Value(ActionOf(ObjectOf(self))->isChecked()); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            QAction *a = ActionOf(ObjectOf(self));
            // The action is made checkable before checking, since setChecked has no effect on an
            // uncheckable action. Unchecking leaves checkability as it is.
            if (v.toBool())
                a->setCheckable(true);
            a->setChecked(v.toBool());
        });
    m->addProperty(
        QStringLiteral("ShortCut"),
        [](Runtime &, Instance &self, const ValueList &) {
            // Shortcuts read and write as text, such as "Ctrl+S".
            return Value(ActionOf(ObjectOf(self))->shortcut().toString());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            ActionOf(ObjectOf(self))->setShortcut(QKeySequence(v.toString()));
        });
    m->addProperty(QStringLiteral("Count"), [](Runtime &, Instance &self, const ValueList &) {
        QMenu *menu = MenuOf(ObjectOf(self));
        return Value(std::int64_t(menu ? menu->actions().size() : 0));
    });
    m->addProperty(
        QStringLiteral("Items"),
        [this](Runtime &, Instance &self, const ValueList &index) {
            QMenu *menu = MenuOf(ObjectOf(self));
            const std::int64_t i = index.at(0).toInt();
            if (!menu || i < 0 || i >= menu->actions().size())
                kxs::Raise("EListError", QStringLiteral("List index out of bounds (%1)").arg(i));
            QAction *a = menu->actions().at(int(i));
            // A submenu entry is wrapped as its QMenu, so its own Items can be reached in turn.
            return Wrap(a->menu() ? static_cast<QObject *>(a->menu()) : a);
        },
        {}, 1);
    m->setDefaultProperty(QStringLiteral("Items"));
    auto insertItem = [](QObject *into, int index, const Value &item) {
        QMenu *menu = MenuOf(into);
        QAction *a = ActionOf(ObjectOf(item));
        if (!menu || !a)
            kxs::Raise("EMenuError", QStringLiteral("menu item cannot be inserted"));
        const QList<QAction *> actions = menu->actions();
        // An index outside the current range, such as the -1 from Add, appends at the end.
        // Otherwise the item goes before the action at that index.
        menu->insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, a);
    };
    m->addMethod(QStringLiteral("Add"), 1, 1, [insertItem](Runtime &, Instance &self, ValueList &args) {
        insertItem(ObjectOf(self), -1, args[0]);
        return Value();
    });
    m->addMethod(QStringLiteral("Insert"), 2, 2, [insertItem](Runtime &, Instance &self, ValueList &args) {
        insertItem(ObjectOf(self), int(args[0].toInt()), args[1]);
        return Value();
    });
    m->addMethod(QStringLiteral("Delete"), 1, 1, [](Runtime &, Instance &self, ValueList &args) {
        QMenu *menu = MenuOf(ObjectOf(self));
        const std::int64_t i = args[0].toInt();
        if (!menu || i < 0 || i >= menu->actions().size())
            kxs::Raise("EListError", QStringLiteral("List index out of bounds (%1)").arg(i));
        // removeAction takes the item off the menu without deleting it.
        menu->removeAction(menu->actions().at(int(i)));
        return Value();
    });
    m->addMethod(QStringLiteral("Click"), 0, 0, [](Runtime &, Instance &self, ValueList &) {
        // trigger() emits triggered, which runs an assigned OnClick.
        ActionOf(ObjectOf(self))->trigger();
        return Value();
    });
    AddEventProperty(m, QStringLiteral("OnClick"),
                     [this](QObject *o) { BindEvent(o, QStringLiteral("OnClick"), &QAction::triggered, ActionOf(o)); });
    m->addConstructor(QStringLiteral("Create"), 1, 1, [](Runtime &rt, ScriptClass &cls, ValueList &args) {
        QObject *owner = ObjectOf(args[0]);
        // The owner becomes the QObject parent; without one, the action is owned and freed by its
        // script instance.
        auto *action = new QAction(owner);
        return rt.newObject(cls, std::make_unique<TQObjectInstance>(action, !owner), !owner);
    });
}

void TzelFormScripter::Facades::DefineTimer(kxs::SymbolTable &scope)
{
    Timer = scope.defineClass(QStringLiteral("TTimer"), Component);
    Timer->addProperty(
        QStringLiteral("Enabled"),
        [](Runtime &, Instance &self, const ValueList &) {
            return Value(qobject_cast<QTimer *>(ObjectOf(self))->isActive());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            auto *t = qobject_cast<QTimer *>(ObjectOf(self));
            // Setting true calls start(), which restarts a running timer with its current
            // interval.
            v.toBool() ? t->start() : t->stop();
        });
    Timer->addProperty(
        QStringLiteral("Interval"),
        [](Runtime &, Instance &self, const ValueList &) {
            return Value(qobject_cast<QTimer *>(ObjectOf(self))->interval());
        },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            qobject_cast<QTimer *>(ObjectOf(self))->setInterval(int(v.toInt()));
        });
    AddEventProperty(Timer, QStringLiteral("OnTimer"), [this](QObject *o) {
        // Connects QTimer::timeout, on the first assignment only.
        BindEvent(o, QStringLiteral("OnTimer"), &QTimer::timeout, qobject_cast<QTimer *>(o));
    });
}

// Over a tab widget or a stack of pages.
void TzelFormScripter::Facades::DefinePageControl(kxs::SymbolTable &scope)
{
    PageControl = scope.defineClass(QStringLiteral("TPageControl"), Control);
    auto pageIndex = [](QObject *o) {
        if (auto *t = qobject_cast<QTabWidget *>(o))
            return t->currentIndex();
        // WrapObject gives TPageControl only to tab and stacked widgets, so anything that is not a
        // QTabWidget is a QStackedWidget here.
        return qobject_cast<QStackedWidget *>(o)->currentIndex();
    };
    PageControl->addProperty(
        QStringLiteral("ActivePageIndex"),
        [pageIndex](Runtime &, Instance &self, const ValueList &) { return Value(pageIndex(ObjectOf(self))); },
        [](Runtime &, Instance &self, const ValueList &, const Value &v) {
            QObject *o = ObjectOf(self);
            if (auto *t = qobject_cast<QTabWidget *>(o))
                t->setCurrentIndex(int(v.toInt()));
            else
                qobject_cast<QStackedWidget *>(o)->setCurrentIndex(int(v.toInt()));
        });
    PageControl->addProperty(QStringLiteral("ActivePage"), [this](Runtime &, Instance &self, const ValueList &) {
        QObject *o = ObjectOf(self);
        if (auto *t = qobject_cast<QTabWidget *>(o))
            return Wrap(t->currentWidget());
        // With no pages, currentWidget is nullptr and ActivePage reads nil.
        return Wrap(qobject_cast<QStackedWidget *>(o)->currentWidget());
    });
}

// The host itself, the rectangle records and the shortcut texts.
void TzelFormScripter::Facades::DefineScripter(kxs::SymbolTable &scope)
{
    Scripter = scope.defineClass(QStringLiteral("TzelFormScripter"));
    // Debugging is a flag on the host, not on the instance; while it is set, ExecuteMethod returns
    // without running.
    Scripter->addProperty(
        QStringLiteral("Debugging"),
        [this](Runtime &, Instance &, const ValueList &) { return Value(Host.m_debugging); },
        [this](Runtime &, Instance &, const ValueList &, const Value &v) { Host.m_debugging = v.toBool(); });
    // TRect has integer edges and TRectF has double ones.
    scope.defineRecord(QStringLiteral("TRect"), {{QStringLiteral("Left"), kxs::types::integer()},
                                                 {QStringLiteral("Top"), kxs::types::integer()},
                                                 {QStringLiteral("Right"), kxs::types::integer()},
                                                 {QStringLiteral("Bottom"), kxs::types::integer()}});
    scope.defineRecord(QStringLiteral("TRectF"), {{QStringLiteral("Left"), kxs::types::dbl()},
                                                  {QStringLiteral("Top"), kxs::types::dbl()},
                                                  {QStringLiteral("Right"), kxs::types::dbl()},
                                                  {QStringLiteral("Bottom"), kxs::types::dbl()}});
    // The shortcut routines are also defined here directly, so scripts reach them without naming
    // Menus in a uses clause.
    DefineMenusRoutines(scope);
}
