/*
 * Evaluates the script's tree. Expr nodes compute Values in a Frame of slots, and Stmt nodes run
 * and return a Flow (Normal, Break, Continue, Exit) that loops, blocks and calls pass up. Errors
 * travel as ScriptException: KXS_AT and rethrowAsScript attach the position of the innermost
 * failing node, and rethrowAsScript also turns the program's own exceptions into script exception
 * objects. Frequent shapes take paths settled before or at their first run. DirectRead reads
 * operands held in slots or constants in place, integer operators skip conversions, and script
 * calls choose once between a scalar-only frame, a by-value frame and the general path with var
 * parameters and outer frames.
 */
#include "script/engine/KxsNodes.h"

#include "core/platform/KxError.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsEngine.h"
#include "script/engine/KxsFormat.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kxs {

// Only the innermost position is kept: once one is set, outer nodes that catch and rethrow leave
// it alone.
void AttachPos(ScriptException &e, const SourcePos &pos)
{
    if (!e.Pos.isSet())
        e.Pos = pos;
}

// Default for expressions that cannot be assigned; assignable nodes override it.
void Expr::assign(Frame &, const Value &) { throw ScriptAbort{QStringLiteral("Variable identifier expected"), Pos}; }

// Runs the given statements and, for a ScriptException leaving them, attaches pos if the exception
// has none yet, then rethrows it. The macro is variadic, so its body may contain commas.
#define KXS_AT(pos, ...)                                                                                               \
    try {                                                                                                              \
        __VA_ARGS__                                                                                                    \
    } catch (ScriptException & e_) {                                                                                   \
        AttachPos(e_, pos);                                                                                            \
        throw;                                                                                                         \
    }

// --- operators ------------------------------------------------------------------------

void DirectRead::bind(Expr &e)
{
    // Offset is the byte offset of the slot within the frame. -1 means the expression is no slot
    // of the current frame, and its constant value is kept instead.
    const int slot = e.currentFrameSlot();
    Offset = slot >= 0 ? std::ptrdiff_t(slot) * std::ptrdiff_t(sizeof(Value)) : -1;
    if (slot < 0)
        Const = e.constantValue();
}

void BinaryExpr::bindOperands()
{
    LRead.bind(*L);
    RRead.bind(*R);
}

Value UnaryExpr::eval(Frame &f)
{
    Value v = E->eval(f);
    // Negate and NotOp may raise; KXS_AT attaches the operator's position. The final return is
    // reached only for a K outside the three cases.
    KXS_AT(
        Pos, switch (K) {
            case Neg: return Negate(v);
            case Not: return NotOp(v);
            case Plus: return v;
        })
    return v;
}

namespace {

// The operators on two integers that need no checks; false for the others.
[[gnu::always_inline]] inline bool intOp(Op o, std::int64_t x, std::int64_t y, Value &out)
{
    switch (o) {
    // Add and Sub are computed in unsigned arithmetic and cast back, so they wrap modulo 2^64
    // rather than overflow: INT64_MAX + 1 gives INT64_MIN.
    case Op::Add: out.setInt(std::int64_t(std::uint64_t(x) + std::uint64_t(y))); return true;
    case Op::Sub: out.setInt(std::int64_t(std::uint64_t(x) - std::uint64_t(y))); return true;
    case Op::Lt: out.setBool(x < y); return true;
    case Op::Le: out.setBool(x <= y); return true;
    case Op::Gt: out.setBool(x > y); return true;
    case Op::Ge: out.setBool(x >= y); return true;
    case Op::Eq: out.setBool(x == y); return true;
    case Op::Ne: out.setBool(x != y); return true;
    // Every other operator, such as multiplication or division, returns false and goes through
    // BinaryOp with its checks.
    default: return false;
    }
}

// The operators intOp computes.
constexpr bool isIntOp(Op o)
{
    // Relies on the comparison operators from Eq through Ge being consecutive in Op.
    return o == Op::Add || o == Op::Sub || (o >= Op::Eq && o <= Op::Ge);
}

// Whether what intOp gives for `o` is a value of type `t` as it stands.
bool intResultFits(Op o, const TypeInfo *t)
{
    // With no static type, or a Variant, either an integer or a boolean result can be stored.
    if (!t || t->Kind == TKind::Variant)
        return true;
    if (t->Kind == TKind::Integer)
        return o == Op::Add || o == Op::Sub;
    // Add and Sub fit only Integer targets and comparisons only Boolean ones. So "b := x < y" with
    // b an Integer does not take the integer path.
    return t->Kind == TKind::Boolean && o >= Op::Eq && o <= Op::Ge;
}

} // namespace

[[gnu::always_inline]] inline bool BinaryExpr::evalIntegers(Frame &f, Value &out) const
{
    // peek gives null for a computed operand. Then the right side is not looked at, and
    // evalGeneral evaluates both sides.
    const Value *pa = LRead.peek(*L, f);
    const Value *pb = pa ? RRead.peek(*R, f) : nullptr;
    return pb && pa->type() == VType::Int && pb->type() == VType::Int && intOp(O, pa->rawInt(), pb->rawInt(), out);
}

Value BinaryExpr::eval(Frame &f)
{
    // Integers held in variables or constants: no copies, no conversions.
    Value v;
    // Both operands are stored integers and the operator needs no checks: the result is computed
    // with no copies.
    if (evalIntegers(f, v))
        return v;
    return evalGeneral(f);
}

Value BinaryExpr::evalGeneral(Frame &f)
{
    // Variables and constants are read in place; only computed operands are copies.
    const Value *pa = LRead.peek(*L, f);
    Value ta, tb;
    // The left operand is evaluated before the right one, which keeps the script's order of side
    // effects.
    if (!pa) {
        ta = L->eval(f);
        pa = &ta;
    }
    const Value *pb = RRead.peek(*R, f);
    if (!pb) {
        tb = R->eval(f);
        pb = &tb;
    }
    // Computed operands, such as call results, may still be integers and get the unchecked
    // operators.
    if (pa->type() == VType::Int && pb->type() == VType::Int) {
        Value v;
        if (intOp(O, pa->rawInt(), pb->rawInt(), v))
            return v;
    }
    if (O == Op::Add && pa->type() == VType::String && pb->type() == VType::String) {
        // The limit is checked on the sum of both lengths before anything is appended, so a text
        // over kMaxTextLength is never built.
        if (pa->rawString().size() + pb->rawString().size() > kMaxTextLength)
            throw ScriptException{
                MakeException(BuiltinClass(QStringLiteral("EOutOfMemory")),
                              QStringLiteral("Out of memory: a text longer than %1 characters").arg(kMaxTextLength)),
                Pos};
        // A computed left text is a temporary of its own, so it is appended in place rather than
        // building a third string.
        if (pa == &ta) {
            ta.rawStringMut().append(pb->rawString());
            return ta;
        }
        return Value(pa->rawString() + pb->rawString());
    }
    // All other combinations of types follow BinaryOp's rules. The return after the macro only
    // satisfies the compiler, since the macro body returns or rethrows.
    KXS_AT(Pos, return BinaryOp(O, *pa, *pb);)
    return Value();
}

Value ShortCircuitExpr::eval(Frame &f)
{
    Value a = L->eval(f);
    // With a boolean left side, "and" stops at False and "or" at True, returning the left value
    // without evaluating R.
    if (a.type() == VType::Bool) {
        if (IsAnd ? !a.rawBool() : a.rawBool())
            return a;
        Value b = R->eval(f);
        if (b.type() == VType::Bool)
            return b;
        // A non-boolean right side is converted with toBool, which may raise at this node's
        // position.
        KXS_AT(Pos, return Value(b.toBool());)
    }
    // A non-boolean left side, such as an integer, always evaluates both sides and leaves the
    // result to BinaryOp.
    Value b = R->eval(f);
    KXS_AT(Pos, return BinaryOp(IsAnd ? Op::And : Op::Or, a, b);)
    return Value();
}

namespace {

// A set is a 64-bit mask in which element n is bit n. [1, 3..5] sets bits 1, 3, 4 and 5, giving
// 0x3A.
std::uint64_t setBits(Frame &f, const std::vector<SetElement> &elements, const SourcePos &pos)
{
    std::uint64_t mask = 0;
    for (const SetElement &e : elements) {
        const std::int64_t lo = Ordinal(e.Low->eval(f));
        const std::int64_t hi = e.High ? Ordinal(e.High->eval(f)) : lo;
        // Only a low bound below 0 or a high bound above 63 is rejected. A range whose low bound
        // exceeds its high bound, as in [5..3], adds nothing.
        if (lo < 0 || hi > 63)
            throw ScriptException{MakeException(BuiltinClass(QStringLiteral("ERangeError")),
                                                QStringLiteral("Set element out of range 0..63")),
                                  pos};
        for (std::int64_t i = lo; i <= hi; ++i)
            mask |= std::uint64_t(1) << i;
    }
    return mask;
}

} // namespace

