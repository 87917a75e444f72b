#pragma once
// The script host of a window: an engine that, before every compile and every load,
// shows the script the window's named controls and components, the classes over
// them (TComponent, TButton, TMenuItem, …), "Self" (the window) and "Scripter"
// (the host itself). It knows no class of the program: the program defines its own
// names ("App", "Form", routines) on it.
//
//   TzelFormScripter host(&mainWindow);
//   host.DefineMethod("PrintReport", 0, 0, [&](kxs::ValueList &) { form.PrintPages(); return kxs::Value(); });
//   host.AddObject("App", &app);          // its class defined from the meta-object
//   host.LoadScriptFile(dir + "/KXMMain");
//   if (host.ExistsScriptRoutine("OnCreate")) host.ExecuteMethod("OnCreate", {});
//
// Controls are held weakly: a control deleted later gives the script
// "object has been freed", and a new control of the same name takes its place.
#include "script/engine/KxsEngine.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class TzelFormScripter : public kxs::Engine
{
public:
    // `owner` is the window whose controls scripts see; without one the
    // application's active window is taken when it is a window, else "Self" is nil.
    explicit TzelFormScripter(QWidget *owner);
    ~TzelFormScripter() override;

    QWidget *Owner() const { return m_owner; }
    // While set, routines are looked up (and the script compiled) but nothing runs.
    bool Debugging() const { return m_debugging; }
    void SetDebugging(bool value) { m_debugging = value; }

    // Reads the script file and prepares the scope for it.
    void LoadScriptFile(const QString &path);
    void SetScriptSource(const QString &text, const QString &fileName);

    // Whether the script declares the routine; an empty script says no without
    // compiling, else it compiles first (compile errors are thrown).
    bool ExistsScriptRoutine(const QString &name);
    // Runs the routine with the values (positional; a by-reference value is passed by
    // its current value) and returns its result; Unassigned when the script is empty,
    // the routine is missing or Debugging is set. Script errors are thrown.
    kxs::Value ExecuteMethod(const QString &name, const kxs::ValueList &params);

    // A global routine of the host; the entry takes by-reference indexes (ByRef), whose
    // values the routine leaves in `args` are written back into the script's variables.
    using HostRoutine = std::function<kxs::Value(kxs::ValueList &args)>;
    kxs::NativeRoutine &DefineMethod(const QString &name, int minArgs, int maxArgs, HostRoutine fn,
                                     bool isFunction = false);
    // A class built from an object's meta-object: its Q_PROPERTY and Q_INVOKABLE
    // members under their own names, Q_ENUM values as constants, and the classes of
    // QObject-typed properties defined in turn. Defined once per meta-object.
    kxs::ScriptClass *DefineClassByMetaObject(const QMetaObject &meta);
    // A global object the host keeps (scripts cannot free it).
    void AddObject(const QString &name, QObject *object);
    // The script value for a native object: the facade class fitting it (controls,
    // menu items, timers, …) or its meta-object class; nil for null.
    kxs::Value WrapObject(QObject *object);

    // Defines the classes and the window's names; runs before every compile and load.
    void PrepareFormScope();

    // Where errors of event handlers (OnClick, OnTimer) go: they run from the event
    // loop, which an exception must not cross. Unset: written as a warning.
    std::function<void(const std::exception_ptr &, const QString &where)> OnEventError;

private:
    void AddFormControls(QObject *parent);
    void AddNamed(QObject *object);
    void DefineFacades();

    QPointer<QWidget> m_owner;
    bool m_debugging = false;
    bool m_facadesDefined = false;
    // Controls made script names, by folded name: weak, so a deleted one is noticed.
    QHash<QString, QPointer<QObject>> m_added;
    QHash<const QMetaObject *, kxs::ScriptClass *> m_metaClasses;
    struct Facades;
    std::unique_ptr<Facades> m_facades;
};
