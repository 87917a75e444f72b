#pragma once
// The evaluator's run-time state: tree nodes, frames, script routines and modules,
// the step budget and the call-depth guard.
#include "script/engine/KxsError.h"
#include "script/engine/KxsTypes.h"

#include <QElapsedTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace kxs {

class Engine;
class ScriptUi;
struct Routine;
struct Module;

struct Frame
{
    Value *Slots = nullptr;
    Frame *Outer = nullptr; // frame of the lexically enclosing routine
    int Level = 0;          // 0: module level, 1: a top-level routine, 2: nested in one, ...
    Runtime *Rt = nullptr;
};

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Node
{
    SourcePos Pos;
    virtual ~Node() = default;
};

struct Expr : Node
{
    const TypeInfo *SType = nullptr; // static type; nullptr or Variant when unknown
    virtual Value eval(Frame &f) = 0;
    // The value without a copy, for expressions that are storage (variables, constants);
    // nullptr otherwise. Valid until the storage changes.
    virtual const Value *peek(Frame &) { return nullptr; }
    // The storage of an assignable expression, or nullptr when it has none (a
    // property); `keep` holds what must stay alive while the pointer is used.
    virtual Value *ref(Frame &, std::shared_ptr<void> &) { return nullptr; }
    // Whether the expression can stand left of ":=" or as a var argument.
    virtual bool isLValue() const { return false; }
    // For the evaluator's fast paths, which read an operand in place: the slot of a
    // local of the current frame (-1 for anything else), the value of a constant (only
    // ConstExpr has one).
    virtual int currentFrameSlot() const { return -1; }
    virtual const Value *constantValue() const { return nullptr; }
    // Assigns through setters where there is no storage.
    virtual void assign(Frame &f, const Value &v);
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt : Node
{
    virtual Flow exec(Frame &f) = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

enum class ParamMode : std::uint8_t { Value, Const, Var, Out };

struct Param
{
    QString Name;
    ParamMode Mode = ParamMode::Value;
    const TypeInfo *Type = nullptr; // nullptr: untyped (const/var without type) = Variant
    bool HasDefault = false;
    Value Default;
};

// How a call starts the slots after a routine's parameters (Result and the locals).
struct LocalSlots
{
    size_t Params = 0;          // the slots before the locals
    size_t Locals = 0;          // the slots after them
    std::vector<Value> Initial; // copied into the frame: scalars, texts, nil references
    // Slots that need a value of their own on every call (records, static arrays): the
    // index after the parameters and the type.
    std::vector<std::pair<size_t, const TypeInfo *>> Fresh;
    // Every parameter is taken by value and no local needs a fresh value: a call only
    // converts its arguments and copies Initial.
    bool ByValue = false;
    // No value of Initial holds a text or a reference: copied without looking.
    bool ScalarInitial = false;
};

struct Routine
{
    QString Name;
    SourcePos Pos;
    Module *Owner = nullptr;
    int Level = 1;
    std::vector<Param> Params;
    const TypeInfo *ResultType = nullptr; // nullptr: a procedure
    int ResultSlot = -1;
    std::vector<const TypeInfo *> SlotTypes; // parameters first, then Result, then locals
    StmtPtr Body;                            // null while only declared (forward, interface)
    int requiredArgs() const;
    // The locals' starting values, worked out at the first call, when every slot the
    // body needs (a with-statement adds some) is known.
    const LocalSlots &localSlots() { return m_localsFor == SlotTypes.size() + 1 ? m_locals : makeLocalSlots(); }
    // Gives the records and static arrays among the locals their own values, charged
    // against the budget at `pos` (the other locals start with the frame).
    void initFreshLocals(Value *frameSlots, Runtime &rt, const SourcePos &pos)
    {
        if (!localSlots().Fresh.empty())
            makeFreshLocals(frameSlots, rt, pos);
    }

private:
    const LocalSlots &makeLocalSlots();
    void makeFreshLocals(Value *frameSlots, Runtime &rt, const SourcePos &pos);
    LocalSlots m_locals;
    size_t m_localsFor = 0; // the slot count m_locals was made for, plus one; 0: not yet made
};

// The slots of one call, on the native stack for small frames. Slots are made in order
// (parameters, then Result and the locals) and the ones made are destroyed with it.
class FrameSlots
{
public:
    // The most slots kept on the native stack.
    static constexpr size_t kInline = 8;
    // The room for them, declared by the caller: one per call whichever way it goes.
    struct Storage
    {
        alignas(Value) unsigned char Bytes[kInline * sizeof(Value)];
        Value *cells() { return reinterpret_cast<Value *>(Bytes); }
    };

    // Room for `count` slots, none made yet.
    FrameSlots(size_t count, Storage &storage)
        : m_slots(count > kInline ? static_cast<Value *>(::operator new(count * sizeof(Value))) : storage.cells()),
          m_onHeap(count > kInline)
    {}
    // The slots of a call of `r`: the parameters Unassigned, the rest as they start.
    FrameSlots(Routine &r, Storage &storage)
        : FrameSlots(r.localSlots().Params + r.localSlots().Locals, storage)
    {
        const LocalSlots &locals = r.localSlots();
        for (size_t i = 0; i < locals.Params; ++i)
            add(Value());
        addLocals(locals);
    }
    ~FrameSlots()
    {
        // Through a local end: a value's type byte may alias anything, so m_end would be
        // read again after every slot.
        for (Value *p = m_slots, *end = m_end; p != end; ++p)
            p->~Value();
        if (m_onHeap)
            ::operator delete(m_slots);
    }
    FrameSlots(const FrameSlots &) = delete;
    FrameSlots &operator=(const FrameSlots &) = delete;

    // Makes the next slot.
    void add(Value &&v) { new (m_end++) Value(std::move(v)); }
    void add(const Value &v) { new (m_end++) Value(v); }
    // The slot add() makes next; a caller that makes slots there itself tells which are
    // made with madeUpTo (before anything that can throw), keeping the position in a
    // register meanwhile.
    Value *next() const { return m_end; }
    void madeUpTo(Value *end) { m_end = end; }
    // Makes the slots after the parameters.
    void addLocals(const LocalSlots &locals)
    {
        Value *slot = m_end;
        if (locals.ScalarInitial) {
            for (const Value &v : locals.Initial)
                new (slot++) Value(Value::ScalarCopy{}, v);
        } else {
            for (const Value &v : locals.Initial)
                new (slot++) Value(v);
        }
        m_end = slot;
    }
    Value *data() { return m_slots; }
    // The routine's result, moved out of its slot (`slot` < 0: a procedure, no result).
    Value takeResult(int slot) { return slot >= 0 ? std::move(m_slots[slot]) : Value(); }
    Value &operator[](size_t i) { return m_slots[i]; }

private:
    Value *m_slots;
    Value *m_end = m_slots; // after the slots made
    bool m_onHeap;
};

struct Module
{
    QString Name;
    QString FileName;
    std::deque<Value> Globals; // stable addresses: nodes hold pointers into it
    std::vector<const TypeInfo *> GlobalTypes;
    std::vector<std::unique_ptr<Routine>> Routines;
    QHash<QString, Routine *> RoutineIndex; // folded name → routine
    StmtPtr MainBlock;                      // the main block of a program
    StmtPtr Initialization;                 // a unit's initialization section
    std::deque<TypeInfo> Types;             // types declared by the module
    std::deque<RecordType> Records;
    QHash<const ScriptClass *, const TypeInfo *> ClassTypes;
};

// Limits that keep a runaway script from exhausting the machine: the longest text,
// the most items of one array, the most value cells of one static array or record.
inline constexpr std::int64_t kMaxTextLength = 64 * 1024 * 1024;
inline constexpr std::int64_t kMaxArrayItems = 10'000'000;
inline constexpr std::int64_t kMaxValueCells = 1'000'000;

class Runtime
{
public:
    explicit Runtime(Engine &engine);
    Engine &engine() { return m_engine; }
    ScriptUi *ui() const;
    void write(const QString &text);

    // Budget and depth guards (see Engine::setStepBudget).
    void setStepBudget(std::int64_t steps)
    {
        m_budget = steps;
        planCheckpoint();
    }
    void setTimeBudgetMs(std::int64_t ms) { m_timeBudgetMs = ms; }
    void setMaxDepth(int depth) { m_maxDepth = depth; }
    void startRun();
    // One comparison per step: the budget, the clock and a stop request are looked at
    // only at the step checkpoint() is due.
    inline void tick(const SourcePos &pos)
    {
        if (++m_steps >= m_checkAt) [[unlikely]]
            checkpoint(pos);
    }
    // Asks the running script to stop at its next loop step or call; any thread may ask.
    void requestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }
    // Counts work that is more than one step (big allocations) against the budget.
    void charge(std::int64_t steps, const SourcePos &pos)
    {
        m_steps += steps;
        if (m_steps > m_budget)
            budgetExhausted(pos);
    }
    inline void enterCall(const SourcePos &pos)
    {
        // Below the lowest or above the highest address allowed wraps past the span.
        char marker = 0;
        if (m_depth >= m_maxDepth || std::uintptr_t(&marker) - m_stackLow > m_stackSpan) [[unlikely]]
            stackOverflow(pos);
        ++m_depth;
    }
    void leaveCall() { --m_depth; }
    std::int64_t steps() const { return m_steps; }

    // Calls a script routine with values (by-reference parameters get temporaries).
    Value callRoutine(Routine &r, ValueList &args, Frame *caller, const SourcePos &pos);
    // Calls a method reference (event property value).
    Value callMethod(const Value &method, ValueList args);

    // Makes an object value; script-owned objects are deleted by Free, or when the
    // last reference goes, or when the engine ends.
    Value newObject(ScriptClass &cls, std::unique_ptr<Instance> inst, bool scriptOwned);
    ScriptClass *findClass(const QString &name) const;

    // The number of arguments the current native call received.
    int argCount() const { return m_argCount; }
    void setArgCount(int n) { m_argCount = n; }

    // The exception being handled by the innermost except block (for `raise;`).
    std::vector<Value> HandlingStack;

private:
    bool timeIsUp() const;
    // Past the budget, or at a step where the clock and a stop request are due (every
    // 1024th); then sets the next step to look again.
    [[gnu::noinline]] void checkpoint(const SourcePos &pos);
    void planCheckpoint();
    [[noreturn]] void stackOverflow(const SourcePos &pos);
    // Script calls also use the native stack; stop well before it runs out, whatever the
    // configured depth (sanitizer builds have much larger frames).
    static constexpr std::ptrdiff_t kMaxStackBytes = 4 * 1024 * 1024;
    [[noreturn]] void budgetExhausted(const SourcePos &pos);

    Engine &m_engine;
    std::int64_t m_steps = 0;
    std::int64_t m_budget = INT64_MAX;
    std::int64_t m_checkAt = 1024; // the step that calls checkpoint()
    std::int64_t m_timeBudgetMs = 0;
    QElapsedTimer m_timer;
    int m_depth = 0;
    int m_maxDepth = 1000;
    // The addresses the native stack may reach, from the first to the last: anything
    // until a run starts, then kMaxStackBytes either side of where it started.
    std::uintptr_t m_stackLow = 0;
    std::uintptr_t m_stackSpan = UINTPTR_MAX;
    int m_argCount = 0;
    std::atomic<bool> m_stopRequested{false};
};

// Unwinds a scope guard for the call depth.
struct CallGuard
{
    Runtime &Rt;
    CallGuard(Runtime &rt, const SourcePos &pos) : Rt(rt) { rt.enterCall(pos); }
    ~CallGuard() { Rt.leaveCall(); }
};

} // namespace kxs