Value BracketExpr::eval(Frame &f)
{
    // As an array constructor, only each element's Low expression is used, in order.
    if (AsArray) {
        auto data = NewArray();
        for (const SetElement &e : Elements)
            data->Items.push_back(e.Low->eval(f));
        return Value::array(std::move(data));
    }
    KXS_AT(Pos, return Value::set(setBits(f, Elements, Pos));)
    return Value();
}

Value InRangesExpr::eval(Frame &f)
{
    const Value v = E->eval(f);
    std::int64_t o = 0;
    // Only the tested value's conversion gets this node's position. The ranges are tried in order
    // and the first hit returns, so later bounds are not evaluated.
    KXS_AT(Pos, o = Ordinal(v);)
    for (const SetElement &e : Elements) {
        const std::int64_t lo = Ordinal(e.Low->eval(f));
        const std::int64_t hi = e.High ? Ordinal(e.High->eval(f)) : lo;
        if (o >= lo && o <= hi)
            return Value(true);
    }
    return Value(false);
}

// --- calls ----------------------------------------------------------------------------

namespace {

// Turns failures of the program's own routines into script exceptions.
[[noreturn]] void rethrowAsScript(const SourcePos &pos)
{
    // Must be called inside a catch block: the bare throw rethrows the exception being handled so
    // the clauses below can sort it.
    try {
        throw;
    } catch (ScriptException &e) {
        // Clauses are tried top to bottom, and the first type that matches decides which script
        // class is raised.
        AttachPos(e, pos);
        throw;
    } catch (const EConvertError &e) {
        throw ScriptException{MakeException(BuiltinClass(QStringLiteral("EConvertError")), e.Message()), pos};
    } catch (const EInOutError &e) {
        throw ScriptException{MakeException(BuiltinClass(QStringLiteral("EInOutError")), e.Message()), pos};
    } catch (const ScriptError &) {
        // Rethrown unchanged, without a position or conversion.
        throw;
    } catch (const EKXError &e) {
        throw ScriptException{MakeException(BuiltinClass(QStringLiteral("Exception")), e.Message()), pos};
    } catch (const std::bad_alloc &) {
        // Memory failures become EOutOfMemory objects that scripts can catch like any other
        // exception.
        throw ScriptException{
            MakeException(BuiltinClass(QStringLiteral("EOutOfMemory")), QStringLiteral("Out of memory")), pos};
    } catch (const std::length_error &) {
        throw ScriptException{
            MakeException(BuiltinClass(QStringLiteral("EOutOfMemory")), QStringLiteral("Out of memory")), pos};
    }
}

// Evaluates the arguments of a native call; by-reference ones are remembered so
// that the values the routine leaves in them can be written back.
void evalArgs(Frame &f, const std::vector<ExprPtr> &args, ValueList &values)
{
    // Arguments are evaluated left to right into copies, by-reference ones included; writeBack
    // stores those copies afterwards.
    values.reserve(args.size());
    for (const ExprPtr &a : args)
        values.push_back(a->eval(f));
}

void writeBack(Frame &f, const std::vector<ExprPtr> &args, ValueList &values, const std::vector<int> &byRef)
{
    for (int i : byRef) {
        // Indexes past the given arguments, and arguments that are no variable (a literal, an
        // expression), are skipped without error.
        if (i >= int(args.size()) || !args[size_t(i)]->isLValue())
            continue;
        Expr &target = *args[size_t(i)];
        std::shared_ptr<void> keep;
        // A target with an address receives the value by move, and keep holds its owner alive
        // meanwhile. A target without one, such as a property, goes through assign.
        if (Value *p = target.ref(f, keep))
            *p = std::move(values[size_t(i)]);
        else
            target.assign(f, values[size_t(i)]);
    }
}

} // namespace

void CallScriptExpr::bindArgs()
{
    // One plan per given argument. Arguments past the routine's parameters keep a
    // default-constructed plan.
    Plan.assign(Args.size(), {});
    for (size_t i = 0; i < Args.size(); ++i) {
        Plan[i].Read.bind(*Args[i]);
        if (i < R->Params.size()) {
            Plan[i].Type = R->Params[i].Type;
            Plan[i].AsIs = AsIsKind(Plan[i].Type);
            // ScalarAsIs means matching values can be copied with ScalarCopy, which the fast loops
            // rely on.
            Plan[i].ScalarAsIs = Plan[i].AsIs != kNoAsIs && Value::isScalar(VType(Plan[i].AsIs));
        }
    }
}

template <class Sink>
[[gnu::always_inline]] inline void CallScriptExpr::callByValue(Frame &f, Routine &r, const LocalSlots &locals,
                                                                FrameSlots::Storage &storage, Sink &&sink)
{
    Runtime &rt = *f.Rt;
    rt.tick(Pos);
    CallGuard guard(rt, Pos);
    const size_t np = locals.Params;
    FrameSlots frameSlots(np + locals.Locals, storage);
    const ArgPlan *plan = Plan.data();
    const ExprPtr *args = Args.data();
    Value *slot = frameSlots.next();
    size_t i = 0;
    // This loop stops at the first argument whose kind differs from its parameter's. The loop
    // below resumes at that same i and slot.
    if (m_directScalars) {
        // Every argument a local or a constant, every parameter of a kind without a
        // text or reference: copied as they stand until one needs converting, nothing
        // on the way can throw.
        for (; i < np; ++i, ++slot) {
            const ArgPlan &arg = plan[i];
            const Value &v = arg.Read.read(f);
            if (std::uint8_t(v.type()) != arg.AsIs) [[unlikely]]
                break;
            new (slot) Value(Value::ScalarCopy{}, v);
        }
        // The slots constructed so far are recorded before anything that can throw.
        frameSlots.madeUpTo(slot);
    }
    // A slot is marked as made only after it has been constructed, so a conversion that throws
    // leaves the mark at the slots already complete.
    for (; i < np; ++i, frameSlots.madeUpTo(++slot)) {
        const ArgPlan &arg = plan[i];
        // A value of the parameter's own kind is copied as it stands; only others take
        // the conversion call.
        if (arg.Read.bound()) {
            const Value &v = arg.Read.read(f);
            if (std::uint8_t(v.type()) != arg.AsIs)
                KXS_AT(args[i]->Pos, new (slot) Value(ConvertTo(arg.Type, v));)
            else if (arg.ScalarAsIs)
                new (slot) Value(Value::ScalarCopy{}, v);
            else
                new (slot) Value(v);
            continue;
        }
        // A computed argument is evaluated once, and moved into its slot when its kind already
        // matches.
        Value v = args[i]->eval(f);
        if (std::uint8_t(v.type()) == arg.AsIs)
            new (slot) Value(std::move(v));
        else
            KXS_AT(args[i]->Pos, new (slot) Value(ConvertTo(arg.Type, v));)
    }
    frameSlots.addLocals(locals);
    // Level 1 with no outer frame: this path is chosen only for routines of level 1.
    Frame nf{frameSlots.data(), nullptr, 1, &rt};
    r.Body->exec(nf);
    // The sink gets the result slot itself and may move from it; a procedure passes an Unassigned
    // value.
    if (r.ResultSlot >= 0) {
        sink(frameSlots[size_t(r.ResultSlot)]);
    } else {
        Value none;
        sink(none);
    }
}

template <class Sink>
[[gnu::always_inline]] inline bool CallScriptExpr::callScalars(Frame &f, Routine &r, const LocalSlots &locals,
                                                                FrameSlots::Storage &storage, Sink &&sink)
{
    // The frame is built straight in storage's cells. If an argument's kind differs, the caller
    // starts over through callByValue and reads every argument again; those reads come from slots
    // and constants and have no side effects, so repeating them is harmless.
    Value *const cells = storage.cells();
    const ArgPlan *plan = Plan.data();
    const size_t np = locals.Params;
    for (size_t i = 0; i < np; ++i) {
        const Value &v = plan[i].Read.read(f);
        if (std::uint8_t(v.type()) != plan[i].AsIs) [[unlikely]]
            return false; // the cells made hold scalars: nothing to destroy
        new (cells + i) Value(Value::ScalarCopy{}, v);
    }
    const Value *initial = locals.Initial.data();
    Value *const end = cells + np + locals.Locals;
    // Locals start as scalar copies of locals.Initial, which m_scalarFrame requires to be all
    // scalars.
    for (Value *cell = cells + np; cell != end; ++cell, ++initial)
        new (cell) Value(Value::ScalarCopy{}, *initial);
    Runtime &rt = *f.Rt;
    rt.tick(Pos);
    // tick and enterCall come only after the frame is built, so the early return false never
    // enters a call.
    rt.enterCall(Pos);
    // The body may leave texts and references in the cells, whichever way it ends.
    struct Leave
    {
        Runtime &Rt;
        Value *Begin, *End;
        // Runs on a normal return and on an exception alike. It destroys every cell, since the
        // body may have stored texts or references, and leaves the call.
        ~Leave()
        {
            for (Value *p = Begin; p != End; ++p)
                p->~Value();
            Rt.leaveCall();
        }
    } leave{rt, cells, end};
    Frame nf{cells, nullptr, 1, &rt};
    r.Body->exec(nf);
    if (r.ResultSlot >= 0) {
        sink(cells[r.ResultSlot]);
    } else {
        Value none;
        sink(none);
    }
    return true;
}

