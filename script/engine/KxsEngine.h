#pragma once
// The script engine: compiles a Pascal-dialect script (with its units) and runs its
// routines by name. Global variables keep their values between calls until the
// script is compiled again.
//
//   kxs::Engine engine;
//   engine.setSearchPath({scriptDir});
//   engine.host().defineRoutine("PrintReport", 0, 0, [](kxs::Runtime &, kxs::ValueList &) { ...; return kxs::Value(); }, false);
//   engine.host().addObject("App", engine.wrap(*appClass, std::make_unique<AppInstance>(app), false));
//   engine.setSource(text, "/path/KXMMain");
//   if (engine.routineExists("OnNewFile"))               // compiles on first use
//       engine.call("OnNewFile", {kxs::Value(false)});   // throws kxs::ScriptError
//
// Every failure reaches the caller as kxs::ScriptError ("file:line:column: message").
#include "script/engine/KxsError.h"
#include "script/engine/KxsLibrary.h"
#include "script/engine/KxsScope.h"
#include "script/engine/KxsUi.h"

#include <functional>
#include <memory>

namespace kxs {

class Parser;

class Engine
{
public:
    Engine();
    virtual ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // --- options ------------------------------------------------------------------------
    // Folders searched, in order, for the unit files named in `uses` (<Name>.pas, the
    // file name matched without regard to letter case).
    void setSearchPath(const QStringList &folders) { m_searchPath = folders; }
    const QStringList &searchPath() const { return m_searchPath; }
    void setUi(ScriptUi *ui) { m_ui = ui; }
    ScriptUi *ui() const { return m_ui; }
    // Where Write/WriteLn go (and ShowMessage without a UI); stdout when unset.
    void setOutput(std::function<void(const QString &)> output) { m_output = std::move(output); }
    void write(const QString &text);
    // Bounds for one call from outside (call, runMain, callMethod): statements and
    // loop steps counted, wall-clock milliseconds; 0 = unlimited. Exhausting one stops
    // the script with an error the script cannot catch.
    void setStepBudget(std::int64_t steps) { m_stepBudget = steps; }
    void setTimeBudget(std::int64_t milliseconds) { m_timeBudgetMs = milliseconds; }
    // Nested script calls allowed before "Stack overflow" (default 1000).
    void setMaxCallDepth(int depth) { m_maxDepth = depth; }
    // Stops the running script at its next loop step or call (from a watchdog thread or
    // an event handler that runs while the script processes messages).
    void requestStop() { m_runtime->requestStop(); }

    // --- names the host gives every script --------------------------------------------------
    // Defined before compiling; script declarations shadow them.
    SymbolTable &host() { return m_host; }
    // A class, built-in or defined by the host or an imported library, by name.
    ScriptClass *findClass(const QString &name) const;
    // An object value for a host object (scriptOwned false: Free raises an error).
    Value wrap(ScriptClass &cls, std::unique_ptr<Instance> instance, bool scriptOwned = false);

    // --- source and compilation -------------------------------------------------------------
    void setSource(const QString &text, const QString &fileName = QStringLiteral("script"));
    // Reads a script file (byte-order mark, else UTF-8 when valid, else Windows-1252).
    void loadFile(const QString &path);
    const QString &source() const { return m_source; }
    const QString &fileName() const { return m_fileName; }
    bool isCompiled() const { return m_compiled; }
    // Compiles the source and its units, then runs units' initialization sections.
    // Throws ScriptError; also when called while a script of this engine runs.
    void compile();

    // --- running --------------------------------------------------------------------------
    // Whether the main module declares the routine (ASCII case ignored); compiles first
    // when needed (compile errors are thrown).
    bool routineExists(const QString &name);
    // Calls a routine of the main module with positional values (converted to the
    // parameter types; var parameters get temporaries). Throws ScriptError when the
    // routine does not exist, the count does not fit, or the script fails.
    Value call(const QString &name, ValueList args = {});
    // Runs the main block of a program (begin … end.); nothing for units.
    void runMain();
    // Calls a method reference held by an event property.
    Value callMethod(const Value &method, ValueList args = {});
    QStringList routineNames() const;

    Runtime &runtime() { return *m_runtime; }
    // Called at the start of every compile: the host re-registers its names here.
    std::function<void(Engine &)> BeforeCompile;

    // Internal, for the parser and the evaluator.
    QString fileNameOf(std::uint16_t fileId) const;
    std::uint16_t addFileName(const QString &name);
    const SymbolTable &system() const { return *m_system; }
    // The scope of a registered library, created on first import; nullptr when no
    // library of that name is registered.
    SymbolTable *importLibrary(const QString &name);
    void trackScriptObject(const std::shared_ptr<ObjectBox> &box);

private:
    ScriptError toError(const SourcePos &pos, const QString &text) const;
    template <typename F>
    Value guarded(F &&run);

    QStringList m_searchPath;
    ScriptUi *m_ui = nullptr;
    std::function<void(const QString &)> m_output;
    std::int64_t m_stepBudget = 0;
    std::int64_t m_timeBudgetMs = 0;
    int m_maxDepth = 1000;

    std::unique_ptr<SymbolTable> m_system;
    // The script's FormatSettings record (in m_system): set from the program's
    // settings at every compile, in force on this thread while the script compiles
    // or runs.
    Value *m_formatSettings = nullptr;
    SymbolTable m_host;
    std::vector<std::pair<QString, std::unique_ptr<ScriptLibrary>>> m_libraryInstances;
    std::vector<std::pair<QString, std::unique_ptr<SymbolTable>>> m_libraryScopes;

    QString m_source;
    QString m_fileName;
    bool m_compiled = false;
    std::vector<QString> m_fileNames;
    std::vector<std::unique_ptr<Module>> m_modules; // units first, the main module last
    std::vector<std::unique_ptr<SymbolTable>> m_moduleScopes;
    Module *m_main = nullptr;
    std::unique_ptr<Runtime> m_runtime;
    std::vector<std::weak_ptr<ObjectBox>> m_scriptObjects;
    ContainerTracker m_containers;
    int m_runDepth = 0;

    friend class Parser;
};

} // namespace kxs
