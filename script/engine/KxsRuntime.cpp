/*
 * Carries out the evaluator's run-time work: starting a run, spacing out the budget checks,
 * stopping a script with ScriptAbort, and calling script routines. A run begins with startRun,
 * which resets the step and depth counters, the stop flag and the clock, and fixes the native
 * stack window. callRoutine then counts a step and guards the call depth. It builds the frame from
 * the routine's LocalSlots, which are worked out on the first call, binds the arguments and runs
 * the body.
 */
#include "script/engine/KxsRuntime.h"

#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsEngine.h"
#include "script/engine/KxsNodes.h"

#include <algorithm>

namespace kxs {

Runtime::Runtime(Engine &engine) : m_engine(engine) {}

ScriptUi *Runtime::ui() const { return m_engine.ui(); }

void Runtime::write(const QString &text) { m_engine.write(text); }

void Runtime::startRun()
{
    m_steps = 0;
    m_depth = 0;
    m_stopRequested.store(false, std::memory_order_relaxed);
    planCheckpoint();
    char marker = 0;
    // The window runs from 4 MiB below this address to 4 MiB above it. enterCall subtracts without
    // sign, so an address below m_stackLow wraps to a huge number and fails the same single
    // comparison.
    m_stackLow = std::uintptr_t(&marker) - std::uintptr_t(kMaxStackBytes);
    m_stackSpan = 2 * std::uintptr_t(kMaxStackBytes);
    m_timer.start();
}

void Runtime::planCheckpoint()
{
    // For example, 1500 steps gives (1500|1023)+1 = 2048, the next multiple of 1024. A budget of
    // 1800 moves the check to step 1801, the first step over the budget.
    const std::int64_t nextRound = (m_steps | 1023) + 1;
    m_checkAt = m_budget < nextRound ? m_budget + 1 : nextRound;
}

void Runtime::checkpoint(const SourcePos &pos)
{
    // charge() may have passed a round step: the clock waits for the next one then.
    if (m_steps > m_budget
        || ((m_steps & 1023) == 0 && (timeIsUp() || m_stopRequested.load(std::memory_order_relaxed))))
        budgetExhausted(pos);
    planCheckpoint();
}

bool Runtime::timeIsUp() const { return m_timeBudgetMs > 0 && m_timer.elapsed() > m_timeBudgetMs; }

void Runtime::budgetExhausted(const SourcePos &pos)
{
    // The order matters. A stop request wins, then the step budget. The time message is thrown
    // only when neither applies.
    if (m_stopRequested.load(std::memory_order_relaxed))
        throw ScriptAbort{QStringLiteral("Script stopped by the user"), pos};
    if (m_steps > m_budget)
        throw ScriptAbort{QStringLiteral("Script stopped: the budget of %1 steps is exhausted").arg(m_budget), pos};
    throw ScriptAbort{QStringLiteral("Script stopped: the time budget of %1 ms is exhausted").arg(m_timeBudgetMs), pos};
}

void Runtime::stackOverflow(const SourcePos &pos)
{
    throw ScriptAbort{QStringLiteral("Stack overflow: more than %1 nested calls").arg(m_depth), pos};
}

const LocalSlots &Routine::makeLocalSlots()
{
    // Starts from empty, because a with-statement can add slots after an earlier build and the
    // whole set is made again.
    m_locals = {};
    m_locals.Params = Params.size();
    for (size_t i = Params.size(); i < SlotTypes.size(); ++i) {
        const TypeInfo *t = SlotTypes[i];
        // Records and static arrays get only a placeholder in Initial. makeFreshLocals gives them
        // a new value on each call, so two calls never share one.
        const bool own = t && (t->Kind == TKind::StaticArray || t->Kind == TKind::Record);
        if (own)
            m_locals.Fresh.emplace_back(i, t);
        m_locals.Initial.push_back(own ? Value() : DefaultValue(t));
    }
    m_locals.Locals = m_locals.Initial.size();
    m_locals.ScalarInitial = std::all_of(m_locals.Initial.begin(), m_locals.Initial.end(),
                                         [](const Value &v) { return Value::isScalar(v.type()); });
    m_locals.ByValue = m_locals.Fresh.empty() && std::all_of(Params.begin(), Params.end(), [](const Param &p) {
                           return p.Mode == ParamMode::Value || p.Mode == ParamMode::Const;
                       });
    // The count is stored plus one, so that zero still means the slots were never made.
    m_localsFor = SlotTypes.size() + 1;
    return m_locals;
}

void Routine::makeFreshLocals(Value *frameSlots, Runtime &rt, const SourcePos &pos)
{
    for (const auto &[i, t] : m_locals.Fresh) {
        // The cost is one step per 16 value cells. For example, a record of 320 cells costs 20
        // steps.
        rt.charge(ValueCells(t) / 16, pos);
        frameSlots[i] = DefaultValue(t);
    }
}

Value Runtime::callRoutine(Routine &r, ValueList &args, Frame *caller, const SourcePos &pos)
{
    (void)caller;
    tick(pos);
    CallGuard guard(*this, pos);
    FrameSlots::Storage storage;
    FrameSlots frameSlots(r, storage);
    // One temporary per parameter. The vector is never resized, so the references made into it
    // stay valid for the whole call.
    std::vector<Value> temps(r.Params.size());
    for (size_t i = 0; i < r.Params.size(); ++i) {
        const Param &p = r.Params[i];
        if (i < args.size()) {
            if (p.Mode == ParamMode::Var || p.Mode == ParamMode::Out) {
                // Values from outside are passed by value: the routine works on a copy.
                temps[i] = args[i];
                frameSlots[i] = Value::ref(&temps[i], nullptr);
            } else {
                // Value and const arguments are converted to the declared type. A parameter with
                // no argument takes its Default.
                frameSlots[i] = ConvertTo(p.Type, args[i]);
            }
        } else if (p.Mode == ParamMode::Var || p.Mode == ParamMode::Out) {
            temps[i] = DefaultValue(p.Type);
            frameSlots[i] = Value::ref(&temps[i], nullptr);
        } else {
            frameSlots[i] = p.Default;
        }
    }
    r.initFreshLocals(frameSlots.data(), *this, pos);
    Frame f{frameSlots.data(), nullptr, r.Level, this};
    if (!r.Body)
        throw ScriptAbort{QStringLiteral("Routine '%1' is declared but has no body").arg(r.Name), pos};
    r.Body->exec(f);
    // Only arguments the caller actually passed receive the var and out results.
    for (size_t i = 0; i < r.Params.size() && i < args.size(); ++i)
        if (r.Params[i].Mode == ParamMode::Var || r.Params[i].Mode == ParamMode::Out)
            args[i] = temps[i];
    // The result is moved out before frameSlots destroys the frame.
    return r.ResultSlot >= 0 ? std::move(frameSlots[size_t(r.ResultSlot)]) : Value();
}

Value Runtime::callMethod(const Value &method, ValueList args)
{
    // A value that is not a method, or a method with no target, gives Unassigned without calling
    // anything.
    if (method.type() != VType::Method)
        return Value();
    const MethodRef m = method.methodRef();
    if (!m.Target)
        return Value();
    return callRoutine(*m.Target, args, nullptr, m.Target->Pos);
}

Value Runtime::newObject(ScriptClass &cls, std::unique_ptr<Instance> inst, bool scriptOwned)
{
    auto box = std::make_shared<ObjectBox>();
    box->Class = &cls;
    box->Object = std::move(inst);
    box->ScriptOwned = scriptOwned;
    // The engine keeps script-owned boxes, so it can delete them when it ends.
    if (scriptOwned)
        m_engine.trackScriptObject(box);
    return Value::object(std::move(box));
}

ScriptClass *Runtime::findClass(const QString &name) const { return m_engine.findClass(name); }

} // namespace kxs