template <class Sink>
[[gnu::always_inline]] inline void CallScriptExpr::call(Frame &f, Sink &&sink)
{
    Routine &r = *R;
    // Which way this call goes is settled at its first run: the routine no longer
    // changes once the script is compiled.
    if (!m_byValue && !m_general) {
        const LocalSlots &locals = r.localSlots();
        // The by-value path needs all of these: locals.ByValue, a level-1 routine (no outer
        // frame), a body, and exactly one argument per parameter (no defaults). Anything else
        // takes callGeneral on every run.
        if (locals.ByValue && r.Level == 1 && r.Body && Args.size() == locals.Params) {
            m_byValue = &locals;
            m_directScalars = std::all_of(Plan.begin(), Plan.end(),
                                          [](const ArgPlan &a) { return a.Read.bound() && a.ScalarAsIs; });
            // The scalar frame additionally needs every argument read in place with a scalar
            // parameter kind, scalar initial locals, and a frame that fits the inline storage.
            m_scalarFrame =
                m_directScalars && locals.ScalarInitial && locals.Params + locals.Locals <= FrameSlots::kInline;
        } else {
            m_general = true;
        }
    }
    if (m_byValue) {
        FrameSlots::Storage storage;
        // The storage is shared by both paths: when callScalars gives up, its cells hold only
        // scalars, and callByValue builds over them.
        if (m_scalarFrame && callScalars(f, r, *m_byValue, storage, sink))
            return;
        callByValue(f, r, *m_byValue, storage, sink);
        return;
    }
    Value result = callGeneral(f, r);
    sink(result);
}

Value CallScriptExpr::eval(Frame &f)
{
    Value result;
    // The sink moves the result out of the callee's frame, so it is never copied.
    call(f, [&result](Value &v) { result = std::move(v); });
    return result;
}

[[gnu::noinline]] Value CallScriptExpr::callGeneral(Frame &f, Routine &r)
{
    Runtime &rt = *f.Rt;
    rt.tick(Pos);
    CallGuard guard(rt, Pos);
    FrameSlots::Storage storage;
    FrameSlots buffer(r, storage);
    Value *frameSlots = buffer.data();
    const size_t np = r.localSlots().Params, given = Args.size();
    struct Pending
    {
        size_t Arg;
        Value Temp;
    };
    // Kept behind a pointer, so the common call with no property argument allocates nothing for
    // it.
    std::unique_ptr<std::vector<Pending>> pendingList; // rare: properties as var arguments
    for (size_t i = 0; i < np; ++i) {
        const Param &p = r.Params[i];
        if (i < given) {
            // A var or out slot holds a reference to the caller's variable. For out, the variable
            // is first reset to its type's default when the parameter is typed.
            if (p.Mode == ParamMode::Var || p.Mode == ParamMode::Out) {
                std::shared_ptr<void> keep;
                Value *target = Args[i]->ref(f, keep);
                if (target) {
                    if (p.Mode == ParamMode::Out && p.Type)
                        *target = DefaultValue(p.Type);
                    // keep travels with the reference, so an array or record that owns the target
                    // stays alive during the call.
                    frameSlots[i] = Value::ref(target, std::move(keep));
                } else {
                    // A property as var argument: work on a copy, store it afterwards.
                    if (!pendingList)
                        pendingList = std::make_unique<std::vector<Pending>>();
                    pendingList->push_back({i, Args[i]->eval(f)});
                }
            } else if (const Value *pv = Plan[i].Read.peek(*Args[i], f);
                       pv && std::uint8_t(pv->type()) == Plan[i].AsIs) {
                frameSlots[i] = *pv;
            } else {
                Value v = Args[i]->eval(f);
                if (std::uint8_t(v.type()) == Plan[i].AsIs)
                    frameSlots[i] = std::move(v);
                else
                    KXS_AT(Args[i]->Pos, frameSlots[i] = ConvertTo(p.Type, v);)
            }
        } else {
            // A missing argument takes the parameter's default value.
            frameSlots[i] = p.Default;
        }
    }
    // References to the temporaries are made only after the loop, because push_back may reallocate
    // the vector and move each Pending, which would leave earlier addresses dangling.
    if (pendingList)
        for (Pending &pd : *pendingList)
            frameSlots[pd.Arg] = Value::ref(&pd.Temp, nullptr);
    r.initFreshLocals(frameSlots, rt, Pos);
    Frame nf{frameSlots, nullptr, r.Level, &rt};
    if (r.Level > 1) {
        Frame *outer = &f;
        // Follows the caller's chain to the nearest frame at level r.Level - 1. A level-3 routine
        // called from another level-3 routine thus shares its caller's level-2 frame.
        while (outer && outer->Level > r.Level - 1)
            outer = outer->Outer;
        nf.Outer = outer;
    }
    // This check comes after the arguments, so their side effects have already happened when it
    // raises.
    if (!r.Body)
        throw ScriptAbort{QStringLiteral("Routine '%1' is declared but has no body").arg(r.Name), Pos};
    r.Body->exec(nf);
    // Properties passed as var arguments are stored back only when the body ends normally; an
    // exception skips the write.
    if (pendingList)
        for (Pending &pd : *pendingList)
            Args[pd.Arg]->assign(f, pd.Temp);
    return buffer.takeResult(r.ResultSlot);
}

Value CallNativeExpr::eval(Frame &f)
{
    Runtime &rt = *f.Rt;
    ValueList values;
    evalArgs(f, Args, values);
    Value result;
    rt.setArgCount(int(values.size()));
    try {
        result = R->Fn(rt, values);
    } catch (...) {
        rethrowAsScript(Pos);
    }
    // By-reference values are written back only after the routine has returned without an
    // exception.
    if (!R->ByRef.empty())
        writeBack(f, Args, values, R->ByRef);
    return result;
}

// --- members ----------------------------------------------------------------------------

Value FieldExpr::eval(Frame &f)
{
    const Value base = Base->eval(f);
    RecordData *r = base.recordData();
    // The field index is checked against the record's actual size before it is read.
    if (base.type() != VType::Record || !r || Index >= int(r->Fields.size()))
        throw ScriptException{
            MakeException(BuiltinClass(QStringLiteral("EInvalidCast")), QStringLiteral("Record expected")), Pos};
    return r->Fields[size_t(Index)];
}

Value *FieldExpr::ref(Frame &f, std::shared_ptr<void> &keep)
{
    std::shared_ptr<void> baseKeep;
    Value *base = Base->ref(f, baseKeep);
    if (!base || base->type() != VType::Record || !base->recordData())
        return nullptr;
    RecordData *r = base->recordData();
    if (Index >= int(r->Fields.size()))
        return nullptr;
    // keep holds the record's data alive while the caller writes through the returned pointer.
    keep = base->keepAlive();
    return &r->Fields[size_t(Index)];
}

void FieldExpr::assign(Frame &f, const Value &v)
{
    // The record lives in a property (obj.Bounds.Left := 1): read, change, write back.
    Value base = Base->eval(f).CopyForAssign();
    if (base.type() != VType::Record)
        throw ScriptException{
            MakeException(BuiltinClass(QStringLiteral("EInvalidCast")), QStringLiteral("Record expected")), Pos};
    base.recordData()->Fields[size_t(Index)] = v;
    Base->assign(f, base);
}

