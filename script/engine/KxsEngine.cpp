/*
 * Compiles and runs a script in its own engine. setSource or loadFile stores the text. compile
 * parses it, registers file names for error positions and runs the units' initialization. call,
 * runMain, routineExists and callMethod compile lazily when needed. Every run goes through
 * guarded, which sets the runtime's budgets only for the outermost run, makes the engine's
 * container tracker and format settings current for the run, and turns every failure into a
 * ScriptError carrying a file, line and column. Classes are resolved from the host's symbols
 * first, then from imported libraries, then from the system library.
 */
#include "script/engine/KxsEngine.h"

#include "core/platform/KxTextFile.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsFormatSettings.h"
#include "script/engine/KxsParser.h"
#include "script/engine/KxsRtl.h"

#include <cstdio>
#include <new>

namespace kxs {

// With a line the text reads "a.pas:3:7: text"; without one it reads "a.pas: text", or just the
// text when there is no file name.
ScriptError::ScriptError(QString fileName, int line, int column, QString text)
    : EKXError(line > 0 ? QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(line).arg(column).arg(text)
                        : (fileName.isEmpty() ? text : QStringLiteral("%1: %2").arg(fileName, text))),
      m_fileName(std::move(fileName)), m_line(line), m_column(column), m_text(std::move(text))
{}

// File id 0 is reserved so that unset positions map to no file. FormatSettings becomes a system
// variable whose record guarded and compile make current.
Engine::Engine() : m_system(std::make_unique<SymbolTable>()), m_runtime(std::make_unique<Runtime>(*this))
{
    m_fileNames.emplace_back(); // file id 0: no file
    DefineRuntimeLibrary(*m_system);
    m_formatSettings = m_system->defineVariable(QStringLiteral("FormatSettings"), FormatSettingsType(),
                                                FormatSettingsRecord(ProgramFormats()));
}

namespace {

// Makes the engine's tracker the current one for a compile or a run (runs nest).
class TrackerScope
{
public:
    // Saves the current tracker and restores it on destruction, so a nested run hands the outer
    // one's tracker back.
    explicit TrackerScope(ContainerTracker &t) : m_previous(CurrentContainerTracker())
    {
        CurrentContainerTracker() = &t;
    }
    ~TrackerScope() { CurrentContainerTracker() = m_previous; }
    TrackerScope(const TrackerScope &) = delete;
    TrackerScope &operator=(const TrackerScope &) = delete;

private:
    ContainerTracker *m_previous;
};

} // namespace

Engine::~Engine()
{
    // Containers are cleared before surviving objects are deleted; resetting Object in each box
    // that is still alive frees objects held only through cycles.
    m_containers.clear();
    // Objects the script created and never freed: delete them now, which also breaks
    // reference cycles (a list holding itself in Objects[]).
    for (const std::weak_ptr<ObjectBox> &weak : m_scriptObjects)
        if (auto box = weak.lock())
            box->Object.reset();
}

void Engine::write(const QString &text)
{
    // A host output callback takes precedence over stdout; otherwise the text goes out as UTF-8
    // bytes.
    if (m_output) {
        m_output(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

ScriptClass *Engine::findClass(const QString &name) const
{
    const QString folded = Fold(name);
    // The first match wins: host symbols hide library classes, which in turn hide system ones, and
    // libraries are searched in import order.
    if (const Symbol *s = m_host.find(folded); s && s->Kind == SymKind::Class)
        return s->C;
    for (const auto &lib : m_libraryScopes)
        if (const Symbol *s = lib.second->find(folded); s && s->Kind == SymKind::Class)
            return s->C;
    if (const Symbol *s = m_system->find(folded); s && s->Kind == SymKind::Class)
        return s->C;
    return nullptr;
}

Value Engine::wrap(ScriptClass &cls, std::unique_ptr<Instance> instance, bool scriptOwned)
{
    return m_runtime->newObject(cls, std::move(instance), scriptOwned);
}

void Engine::trackScriptObject(const std::shared_ptr<ObjectBox> &box)
{
    // Forget entries whose objects are gone, so a long-running host does not grow the list.
    if (m_scriptObjects.size() >= 1024 && (m_scriptObjects.size() & (m_scriptObjects.size() - 1)) == 0) {
        std::erase_if(m_scriptObjects, [](const std::weak_ptr<ObjectBox> &w) { return w.expired(); });
    }
    m_scriptObjects.push_back(box);
}

void Engine::setSource(const QString &text, const QString &fileName)
{
    m_source = text;
    m_fileName = fileName;
    m_compiled = false;
}

void Engine::loadFile(const QString &path)
{
    try {
        setSource(kx::ReadTextFile(path).Text, path);
    } catch (const EKXError &e) {
        throw ScriptError(path, 0, 0, e.Message());
    }
}

QString Engine::fileNameOf(std::uint16_t fileId) const
{
    return fileId < m_fileNames.size() ? m_fileNames[fileId] : QString();
}

std::uint16_t Engine::addFileName(const QString &name)
{
    // Once ids run out, further files get id 0, and positions in them report no file name.
    if (m_fileNames.size() >= 65535)
        return 0;
    m_fileNames.push_back(name);
    return std::uint16_t(m_fileNames.size() - 1);
}

SymbolTable *Engine::importLibrary(const QString &name)
{
    const QString folded = Fold(name);
    // A library already imported, matched with case ignored, returns its existing scope, so its
    // init runs once per engine.
    for (auto &entry : m_libraryScopes)
        if (Fold(entry.first) == folded)
            return entry.second.get();
    LibraryFactory factory = LibraryRegistry::instance().find(name);
    if (!factory)
        return nullptr;
    std::unique_ptr<ScriptLibrary> lib = factory();
    auto scope = std::make_unique<SymbolTable>();
    lib->init(*scope);
    SymbolTable *p = scope.get();
    // The scope and the library instance are stored side by side under the library's own name, and
    // the instance lives as long as its scope.
    m_libraryScopes.emplace_back(lib->libraryName(), std::move(scope));
    m_libraryInstances.emplace_back(lib->libraryName(), std::move(lib));
    return p;
}

ScriptError Engine::toError(const SourcePos &pos, const QString &text) const
{
    // Positions that are set name their own file, which may be a unit; unset ones fall back to the
    // main script's name.
    const QString file = pos.isSet() ? fileNameOf(pos.File) : m_fileName;
    return ScriptError(file, int(pos.Line), int(pos.Column), text);
}

template <typename F>
Value Engine::guarded(F &&run)
{
    // Only the outermost run resets the step, time and depth budgets and starts timing; nested
    // runs, such as host callbacks into the script, draw on the same budget. A step budget of 0 or
    // less means no limit.
    const bool outer = m_runDepth == 0;
    if (outer) {
        m_runtime->setStepBudget(m_stepBudget > 0 ? m_stepBudget : INT64_MAX);
        m_runtime->setTimeBudgetMs(m_timeBudgetMs);
        m_runtime->setMaxDepth(m_maxDepth);
        m_runtime->startRun();
    }
    ++m_runDepth;
    TrackerScope tracking(m_containers);
    FormatsScope formats(m_formatSettings);
    // Declared last, so it is destroyed first; the depth drops on both return and throw.
    struct Leave
    {
        int &Depth;
        ~Leave() { --Depth; }
    } leave{m_runDepth};
    try {
        return run();
    } catch (ScriptException &e) {
        throw toError(e.Pos, ExceptionMessage(e.Object));
    } catch (const ScriptAbort &e) {
        throw toError(e.Pos, e.Text);
    } catch (const ScriptError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw toError(SourcePos{}, QStringLiteral("Out of memory"));
    } catch (const EKXError &e) {
        throw toError(SourcePos{}, e.Message());
    }
}

void Engine::compile()
{
    if (m_runDepth > 0) // the running script's tree would be freed under it
        throw ScriptError(m_fileName, 0, 0, QStringLiteral("A script cannot be compiled while it runs"));
    m_compiled = false;
    m_main = nullptr;
    m_modules.clear();
    m_moduleScopes.clear();
    // Keeps only the reserved id 0, so file ids restart with each compile.
    m_fileNames.resize(1);
    // Runs before parsing, after the previous modules are dropped.
    if (BeforeCompile)
        BeforeCompile(*this);
    TrackerScope tracking(m_containers);
    // Like the script's own globals, its formats start afresh.
    *m_formatSettings = FormatSettingsRecord(ProgramFormats());
    FormatsScope formats(m_formatSettings);
    CompileState state;
    auto module = std::make_unique<Module>();
    module->FileName = m_fileName;
    auto scope = std::make_unique<SymbolTable>();
    const std::uint16_t fileId = addFileName(m_fileName);
    try {
        Parser parser(*this, state, *module, *scope, m_source, fileId);
        parser.parseModule();
    } catch (const CompileFailure &f) {
        // A failed parse drops every module and scope it added, so m_main stays null and
        // m_compiled stays false.
        m_modules.clear();
        m_moduleScopes.clear();
        throw toError(f.Pos, f.Text);
    } catch (const ScriptException &e) {
        m_modules.clear();
        m_moduleScopes.clear();
        throw toError(e.Pos, ExceptionMessage(e.Object));
    } catch (const std::bad_alloc &) {
        m_modules.clear();
        m_moduleScopes.clear();
        throw toError(SourcePos{}, QStringLiteral("Out of memory"));
    }
    m_main = module.get();
    // The main module is appended after the modules that were added during the parse.
    m_modules.push_back(std::move(module));
    m_moduleScopes.push_back(std::move(scope));
    m_compiled = true;
    // Units' initialization sections, in the order the units were read.
    guarded([&] {
        for (const auto &m : m_modules) {
            if (m->Initialization) {
                // Initialization runs in a frame with no routine or parent, at the runtime's top
                // level.
                Frame f{nullptr, nullptr, 0, m_runtime.get()};
                m->Initialization->exec(f);
            }
        }
        return Value();
    });
}

bool Engine::routineExists(const QString &name)
{
    if (!m_compiled)
        compile();
    return m_main && m_main->RoutineIndex.contains(Fold(name));
}

Value Engine::call(const QString &name, ValueList args)
{
    if (!m_compiled)
        compile();
    Routine *r = m_main ? m_main->RoutineIndex.value(Fold(name), nullptr) : nullptr;
    if (!r)
        throw ScriptError(m_fileName, 0, 0, QStringLiteral("Routine not found: '%1'").arg(name));
    // Rejects fewer arguments than the routine requires and more than it declares, reporting the
    // routine's own position.
    if (int(args.size()) < r->requiredArgs() || args.size() > r->Params.size())
        throw ScriptError(m_fileName, int(r->Pos.Line), int(r->Pos.Column),
                          QStringLiteral("Wrong number of parameters specified for call to \"%1\"").arg(r->Name));
    return guarded([&] { return m_runtime->callRoutine(*r, args, nullptr, r->Pos); });
}

void Engine::runMain()
{
    if (!m_compiled)
        compile();
    // A script without a main block runs nothing, but it is still compiled, including the
    // initialization of its units.
    if (!m_main || !m_main->MainBlock)
        return;
    guarded([&] {
        Frame f{nullptr, nullptr, 0, m_runtime.get()};
        m_main->MainBlock->exec(f);
        return Value();
    });
}

Value Engine::callMethod(const Value &method, ValueList args)
{
    return guarded([&] { return m_runtime->callMethod(method, std::move(args)); });
}

QStringList Engine::routineNames() const
{
    QStringList out;
    // Only routines with Level 1 are listed; an uncompiled engine returns an empty list without
    // compiling.
    if (m_main)
        for (const auto &r : m_main->Routines)
            if (r->Level == 1)
                out.append(r->Name);
    return out;
}

} // namespace kxs
