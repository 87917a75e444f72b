#pragma once
// The tree the parser builds and the evaluator walks. Names are resolved while
// parsing: variables become slots (frame index or a pointer into a module's
// globals), routines become direct pointers; only members after "." of objects
// are looked up at run time (by folded name, cached per node and class).
#include "script/engine/KxsOps.h"
#include "script/engine/KxsRuntime.h"

namespace kxs {

// --- expressions ------------------------------------------------------------------------

struct ConstExpr : Expr
{
    Value V;
    explicit ConstExpr(Value v) : V(std::move(v)) {}
    Value eval(Frame &) override { return V; }
    const Value *peek(Frame &) override { return &V; }
    const Value *constantValue() const override { return &V; }
};

inline Frame *frameAt(Frame &f, int up)
{
    Frame *p = &f;
    while (up-- > 0)
        p = p->Outer;
    return p;
}

struct LocalExpr : Expr
{
    int Index = 0;
    int Up = 0; // how many frames outward
    Value eval(Frame &f) override { return frameAt(f, Up)->Slots[Index]; }
    const Value *peek(Frame &f) override { return &frameAt(f, Up)->Slots[Index]; }
    Value *ref(Frame &f, std::shared_ptr<void> &) override { return &frameAt(f, Up)->Slots[Index]; }
    bool isLValue() const override { return true; }
    int currentFrameSlot() const override { return Up == 0 ? Index : -1; }
};

struct RefParamExpr : Expr
{
    int Index = 0;
    int Up = 0;
    Value eval(Frame &f) override { return *frameAt(f, Up)->Slots[Index].refTarget(); }
    const Value *peek(Frame &f) override { return frameAt(f, Up)->Slots[Index].refTarget(); }
    Value *ref(Frame &f, std::shared_ptr<void> &keep) override
    {
        const Value &slot = frameAt(f, Up)->Slots[Index];
        keep = slot.keepAlive();
        return slot.refTarget();
    }
    bool isLValue() const override { return true; }
};

struct GlobalExpr : Expr
{
    Value *Slot = nullptr;
    bool ReadOnly = false; // host objects: the name cannot be assigned
    Value eval(Frame &) override { return *Slot; }
    const Value *peek(Frame &) override { return Slot; }
    Value *ref(Frame &, std::shared_ptr<void> &) override { return ReadOnly ? nullptr : Slot; }
    bool isLValue() const override { return !ReadOnly; }
};

// Reads an operand in place without a virtual call where it is a local of the current
// frame or a constant; through the expression otherwise.
struct DirectRead
{
    // A local of the current frame: its place in bytes from the first slot, which the
    // read adds in its load.
    std::ptrdiff_t Offset = -1;
    const Value *Const = nullptr; // a constant's value
    void bind(Expr &e);
    bool bound() const { return Offset >= 0 || Const; }
    const Value *peek(Expr &e, Frame &f) const
    {
        if (Offset >= 0)
            return local(f);
        if (Const)
            return Const;
        return e.peek(f);
    }
    // The value when bound().
    const Value &read(Frame &f) const { return Offset >= 0 ? *local(f) : *Const; }

private:
    const Value *local(Frame &f) const
    {
        return reinterpret_cast<const Value *>(reinterpret_cast<const char *>(f.Slots) + Offset);
    }
};

struct UnaryExpr : Expr
{
    enum Kind { Neg, Not, Plus } K = Neg;
    ExprPtr E;
    Value eval(Frame &f) override;
};

struct BinaryExpr : Expr
{
    Op O = Op::Add;
    ExprPtr L, R;
    DirectRead LRead, RRead; // set by bindOperands once L and R are in place
    void bindOperands();
    Value eval(Frame &f) override;
    // The result without copies or conversions when both operands are integers held in
    // variables or constants and the operation needs no checks; false otherwise.
    bool evalIntegers(Frame &f, Value &out) const;
    // The result by the general rules: what eval gives once evalIntegers did not.
    Value evalGeneral(Frame &f);
};

// "and" / "or" on Booleans evaluate the right side only when needed.
struct ShortCircuitExpr : Expr
{
    bool IsAnd = true;
    ExprPtr L, R;
    Value eval(Frame &f) override;
};

struct SetElement
{
    ExprPtr Low, High; // High null for a single element
};

// [a, b..c]: a set, or an open array argument when AsArray.
struct BracketExpr : Expr
{
    std::vector<SetElement> Elements;
    bool AsArray = false;
    Value eval(Frame &f) override;
};

// x in [a, 'b'..'z']: tested against the ranges, so characters beyond 63 work too.
struct InRangesExpr : Expr
{
    ExprPtr E;
    std::vector<SetElement> Elements;
    Value eval(Frame &f) override;
};

struct CallScriptExpr : Expr
{
    Routine *R = nullptr;
    std::vector<ExprPtr> Args;
    // How each argument is read and what its parameter takes: set by bindArgs once
    // Args are in place.
    struct ArgPlan
    {
        DirectRead Read;
        const TypeInfo *Type = nullptr; // the parameter's
        std::uint8_t AsIs = kNoAsIs;    // the kind of value that passes unconverted
        bool ScalarAsIs = false;        // that kind holds no text or reference
    };
    std::vector<ArgPlan> Plan;
    void bindArgs();
    Value eval(Frame &f) override;
    // Makes the call and hands its result (Unassigned from a procedure) to
    // `sink(Value &)` while it is still in the routine's frame, to be moved from.
    template <class Sink>
    void call(Frame &f, Sink &&sink);

private:
    // A call of a top-level routine that takes every parameter by value, with all of
    // them given: the common case, made in one pass over the arguments.
    template <class Sink>
    void callByValue(Frame &f, Routine &r, const LocalSlots &locals, FrameSlots::Storage &storage, Sink &&sink);
    // The same for a small frame of scalars, every argument a local or a constant of
    // its parameter's kind: no conversions, nothing to undo before the body runs.
    // False, with nothing done, when an argument needs converting.
    template <class Sink>
    bool callScalars(Frame &f, Routine &r, const LocalSlots &locals, FrameSlots::Storage &storage, Sink &&sink);
    // Any other call: by-reference parameters, defaults, nested routines.
    Value callGeneral(Frame &f, Routine &r);
    const LocalSlots *m_byValue = nullptr; // set when calls go by value
    bool m_general = false;                // set when they do not
    bool m_directScalars = false;          // by value, every argument read in place as a scalar
    bool m_scalarFrame = false;            // and callScalars can make the frame
};

struct CallNativeExpr : Expr
{
    NativeRoutine *R = nullptr;
    std::vector<ExprPtr> Args;
    Value eval(Frame &f) override;
};

// A record field whose index is known at compile time.
struct FieldExpr : Expr
{
    ExprPtr Base;
    int Index = 0;
    Value eval(Frame &f) override;
    Value *ref(Frame &f, std::shared_ptr<void> &keep) override;
    bool isLValue() const override { return Base->isLValue(); }
    void assign(Frame &f, const Value &v) override;
};

// obj.Name resolved at run time: a property, a method without arguments, a record field.
struct MemberExpr : Expr
{
    ExprPtr Base;
    QString Name;   // as written
    QString Folded; // for lookups
    Value eval(Frame &f) override;
    Value *ref(Frame &f, std::shared_ptr<void> &keep) override;
    bool isLValue() const override { return true; }
    void assign(Frame &f, const Value &v) override;
    // Reads an indexed property (obj.Strings[i]); false when Name is no indexed property.
    bool readIndexed(Frame &f, const ValueList &index, Value &out);
    bool writeIndexed(Frame &f, const ValueList &index, const Value &v);
};

struct MethodCallExpr : Expr
{
    ExprPtr Base;
    QString Name, Folded;
    std::vector<ExprPtr> Args;
    Value eval(Frame &f) override;
};

// Class.Create(...) and other constructors.
struct CtorExpr : Expr
{
    ScriptClass *Class = nullptr;
    QString Name, Folded;
    std::vector<ExprPtr> Args;
    Value eval(Frame &f) override;
};

struct IndexExpr : Expr
{
    ExprPtr Base;
    std::vector<ExprPtr> Indexes;
    Value eval(Frame &f) override;
    Value *ref(Frame &f, std::shared_ptr<void> &keep) override;
    bool isLValue() const override { return true; }
    void assign(Frame &f, const Value &v) override;
};

struct IsExpr : Expr
{
    ExprPtr E;
    ScriptClass *Class = nullptr;
    bool IsAs = false; // "as": returns the object or raises
    Value eval(Frame &f) override;
};

// TButton(Sender): checked class typecast.
struct ClassCastExpr : Expr
{
    ExprPtr E;
    ScriptClass *Class = nullptr;
    Value eval(Frame &f) override;
};

// Integer(x), string(x), Char(65), Boolean(1), TDateTime(x).
struct ValueCastExpr : Expr
{
    ExprPtr E;
    const TypeInfo *Target = nullptr;
    Value eval(Frame &f) override;
};

// A routine named where a value is expected: a method reference when assigned to an
// event property, otherwise the routine's result.
struct RoutineNameExpr : Expr
{
    Routine *R = nullptr;
    std::unique_ptr<CallScriptExpr> Call; // for the non-event case
    bool ForceReference = false;          // written with "@"
    Value eval(Frame &f) override;
};

// --- statements -----------------------------------------------------------------------

struct ExprStmt : Stmt
{
    ExprPtr E;
    Flow exec(Frame &f) override;
};

struct AssignStmt : Stmt
{
    ExprPtr Target;
    ExprPtr Source;
    const TypeInfo *Type = nullptr; // the target's declared type, for the conversion
    Flow exec(Frame &f) override;
};

// S := S + X (+ Y ...) on a string variable: appends in place, so building a text in
// a loop is linear, not quadratic. The result is that of evaluating the chain from the
// left: S is read once its first tail is known, and later tails see S unchanged.
struct AppendStmt : Stmt
{
    ExprPtr Target;                  // a variable (local, global or var parameter)
    ExprPtr Add;                     // the whole "S + X + ...", evaluated when S is no string
    std::vector<BinaryExpr *> Links; // the "+" nodes from S outwards, owned by Add; R is each tail
    const TypeInfo *Type = nullptr;
    Flow exec(Frame &f) override;

private:
    void store(Frame &f, Value v);
};

// Fast path: a local of the current frame.
struct AssignLocalStmt : Stmt
{
    int Index = 0;
    ExprPtr Source;
    const TypeInfo *Type = nullptr;
    // What Source is, for the common cases that need no virtual call: set by bindSource.
    DirectRead SourceRead;              // a local or a constant
    BinaryExpr *Binary = nullptr;       // an operation on two values
    CallScriptExpr *Call = nullptr;     // a call of a script routine
    bool IntegerBinary = false;         // Binary's integer result has the variable's type
    std::uint8_t AsIs = kNoAsIs;        // the kind of value stored unconverted
    void bindSource();
    Flow exec(Frame &f) override;
    // The statement for `local := source`: a kind of its own where the source is a call
    // or an integer operation, so their steps run without the others' checks.
    static StmtPtr make(const SourcePos &pos, int index, const TypeInfo *type, ExprPtr source);

protected:
    void store(Frame &f, const Value &v);
    void store(Frame &f, Value &&v);
    void storeConverted(Frame &f, const Value &v);
};

struct AssignLocalCallStmt final : AssignLocalStmt
{
    Flow exec(Frame &f) override;
};

// `local := a op b` on integers: one kind per operator, so a step computes without a
// jump through the operators' switch.
template <Op O>
struct AssignLocalIntegersStmt final : AssignLocalStmt
{
    Flow exec(Frame &f) override;
};

struct BlockStmt : Stmt
{
    std::vector<StmtPtr> Body;
    Flow exec(Frame &f) override;
};

struct IfStmt : Stmt
{
    ExprPtr Cond;
    StmtPtr Then, Else;
    Flow exec(Frame &f) override;
};

struct WhileStmt : Stmt
{
    ExprPtr Cond;
    StmtPtr Body;
    Flow exec(Frame &f) override;
};

struct RepeatStmt : Stmt
{
    std::vector<StmtPtr> Body;
    ExprPtr Cond;
    Flow exec(Frame &f) override;
};

struct ForStmt : Stmt
{
    ExprPtr Var;
    ExprPtr From, To;
    bool Down = false;
    bool CharLoop = false; // for C := 'a' to 'z'
    StmtPtr Body;
    Flow exec(Frame &f) override;
};

struct ForInStmt : Stmt
{
    ExprPtr Var;
    ExprPtr Collection;
    const TypeInfo *VarType = nullptr;
    StmtPtr Body;
    Flow exec(Frame &f) override;
};

struct CaseLabel
{
    Value Low, High; // High Unassigned for a single value
};

struct CaseBranch
{
    std::vector<CaseLabel> Labels;
    StmtPtr Body;
};

struct CaseStmt : Stmt
{
    ExprPtr Selector;
    std::vector<CaseBranch> Branches;
    StmtPtr Else;
    Flow exec(Frame &f) override;
};

struct FlowStmt : Stmt
{
    Flow F = Flow::Break;
    Flow exec(Frame &) override { return F; }
};

struct ExitStmt : Stmt
{
    ExprPtr Result;
    ExprPtr ResultTarget; // where Exit(value) stores it
    const TypeInfo *ResultType = nullptr;
    Flow exec(Frame &f) override;
};

struct ExceptHandler
{
    ScriptClass *Class = nullptr; // null: bare except block
    ExprPtr Var;                  // the "E" of "on E: Exception do", or null
    StmtPtr Body;
};

struct TryExceptStmt : Stmt
{
    StmtPtr Body;
    std::vector<ExceptHandler> Handlers; // "on" handlers; or one with Class null
    StmtPtr Else;
    Flow exec(Frame &f) override;
};

struct TryFinallyStmt : Stmt
{
    StmtPtr Body, Finally;
    Flow exec(Frame &f) override;
};

struct RaiseStmt : Stmt
{
    ExprPtr E; // null: re-raise the exception being handled
    Flow exec(Frame &f) override;
};

struct WithStmt : Stmt
{
    ExprPtr Target; // a slot holding the with-object
    ExprPtr Source;
    StmtPtr Body;
    Flow exec(Frame &f) override;
};

// SetLength(A, n): new items get the element type's initial value.
struct SetLengthStmt : Stmt
{
    ExprPtr Target;
    ExprPtr Length;
    const TypeInfo *Type = nullptr; // the array or string type
    Flow exec(Frame &f) override;
};

// Write / WriteLn with optional ":width:decimals".
struct WriteStmt : Stmt
{
    struct Item
    {
        ExprPtr E, Width, Decimals;
    };
    std::vector<Item> Items;
    bool NewLine = false;
    Flow exec(Frame &f) override;
};

// Gives a script exception without a place the place of `pos`.
void AttachPos(ScriptException &e, const SourcePos &pos);

} // namespace kxs