namespace {

[[noreturn]] void unknownMember(const Value &base, const QString &name, const SourcePos &pos)
{
    // Errors name the owner: the class name for objects, the record type's name for typed records,
    // and the value's type name otherwise.
    QString owner = base.typeName();
    if (base.type() == VType::Object && base.objectBox())
        owner = base.objectBox()->Class->name();
    else if (base.type() == VType::Record && base.recordData() && base.recordData()->Type)
        owner = base.recordData()->Type->Name;
    throw ScriptException{MakeException(BuiltinClass(QStringLiteral("Exception")),
                                        QStringLiteral("unknown member %1 of %2").arg(name, owner)),
                          pos};
}

// Members every object has.
bool commonMember(Runtime &rt, const Value &obj, const QString &folded, ValueList &args, Value &result)
{
    ObjectBox *box = obj.objectBox();
    // Names arrive folded, so Free and Destroy are matched in any letter case and act the same.
    if (folded == u"free" || folded == u"destroy") {
        if (!box)
            return true; // Free on nil does nothing
        // Only script-owned objects may be freed. Freeing resets Object, and later uses check that
        // to tell a freed object.
        if (!box->ScriptOwned)
            Raise("EInvalidOperation",
                  QStringLiteral("%1 belongs to the program and cannot be freed").arg(box->Class->name()));
        box->Object.reset();
        return true;
    }
    if (folded == u"classname") {
        obj.toObject();
        result = Value(box->Class->name());
        return true;
    }
    (void)rt;
    (void)args;
    return false;
}

Value callMethod(Runtime &rt, const Value &obj, const QString &name, const QString &folded, ValueList &args,
                 const SourcePos &pos)
{
    Value result;
    if (commonMember(rt, obj, folded, args, result))
        return result;
    Instance &self = obj.toObject();
    ScriptClass *cls = obj.objectBox()->Class;
    // Methods are looked up before properties. Argument counts must lie within MinArgs and
    // MaxArgs, where a negative MaxArgs sets no upper limit.
    if (const MethodInfo *m = cls->findMethod(folded)) {
        if (int(args.size()) < m->MinArgs || (m->MaxArgs >= 0 && int(args.size()) > m->MaxArgs))
            throw ScriptException{
                MakeException(BuiltinClass(QStringLiteral("Exception")),
                              QStringLiteral("Wrong number of parameters for %1.%2").arg(cls->name(), m->Name)),
                pos};
        rt.setArgCount(int(args.size()));
        return m->Fn(rt, self, args);
    }
    if (const PropertyInfo *p = cls->findProperty(folded)) {
        // A property is read with arguments only when their count equals its IndexCount. An event
        // property can also be read with none.
        if (p->IndexCount == int(args.size()) && p->Get)
            return p->Get(rt, self, args);
        if (p->IsEvent && args.empty() && p->Get)
            return p->Get(rt, self, args);
    }
    unknownMember(obj, name, pos);
}

} // namespace

Value MemberExpr::eval(Frame &f)
{
    const Value base = Base->eval(f);
    try {
        if (base.type() == VType::Record) {
            RecordData *r = base.recordData();
            // Record members are found by name through the record's type. An untyped record has no
            // member names, so every name is unknown.
            const int i = r && r->Type ? r->Type->fieldIndex(Folded) : -1;
            if (i < 0)
                unknownMember(base, Name, Pos);
            return r->Fields[size_t(i)];
        }
        if (base.type() == VType::Object) {
            ObjectBox *box = base.objectBox();
            // A property with no index is read directly, but only on a live object. Otherwise the
            // name goes to callMethod as a parameterless method, Free, Destroy or ClassName.
            if (box && box->Object && box->Object->alive()) {
                if (const PropertyInfo *p = box->Class->findProperty(Folded)) {
                    if (p->IndexCount == 0 && p->Get)
                        return p->Get(*f.Rt, *box->Object, {});
                }
            }
            ValueList args;
            return callMethod(*f.Rt, base, Name, Folded, args, Pos);
        }
        unknownMember(base, Name, Pos);
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

Value *MemberExpr::ref(Frame &f, std::shared_ptr<void> &keep)
{
    std::shared_ptr<void> baseKeep;
    Value *base = Base->ref(f, baseKeep);
    // Only fields of typed records have addresses. Object properties give nullptr, so writers fall
    // back to assign.
    if (!base || base->type() != VType::Record || !base->recordData() || !base->recordData()->Type)
        return nullptr;
    const int i = base->recordData()->Type->fieldIndex(Folded);
    if (i < 0)
        return nullptr;
    keep = base->keepAlive();
    return &base->recordData()->Fields[size_t(i)];
}

void MemberExpr::assign(Frame &f, const Value &v)
{
    Value base = Base->eval(f);
    try {
        if (base.type() == VType::Record) {
            // A record field is changed on a copy, which Base->assign then stores back whole.
            base = base.CopyForAssign();
            const int i = base.recordData()->Type ? base.recordData()->Type->fieldIndex(Folded) : -1;
            if (i < 0)
                unknownMember(base, Name, Pos);
            base.recordData()->Fields[size_t(i)] = v;
            Base->assign(f, base);
            return;
        }
        Instance &self = base.toObject();
        const PropertyInfo *p = base.objectBox()->Class->findProperty(Folded);
        // An indexed property cannot be assigned without its indexes.
        if (!p || p->IndexCount != 0)
            unknownMember(base, Name, Pos);
        if (!p->Set)
            Raise("Exception", QStringLiteral("property %1 is read-only").arg(p->Name));
        p->Set(*f.Rt, self, {}, v);
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

// Returns false unless Base is an object with an indexed, readable property of this name.
// IndexExpr then indexes the member's value instead, e.g. an array field.
bool MemberExpr::readIndexed(Frame &f, const ValueList &index, Value &out)
{
    const Value base = Base->eval(f);
    if (base.type() != VType::Object || !base.objectBox())
        return false;
    const PropertyInfo *p = base.objectBox()->Class->findProperty(Folded);
    if (!p || p->IndexCount == 0 || !p->Get)
        return false;
    try {
        out = p->Get(*f.Rt, base.toObject(), index);
    } catch (...) {
        rethrowAsScript(Pos);
    }
    return true;
}

bool MemberExpr::writeIndexed(Frame &f, const ValueList &index, const Value &v)
{
    const Value base = Base->eval(f);
    if (base.type() != VType::Object || !base.objectBox())
        return false;
    const PropertyInfo *p = base.objectBox()->Class->findProperty(Folded);
    // A matching indexed property with no setter still claims the write, then raises that it is
    // read-only.
    if (!p || p->IndexCount == 0)
        return false;
    try {
        if (!p->Set)
            Raise("Exception", QStringLiteral("property %1 is read-only").arg(p->Name));
        p->Set(*f.Rt, base.toObject(), index, v);
    } catch (...) {
        rethrowAsScript(Pos);
    }
    return true;
}

Value MethodCallExpr::eval(Frame &f)
{
    const Value base = Base->eval(f);
    // tick runs before the arguments are evaluated, so every call is counted even if an argument
    // raises.
    f.Rt->tick(Pos);
    try {
        if (base.type() != VType::Object)
            unknownMember(base, Name, Pos);
        ObjectBox *box = base.objectBox();
        ValueList values;
        evalArgs(f, Args, values);
        Value result = callMethod(*f.Rt, base, Name, Folded, values, Pos);
        if (box && box->Class) {
            if (const MethodInfo *m = box->Class->findMethod(Folded); m && !m->ByRef.empty())
                writeBack(f, Args, values, m->ByRef);
        }
        return result;
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

Value CtorExpr::eval(Frame &f)
{
    f.Rt->tick(Pos);
    try {
        // The constructor is looked up before the arguments are evaluated, so a class without one
        // raises before any argument has side effects.
        const ScriptClass::Ctor *c = Class->findConstructor(Folded);
        if (!c)
            Raise("Exception", QStringLiteral("%1 cannot be created by scripts").arg(Class->name()));
        ValueList values;
        evalArgs(f, Args, values);
        if (int(values.size()) < c->MinArgs || (c->MaxArgs >= 0 && int(values.size()) > c->MaxArgs))
            Raise("Exception", QStringLiteral("Wrong number of parameters for %1.%2").arg(Class->name(), Name));
        f.Rt->setArgCount(int(values.size()));
        return c->Fn(*f.Rt, *Class, values);
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

// --- indexing ---------------------------------------------------------------------------

namespace {

[[noreturn]] void rangeError(const SourcePos &pos, const QString &what)
{
    throw ScriptException{MakeException(BuiltinClass(QStringLiteral("ERangeError")), what), pos};
}

Value *arrayElement(const Value &arr, std::int64_t index, const SourcePos &pos)
{
    ArrayData *a = arr.arrayData();
    const std::int64_t n = a ? std::int64_t(a->Items.size()) : 0;
    const std::int64_t low = a ? a->Low : 0;
    // Arrays may start at Low. With Low 1 and 3 items, indexes 1..3 are valid, and 4 reports
    // "outside 1..3". A nil array has no valid index and reports "outside 0..-1".
    if (!a || index < low || index - low >= n)
        rangeError(pos,
                   QStringLiteral("Range check error: index %1 outside %2..%3").arg(index).arg(low).arg(low + n - 1));
    return &a->Items[size_t(index - low)];
}

} // namespace

Value IndexExpr::eval(Frame &f)
{
    if (auto *member = dynamic_cast<MemberExpr *>(Base.get())) {
        ValueList idx;
        evalArgs(f, Indexes, idx);
        Value out;
        if (member->readIndexed(f, idx, out))
            return out;
    }
    Value base = Base->eval(f);
    try {
        // Several indexes are applied one after another, a[i, j] as a[i][j], each replacing base
        // with the item found.
        for (size_t k = 0; k < Indexes.size(); ++k) {
            const Value index = Indexes[k]->eval(f);
            switch (base.type()) {
            case VType::Array: base = *arrayElement(base, index.toInt(), Pos); break;
            case VType::String:
            case VType::Unassigned: {
                const std::int64_t i = index.toInt();
                const QString &s = base.rawString();
                // Strings are indexed from 1, and each step yields a one-character string:
                // 'abc'[2] is 'b'.
                if (i < 1 || i > s.size())
                    rangeError(Pos, QStringLiteral("Range check error: index %1 outside 1..%2").arg(i).arg(s.size()));
                base = Value(QString(s[qsizetype(i - 1)]));
                break;
            }
            case VType::Object: {
                // An object indexed with one index goes through its class's default property.
                const PropertyInfo *p = base.objectBox() ? base.objectBox()->Class->defaultProperty() : nullptr;
                Instance &self = base.toObject();
                if (!p || !p->Get)
                    Raise("Exception",
                          QStringLiteral("%1 has no default property").arg(base.objectBox()->Class->name()));
                base = p->Get(*f.Rt, self, ValueList{index});
                break;
            }
            default: Raise("EInvalidCast", QStringLiteral("%1 cannot be indexed").arg(base.typeName()));
            }
        }
        return base;
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

Value *IndexExpr::ref(Frame &f, std::shared_ptr<void> &keep)
{
    // For obj.Items[i], a member with no address is a property: nothing can be addressed, and
    // writes go through assign. A record field holding an array carries on below.
    if (dynamic_cast<MemberExpr *>(Base.get())) {
        // obj.Items[i] is a property, unless Items is a record field holding an array.
        std::shared_ptr<void> k;
        if (!Base->ref(f, k))
            return nullptr;
    }
    std::shared_ptr<void> baseKeep;
    Value *p = Base->ref(f, baseKeep);
    // Items of dynamic arrays are shared data held alive by keep, so writing them reaches the
    // array that others see. Static arrays are excluded here.
    if (!p) {
        // An array held in a property or a function result still has addressable items.
        Value v = Base->eval(f);
        if (v.type() != VType::Array || (v.arrayData() && v.arrayData()->IsStatic))
            return nullptr;
        baseKeep = v.keepAlive();
        p = nullptr;
        Value *item = nullptr;
        for (size_t k = 0; k < Indexes.size(); ++k) {
            const Value &cur = item ? *item : v;
            if (cur.type() != VType::Array)
                return nullptr;
            const std::int64_t i = Indexes[k]->eval(f).toInt();
            item = arrayElement(cur, i, Pos);
            // keep ends up holding the innermost array, the one that owns the returned item.
            keep = cur.keepAlive();
        }
        return item;
    }
    for (size_t k = 0; k < Indexes.size(); ++k) {
        if (p->type() != VType::Array)
            return nullptr; // strings and default properties go through assign
        const Value index = Indexes[k]->eval(f);
        std::int64_t i = 0;
        KXS_AT(Pos, i = index.toInt();)
        keep = p->keepAlive();
        p = arrayElement(*p, i, Pos);
    }
    return p;
}

void IndexExpr::assign(Frame &f, const Value &v)
{
    if (auto *member = dynamic_cast<MemberExpr *>(Base.get())) {
        ValueList idx;
        evalArgs(f, Indexes, idx);
        if (member->writeIndexed(f, idx, v))
            return;
    }
    // Only a single index can be assigned here; deeper chains must be addressable through ref.
    if (Indexes.size() != 1)
        throw ScriptAbort{QStringLiteral("Variable identifier expected"), Pos};
    std::shared_ptr<void> keep;
    Value *p = Base->ref(f, keep);
    const Value index = Indexes[0]->eval(f);
    try {
        Value base = p ? *p : Base->eval(f);
        if (base.type() == VType::String || base.type() == VType::Unassigned) {
            const std::int64_t i = index.toInt();
            QString s = base.rawString();
            if (i < 1 || i > s.size())
                rangeError(Pos, QStringLiteral("Range check error: index %1 outside 1..%2").arg(i).arg(s.size()));
            const QString c = v.toString();
            // The assigned value must convert to exactly one character; 'ab' or '' raises
            // EConvertError.
            if (c.size() != 1)
                Raise("EConvertError", QStringLiteral("A character is expected, got '%1'").arg(c));
            // An addressable string is changed in place. Otherwise a changed copy is stored back
            // through Base->assign, e.g. into a string property.
            if (p) {
                p->rawStringMut()[qsizetype(i - 1)] = c[0];
            } else {
                s[qsizetype(i - 1)] = c[0];
                Base->assign(f, Value(s));
            }
            return;
        }
        if (base.type() == VType::Object) {
            const PropertyInfo *prop = base.objectBox() ? base.objectBox()->Class->defaultProperty() : nullptr;
            Instance &self = base.toObject();
            if (!prop || !prop->Set)
                Raise("Exception",
                      QStringLiteral("%1 has no writable default property").arg(base.objectBox()->Class->name()));
            prop->Set(*f.Rt, self, ValueList{index}, v);
            return;
        }
        if (base.type() == VType::Array) {
            *arrayElement(base, index.toInt(), Pos) = v;
            return;
        }
        Raise("EInvalidCast", QStringLiteral("%1 cannot be indexed").arg(base.typeName()));
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

// --- classes and casts -----------------------------------------------------------------

Value IsExpr::eval(Frame &f)
{
    const Value v = E->eval(f);
    // "is" needs a live object (Object still set) whose class inherits from Class; nil and freed
    // objects give False.
    const bool is = v.type() == VType::Object && v.objectBox() && v.objectBox()->Object
                    && v.objectBox()->Class->inheritsFrom(Class);
    if (!IsAs)
        return Value(is);
    // "as" lets nil through unchanged and raises for any other value that fails the test.
    if (v.isNil() || is)
        return v;
    throw ScriptException{
        MakeException(BuiltinClass(QStringLiteral("EInvalidCast")), QStringLiteral("Invalid class typecast")), Pos};
}

Value ClassCastExpr::eval(Frame &f)
{
    const Value v = E->eval(f);
    // Unlike "is", only the class is checked here, not whether the object is still alive. Nil and
    // Unassigned both yield nil.
    if (v.isNil() || v.isUnassigned())
        return Value::nil();
    if (v.type() == VType::Object && v.objectBox() && v.objectBox()->Class->inheritsFrom(Class))
        return v;
    throw ScriptException{
        MakeException(BuiltinClass(QStringLiteral("EInvalidCast")), QStringLiteral("Invalid class typecast")), Pos};
}

Value ValueCastExpr::eval(Frame &f)
{
    const Value v = E->eval(f);
    try {
        switch (Target->Kind) {
        case TKind::Integer:
            // Integer('A') gives the character code 65. A statically typed Double is cut to its
            // whole part: Integer(2.7) gives 2, and the bound 9.2e18 keeps the magnitude below
            // 2^63 so the cast is defined.
            if (v.type() == VType::String && v.rawString().size() == 1)
                return Value(std::int64_t(v.rawString()[0].unicode()));
            // A Double variable is cut to its whole part; a Variant holding one is
            // rounded, as the Variant rules convert.
            if (v.type() == VType::Double && E->SType && E->SType->Kind == TKind::Double
                && std::fabs(std::trunc(v.rawDouble())) < 9.2e18)
                return Value(std::int64_t(std::trunc(v.rawDouble())));
            return Value(v.toInt()); // raises for NaN and what no integer holds
        case TKind::Char:
            // An integer becomes the character of its low 16 bits: Char(65) is 'A'.
            if (v.type() == VType::Int)
                return Value(QString(QChar(char16_t(v.rawInt()))));
            return ConvertTo(Target, v);
        case TKind::Boolean: return Value(v.toBool());
        default: return ConvertTo(Target, v);
        }
    } catch (...) {
        rethrowAsScript(Pos);
    }
}

Value RoutineNameExpr::eval(Frame &f)
{
    // An explicit reference yields a method value; a bare name is a call.
    if (ForceReference)
        return Value::method(R);
    return Call->eval(f);
}

// --- statements -----------------------------------------------------------------------

Flow ExprStmt::exec(Frame &f)
{
    E->eval(f);
    return Flow::Normal;
}

Flow AssignStmt::exec(Frame &f)
{
    // "Timer.OnTimer := Tick" with a parameterless procedure: a reference for an event
    // property, a call anywhere else.
    if (auto *named = dynamic_cast<RoutineNameExpr *>(Source.get()); named && !named->ForceReference) {
        // Base is evaluated here to find the property, and again by member->assign.
        if (auto *member = dynamic_cast<MemberExpr *>(Target.get())) {
            const Value base = member->Base->eval(f);
            if (base.type() == VType::Object && base.objectBox()) {
                const PropertyInfo *p = base.objectBox()->Class->findProperty(member->Folded);
                if (p && p->IsEvent) {
                    member->assign(f, Value::method(named->R));
                    return Flow::Normal;
                }
            }
        }
    }
    Value v = Source->eval(f);
    try {
        // The value is converted to the target's declared type first, and conversion errors point
        // at the source expression.
        v = ConvertTo(Type, v);
    } catch (...) {
        rethrowAsScript(Source->Pos);
    }
    std::shared_ptr<void> keep;
    // A target with an address receives the value by move; properties and other targets without
    // one go through assign.
    if (Value *p = Target->ref(f, keep))
        *p = std::move(v);
    else
        Target->assign(f, v);
    return Flow::Normal;
}

namespace {

void checkTextLength(qsizetype length, const SourcePos &pos)
{
    if (length > kMaxTextLength)
        throw ScriptException{
            MakeException(BuiltinClass(QStringLiteral("EOutOfMemory")),
                          QStringLiteral("Out of memory: a text longer than %1 characters").arg(kMaxTextLength)),
            pos};
}

// One link of a "+" chain by the general rules, as BinaryExpr evaluates it.
Value addLink(const BinaryExpr &link, Value a, const Value &b)
{
    // Texts are length-checked and appended in place on the moved-in left value; integers wrap;
    // everything else goes through BinaryOp.
    if (a.type() == VType::String && b.type() == VType::String) {
        checkTextLength(a.rawString().size() + b.rawString().size(), link.Pos);
        a.rawStringMut().append(b.rawString());
        return a;
    }
    if (a.type() == VType::Int && b.type() == VType::Int) {
        Value v;
        if (intOp(Op::Add, a.rawInt(), b.rawInt(), v))
            return v;
    }
    KXS_AT(link.Pos, return BinaryOp(Op::Add, a, b);)
    return Value();
}

} // namespace

void AppendStmt::store(Frame &f, Value v)
{
    try {
        v = ConvertTo(Type, v);
    } catch (...) {
        rethrowAsScript(Add->Pos);
    }
    std::shared_ptr<void> keep;
    if (Value *p = Target->ref(f, keep))
        *p = std::move(v);
    else
        Target->assign(f, v);
}

Flow AppendStmt::exec(Frame &f)
{
    std::shared_ptr<void> keep;
    Value *target = Target->ref(f, keep);
    // Links are the chain's "+" nodes, S + a + b, in order. When S is no text variable with an
    // address, the whole expression is evaluated normally.
    if (!target || target->type() != VType::String) {
        store(f, Add->eval(f));
        return Flow::Normal;
    }
    const size_t n = Links.size();
    // S is read once its first tail is known: that tail may assign S itself.
    Value first = Links[0]->R->eval(f);
    // ref is taken again because evaluating the first tail may have reassigned S or moved its
    // storage, invalidating the earlier pointer.
    target = Target->ref(f, keep);
    if (!target || target->type() != VType::String || first.type() != VType::String) {
        // Not text after all: the general rules of "+", link by link.
        Value sum = addLink(*Links[0], target ? *target : Target->eval(f), first);
        for (size_t i = 1; i < n; ++i)
            sum = addLink(*Links[i], std::move(sum), Links[i]->R->eval(f));
        store(f, std::move(sum));
        return Flow::Normal;
    }
    // The running total is checked against the limit before anything is appended, so S is never
    // left partly extended.
    qsizetype total = target->rawString().size() + first.rawString().size();
    checkTextLength(total, Links[0]->Pos);
    if (n == 1) {
        target->rawStringMut().append(first.rawString());
        return Flow::Normal;
    }
    // The later tails must see S as it was read, and what they do to S must not count.
    // Holding a second reference to S's text makes any write to S detach S from it, so
    // S still holding that very text afterwards means nothing changed it.
    QString read = target->rawString();
    QVarLengthArray<QString, 4> tails;
    tails.append(first.rawString());
    size_t i = 1;
    Value other; // a tail that is no text
    for (; i < n; ++i) {
        Value v = Links[i]->R->eval(f);
        if (v.type() != VType::String) {
            other = std::move(v);
            break;
        }
        total += v.rawString().size();
        checkTextLength(total, Links[i]->Pos);
        tails.append(v.rawString());
    }
    target = Target->ref(f, keep);
    // The same data pointer and size mean no tail wrote to S. Dropping read then leaves S the only
    // owner of its text, so the appends below do not copy it.
    if (i == n && target && target->type() == VType::String && target->rawString().constData() == read.constData()
        && target->rawString().size() == read.size()) {
        read = QString(); // S's text is no longer shared, so it grows in place
        QString &s = target->rawStringMut();
        for (const QString &t : tails)
            s.append(t);
        return Flow::Normal;
    }
    // A tail changed S or is no text: the chain's value from S as it was read.
    Value sum(std::move(read));
    // Example: in S := S + F() + 'x', where F assigns S := 'z', the result is old S + F's result +
    // 'x'.
    for (const QString &t : tails)
        sum.rawStringMut().append(t);
    // The first remaining link uses the non-text value already evaluated; the later links evaluate
    // theirs.
    for (bool given = true; i < n; ++i, given = false)
        sum = addLink(*Links[i], std::move(sum), given ? other : Links[i]->R->eval(f));
    store(f, std::move(sum));
    return Flow::Normal;
}

void AssignLocalStmt::bindSource()
{
    // AsIs is the value kind stored without conversion.
    AsIs = AsIsKind(Type);
    SourceRead.bind(*Source);
    if (SourceRead.bound())
        return;
    // An integer binary source is remembered, and IntegerBinary is set when its unchecked result
    // has the variable's type.
    if ((Binary = dynamic_cast<BinaryExpr *>(Source.get()))) {
        IntegerBinary = intResultFits(Binary->O, Type);
        return;
    }
    Call = dynamic_cast<CallScriptExpr *>(Source.get());
}

[[gnu::always_inline]] inline void AssignLocalStmt::store(Frame &f, const Value &v)
{
    // A value of the variable's own kind is stored as it stands.
    if (std::uint8_t(v.type()) == AsIs) {
        if (v.type() == VType::Int)
            f.Slots[Index].setInt(v.rawInt());
        else
            f.Slots[Index] = v;
        return;
    }
    storeConverted(f, v);
}

// Out of line, so the fast paths above keep their few registers.
[[gnu::noinline]] void AssignLocalStmt::storeConverted(Frame &f, const Value &v)
{
    try {
        f.Slots[Index] = ConvertTo(Type, v);
    } catch (...) {
        rethrowAsScript(Source->Pos);
    }
}

[[gnu::always_inline]] inline void AssignLocalStmt::store(Frame &f, Value &&v)
{
    if (std::uint8_t(v.type()) == AsIs) [[likely]] {
        if (v.type() == VType::Int)
            f.Slots[Index].setInt(v.rawInt());
        else
            f.Slots[Index] = std::move(v);
        return;
    }
    // A value of another kind takes the const overload, which converts.
    store(f, std::as_const(v));
}

namespace {

std::unique_ptr<AssignLocalStmt> makeAssignLocalIntegers(Op o)
{
    switch (o) {
    case Op::Add: return std::make_unique<AssignLocalIntegersStmt<Op::Add>>();
    case Op::Sub: return std::make_unique<AssignLocalIntegersStmt<Op::Sub>>();
    case Op::Lt: return std::make_unique<AssignLocalIntegersStmt<Op::Lt>>();
    case Op::Le: return std::make_unique<AssignLocalIntegersStmt<Op::Le>>();
    case Op::Gt: return std::make_unique<AssignLocalIntegersStmt<Op::Gt>>();
    case Op::Ge: return std::make_unique<AssignLocalIntegersStmt<Op::Ge>>();
    case Op::Eq: return std::make_unique<AssignLocalIntegersStmt<Op::Eq>>();
    case Op::Ne: return std::make_unique<AssignLocalIntegersStmt<Op::Ne>>();
    default: return std::make_unique<AssignLocalStmt>();
    }
}

} // namespace

StmtPtr AssignLocalStmt::make(const SourcePos &pos, int index, const TypeInfo *type, ExprPtr source)
{
    std::unique_ptr<AssignLocalStmt> s;
    // Calls get a statement that takes the result straight from the callee's frame. An integer
    // operator whose operands are both read in place and whose result fits the type gets one
    // specialisation per operator. Anything else gets the general statement.
    if (dynamic_cast<CallScriptExpr *>(source.get()))
        s = std::make_unique<AssignLocalCallStmt>();
    else if (auto *b = dynamic_cast<const BinaryExpr *>(source.get());
             b && intResultFits(b->O, type) && b->LRead.bound() && b->RRead.bound())
        s = makeAssignLocalIntegers(b->O);
    else
        s = std::make_unique<AssignLocalStmt>();
    s->Pos = pos;
    s->Index = index;
    s->Type = type;
    s->Source = std::move(source);
    s->bindSource();
    return s;
}

Flow AssignLocalCallStmt::exec(Frame &f)
{
    // The result goes straight from the routine's frame into the variable, and the
    // call is made here, not in a function of its own: these statements are most of
    // what a loop of calls runs.
    Call->call(f, [this, &f](Value &v) { store(f, std::move(v)); });
    return Flow::Normal;
}

template <Op O>
Flow AssignLocalIntegersStmt<O>::exec(Frame &f)
{
    static_assert(isIntOp(O));
    // Both operands are locals or constants: integers are computed straight into the
    // slot, with no call on the way (so no registers to save); other values take the
    // general statement.
    const BinaryExpr &b = *Binary;
    const Value &x = b.LRead.read(f), &y = b.RRead.read(f);
    Value &out = f.Slots[Index];
    // The slot must already hold a scalar for intOp to write into it directly. Any other case
    // takes the general statement.
    if (x.type() == VType::Int && y.type() == VType::Int && Value::isScalar(out.type())) [[likely]] {
        intOp(O, x.rawInt(), y.rawInt(), out);
        return Flow::Normal;
    }
    return AssignLocalStmt::exec(f);
}

Flow AssignLocalStmt::exec(Frame &f)
{
    if (Call) {
        // A result of the variable's kind goes straight into it, not through a temporary.
        Call->call(f, [this, &f](Value &v) { store(f, std::move(v)); });
        return Flow::Normal;
    }
    // An integer operation on variables: computed straight into the slot when the
    // result has the variable's type.
    if (Binary) {
        // Not through eval, which would try the integers again.
        if (IntegerBinary && Binary->evalIntegers(f, f.Slots[Index]))
            return Flow::Normal;
        // Reached when the operands were not both integers: evalGeneral is called directly so the
        // integer test is not repeated.
        store(f, Binary->evalGeneral(f));
        return Flow::Normal;
    }
    if (SourceRead.bound()) {
        // A source read in place is copied from its slot or constant without building a temporary.
        store(f, *SourceRead.peek(*Source, f));
        return Flow::Normal;
    }
    store(f, Source->eval(f));
    return Flow::Normal;
}

Flow BlockStmt::exec(Frame &f)
{
    for (const StmtPtr &s : Body) {
        const Flow fl = s->exec(f);
        // The first Flow that is not Normal stops the block and is passed up, so a Break or Exit
        // skips the remaining statements.
        if (fl != Flow::Normal)
            return fl;
    }
    return Flow::Normal;
}

namespace {

bool condition(Frame &f, Expr &e)
{
    // A boolean read in place is used without a copy. Other values are converted with toBool, and
    // errors get the condition's position.
    if (const Value *p = e.peek(f); p && p->type() == VType::Bool)
        return p->rawBool();
    const Value v = e.eval(f);
    if (v.type() == VType::Bool)
        return v.rawBool();
    try {
        return v.toBool();
    } catch (...) {
        rethrowAsScript(e.Pos);
    }
}

} // namespace

Flow IfStmt::exec(Frame &f)
{
    if (condition(f, *Cond))
        return Then ? Then->exec(f) : Flow::Normal;
    return Else ? Else->exec(f) : Flow::Normal;
}

Flow WhileStmt::exec(Frame &f)
{
    Runtime &rt = *f.Rt;
    while (condition(f, *Cond)) {
        // tick runs once per iteration, before the body.
        rt.tick(Pos);
        const Flow fl = Body ? Body->exec(f) : Flow::Normal;
        // Continue needs no case of its own: the loop simply tests the condition again.
        if (fl == Flow::Break)
            break;
        if (fl == Flow::Exit)
            return fl;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Frame &f)
{
    Runtime &rt = *f.Rt;
    for (;;) {
        // The body runs at least once. Continue skips the rest of the body and goes to the until
        // test, and the loop ends when the condition is True.
        rt.tick(Pos);
        bool broke = false;
        for (const StmtPtr &s : Body) {
            const Flow fl = s->exec(f);
            if (fl == Flow::Exit)
                return fl;
            if (fl == Flow::Break) {
                broke = true;
                break;
            }
            if (fl == Flow::Continue)
                break;
        }
        if (broke || condition(f, *Cond))
            break;
    }
    return Flow::Normal;
}

Flow ForStmt::exec(Frame &f)
{
    Runtime &rt = *f.Rt;
    std::int64_t from = 0, to = 0;
    try {
        // Both bounds are evaluated once, before the loop starts.
        from = Ordinal(From->eval(f));
        to = Ordinal(To->eval(f));
    } catch (...) {
        rethrowAsScript(Pos);
    }
    std::shared_ptr<void> keep;
    // The loop variable's address is taken once. Without one, each step assigns through
    // Var->assign.
    Value *var = Var->ref(f, keep);
    auto store = [&](std::int64_t i) {
        if (var && !CharLoop) {
            var->setInt(i);
            return;
        }
        Value v = CharLoop ? Value(QString(QChar(char16_t(i)))) : Value(i);
        if (var)
            *var = std::move(v);
        else
            Var->assign(f, v);
    };
    // An empty range runs nothing and leaves the variable unchanged: for i := 5 to 3 does no
    // iteration.
    if (Down ? from < to : from > to)
        return Flow::Normal;
    if (var && !CharLoop && Body) {
        // The common loop, an integer variable with storage and a body: the checks for
        // the other kinds stay out of its steps.
        Stmt &body = *Body;
        const std::int64_t step = Down ? -1 : 1;
        // The loop stops by comparing i with to after the body and never steps past to, so a bound
        // of INT64_MAX does not overflow.
        for (std::int64_t i = from;; i += step) {
            rt.tick(Pos);
            var->setInt(i);
            const Flow fl = body.exec(f);
            if (fl != Flow::Normal) [[unlikely]] {
                if (fl == Flow::Break)
                    break;
                if (fl == Flow::Exit)
                    return fl;
            }
            if (i == to)
                break;
        }
        return Flow::Normal;
    }
    for (std::int64_t i = from;; Down ? --i : ++i) {
        rt.tick(Pos);
        store(i);
        const Flow fl = Body ? Body->exec(f) : Flow::Normal;
        if (fl == Flow::Break)
            break;
        if (fl == Flow::Exit)
            return fl;
        if (i == to)
            break;
    }
    return Flow::Normal;
}

Flow ForInStmt::exec(Frame &f)
{
    Runtime &rt = *f.Rt;
    // All items are collected before the first iteration, so changes made in the body do not alter
    // what is iterated.
    const Value c = Collection->eval(f);
    ValueList items;
    // An Unassigned collection gives no items and zero iterations.
    try {
        if (c.type() == VType::Array) {
            if (c.arrayData())
                items = c.arrayData()->Items;
        } else if (c.type() == VType::String) {
            for (QChar ch : c.rawString())
                items.emplace_back(QString(ch));
        } else if (c.type() == VType::Set) {
            // Set members come in ascending order, from 0 to 63.
            for (int i = 0; i < 64; ++i)
                if (c.rawSet() >> i & 1u)
                    items.emplace_back(std::int64_t(i));
        } else if (c.type() == VType::Object) {
            Instance &self = c.toObject();
            // An object needs a Count property and a default property; its items are read with
            // indexes 0 through Count-1.
            const PropertyInfo *count = c.objectBox()->Class->findProperty(QStringLiteral("count"));
            const PropertyInfo *def = c.objectBox()->Class->defaultProperty();
            if (!count || !def)
                Raise("Exception", QStringLiteral("%1 cannot be enumerated").arg(c.objectBox()->Class->name()));
            const std::int64_t n = count->Get(rt, self, {}).toInt();
            for (std::int64_t i = 0; i < n; ++i)
                items.push_back(def->Get(rt, self, ValueList{Value(i)}));
        } else if (!c.isUnassigned()) {
            Raise("EInvalidCast", QStringLiteral("%1 cannot be enumerated").arg(c.typeName()));
        }
    } catch (...) {
        rethrowAsScript(Pos);
    }
    for (Value &item : items) {
        rt.tick(Pos);
        std::shared_ptr<void> keep;
        Value v = ConvertTo(VarType, item);
        if (Value *p = Var->ref(f, keep))
            *p = std::move(v);
        else
            Var->assign(f, v);
        const Flow fl = Body ? Body->exec(f) : Flow::Normal;
        if (fl == Flow::Break)
            break;
        if (fl == Flow::Exit)
            return fl;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Frame &f)
{
    const Value sel = Selector->eval(f);
    try {
        for (const CaseBranch &b : Branches) {
            for (const CaseLabel &l : b.Labels) {
                // A label without High matches by Equal, a range by Compare with both ends
                // included. The first matching branch in source order runs.
                const bool hit =
                    l.High.isUnassigned() ? Equal(sel, l.Low) : (Compare(sel, l.Low) >= 0 && Compare(sel, l.High) <= 0);
                if (hit)
                    return b.Body ? b.Body->exec(f) : Flow::Normal;
            }
        }
    } catch (ScriptException &e) {
        AttachPos(e, Selector->Pos);
        throw;
    }
    return Else ? Else->exec(f) : Flow::Normal;
}

Flow ExitStmt::exec(Frame &f)
{
    if (Result) {
        // The value is converted to the result type and stored in the result variable. Exit then
        // leaves every enclosing loop and block.
        Value v = Result->eval(f);
        try {
            v = ConvertTo(ResultType, v);
        } catch (...) {
            rethrowAsScript(Result->Pos);
        }
        std::shared_ptr<void> keep;
        *ResultTarget->ref(f, keep) = std::move(v);
    }
    return Flow::Exit;
}

Flow TryExceptStmt::exec(Frame &f)
{
    try {
        return Body->exec(f);
    } catch (ScriptException &e) {
        Runtime &rt = *f.Rt;
        // A raised value that is no object has no class, so only a handler with no class can catch
        // it.
        ScriptClass *cls =
            e.Object.type() == VType::Object && e.Object.objectBox() ? e.Object.objectBox()->Class : nullptr;
        for (ExceptHandler &h : Handlers) {
            // A handler with no class catches everything; one with a class catches exception
            // objects whose class inherits from it. The first match wins.
            if (h.Class && !(cls && cls->inheritsFrom(h.Class)))
                continue;
            if (h.Var) {
                std::shared_ptr<void> keep;
                *h.Var->ref(f, keep) = e.Object;
            }
            // The object is on HandlingStack while its handler runs, so a bare raise can re-raise
            // it. Pop removes it however the handler ends.
            rt.HandlingStack.push_back(e.Object);
            struct Pop
            {
                Runtime &R;
                ~Pop() { R.HandlingStack.pop_back(); }
            } pop{rt};
            return h.Body ? h.Body->exec(f) : Flow::Normal;
        }
        if (Else) {
            rt.HandlingStack.push_back(e.Object);
            struct Pop
            {
                Runtime &R;
                ~Pop() { R.HandlingStack.pop_back(); }
            } pop{rt};
            return Else->exec(f);
        }
        // With no matching handler and no else, the exception goes on to the enclosing code
        // unchanged.
        throw;
    }
}

Flow TryFinallyStmt::exec(Frame &f)
{
    Flow fl;
    try {
        fl = Body->exec(f);
    } catch (ScriptException &) {
        // For a ScriptException, the finally block runs and the exception is rethrown.
        Finally->exec(f);
        throw;
    }
    // An abort (budget, stack) does not run finally blocks: the script is stopped.
    const Flow ff = Finally->exec(f);
    // A Break or Exit from the finally block replaces the body's Flow.
    return ff != Flow::Normal ? ff : fl;
}

Flow RaiseStmt::exec(Frame &f)
{
    if (!E) {
        if (f.Rt->HandlingStack.empty())
            throw ScriptException{
                MakeException(BuiltinClass(QStringLiteral("Exception")), QStringLiteral("No exception to re-raise")),
                Pos};
        // A bare raise re-raises the exception of the innermost running handler.
        throw ScriptException{f.Rt->HandlingStack.back(), Pos};
    }
    Value v = E->eval(f);
    // Raising anything other than an Exception object raises a new Exception whose message is the
    // value's text.
    if (v.type() != VType::Object || !v.objectBox()
        || !v.objectBox()->Class->inheritsFrom(BuiltinClass(QStringLiteral("Exception"))))
        throw ScriptException{MakeException(BuiltinClass(QStringLiteral("Exception")), v.toString()), Pos};
    throw ScriptException{v, Pos};
}

Flow WithStmt::exec(Frame &f)
{
    // The with-expression is evaluated once into its target, which the body then refers to.
    std::shared_ptr<void> keep;
    *Target->ref(f, keep) = Source->eval(f);
    return Body ? Body->exec(f) : Flow::Normal;
}

Flow SetLengthStmt::exec(Frame &f)
{
    const Value lenV = Length->eval(f);
    std::int64_t n = 0;
    try {
        n = lenV.toInt();
        // A negative length counts as 0.
        if (n < 0)
            n = 0;
        const bool text = Type && (Type->Kind == TKind::String || Type->Kind == TKind::Char);
        if (n > (text ? kMaxTextLength : kMaxArrayItems))
            Raise("EOutOfMemory", QStringLiteral("Out of memory: SetLength to %1 items").arg(n));
        // The charge grows with the size: one unit per 1024 characters of text or per 16 array
        // items, e.g. 1600 items charge 100.
        f.Rt->charge(text ? n / 1024 : n / 16, Pos);
    } catch (...) {
        rethrowAsScript(Pos);
    }
    const Value cur = Target->eval(f);
    Value result;
    if (Type && (Type->Kind == TKind::String || Type->Kind == TKind::Char || cur.type() == VType::String)) {
        QString s = cur.rawString();
        // Texts are cut to the new length or padded with spaces.
        if (n < s.size())
            s.truncate(qsizetype(n));
        else
            s.append(QString(qsizetype(n - s.size()), QChar(u' ')));
        result = Value(s);
    } else {
        // A new array: references to the old one keep the old items, as a resize does.
        auto data = NewArray();
        const ArrayData *old = cur.type() == VType::Array ? cur.arrayData() : nullptr;
        data->Items.reserve(size_t(n));
        for (std::int64_t i = 0; i < n; ++i) {
            // Existing items are copied; new ones take the element type's default value.
            if (old && i < std::int64_t(old->Items.size()))
                data->Items.push_back(old->Items[size_t(i)]);
            else
                data->Items.push_back(DefaultValue(Type ? Type->Element : nullptr));
        }
        result = Value::array(std::move(data));
    }
    std::shared_ptr<void> keep;
    if (Value *p = Target->ref(f, keep))
        *p = std::move(result);
    else
        Target->assign(f, result);
    return Flow::Normal;
}

namespace {

QString writeText(const Value &v, int width, int decimals, bool hasDecimals)
{
    QString s;
    switch (v.type()) {
    case VType::Bool: s = v.rawBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    case VType::Double:
    case VType::Date:
        if (!std::isfinite(v.rawDouble())) {
            s = FloatToStr(v.rawDouble());
        } else if (hasDecimals) {
            // With decimals, the text is fixed-point: Write(2.5:0:2) gives "2.50".
            s = Format(QStringLiteral("%.*f"), {Value(std::int64_t(decimals)), v});
        } else {
            // Scientific with 16 fraction digits and a three-digit exponent: " 2.2500000000000000E+000".
            s = Format(QStringLiteral("%.17e"), {v});
            // A non-negative number gets a leading space, so it lines up with negative ones, which
            // start with a minus sign.
            s.prepend(v.rawDouble() < 0 ? QString() : QStringLiteral(" "));
        }
        break;
    default: s = v.toString();
    }
    // The width right-justifies the text; a longer text is not cut.
    if (width > 0 && s.size() < width)
        s = s.rightJustified(width);
    return s;
}

} // namespace

Flow WriteStmt::exec(Frame &f)
{
    QString out;
    for (const Item &it : Items) {
        const Value v = it.E->eval(f);
        const int width = it.Width ? int(it.Width->eval(f).toInt()) : 0;
        const int decimals = it.Decimals ? int(it.Decimals->eval(f).toInt()) : 0;
        // Width is clamped to 0..1000 and decimals to 0..100, so a huge width cannot build a huge
        // text.
        out += writeText(v, std::clamp(width, 0, 1000), std::clamp(decimals, 0, 100), bool(it.Decimals));
    }
    if (NewLine)
        out.append(u'\n');
    // The whole line, newline included, goes out in one write.
    f.Rt->write(out);
    return Flow::Normal;
}

} // namespace kxs
