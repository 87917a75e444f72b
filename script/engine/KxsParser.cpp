/*
 * Compiles script source into a Module of typed statement and expression trees in one
 * recursive-descent pass, reading one current token plus at most one peeked token from the lexer.
 * Names resolve through a stack of ScopeFrame entries: frame 0 stands for the module's symbol
 * table, and routine, with and exception-handler frames sit above it, then imported units, the
 * host table and the system table are tried. Declarations create symbols and reserve either module
 * globals or numbered routine slots, while expressions carry a static type where one can be told
 * (nullptr or Variant meaning the check waits for run time), are folded when constant and are
 * checked for assignability. A uses clause compiles each unit file with a nested Parser that
 * shares the Engine and CompileState, which record finished and in-progress units. Every error is
 * thrown as a CompileFailure carrying a source position, and a nesting counter bounds the
 * recursion.
 */
#include "script/engine/KxsParser.h"

#include "core/platform/KxTextFile.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsEngine.h"

#include <QDir>
#include <QFileInfo>

namespace kxs {

namespace {

// Limit on the counter raised by enterNesting; parseStatement, parseExpression, parseFactor,
// parseType and parseDesignator each count a level, so one source-level nesting step can use
// several of these 200 before "Nesting too deep" is reported instead of exhausting the stack.
constexpr int kMaxNesting = 200;

// Units of the dialect's standard library that scripts name out of habit: their
// routines are always present, so naming them changes nothing.
bool isStandardUnit(const QString &folded)
{
    // The caller passes the already folded name, so each entry must be written in the form Fold
    // produces for it to match; a name found here is accepted by loadUnit without loading
    // anything.
    static const QSet<QString> names = {
        QStringLiteral("system"),   QStringLiteral("sysutils"),  QStringLiteral("classes"),  QStringLiteral("math"),
        QStringLiteral("strutils"), QStringLiteral("dateutils"), QStringLiteral("variants"), QStringLiteral("dialogs"),
        QStringLiteral("forms"),    QStringLiteral("controls"),  QStringLiteral("windows"),  QStringLiteral("messages"),
        QStringLiteral("graphics"), QStringLiteral("stdctrls"),  QStringLiteral("extctrls"), QStringLiteral("types"),
        QStringLiteral("uitypes"),  QStringLiteral("fileutil"),  QStringLiteral("ioutils"),
    };
    return names.contains(folded);
}

// Enum counts as an integer type, so enum values pass integer checks in binaryResultType,
// checkAssignable and for-loop counters.
bool isIntegerType(const TypeInfo *t) { return t && (t->Kind == TKind::Integer || t->Kind == TKind::Enum); }
// DateTime counts as real: arithmetic on it goes through the numeric rules, and Add keeps DateTime
// as the result type when either side is one.
bool isRealType(const TypeInfo *t) { return t && (t->Kind == TKind::Double || t->Kind == TKind::DateTime); }
bool isNumericType(const TypeInfo *t) { return isIntegerType(t) || isRealType(t); }
bool isTextType(const TypeInfo *t) { return t && (t->Kind == TKind::String || t->Kind == TKind::Char); }
// Both a null type and Variant count as unknown; every static check in this file first asks
// isKnown and skips itself when either side is unknown, leaving the question to run time.
bool isKnown(const TypeInfo *t) { return t && t->Kind != TKind::Variant; }
// Numbers, texts and truth values: what the dialect's Variant rules convert into one
// another ('42' to 42, 2.5 to '2.5', 'True' to True), failing at run time for a text
// that is no number.
bool isVariantScalar(const TypeInfo *t)
{
    // Used for Integer, Double, Boolean and String targets in checkAssignable, so for example
    // assigning a String expression to an Integer variable compiles and converts when it runs.
    return isNumericType(t) || isTextType(t) || (t && t->Kind == TKind::Boolean);
}

// Gives a constant its static type from its run-time value; only the scalar kinds listed here are
// typed, so sets, nil and other values get nullptr and are treated as unknown.
const TypeInfo *staticTypeOf(const Value &v)
{
    switch (v.type()) {
    case VType::Int: return types::integer();
    case VType::Double: return types::dbl();
    case VType::Date: return types::dateTime();
    case VType::Bool: return types::boolean();
    // A one-character string is typed Char so that 'x' can be assigned to a Char variable, which
    // checkAssignable otherwise refuses; an empty string, size 0, becomes String.
    case VType::String: return v.rawString().size() == 1 ? types::chr() : types::string();
    default: return nullptr;
    }
}

// The only place constants are built; callers that know a better type (enum constants, folded
// results) overwrite SType afterwards.
ExprPtr makeConst(Value v, const SourcePos &pos)
{
    auto e = std::make_unique<ConstExpr>(std::move(v));
    e->Pos = pos;
    e->SType = staticTypeOf(e->V);
    return e;
}

// Only constants have a constant value, so no cast need search the class tree.
ConstExpr *asConst(const ExprPtr &e) { return e->constantValue() ? static_cast<ConstExpr *>(e.get()) : nullptr; }

// The first or last value of an ordinal type; false for other types.
bool ordinalBound(const TypeInfo *t, bool high, Value &out)
{
    // A null type has no bounds, so callers such as callNative fall back to a run-time call.
    if (!t)
        return false;
    switch (t->Kind) {
    // Enum bounds are ordinals: for (red, green, blue) Low is 0 and High is 2; parseEnumType
    // always declares at least one member, so the count is never zero here.
    case TKind::Enum: out = Value(std::int64_t(high ? t->EnumNames.size() - 1 : 0)); return true;
    // Subranges built by parseSubrangeType keep their Low and High on an Integer TypeInfo, so High
    // of a 1..10 variable is the constant 10.
    case TKind::Integer: out = Value(high ? t->High : t->Low); return true;
    case TKind::Boolean: out = Value(high); return true;
    // Char bounds span the whole 16-bit code unit range, from U+0000 to U+FFFF.
    case TKind::Char: out = Value(QString(QChar(high ? u'\xFFFF' : u'\0'))); return true;
    default: return false;
    }
}

// Whether two expressions name the same plain variable.
bool sameVariable(const Expr &a, const Expr &b)
{
    // Locals and reference parameters match only when both the slot index and the number of levels
    // out agree, so a nested routine's local 0 and its parent's local 0 stay apart.
    if (auto *x = dynamic_cast<const LocalExpr *>(&a))
        if (auto *y = dynamic_cast<const LocalExpr *>(&b))
            return x->Index == y->Index && x->Up == y->Up;
    if (auto *x = dynamic_cast<const RefParamExpr *>(&a))
        if (auto *y = dynamic_cast<const RefParamExpr *>(&b))
            return x->Index == y->Index && x->Up == y->Up;
    if (auto *x = dynamic_cast<const GlobalExpr *>(&a))
        if (auto *y = dynamic_cast<const GlobalExpr *>(&b))
            return x->Slot == y->Slot && !x->ReadOnly;
    return false;
}

} // namespace

// Frame 0 is pushed at once because lookup and declare treat the bottom frame as the module scope;
// reading the first token here keeps m_tok valid before any parse method runs.
Parser::Parser(Engine &engine, CompileState &state, Module &module, SymbolTable &moduleScope, QStringView source,
               std::uint16_t fileId)
    : m_engine(engine), m_state(state), m_module(module), m_moduleScope(moduleScope), m_lexer(source, fileId)
{
    m_scopes.emplace_back();
    m_tok = m_lexer.next();
}

// --- tokens ---------------------------------------------------------------------------------

const Token &Parser::peekTok()
{
    // One token of lookahead: the peeked token is kept until next() consumes it, so calling
    // peekTok twice returns the same token.
    if (!m_hasPeek) {
        m_peek = m_lexer.next();
        m_hasPeek = true;
    }
    return m_peek;
}

void Parser::next()
{
    // The peeked token, when present, must be taken before reading the lexer again, or it would be
    // skipped.
    if (m_hasPeek) {
        m_tok = std::move(m_peek);
        m_hasPeek = false;
    } else {
        m_tok = m_lexer.next();
    }
}

// The argument must already be in folded form, since only the token text is folded before
// comparing.
bool Parser::isIdentText(const char *folded) const
{
    return m_tok.Kind == Tok::Ident && Fold(m_tok.Text) == QLatin1String(folded);
}

// Throws rather than returning; several callers (switch cases without break, functions without a
// final return) depend on that.
void Parser::fail(const SourcePos &pos, const QString &text) const { throw CompileFailure{pos, text}; }

void Parser::unexpected(const QString &expected) const
{
    // Builds the message from what was expected and the text of the current token, at that token's
    // position.
    fail(m_tok.Pos, QStringLiteral("%1 expected but '%2' found").arg(expected, TokenText(m_tok)));
}

void Parser::expect(Tok k, const char *text)
{
    if (m_tok.Kind != k)
        unexpected(QStringLiteral("'%1'").arg(QString::fromLatin1(text)));
    next();
}

void Parser::expectKw(Kw k)
{
    if (!isKw(k)) {
        // Indexed by int(k), so the order of these names must follow the Kw enumeration exactly,
        // with index 0 left empty.
        static const char *names[] = {"",
                                      "and",
                                      "array",
                                      "as",
                                      "asm",
                                      "begin",
                                      "case",
                                      "class",
                                      "const",
                                      "constructor",
                                      "destructor",
                                      "div",
                                      "do",
                                      "downto",
                                      "else",
                                      "end",
                                      "except",
                                      "exports",
                                      "file",
                                      "finalization",
                                      "finally",
                                      "for",
                                      "function",
                                      "goto",
                                      "if",
                                      "implementation",
                                      "in",
                                      "inherited",
                                      "initialization",
                                      "interface",
                                      "is",
                                      "label",
                                      "library",
                                      "mod",
                                      "nil",
                                      "not",
                                      "object",
                                      "of",
                                      "on",
                                      "or",
                                      "out",
                                      "packed",
                                      "procedure",
                                      "program",
                                      "property",
                                      "raise",
                                      "record",
                                      "repeat",
                                      "set",
                                      "shl",
                                      "shr",
                                      "string",
                                      "then",
                                      "to",
                                      "try",
                                      "type",
                                      "unit",
                                      "until",
                                      "uses",
                                      "var",
                                      "while",
                                      "with",
                                      "xor"};
        unexpected(QStringLiteral("'%1'").arg(QString::fromLatin1(names[int(k)])));
    }
    next();
}

// Returns the identifier as written, not folded; callers fold it themselves when they look it up.
QString Parser::expectIdent()
{
    if (m_tok.Kind != Tok::Ident)
        unexpected(QStringLiteral("Identifier"));
    QString s = m_tok.Text;
    next();
    return s;
}

// Each call must be paired with leaveNesting on the normal path; the counter is a running depth,
// not a total.
void Parser::enterNesting()
{
    if (++m_nesting > kMaxNesting)
        fail(m_tok.Pos, QStringLiteral("Nesting too deep"));
}

// --- scopes ---------------------------------------------------------------------------------

Routine *Parser::currentRoutine() const
{
    // With and exception-handler frames copy R from the frame below, so they do not hide the
    // routine being compiled.
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it)
        if (it->R)
            return it->R;
    return nullptr;
}

// Searches innermost frame first; reports through frameIndex the lowest with frame seen above the
// frame where the name is found, so withFrame stays -1 when no with statement lies between use and
// declaration.
const Symbol *Parser::lookup(const QString &folded, int *frameIndex) const
{
    for (int i = int(m_scopes.size()) - 1; i >= 0; --i) {
        const ScopeFrame &s = m_scopes[size_t(i)];
        if (s.With) {
            if (frameIndex)
                *frameIndex = i;
            continue; // with-members are checked by the caller (withMember)
        }
        // Frame 0 carries no names of its own: it stands for the module's SymbolTable, after which
        // the search leaves the frames.
        if (i == 0) {
            if (const Symbol *sym = m_moduleScope.find(folded))
                return sym;
            break;
        }
        auto it = s.Names.constFind(folded);
        if (it != s.Names.cend())
            return &it.value();
    }
    // Imports are tried last-used first, so a unit named later in a uses clause shadows an earlier
    // one; host names come next and system names last.
    for (auto it = m_imports.rbegin(); it != m_imports.rend(); ++it)
        if (const Symbol *sym = (*it)->find(folded))
            return sym;
    if (const Symbol *sym = m_engine.host().find(folded))
        return sym;
    return m_engine.system().find(folded);
}

// Duplicates are checked only in the innermost frame, so a local may shadow a module-level or
// outer name without error.
void Parser::declare(const QString &name, Symbol s, const SourcePos &pos)
{
    const QString folded = Fold(name);
    ScopeFrame &frame = m_scopes.back();
    const bool moduleLevel = m_scopes.size() == 1;
    if (moduleLevel ? m_moduleScope.contains(folded) : frame.Names.contains(folded))
        fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
    if (moduleLevel)
        m_moduleScope.add(folded, std::move(s));
    else
        frame.Names.insert(folded, std::move(s));
}

// Counts the cells the type needs, e.g. a record of three Integers adds three, and fails once the
// module's total passes four times kMaxValueCells; Slot points at the value just appended to
// Globals.
Symbol Parser::globalSlot(const TypeInfo *type, const SourcePos &pos)
{
    Symbol s;
    s.Type = type;
    s.Kind = SymKind::Global;
    m_globalCells += ValueCells(type);
    if (m_globalCells > 4 * kMaxValueCells)
        fail(pos, QStringLiteral("Too much global data: more than %1 values").arg(4 * kMaxValueCells));
    m_module.Globals.push_back(DefaultValue(type));
    m_module.GlobalTypes.push_back(type);
    s.Slot = &m_module.Globals.back();
    return s;
}

// Inside a routine the new local's index is the next free slot, after parameters and the Result
// slot; outside, a global slot is made. An empty name reserves the slot without declaring a
// symbol.
Symbol Parser::declareVariable(const QString &name, const TypeInfo *type, const SourcePos &pos)
{
    Symbol s;
    Routine *r = m_scopes.back().R;
    if (r) {
        s.Type = type;
        s.Kind = SymKind::Local;
        s.Index = int(r->SlotTypes.size());
        s.Level = r->Level;
        r->SlotTypes.push_back(type);
    } else {
        s = globalSlot(type, pos);
    }
    if (!name.isEmpty())
        declare(name, s, pos);
    return s;
}

// --- module ---------------------------------------------------------------------------------

void Parser::parseModule()
{
    // The header is optional: a file starting straight with declarations or begin is compiled as a
    // program.
    if (isKw(Kw::Program)) {
        next();
        m_module.Name = expectIdent();
        // The program's parameter list is skipped token by token up to the closing parenthesis.
        if (is(Tok::LParen)) { // program X(input, output);
            next();
            while (!is(Tok::RParen) && !is(Tok::End))
                next();
            expect(Tok::RParen, ")");
        }
        expect(Tok::Semicolon, ";");
    } else if (isKw(Kw::Unit)) {
        next();
        m_module.Name = expectIdent();
        // A dotted unit name keeps its dots, e.g. My.Utils; loadUnit compares it to the uses name
        // after folding.
        while (is(Tok::Dot)) { // dotted unit names
            next();
            m_module.Name += u'.' + expectIdent();
        }
        expect(Tok::Semicolon, ";");
        m_isUnit = true;
    } else if (isKw(Kw::Library)) {
        fail(m_tok.Pos, QStringLiteral("Libraries cannot be scripts"));
    }
    if (isKw(Kw::Uses))
        parseUses();
    // Interface declarations are parsed with bodies disallowed, so their routines become forward
    // headers that the implementation section completes through previousDeclaration.
    if (m_isUnit) {
        if (isKw(Kw::Interface)) {
            next();
            if (isKw(Kw::Uses))
                parseUses();
            parseDeclarations(false);
        }
        if (isKw(Kw::Implementation)) {
            next();
            if (isKw(Kw::Uses))
                parseUses();
        }
        parseDeclarations(true);
        // Both "initialization" and a bare "begin" start the unit's start-up block, which ends at
        // "finalization" or "end".
        if (isKw(Kw::Initialization) || isKw(Kw::Begin)) {
            const SourcePos pos = m_tok.Pos;
            next();
            auto block = std::make_unique<BlockStmt>();
            block->Pos = pos;
            block->Body = parseStatementList({Kw::End, Kw::Finalization});
            m_module.Initialization = std::move(block);
        }
        if (isKw(Kw::Finalization)) {
            next();
            parseStatementList({Kw::End}); // parsed for errors; finalization never runs
        }
        expectKw(Kw::End);
        expect(Tok::Dot, ".");
        return;
    }
    // In a program the declarations are followed by the main block; a program with no begin and
    // nothing after the declarations, reaching the lexer's Tok::End, compiles with no MainBlock.
    parseDeclarations(true);
    if (isKw(Kw::Begin)) {
        const SourcePos pos = m_tok.Pos;
        next();
        auto block = std::make_unique<BlockStmt>();
        block->Pos = pos;
        block->Body = parseStatementList({Kw::End});
        expectKw(Kw::End);
        expect(Tok::Dot, ".");
        m_module.MainBlock = std::move(block);
    } else if (isKw(Kw::Interface) || isKw(Kw::Implementation)) {
        fail(m_tok.Pos, QStringLiteral("'%1' belongs in a unit").arg(TokenText(m_tok)));
    } else if (!is(Tok::End)) {
        unexpected(QStringLiteral("'begin'"));
    }
    // Text after "end." is ignored, as compilers do.
}

// Each name may be dotted; names are loaded one by one in the order written, so an earlier unit is
// fully compiled before the next is searched.
void Parser::parseUses()
{
    next(); // uses
    for (;;) {
        const SourcePos pos = m_tok.Pos;
        QString name = expectIdent();
        while (is(Tok::Dot)) {
            next();
            name += u'.' + expectIdent();
        }
        if (isKw(Kw::In))
            fail(m_tok.Pos,
                 QStringLiteral("'uses %1 in ...' is not supported: units are found on the search path").arg(name));
        loadUnit(name, pos);
        if (is(Tok::Comma)) {
            next();
            continue;
        }
        break;
    }
    expect(Tok::Semicolon, ";");
}

// The order of checks matters: self-use, then engine libraries, then standard unit names (accepted
// and ignored), then units already compiled in this CompileState, then the in-progress set for
// cycles, and only then the search path on disk.
void Parser::loadUnit(const QString &name, const SourcePos &pos)
{
    const QString folded = Fold(name);
    if (folded == Fold(m_module.Name))
        fail(pos, QStringLiteral("A unit cannot use itself: '%1'").arg(name));
    if (SymbolTable *lib = m_engine.importLibrary(name)) {
        m_imports.push_back(lib);
        return;
    }
    if (isStandardUnit(folded))
        return;
    if (const SymbolTable *done = m_state.Units.value(folded, nullptr)) {
        m_imports.push_back(done);
        return;
    }
    if (m_state.InProgress.contains(folded))
        fail(pos, QStringLiteral("Circular unit reference to '%1'").arg(name));
    // <Name>.pas in the search path folders, the name matched without regard to case.
    QString path;
    QString formPath;
    // Folders are tried in search-path order and the first folder holding a matching .pas wins;
    // within a folder the first matching entry is kept.
    for (const QString &folder : m_engine.searchPath()) {
        QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList entries = dir.entryList(QDir::Files | QDir::Readable);
        for (const QString &entry : entries) {
            const QString f = Fold(entry);
            if (f == folded + QStringLiteral(".pas") && path.isEmpty())
                path = dir.filePath(entry);
            if (f == folded + QStringLiteral(".dfm") && formPath.isEmpty())
                formPath = dir.filePath(entry);
        }
        if (!path.isEmpty())
            break;
    }
    if (path.isEmpty())
        fail(pos, QStringLiteral("Unit '%1' not found").arg(name));
    // A .dfm counts only when it lies in the same folder as the chosen .pas file; one found in an
    // earlier folder without the .pas does not block the unit.
    if (!formPath.isEmpty() && QFileInfo(formPath).absolutePath() == QFileInfo(path).absolutePath())
        fail(pos, QStringLiteral("form units (.dfm) are not supported: '%1'").arg(name));
    QString text;
    try {
        // A read error from the text file reader becomes a compile failure at the uses position,
        // carrying the reader's message.
        text = kx::ReadTextFile(path).Text;
    } catch (const EKXError &e) {
        fail(pos, QStringLiteral("Unit '%1' cannot be read: %2").arg(name, e.Message()));
    }
    // Marked as in progress before its own uses clauses are parsed, so a unit that leads back to
    // this one fails with "Circular unit reference".
    m_state.InProgress.insert(folded);
    auto module = std::make_unique<Module>();
    module->Name = name;
    module->FileName = path;
    auto scope = std::make_unique<SymbolTable>();
    const std::uint16_t fileId = m_engine.addFileName(path);
    // The nested parser shares the engine and CompileState but has its own module, scope table,
    // scopes and imports, so names declared in the unit do not leak into this file except through
    // its exported scope.
    Parser unitParser(m_engine, m_state, *module, *scope, text, fileId);
    unitParser.parseModule();
    // A file that parses as a program is refused here after parsing, because only parseModule sets
    // m_isUnit.
    if (!unitParser.m_isUnit)
        fail(pos, QStringLiteral("'%1' is no unit").arg(name));
    m_state.InProgress.remove(folded);
    // The finished unit is recorded under its folded name so later uses of it, from any file in
    // this compile, reuse the same scope instead of parsing again; the engine takes ownership of
    // both module and scope.
    m_state.Units.insert(folded, scope.get());
    m_imports.push_back(scope.get());
    m_engine.m_moduleScopes.push_back(std::move(scope));
    m_engine.m_modules.push_back(std::move(module));
}

// --- declarations ---------------------------------------------------------------------------

void Parser::parseDeclarations(bool allowRoutineBodies)
{
    // Sections may repeat and come in any order; the loop ends at the first token that starts none
    // of them, leaving it for the caller (begin, implementation, end and so on).
    for (;;) {
        if (isKw(Kw::Const)) {
            parseConstSection();
        } else if (isKw(Kw::Var)) {
            parseVarSection();
        } else if (isKw(Kw::Type)) {
            parseTypeSection();
        } else if (isKw(Kw::Procedure) || isKw(Kw::Function)) {
            const bool isFunction = isKw(Kw::Function);
            // When bodies are not allowed (a unit interface) every routine is parsed as a header
            // only.
            parseRoutine(isFunction, !allowRoutineBodies);
        } else if (isKw(Kw::Uses) && !m_scopes.back().R) {
            parseUses();
        } else if (isKw(Kw::Label) || isKw(Kw::Goto)) {
            fail(m_tok.Pos, QStringLiteral("goto and labels are not supported"));
        } else if (isKw(Kw::Class) || isKw(Kw::Constructor) || isKw(Kw::Destructor)) {
            fail(m_tok.Pos, QStringLiteral("script-declared classes are not supported"));
        } else if (isKw(Kw::Asm)) {
            fail(m_tok.Pos, QStringLiteral("asm blocks are not supported"));
        } else {
            return;
        }
    }
}

// Turns a bracket of constant ordinals into one constant set value. Each element sets bits
// Low..High; e.g. [1, 3..4] gives bits 1, 3 and 4, mask 26. An inverted range such as [5..3] adds
// nothing, and any non-constant element leaves the whole bracket for run time.
void Parser::foldConstantSet(ExprPtr &e) const
{
    if (e->SType) // a set in brackets has no static type
        return;
    auto *b = dynamic_cast<BracketExpr *>(e.get());
    // Brackets already marked as array literals (open arrays, dynamic array values) must not
    // become sets.
    if (!b || b->AsArray)
        return;
    std::uint64_t mask = 0;
    for (const SetElement &el : b->Elements) {
        const ConstExpr *lo = asConst(el.Low);
        const ConstExpr *hi = el.High ? asConst(el.High) : lo;
        if (!lo || !hi)
            return;
        std::int64_t first = 0, last = 0;
        try {
            first = Ordinal(lo->V);
            last = Ordinal(hi->V);
        } catch (const ScriptException &) {
            return; // not an ordinal: left for run time, where it raises at its place
        }
        if (first > last)
            continue;
        // Checked after the empty-range skip, so [70..3] compiles as empty while [70] fails.
        if (first < 0 || last > 63)
            fail(el.Low->Pos, QStringLiteral("Set element out of range 0..63"));
        for (std::int64_t i = first; i <= last; ++i)
            mask |= std::uint64_t(1) << i;
    }
    const SourcePos pos = e->Pos;
    e = makeConst(Value::set(mask), pos);
}

// The expression is parsed in full and must reduce to a constant after set folding; what names the
// construct in the error message.
Value Parser::constantValue(const QString &what)
{
    const SourcePos pos = m_tok.Pos;
    ExprPtr e = parseExpression();
    foldConstantSet(e);
    ConstExpr *c = asConst(e);
    if (!c)
        fail(pos, QStringLiteral("Constant expression expected for %1").arg(what));
    return c->V;
}

// Untyped constants get their static type from their value, e.g. const N = 10 is Integer and const
// C = 'x' is Char; typed constants become module-lifetime variables.
void Parser::parseConstSection()
{
    next(); // const
    while (is(Tok::Ident)) {
        const SourcePos pos = m_tok.Pos;
        const QString name = expectIdent();
        if (is(Tok::Colon)) {
            next();
            const TypeInfo *type = parseType();
            expect(Tok::Eq, "=");
            const Value v = parseTypedConstant(type);
            // A typed constant is a variable with a starting value that lives as long as
            // the module: inside a routine, too, it keeps what a call left in it.
            Symbol s = globalSlot(type, pos);
            *s.Slot = v;
            declare(name, s, pos);
        } else {
            expect(Tok::Eq, "=");
            Symbol s;
            s.Kind = SymKind::Const;
            s.ConstValue = constantValue(name);
            s.Type = staticTypeOf(s.ConstValue);
            declare(name, s, pos);
        }
        expect(Tok::Semicolon, ";");
    }
}

// Handles the three literal forms: a parenthesised list for static arrays, named fields for
// records, and a constant expression for everything else, recursing for nested arrays and records.
Value Parser::parseTypedConstant(const TypeInfo *type)
{
    enterNesting();
    Value result;
    if (type && type->Kind == TKind::StaticArray) {
        expect(Tok::LParen, "(");
        auto data = NewArray();
        data->Low = type->Low;
        data->IsStatic = true;
        for (;;) {
            data->Items.push_back(parseTypedConstant(type->Element));
            if (is(Tok::Comma)) {
                next();
                continue;
            }
            break;
        }
        expect(Tok::RParen, ")");
        // The element count must equal the declared range, e.g. array[1..3] of Integer needs
        // exactly three values.
        if (std::int64_t(data->Items.size()) != type->High - type->Low + 1)
            fail(m_tok.Pos, QStringLiteral("Number of elements differs from the array's range (%1 given, %2 declared)")
                                .arg(data->Items.size())
                                .arg(type->High - type->Low + 1));
        result = Value::array(std::move(data));
    } else if (type && type->Kind == TKind::Record) {
        expect(Tok::LParen, "(");
        // Starts from the type's default value, so fields not named in the literal keep their
        // defaults.
        Value rec = DefaultValue(type);
        while (is(Tok::Ident)) {
            const SourcePos pos = m_tok.Pos;
            const QString field = expectIdent();
            const int index = type->Record->fieldIndex(Fold(field));
            if (index < 0)
                fail(pos, QStringLiteral("Unknown record field '%1'").arg(field));
            expect(Tok::Colon, ":");
            rec.recordData()->Fields[size_t(index)] = parseTypedConstant(type->Record->Fields[size_t(index)].Type);
            // The semicolon between fields is optional, and fields may come in any order or
            // repeat, the last one written winning.
            if (is(Tok::Semicolon))
                next();
        }
        expect(Tok::RParen, ")");
        result = rec;
    } else {
        const SourcePos pos = m_tok.Pos;
        ExprPtr e = parseExpression();
        foldConstantSet(e);
        ConstExpr *c = asConst(e);
        if (!c)
            fail(pos, QStringLiteral("Constant expression expected"));
        // The static check runs first; ConvertTo then changes the constant to the target type, and
        // a run-time conversion error such as a non-numeric text becomes a compile error at the
        // expression.
        checkAssignable(type, *e);
        try {
            result = ConvertTo(type, c->V);
        } catch (const ScriptException &ex) {
            fail(pos, ExceptionMessage(ex.Object));
        }
    }
    leaveNesting();
    return result;
}

// A group "A, B: T" shares one type; an initializer "= value" is allowed only for a single name
// and only for globals.
void Parser::parseVarSection()
{
    next(); // var
    while (is(Tok::Ident)) {
        std::vector<std::pair<QString, SourcePos>> names;
        for (;;) {
            const SourcePos pos = m_tok.Pos;
            names.emplace_back(expectIdent(), pos);
            if (is(Tok::Comma)) {
                next();
                continue;
            }
            break;
        }
        expect(Tok::Colon, ":");
        const TypeInfo *type = parseType();
        Value init;
        bool hasInit = false;
        if (is(Tok::Eq)) {
            if (names.size() != 1)
                fail(m_tok.Pos, QStringLiteral("Only one variable can be initialized at a time"));
            next();
            // The initializer is parsed before the variables are declared, so it cannot refer to
            // the variable itself; inside a routine the failure comes after it is parsed.
            init = parseTypedConstant(type);
            hasInit = true;
        }
        for (const auto &[name, pos] : names) {
            Symbol s = declareVariable(name, type, pos);
            if (hasInit) {
                if (s.Kind != SymKind::Global)
                    fail(pos, QStringLiteral("Local variables cannot be initialized"));
                *s.Slot = init;
            }
        }
        expect(Tok::Semicolon, ";");
    }
}

// The declared name is handed to parseType so enums, records, sets and procedural types carry it
// for messages.
void Parser::parseTypeSection()
{
    next(); // type
    while (is(Tok::Ident)) {
        const SourcePos pos = m_tok.Pos;
        const QString name = expectIdent();
        expect(Tok::Eq, "=");
        if (isKw(Kw::Type)) // type X = type Integer;
            next();
        const TypeInfo *type = parseType(name);
        Symbol s;
        s.Kind = SymKind::Type;
        s.Type = type;
        declare(name, s, pos);
        expect(Tok::Semicolon, ";");
    }
}

// Each class gets one TypeInfo per module, cached in ClassTypes, so repeated uses of a class name
// yield the same pointer.
const TypeInfo *Parser::classType(ScriptClass *cls)
{
    if (const TypeInfo *t = m_module.ClassTypes.value(cls, nullptr))
        return t;
    TypeInfo &t = m_module.Types.emplace_back();
    t.Kind = TKind::Class;
    t.Class = cls;
    t.Name = cls->name();
    m_module.ClassTypes.insert(cls, &t);
    return &t;
}

// Types and classes resolve through the normal scope search; a few well-known names that this
// dialect lacks get a specific message before the generic "Unknown type".
const TypeInfo *Parser::typeByName(const QString &name, const SourcePos &pos)
{
    const QString f = Fold(name);
    if (const Symbol *s = lookup(f)) {
        if (s->Kind == SymKind::Type)
            return s->Type;
        if (s->Kind == SymKind::Class)
            return classType(s->C);
    }
    if (f == u"pointer" || f == u"pchar" || f == u"pansichar" || f == u"pwidechar")
        fail(pos, QStringLiteral("pointers are not supported"));
    if (f == u"text" || f == u"textfile")
        fail(pos, QStringLiteral("file types are not supported; use TStringList.LoadFromFile/SaveToFile"));
    fail(pos, QStringLiteral("Unknown type '%1'").arg(name));
}

// The order of tests decides ambiguous starts: an identifier followed by ".." (peeked) is the low
// bound of a subrange such as red..blue, while a lone identifier names a type.
const TypeInfo *Parser::parseType(const QString &name)
{
    enterNesting();
    const SourcePos pos = m_tok.Pos;
    const TypeInfo *result = nullptr;
    // "packed" is accepted and ignored.
    if (isKw(Kw::Packed))
        next();
    if (is(Tok::Caret)) {
        fail(pos, QStringLiteral("pointers are not supported"));
    } else if (isKw(Kw::String)) {
        next();
        // A length such as string[20] is parsed and discarded; the result is the plain string
        // type.
        if (is(Tok::LBracket)) { // string[20]
            next();
            parseExpression();
            expect(Tok::RBracket, "]");
        }
        result = types::string();
    } else if (isKw(Kw::Array)) {
        result = parseArrayType(pos);
    } else if (isKw(Kw::Record)) {
        result = parseRecordType(name);
    } else if (isKw(Kw::Set)) {
        next();
        expectKw(Kw::Of);
        TypeInfo &t = m_module.Types.emplace_back();
        t.Kind = TKind::Set;
        t.Element = parseType();
        t.Name = name;
        result = &t;
    } else if (isKw(Kw::Procedure) || isKw(Kw::Function)) {
        result = parseProceduralType(name);
    } else if (isKw(Kw::Class) || isKw(Kw::Object) || isKw(Kw::Interface)) {
        fail(pos, QStringLiteral("script-declared classes are not supported"));
    } else if (isKw(Kw::File)) {
        fail(pos, QStringLiteral("file types are not supported; use TStringList.LoadFromFile/SaveToFile"));
    } else if (is(Tok::LParen)) {
        result = parseEnumType(name);
    } else if (is(Tok::Ident) && peekTok().Kind != Tok::DotDot) {
        result = typeByName(expectIdent(), pos);
    } else {
        result = parseSubrangeType(name);
    }
    leaveNesting();
    return result;
}

// Without brackets the type is dynamic; "array of const" becomes a dynamic array of Variant.
const TypeInfo *Parser::parseArrayType(const SourcePos &pos)
{
    next(); // array
    if (!is(Tok::LBracket)) {
        expectKw(Kw::Of);
        if (isKw(Kw::Const)) {
            next();
            return types::dynArrayOf(types::variant());
        }
        return types::dynArrayOf(parseType());
    }
    next();
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (;;) {
        ranges.push_back(parseArrayRange());
        if (!is(Tok::Comma))
            break;
        next();
    }
    expect(Tok::RBracket, "]");
    expectKw(Kw::Of);
    // array[a..b, c..d] of T is array[a..b] of array[c..d] of T.
    const TypeInfo *element = parseType();
    // Built from the last range outwards: for array[1..2, 0..4] of Integer the 0..4 layer over
    // Integer is made first, then 1..2 over it, so indexing A[i, j] peels the outer layer first.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        TypeInfo &t = m_module.Types.emplace_back();
        t.Kind = TKind::StaticArray;
        t.Element = element;
        t.Low = it->first;
        t.High = it->second;
        element = &t;
        // The size limit is checked on every layer, so an oversized inner dimension fails before
        // the outer one is built.
        if (ValueCells(&t) > kMaxValueCells)
            fail(pos, QStringLiteral("Array too large: more than %1 values").arg(kMaxValueCells));
    }
    return element;
}

// An index given by type name takes the whole ordinal range of that type: an enum of three members
// gives 0..2, Boolean gives 0..1, any other named type fails.
std::pair<std::int64_t, std::int64_t> Parser::parseArrayRange()
{
    const SourcePos rpos = m_tok.Pos;
    if (is(Tok::Ident) && !is(Tok::DotDot) && peekTok().Kind != Tok::DotDot) {
        // array[TEnum] or array[Boolean]
        const TypeInfo *idx = typeByName(expectIdent(), rpos);
        if (idx->Kind == TKind::Enum)
            return {0, std::int64_t(idx->EnumNames.size()) - 1};
        if (idx->Kind == TKind::Boolean)
            return {0, 1};
        fail(rpos, QStringLiteral("Array index type must be a range"));
    }
    const std::int64_t lo = Ordinal(constantValue(QStringLiteral("the array range")));
    expect(Tok::DotDot, "..");
    const std::int64_t hi = Ordinal(constantValue(QStringLiteral("the array range")));
    // Besides an inverted range, a range spanning more than ten million steps fails; e.g.
    // 0..10000000 passes and 0..10000001 fails.
    if (hi < lo || hi - lo > 10'000'000)
        fail(rpos, QStringLiteral("Invalid array range %1..%2").arg(lo).arg(hi));
    return {lo, hi};
}

// procedure(...) [of object] and function(...): R [of object]; the script holds
// such values as method references, whatever their parameters.
const TypeInfo *Parser::parseProceduralType(const QString &name)
{
    const bool isFunction = isKw(Kw::Function);
    next();
    std::vector<Param> params;
    if (is(Tok::LParen))
        parseParams(params);
    if (isFunction) {
        expect(Tok::Colon, ":");
        parseType();
    }
    if (isKw(Kw::Of)) {
        next();
        if (!isKw(Kw::Object))
            unexpected(QStringLiteral("'object'"));
        next();
    }
    TypeInfo &t = m_module.Types.emplace_back();
    t.Kind = TKind::Method;
    t.Name = name;
    return &t;
}

// (red, green, blue): an enumeration; its names become constants.
const TypeInfo *Parser::parseEnumType(const QString &name)
{
    next();
    TypeInfo &t = m_module.Types.emplace_back();
    t.Kind = TKind::Enum;
    t.Name = name;
    for (;;) {
        const SourcePos epos = m_tok.Pos;
        const QString member = expectIdent();
        if (is(Tok::Eq))
            fail(m_tok.Pos, QStringLiteral("Enumerations with explicit values are not supported"));
        Symbol s;
        s.Kind = SymKind::Const;
        s.ConstValue = Value(std::int64_t(t.EnumNames.size()));
        s.Type = &t;
        t.EnumNames.append(member);
        declare(member, s, epos);
        if (is(Tok::Comma)) {
            next();
            continue;
        }
        break;
    }
    expect(Tok::RParen, ")");
    return &t;
}

// A subrange 1..10 or 'a'..'z': an ordinal.
const TypeInfo *Parser::parseSubrangeType(const QString &name)
{
    const Value lo = constantValue(QStringLiteral("the range"));
    expect(Tok::DotDot, "..");
    const Value hi = constantValue(QStringLiteral("the range"));
    if (lo.type() == VType::String)
        return types::chr();
    TypeInfo &t = m_module.Types.emplace_back(); // an integer that knows its High and Low
    t.Kind = TKind::Integer;
    t.Name = name.isEmpty() ? QStringLiteral("Integer") : name;
    t.Low = Ordinal(lo);
    t.High = Ordinal(hi);
    return &t;
}

// Fields are stored in declaration order, and that order is the index FieldExpr uses; field groups
// are separated by semicolons, with the last one optional.
const TypeInfo *Parser::parseRecordType(const QString &name)
{
    next(); // record
    RecordType &rec = m_module.Records.emplace_back();
    rec.Name = name.isEmpty() ? QStringLiteral("record") : name;
    while (is(Tok::Ident)) {
        std::vector<std::pair<QString, SourcePos>> names;
        for (;;) {
            const SourcePos pos = m_tok.Pos;
            names.emplace_back(expectIdent(), pos);
            if (is(Tok::Comma)) {
                next();
                continue;
            }
            break;
        }
        expect(Tok::Colon, ":");
        const TypeInfo *type = parseType();
        for (const auto &[n, pos] : names) {
            // Field names are compared folded, so X and x in one record are duplicates.
            if (rec.fieldIndex(Fold(n)) >= 0)
                fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(n));
            rec.Fields.push_back({n, type});
        }
        if (is(Tok::Semicolon))
            next();
        else
            break;
    }
    // After the last field, a variant part or a method header gets its own message before "end" is
    // required.
    if (isKw(Kw::Case))
        fail(m_tok.Pos, QStringLiteral("variant records are not supported"));
    if (isKw(Kw::Procedure) || isKw(Kw::Function) || isKw(Kw::Property) || isKw(Kw::Constructor))
        fail(m_tok.Pos, QStringLiteral("records with methods are not supported"));
    expectKw(Kw::End);
    TypeInfo &t = m_module.Types.emplace_back();
    t.Kind = TKind::Record;
    t.Record = &rec;
    t.Name = rec.Name;
    if (ValueCells(&t) > kMaxValueCells)
        fail(m_tok.Pos, QStringLiteral("Record too large: more than %1 values").arg(kMaxValueCells));
    return &t;
}

// Each group shares mode, type and default. var, const and out parameters may omit the type,
// leaving it null; value parameters need one.
void Parser::parseParams(std::vector<Param> &params)
{
    expect(Tok::LParen, "(");
    while (!is(Tok::RParen)) {
        ParamMode mode = ParamMode::Value;
        if (isKw(Kw::Var)) {
            mode = ParamMode::Var;
            next();
        } else if (isKw(Kw::Const)) {
            mode = ParamMode::Const;
            next();
        } else if (isKw(Kw::Out)) {
            mode = ParamMode::Out;
            next();
        }
        std::vector<QString> names;
        for (;;) {
            names.push_back(expectIdent());
            if (is(Tok::Comma)) {
                next();
                continue;
            }
            break;
        }
        const TypeInfo *type = nullptr;
        if (is(Tok::Colon)) {
            next();
            type = parseType();
        } else if (mode == ParamMode::Value) {
            unexpected(QStringLiteral("':'"));
        }
        bool hasDefault = false;
        Value def;
        if (is(Tok::Eq)) {
            next();
            if (mode == ParamMode::Var || mode == ParamMode::Out)
                fail(m_tok.Pos, QStringLiteral("var parameters cannot have default values"));
            // A default in brackets is kept as the constant set or array value as written, without
            // conversion to the parameter type.
            if (is(Tok::LBracket)) { // [] or [a, b] as a constant set, whatever the type
                def = constantValue(QStringLiteral("the default value"));
            } else {
                def = ConvertTo(type, constantValue(QStringLiteral("the default value")));
            }
            hasDefault = true;
        } else if (!params.empty() && params.back().HasDefault) {
            fail(m_tok.Pos, QStringLiteral("Default values are needed for every parameter after the first with one"));
        }
        for (const QString &n : names)
            params.push_back({n, mode, type, hasDefault, def});
        if (is(Tok::Semicolon))
            next();
        else
            break;
    }
    expect(Tok::RParen, ")");
}

// Method-style names such as TFoo.Bar are refused; a forward directive or a unit interface
// produces a header whose body comes later.
void Parser::parseRoutine(bool isFunction, bool headerOnly)
{
    const SourcePos pos = m_tok.Pos;
    next(); // procedure / function
    QString name = expectIdent();
    if (is(Tok::Dot))
        fail(m_tok.Pos, QStringLiteral("script-declared classes are not supported"));
    std::vector<Param> params;
    if (is(Tok::LParen))
        parseParams(params);
    const TypeInfo *resultType = nullptr;
    if (isFunction) {
        expect(Tok::Colon, ":");
        resultType = parseType();
        if (!resultType)
            resultType = types::variant();
    }
    expect(Tok::Semicolon, ";");
    const bool isForward = parseRoutineDirectives() || headerOnly;
    Routine *r = previousDeclaration(name, params, isFunction, isForward, pos);
    if (!r)
        r = declareRoutine(name, std::move(params), resultType, pos);
    if (!isForward)
        parseRoutineBody(r, pos);
}

// Each directive must be followed by its own semicolon; calling conventions, inline and overload
// are accepted and have no effect, and the first other identifier ends the list.
bool Parser::parseRoutineDirectives()
{
    bool isForward = false;
    while (is(Tok::Ident)) {
        const QString d = Fold(m_tok.Text);
        if (d == u"forward") {
            isForward = true;
        } else if (d == u"overload" || d == u"inline" || d == u"register" || d == u"stdcall" || d == u"cdecl"
                   || d == u"pascal" || d == u"safecall") {
        } else if (d == u"external") {
            fail(m_tok.Pos, QStringLiteral("external routines are not supported"));
        } else {
            break;
        }
        next();
        expect(Tok::Semicolon, ";");
    }
    return isForward;
}

// Pairs a body with an earlier header in the same frame. The earlier symbol must be a routine
// without a body and the new header must not be forward itself; the earlier header's parameters
// remain the routine's.
Routine *Parser::previousDeclaration(const QString &name, const std::vector<Param> &params, bool isFunction,
                                     bool isForward, const SourcePos &pos)
{
    const QString folded = Fold(name);
    const ScopeFrame &frame = m_scopes.back();
    const Symbol *existing = m_scopes.size() == 1
                                 ? m_moduleScope.find(folded)
                                 : (frame.Names.contains(folded) ? &*frame.Names.constFind(folded) : nullptr);
    if (!existing)
        return nullptr;
    if (existing->Kind != SymKind::Routine || existing->R->Body || isForward)
        fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
    Routine *r = existing->R;
    // A later header with no parameters and the same procedure or function kind skips the check;
    // otherwise only the parameter count must agree, not the names or types.
    if (!params.empty() || isFunction != (r->ResultType != nullptr)) {
        if (params.size() != r->Params.size())
            fail(pos, QStringLiteral("Declaration of '%1' differs from the previous declaration").arg(name));
    }
    return r;
}

// Slots are laid out parameters first, by position, then Result, then locals as declareVariable
// adds them: for function F(A: Integer; var B: string): Boolean, A is 0, B is 1 with a null slot
// type, Result is 2 and the first local 3.
Routine *Parser::declareRoutine(const QString &name, std::vector<Param> params, const TypeInfo *resultType,
                                const SourcePos &pos)
{
    auto owned = std::make_unique<Routine>();
    Routine *r = owned.get();
    r->Name = name;
    r->Pos = pos;
    r->Owner = &m_module;
    r->Level = currentLevel() + 1;
    r->Params = std::move(params);
    r->ResultType = resultType;
    for (const Param &p : r->Params)
        r->SlotTypes.push_back(p.Mode == ParamMode::Var || p.Mode == ParamMode::Out ? nullptr : p.Type);
    if (resultType) {
        r->ResultSlot = int(r->SlotTypes.size());
        r->SlotTypes.push_back(resultType);
    }
    m_module.Routines.push_back(std::move(owned));
    // Only top-level routines, Level 1, go into RoutineIndex; nested ones are reachable only
    // through their enclosing scope.
    if (r->Level == 1)
        m_module.RoutineIndex.insert(Fold(name), r);
    Symbol s;
    s.Kind = SymKind::Routine;
    s.R = r;
    declare(name, s, pos);
    return r;
}

// The body: a scope of its own with parameters, Result and locals.
void Parser::parseRoutineBody(Routine *r, const SourcePos &pos)
{
    // The frame is built by hand rather than through declare, because parameters and Result
    // already have slots from declareRoutine.
    ScopeFrame frame;
    frame.R = r;
    frame.Level = r->Level;
    for (size_t i = 0; i < r->Params.size(); ++i) {
        const Param &p = r->Params[i];
        Symbol s;
        s.Kind = (p.Mode == ParamMode::Var || p.Mode == ParamMode::Out) ? SymKind::RefParam : SymKind::Local;
        s.Index = int(i);
        s.Level = r->Level;
        s.Type = p.Type;
        const QString pf = Fold(p.Name);
        if (frame.Names.contains(pf))
            fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(p.Name));
        frame.Names.insert(pf, s);
    }
    if (r->ResultType) {
        Symbol s;
        s.Kind = SymKind::Local;
        s.Index = r->ResultSlot;
        s.Level = r->Level;
        s.Type = r->ResultType;
        // Stored under "result", the form a folded Result must produce for lookups to find it; a
        // parameter with that name would be replaced by this entry.
        frame.Names.insert(QStringLiteral("result"), s);
    }
    // The frame must be pushed before the local declarations so locals and nested routines see the
    // parameters and get slots in this routine.
    m_scopes.push_back(std::move(frame));
    enterNesting();
    parseDeclarations(true);
    if (isKw(Kw::Asm))
        fail(m_tok.Pos, QStringLiteral("asm blocks are not supported"));
    if (!isKw(Kw::Begin))
        unexpected(QStringLiteral("'begin'"));
    const SourcePos bodyPos = m_tok.Pos;
    next();
    auto block = std::make_unique<BlockStmt>();
    block->Pos = bodyPos;
    block->Body = parseStatementList({Kw::End});
    expectKw(Kw::End);
    expect(Tok::Semicolon, ";");
    leaveNesting();
    m_scopes.pop_back();
    r->Body = unwrapSingle(std::move(block));
}

// --- statements -------------------------------------------------------------------------------

std::vector<StmtPtr> Parser::parseStatementList(std::initializer_list<Kw> terminators)
{
    // Stops at any terminator keyword or the lexer's Tok::End; stray semicolons are skipped and
    // null (empty) statements are not stored. The caller consumes the terminator.
    std::vector<StmtPtr> list;
    auto atEnd = [&] {
        if (is(Tok::End))
            return true;
        for (Kw k : terminators)
            if (isKw(k))
                return true;
        return false;
    };
    while (!atEnd()) {
        if (is(Tok::Semicolon)) {
            next();
            continue;
        }
        if (StmtPtr s = parseStatement())
            list.push_back(std::move(s));
        if (atEnd())
            break;
        if (!is(Tok::Semicolon))
            unexpected(QStringLiteral("';'"));
        next();
    }
    // Reaching the lexer's Tok::End means the source ended inside the block, reported as a missing
    // 'end'.
    if (is(Tok::End))
        unexpected(QStringLiteral("'end'"));
    return list;
}

StmtPtr Parser::unwrapSingle(std::unique_ptr<BlockStmt> block)
{
    // A block of one statement passes that statement's flow on unchanged: run it directly.
    if (block->Body.size() == 1)
        return std::move(block->Body.front());
    return block;
}

StmtPtr Parser::parseCompound()
{
    const SourcePos pos = m_tok.Pos;
    expectKw(Kw::Begin);
    enterNesting();
    auto block = std::make_unique<BlockStmt>();
    block->Pos = pos;
    block->Body = parseStatementList({Kw::End});
    expectKw(Kw::End);
    leaveNesting();
    return unwrapSingle(std::move(block));
}

// Keywords that close a construct give an empty statement (nullptr) without being consumed, so
// "begin end" and "x; end" parse; the goto, asm and inherited cases end by throwing.
StmtPtr Parser::parseStatement()
{
    enterNesting();
    StmtPtr s;
    const SourcePos pos = m_tok.Pos;
    if (m_tok.Kind == Tok::Keyword) {
        switch (m_tok.Keyword) {
        case Kw::Begin: s = parseCompound(); break;
        case Kw::If: s = parseIf(); break;
        case Kw::While: s = parseWhile(); break;
        case Kw::Repeat: s = parseRepeat(); break;
        case Kw::For: s = parseFor(); break;
        case Kw::Case: s = parseCase(); break;
        case Kw::Try: s = parseTry(); break;
        case Kw::Raise: s = parseRaise(); break;
        case Kw::With: s = parseWith(); break;
        case Kw::Goto: fail(pos, QStringLiteral("goto and labels are not supported"));
        case Kw::Asm: fail(pos, QStringLiteral("asm blocks are not supported"));
        case Kw::Inherited: fail(pos, QStringLiteral("script-declared classes are not supported"));
        case Kw::End:
        case Kw::Until:
        case Kw::Else:
        case Kw::Except:
        case Kw::Finally: break; // empty statement
        default: unexpected(QStringLiteral("Statement"));
        }
    } else if (is(Tok::Ident) || is(Tok::LParen) || is(Tok::At)) {
        s = parseIdentStatement();
    } else if (!is(Tok::Semicolon)) {
        unexpected(QStringLiteral("Statement"));
    }
    leaveNesting();
    return s;
}

// A condition of known non-Boolean type fails here; an unknown one is left for run time. A nested
// if takes the else first, so else binds to the nearest if.
StmtPtr Parser::parseIf()
{
    auto s = std::make_unique<IfStmt>();
    s->Pos = m_tok.Pos;
    next();
    s->Cond = parseExpression();
    if (isKnown(s->Cond->SType) && s->Cond->SType->Kind != TKind::Boolean)
        fail(
            s->Cond->Pos,
            QStringLiteral("Incompatible types: got \"%1\" expected \"Boolean\"").arg(TypeDisplayName(s->Cond->SType)));
    expectKw(Kw::Then);
    s->Then = parseStatement();
    if (isKw(Kw::Else)) {
        next();
        s->Else = parseStatement();
    }
    return s;
}

// m_loopDepth is raised only while the body is parsed, so break and continue are accepted only
// inside loop bodies.
StmtPtr Parser::parseWhile()
{
    auto s = std::make_unique<WhileStmt>();
    s->Pos = m_tok.Pos;
    next();
    s->Cond = parseExpression();
    expectKw(Kw::Do);
    ++m_loopDepth;
    s->Body = parseStatement();
    --m_loopDepth;
    return s;
}

// The condition after "until" is parsed outside the loop depth; break there fails as outside a
// loop.
StmtPtr Parser::parseRepeat()
{
    auto s = std::make_unique<RepeatStmt>();
    s->Pos = m_tok.Pos;
    next();
    ++m_loopDepth;
    s->Body = parseStatementList({Kw::Until});
    --m_loopDepth;
    expectKw(Kw::Until);
    s->Cond = parseExpression();
    return s;
}

// The loop variable is parsed as a designator and must be assignable; "for X in C" accepts any
// collection, while "for X :=" needs an ordinal counter when its type is known.
StmtPtr Parser::parseFor()
{
    const SourcePos pos = m_tok.Pos;
    next();
    const SourcePos varPos = m_tok.Pos;
    ExprPtr var = parseDesignator();
    if (!var->isLValue())
        fail(varPos, QStringLiteral("Variable identifier expected"));
    if (isKw(Kw::In)) {
        next();
        auto s = std::make_unique<ForInStmt>();
        s->Pos = pos;
        s->VarType = var->SType;
        s->Var = std::move(var);
        s->Collection = parseExpression();
        expectKw(Kw::Do);
        ++m_loopDepth;
        s->Body = parseStatement();
        --m_loopDepth;
        return s;
    }
    if (isKnown(var->SType) && !isIntegerType(var->SType) && var->SType->Kind != TKind::Char
        && var->SType->Kind != TKind::Boolean)
        fail(varPos, QStringLiteral("Ordinal variable expected as loop counter"));
    expect(Tok::Assign, ":=");
    auto s = std::make_unique<ForStmt>();
    s->Pos = pos;
    // Char counters are flagged so the loop can step through characters rather than integers.
    s->CharLoop = var->SType && var->SType->Kind == TKind::Char;
    s->Var = std::move(var);
    s->From = parseExpression();
    // "downto" only sets the direction; both keywords are consumed by the same next().
    if (isKw(Kw::Downto))
        s->Down = true;
    else if (!isKw(Kw::To))
        unexpected(QStringLiteral("'to'"));
    next();
    s->To = parseExpression();
    expectKw(Kw::Do);
    ++m_loopDepth;
    s->Body = parseStatement();
    --m_loopDepth;
    return s;
}

// Each label is a constant or a constant range; branches are separated by semicolons, and the else
// part is a whole statement list up to "end".
StmtPtr Parser::parseCase()
{
    auto s = std::make_unique<CaseStmt>();
    s->Pos = m_tok.Pos;
    next();
    s->Selector = parseExpression();
    expectKw(Kw::Of);
    while (!isKw(Kw::Else) && !isKw(Kw::End)) {
        CaseBranch b;
        for (;;) {
            CaseLabel l;
            l.Low = constantValue(QStringLiteral("a case label"));
            if (is(Tok::DotDot)) {
                next();
                l.High = constantValue(QStringLiteral("a case label"));
            }
            b.Labels.push_back(std::move(l));
            if (is(Tok::Comma)) {
                next();
                continue;
            }
            break;
        }
        expect(Tok::Colon, ":");
        b.Body = parseStatement();
        s->Branches.push_back(std::move(b));
        if (is(Tok::Semicolon))
            next();
        else
            break;
    }
    if (isKw(Kw::Else)) {
        const SourcePos pos = m_tok.Pos;
        next();
        auto block = std::make_unique<BlockStmt>();
        block->Pos = pos;
        block->Body = parseStatementList({Kw::End});
        s->Else = std::move(block);
    }
    expectKw(Kw::End);
    return s;
}

// The protected body runs up to "except" or "finally"; only one of the two forms is possible per
// try.
StmtPtr Parser::parseTry()
{
    const SourcePos pos = m_tok.Pos;
    next();
    auto body = std::make_unique<BlockStmt>();
    body->Pos = pos;
    body->Body = parseStatementList({Kw::Except, Kw::Finally});
    if (isKw(Kw::Finally)) {
        next();
        auto s = std::make_unique<TryFinallyStmt>();
        s->Pos = pos;
        s->Body = std::move(body);
        auto fin = std::make_unique<BlockStmt>();
        fin->Pos = m_tok.Pos;
        fin->Body = parseStatementList({Kw::End});
        s->Finally = std::move(fin);
        expectKw(Kw::End);
        return s;
    }
    expectKw(Kw::Except);
    auto s = std::make_unique<TryExceptStmt>();
    s->Pos = pos;
    s->Body = std::move(body);
    // With "on" handlers each names an exception class, optionally after a variable as in "on E:
    // Exception do"; without "on" the whole part becomes one handler with no class.
    if (isKw(Kw::On)) {
        while (isKw(Kw::On)) {
            next();
            ExceptHandler h;
            const SourcePos hpos = m_tok.Pos;
            QString varName;
            QString className = expectIdent();
            if (is(Tok::Colon)) {
                next();
                varName = className;
                className = expectIdent();
            }
            const Symbol *cs = lookup(Fold(className));
            if (!cs || cs->Kind != SymKind::Class)
                fail(hpos, QStringLiteral("Exception class expected: '%1'").arg(className));
            h.Class = cs->C;
            expectKw(Kw::Do);
            // The handler's variable lives in a scope of its own.
            ScopeFrame frame;
            frame.R = m_scopes.back().R;
            frame.Level = m_scopes.back().Level;
            if (!varName.isEmpty()) {
                Symbol slot;
                // The handler variable gets a hidden slot in the current routine, or a global
                // outside routines, with a null slot type; its symbol carries the class type so
                // members resolve.
                if (frame.R) {
                    slot.Kind = SymKind::Local;
                    slot.Index = int(frame.R->SlotTypes.size());
                    slot.Level = frame.R->Level;
                    frame.R->SlotTypes.push_back(nullptr);
                } else {
                    slot.Kind = SymKind::Global;
                    m_module.Globals.emplace_back();
                    m_module.GlobalTypes.push_back(nullptr);
                    slot.Slot = &m_module.Globals.back();
                }
                slot.Type = classType(h.Class);
                frame.Names.insert(Fold(varName), slot);
                h.Var = symbolExpr(slot, hpos);
            }
            // The handler's frame exists only while its statement is parsed, so its variable is
            // not visible in other handlers or after the try.
            m_scopes.push_back(std::move(frame));
            h.Body = parseStatement();
            m_scopes.pop_back();
            s->Handlers.push_back(std::move(h));
            if (is(Tok::Semicolon))
                next();
        }
        if (isKw(Kw::Else)) {
            const SourcePos epos = m_tok.Pos;
            next();
            auto block = std::make_unique<BlockStmt>();
            block->Pos = epos;
            block->Body = parseStatementList({Kw::End});
            s->Else = std::move(block);
        }
    } else {
        ExceptHandler h;
        auto block = std::make_unique<BlockStmt>();
        block->Pos = m_tok.Pos;
        block->Body = parseStatementList({Kw::End});
        h.Body = std::move(block);
        s->Handlers.push_back(std::move(h));
    }
    expectKw(Kw::End);
    return s;
}

// A bare raise (followed by a semicolon or a block end) stores no expression and re-raises when it
// runs.
StmtPtr Parser::parseRaise()
{
    auto s = std::make_unique<RaiseStmt>();
    s->Pos = m_tok.Pos;
    next();
    if (!is(Tok::Semicolon) && !isKw(Kw::End) && !isKw(Kw::Else) && !isKw(Kw::Until) && !is(Tok::End))
        s->E = parseExpression();
    if (isIdentText("at"))
        fail(m_tok.Pos, QStringLiteral("'raise ... at' is not supported"));
    return s;
}

// Each source value is copied to a hidden slot and a with frame is pushed before the next source
// is parsed, so in "with A, B do" B may use A's members. The statements are nested inside out, the
// first source outermost.
StmtPtr Parser::parseWith()
{
    const SourcePos pos = m_tok.Pos;
    next();
    std::vector<std::unique_ptr<WithStmt>> withs;
    size_t pushed = 0;
    for (;;) {
        auto w = std::make_unique<WithStmt>();
        w->Pos = m_tok.Pos;
        w->Source = parseExpression();
        const TypeInfo *t = w->Source->SType;
        // The type must be known: only a record or a class with its TypeInfo can tell which names
        // are members.
        if (!t || (t->Kind != TKind::Record && t->Kind != TKind::Class))
            fail(w->Source->Pos, QStringLiteral("'with' needs a record or an object of a known class"));
        Symbol slot;
        Routine *r = m_scopes.back().R;
        if (r) {
            slot.Kind = SymKind::Local;
            slot.Index = int(r->SlotTypes.size());
            slot.Level = r->Level;
            r->SlotTypes.push_back(nullptr);
        } else {
            slot.Kind = SymKind::Global;
            m_module.Globals.emplace_back();
            m_module.GlobalTypes.push_back(nullptr);
            slot.Slot = &m_module.Globals.back();
        }
        slot.Type = t;
        w->Target = symbolExpr(slot, w->Pos);
        ScopeFrame frame;
        frame.R = m_scopes.back().R;
        frame.Level = m_scopes.back().Level;
        frame.With = std::make_unique<WithInfo>();
        frame.With->Type = t;
        frame.With->Slot = slot;
        m_scopes.push_back(std::move(frame));
        ++pushed;
        withs.push_back(std::move(w));
        if (is(Tok::Comma)) {
            next();
            continue;
        }
        break;
    }
    expectKw(Kw::Do);
    StmtPtr body = parseStatement();
    for (size_t i = 0; i < pushed; ++i)
        m_scopes.pop_back();
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
        (*it)->Body = std::move(body);
        body = std::move(*it);
    }
    (void)pos;
    return body;
}

// Exit(value) assigns the innermost routine's Result slot and leaves; symbolExpr computes how many
// levels up that slot is from here.
StmtPtr Parser::parseExit(const SourcePos &pos)
{
    auto s = std::make_unique<ExitStmt>();
    s->Pos = pos;
    if (is(Tok::LParen)) {
        next();
        Routine *r = currentRoutine();
        if (!r || !r->ResultType)
            fail(pos, QStringLiteral("Exit with a value is allowed in functions only"));
        s->Result = parseExpression();
        checkAssignable(r->ResultType, *s->Result);
        expect(Tok::RParen, ")");
        Symbol slot;
        slot.Kind = SymKind::Local;
        slot.Index = r->ResultSlot;
        slot.Level = r->Level;
        s->ResultTarget = symbolExpr(slot, pos);
        s->ResultType = r->ResultType;
    }
    return s;
}

// Each item may carry a width and decimals, as in Write(X:8:2); without parentheses it writes
// nothing, or only the line end for Writeln.
StmtPtr Parser::parseWrite(bool newLine, const SourcePos &pos)
{
    auto s = std::make_unique<WriteStmt>();
    s->Pos = pos;
    s->NewLine = newLine;
    if (is(Tok::LParen)) {
        next();
        while (!is(Tok::RParen)) {
            WriteStmt::Item it;
            it.E = parseExpression();
            if (is(Tok::Colon)) {
                next();
                it.Width = parseExpression();
                if (is(Tok::Colon)) {
                    next();
                    it.Decimals = parseExpression();
                }
            }
            s->Items.push_back(std::move(it));
            if (is(Tok::Comma))
                next();
            else
                break;
        }
        expect(Tok::RParen, ")");
    }
    return s;
}

// The target must be assignable and, when its type is known, a dynamic array or a string; only one
// length is accepted.
StmtPtr Parser::parseSetLength(const SourcePos &pos)
{
    expect(Tok::LParen, "(");
    auto s = std::make_unique<SetLengthStmt>();
    s->Pos = pos;
    const SourcePos tpos = m_tok.Pos;
    s->Target = parseExpression();
    if (!s->Target->isLValue())
        fail(tpos, QStringLiteral("Variable identifier expected"));
    s->Type = s->Target->SType;
    if (isKnown(s->Type) && s->Type->Kind != TKind::DynArray && !isTextType(s->Type))
        fail(tpos, QStringLiteral("SetLength needs a dynamic array or a string"));
    expect(Tok::Comma, ",");
    s->Length = parseExpression();
    if (is(Tok::Comma))
        fail(m_tok.Pos, QStringLiteral("Multi-dimensional SetLength is not supported"));
    expect(Tok::RParen, ")");
    return s;
}

// Checks the target, then picks one of three statement forms: an append for S := S + ..., a direct
// local assignment, or a general assignment.
StmtPtr Parser::makeAssign(ExprPtr target, ExprPtr source, const SourcePos &pos)
{
    if (!target->isLValue())
        fail(target->Pos, QStringLiteral("Variable identifier expected"));
    // A bracket assigned to a dynamic array is an array literal, not a set, and takes the target's
    // type.
    if (auto *b = dynamic_cast<BracketExpr *>(source.get());
        b && target->SType && target->SType->Kind == TKind::DynArray) {
        b->AsArray = true; // A := ['x', 'y']
        b->SType = target->SType;
    }
    checkAssignable(target->SType, *source);
    if (target->SType && target->SType->Kind == TKind::String) {
        // S := S + A + B + ...: the "+" chain whose leftmost operand is the variable
        // itself, innermost link first.
        std::vector<BinaryExpr *> links;
        // Walks the left spine of the "+" chain: S := S + A + B is ((S + A) + B), so links
        // collects the outer link then the inner one; when a left operand is the target itself,
        // links are reversed to run innermost first.
        for (auto *sum = dynamic_cast<BinaryExpr *>(source.get()); sum && sum->O == Op::Add;
             sum = dynamic_cast<BinaryExpr *>(sum->L.get())) {
            links.push_back(sum);
            if (sameVariable(*target, *sum->L)) {
                auto s = std::make_unique<AppendStmt>();
                s->Pos = pos;
                s->Type = target->SType;
                s->Links.assign(links.rbegin(), links.rend());
                s->Target = std::move(target);
                s->Add = std::move(source);
                return s;
            }
        }
    }
    // Only locals of the current routine (Up 0) take the direct form; outer locals, parameters and
    // globals use AssignStmt.
    if (auto *local = dynamic_cast<LocalExpr *>(target.get()); local && local->Up == 0) {
        return AssignLocalStmt::make(pos, local->Index, target->SType, std::move(source));
    }
    auto s = std::make_unique<AssignStmt>();
    s->Pos = pos;
    s->Type = target->SType;
    s->Target = std::move(target);
    s->Source = std::move(source);
    return s;
}

// exit, break, continue, write, writeln and setlength are handled here only when the name is
// undeclared or declared natively, so a script routine or variable with one of these names takes
// precedence.
StmtPtr Parser::parseIdentStatement()
{
    const SourcePos pos = m_tok.Pos;
    if (is(Tok::Ident)) {
        const QString f = Fold(m_tok.Text);
        const Symbol *sym = lookup(f);
        const bool userDefined = sym && sym->Kind != SymKind::Native;
        if (!userDefined || !sym) {
            if (f == u"exit") {
                next();
                return parseExit(pos);
            }
            if (f == u"break" || f == u"continue") {
                if (m_loopDepth == 0)
                    fail(pos, QStringLiteral("%1 outside a loop").arg(m_tok.Text));
                next();
                auto s = std::make_unique<FlowStmt>();
                s->Pos = pos;
                s->F = f == u"break" ? Flow::Break : Flow::Continue;
                return s;
            }
            if (f == u"write" || f == u"writeln") {
                next();
                return parseWrite(f == u"writeln", pos);
            }
            if (f == u"setlength") {
                next();
                return parseSetLength(pos);
            }
        }
        // Assignment to the function's own name sets its result.
        if (sym && sym->Kind == SymKind::Routine && sym->R->ResultType && peekTok().Kind == Tok::Assign) {
            for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
                if (it->R == sym->R) {
                    next();
                    next(); // :=
                    Symbol slot;
                    slot.Kind = SymKind::Local;
                    slot.Index = sym->R->ResultSlot;
                    slot.Level = sym->R->Level;
                    slot.Type = sym->R->ResultType;
                    ExprPtr target = symbolExpr(slot, pos);
                    return makeAssign(std::move(target), parseExpression(), pos);
                }
            }
        }
    }
    ExprPtr e = parseDesignator();
    if (is(Tok::Assign)) {
        const SourcePos apos = m_tok.Pos;
        next();
        ExprPtr source = parseExpression();
        return makeAssign(std::move(e), std::move(source), apos);
    }
    if (is(Tok::PlusAssign) || is(Tok::MinusAssign))
        fail(m_tok.Pos, QStringLiteral("'%1' is not supported; write X := X %2 Y").arg(m_tok.Text, m_tok.Text.left(1)));
    // Only calls, member accesses, constructor uses and routine names can stand as statements; an
    // expression such as X + 1 alone fails.
    const bool isCall = dynamic_cast<CallScriptExpr *>(e.get()) || dynamic_cast<CallNativeExpr *>(e.get())
                        || dynamic_cast<MethodCallExpr *>(e.get()) || dynamic_cast<MemberExpr *>(e.get())
                        || dynamic_cast<CtorExpr *>(e.get()) || dynamic_cast<RoutineNameExpr *>(e.get());
    if (!isCall)
        fail(pos, QStringLiteral("Illegal expression: a statement must be an assignment or a call"));
    // A procedure named without parentheses carries its call, which is run as the statement; a
    // forced reference (from @ or from a routine needing arguments) cannot be a statement.
    if (auto *named = dynamic_cast<RoutineNameExpr *>(e.get())) {
        if (named->ForceReference)
            fail(pos, QStringLiteral("Wrong number of parameters specified for call to \"%1\"").arg(named->R->Name));
        auto s = std::make_unique<ExprStmt>();
        s->Pos = pos;
        s->E = std::move(named->Call);
        return s;
    }
    auto s = std::make_unique<ExprStmt>();
    s->Pos = pos;
    s->E = std::move(e);
    return s;
}

// --- expressions --------------------------------------------------------------------------------

void Parser::checkAssignable(const TypeInfo *target, const Expr &source) const
{
    // Checks are skipped when either type is unknown. Variant scalars convert into Integer,
    // Double, Boolean and String; Enum takes integers; Char takes only Char, including
    // one-character literals; classes need inheritance when both classes are known; records need
    // the same RecordType and static arrays the same TypeInfo, so two separately declared
    // array[1..3] of Integer types do not match.
    const TypeInfo *s = source.SType;
    if (!isKnown(target) || !isKnown(s))
        return;
    bool ok = true;
    switch (target->Kind) {
    case TKind::Integer:
    case TKind::Double:
    case TKind::Boolean:
    case TKind::String: ok = isVariantScalar(s); break;
    case TKind::Enum: ok = isIntegerType(s); break;
    case TKind::DateTime: ok = isNumericType(s); break;
    case TKind::Char: ok = s->Kind == TKind::Char; break;
    case TKind::Class:
        ok = s->Kind == TKind::Class && (!s->Class || !target->Class || s->Class->inheritsFrom(target->Class));
        break;
    case TKind::Record: ok = s->Kind == TKind::Record && s->Record == target->Record; break;
    case TKind::Set: ok = s->Kind == TKind::Set; break;
    case TKind::DynArray: ok = s->Kind == TKind::DynArray; break;
    case TKind::StaticArray: ok = s == target; break;
    default: break;
    }
    if (!ok)
        fail(source.Pos, QStringLiteral("Incompatible types: got \"%1\" expected \"%2\"")
                             .arg(TypeDisplayName(s), TypeDisplayName(target)));
}

// The lowest precedence level: comparisons, in, is and as, all left-associative, so a = b = c
// compares the Boolean result of a = b with c.
ExprPtr Parser::parseExpression()
{
    enterNesting();
    ExprPtr l = parseSimple();
    for (;;) {
        Op op;
        const SourcePos pos = m_tok.Pos;
        if (is(Tok::Eq))
            op = Op::Eq;
        else if (is(Tok::NotEq))
            op = Op::Ne;
        else if (is(Tok::Less))
            op = Op::Lt;
        else if (is(Tok::LessEq))
            op = Op::Le;
        else if (is(Tok::Greater))
            op = Op::Gt;
        else if (is(Tok::GreaterEq))
            op = Op::Ge;
        else if (isKw(Kw::In))
            op = Op::In;
        else if (isKw(Kw::Is) || isKw(Kw::As)) {
            // is and as need a class name on the right; "as" yields that class's type, "is" a
            // Boolean.
            const bool isAs = isKw(Kw::As);
            next();
            const SourcePos cpos = m_tok.Pos;
            const QString cname = expectIdent();
            const Symbol *cs = lookup(Fold(cname));
            if (!cs || cs->Kind != SymKind::Class)
                fail(cpos, QStringLiteral("Class type expected: '%1'").arg(cname));
            auto e = std::make_unique<IsExpr>();
            e->Pos = pos;
            e->E = std::move(l);
            e->Class = cs->C;
            e->IsAs = isAs;
            e->SType = isAs ? classType(cs->C) : types::boolean();
            l = std::move(e);
            continue;
        } else
            break;
        next();
        // "x in [ranges]" keeps the bracket's elements as ranges for the test instead of building
        // a set mask.
        if (op == Op::In && is(Tok::LBracket)) {
            // x in [ranges]: tested against the ranges themselves.
            ExprPtr set = parseBracket();
            auto *b = static_cast<BracketExpr *>(set.get());
            auto e = std::make_unique<InRangesExpr>();
            e->Pos = pos;
            e->E = std::move(l);
            e->Elements = std::move(b->Elements);
            e->SType = types::boolean();
            l = std::move(e);
            continue;
        }
        ExprPtr r = parseSimple();
        l = makeBinary(op, std::move(l), std::move(r), pos);
    }
    leaveNesting();
    return l;
}

// The additive level: +, -, or and xor bind less tightly than the terms parsed below.
ExprPtr Parser::parseSimple()
{
    ExprPtr l = parseTerm();
    for (;;) {
        const SourcePos pos = m_tok.Pos;
        Op op;
        if (is(Tok::Plus))
            op = Op::Add;
        else if (is(Tok::Minus))
            op = Op::Sub;
        else if (isKw(Kw::Or))
            op = Op::Or;
        else if (isKw(Kw::Xor))
            op = Op::Xor;
        else
            break;
        next();
        ExprPtr r = parseTerm();
        l = makeBinary(op, std::move(l), std::move(r), pos);
    }
    return l;
}

// The multiplicative level: *, /, div, mod, and, shl and shr bind tighter than the additive
// operators.
ExprPtr Parser::parseTerm()
{
    ExprPtr l = parseFactor();
    for (;;) {
        const SourcePos pos = m_tok.Pos;
        Op op;
        if (is(Tok::Star))
            op = Op::Mul;
        else if (is(Tok::Slash))
            op = Op::FDiv;
        else if (isKw(Kw::Div))
            op = Op::IDiv;
        else if (isKw(Kw::Mod))
            op = Op::Mod;
        else if (isKw(Kw::And))
            op = Op::And;
        else if (isKw(Kw::Shl))
            op = Op::Shl;
        else if (isKw(Kw::Shr))
            op = Op::Shr;
        else
            break;
        next();
        ExprPtr r = parseFactor();
        l = makeBinary(op, std::move(l), std::move(r), pos);
    }
    return l;
}

// The type of `a op b` as far as the operand types tell it (nullptr: open until it
// runs); an operation the types do not allow fails to compile.
const TypeInfo *Parser::binaryResultType(Op op, const TypeInfo *a, const TypeInfo *b, const SourcePos &pos) const
{
    const TypeInfo *result = nullptr;
    const bool known = isKnown(a) && isKnown(b);
    // A text meeting a number is read as a number when the operation runs (Variant
    // rules: '1' + 2 is 3, 'a' + 1 a conversion error); the result's type is open.
    const bool mixed = known && ((isTextType(a) && isNumericType(b)) || (isNumericType(a) && isTextType(b)));
    auto bad = [&] {
        fail(pos, QStringLiteral("Operator is not overloaded: \"%1\" %2 \"%3\"")
                      .arg(TypeDisplayName(a), OpText(op), TypeDisplayName(b)));
    };
    switch (op) {
    case Op::Add:
        if (known) {
            if (isTextType(a) && isTextType(b))
                result = types::string();
            else if (isIntegerType(a) && isIntegerType(b))
                result = types::integer();
            else if (isNumericType(a) && isNumericType(b))
                result = (a->Kind == TKind::DateTime || b->Kind == TKind::DateTime) ? types::dateTime() : types::dbl();
            else if (a->Kind == TKind::Set && b->Kind == TKind::Set)
                result = a;
            else if (!mixed)
                bad();
        }
        break;
    case Op::Sub:
    case Op::Mul:
        if (known) {
            if (isIntegerType(a) && isIntegerType(b))
                result = types::integer();
            else if (isNumericType(a) && isNumericType(b))
                result = types::dbl();
            else if (a->Kind == TKind::Set && b->Kind == TKind::Set)
                result = a;
            else if (!mixed)
                bad();
        }
        break;
    case Op::FDiv:
        // "/" always yields Double, even when both operands are integers: 7 / 2 is 3.5.
        if (known && !(isNumericType(a) && isNumericType(b)) && !mixed)
            bad();
        result = types::dbl();
        break;
    case Op::IDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
        if (known && !(isIntegerType(a) && isIntegerType(b)) && !mixed)
            bad();
        result = types::integer();
        break;
    // and, or and xor get no text-number allowance: Boolean pairs give Boolean, integer pairs
    // Integer, any other known pair fails.
    case Op::And:
    case Op::Or:
    case Op::Xor:
        if (known) {
            if (a->Kind == TKind::Boolean && b->Kind == TKind::Boolean)
                result = types::boolean();
            else if (isIntegerType(a) && isIntegerType(b))
                result = types::integer();
            else
                bad();
        }
        break;
    default:
        // Ordering comparisons need numbers, texts, Booleans or sets on both sides; "in" is not
        // checked statically.
        if (known && op != Op::In && op != Op::Eq && op != Op::Ne) {
            const bool comparable = (isNumericType(a) && isNumericType(b)) || (isTextType(a) && isTextType(b))
                                    || (a->Kind == TKind::Boolean && b->Kind == TKind::Boolean)
                                    || (a->Kind == TKind::Set && b->Kind == TKind::Set) || mixed;
            if (!comparable)
                bad();
        }
        // Equality also accepts any two operands of the same kind, such as two classes or two
        // records.
        if (known && (op == Op::Eq || op == Op::Ne)) {
            const bool comparable = (isNumericType(a) && isNumericType(b)) || (isTextType(a) && isTextType(b))
                                    || a->Kind == b->Kind || mixed;
            if (!comparable)
                bad();
        }
        result = types::boolean();
        break;
    }
    return result;
}

// Set brackets are folded first so [1] + [2..3] can fold to a constant; the static result type is
// computed even when folding succeeds, so type errors are reported for constants too.
ExprPtr Parser::makeBinary(Op op, ExprPtr l, ExprPtr r, const SourcePos &pos)
{
    // An operand in brackets is a set here, never an open array: [a] + [b..c] is a
    // constant when its elements are.
    foldConstantSet(l);
    foldConstantSet(r);
    const TypeInfo *a = l->SType, *b = r->SType;
    const TypeInfo *result = binaryResultType(op, a, b, pos);
    // Constant folding; an operation that fails is left for run time, where it raises
    // at its place.
    if (asConst(l) && asConst(r)) {
        try {
            // The folded value's own type is kept when the static type is open: '1' + 2 folds to
            // 3, typed Integer; otherwise the static type replaces it, so an enum constant plus 1
            // is typed Integer.
            ExprPtr c = makeConst(BinaryOp(op, asConst(l)->V, asConst(r)->V), pos);
            if (result && result->Kind != TKind::Char)
                c->SType = result;
            return c;
        } catch (const ScriptException &) {
        }
    }
    // and and or on anything but two integers become short-circuit nodes; on two integers they
    // stay bitwise BinaryExpr nodes that evaluate both sides.
    if ((op == Op::And || op == Op::Or) && !(isIntegerType(a) && isIntegerType(b))) {
        auto e = std::make_unique<ShortCircuitExpr>();
        e->Pos = pos;
        e->IsAnd = op == Op::And;
        e->L = std::move(l);
        e->R = std::move(r);
        e->SType = result;
        return e;
    }
    auto e = std::make_unique<BinaryExpr>();
    e->Pos = pos;
    e->O = op;
    e->L = std::move(l);
    e->R = std::move(r);
    e->bindOperands();
    e->SType = result;
    return e;
}

// String literals and parenthesised expressions may be followed by postfix parts, as in 'abc'[2]
// or (X as TFoo).Name; number literals may not.
ExprPtr Parser::parseFactor()
{
    enterNesting();
    const SourcePos pos = m_tok.Pos;
    ExprPtr result;
    switch (m_tok.Kind) {
    case Tok::Integer:
        result = makeConst(Value(m_tok.Int), pos);
        next();
        break;
    case Tok::Float:
        result = makeConst(Value(m_tok.Float), pos);
        next();
        break;
    case Tok::String:
        result = makeConst(Value(m_tok.Text), pos);
        next();
        result = parsePostfix(std::move(result));
        break;
    case Tok::LParen: {
        next();
        ExprPtr inner = parseExpression();
        expect(Tok::RParen, ")");
        result = parsePostfix(std::move(inner));
        break;
    }
    case Tok::LBracket: result = parseBracket(); break;
    case Tok::Minus:
    case Tok::Plus: result = parseSignedFactor(pos); break;
    case Tok::At: result = parseRoutineAddress(pos); break;
    case Tok::Keyword: result = parseKeywordFactor(pos); break;
    case Tok::Ident: result = parseDesignator(); break;
    case Tok::Caret: fail(pos, QStringLiteral("pointers are not supported"));
    default: unexpected(QStringLiteral("Expression"));
    }
    leaveNesting();
    return result;
}

// -x and +x; a constant operand gives a constant.
ExprPtr Parser::parseSignedFactor(const SourcePos &pos)
{
    const bool neg = is(Tok::Minus);
    next();
    ExprPtr e = parseFactor();
    if (isKnown(e->SType) && !isNumericType(e->SType))
        fail(pos,
             QStringLiteral("Operator is not overloaded: %1 \"%2\"").arg(neg ? "-" : "+", TypeDisplayName(e->SType)));
    if (ConstExpr *c = asConst(e)) {
        try {
            return makeConst(neg ? Negate(c->V) : c->V, pos);
        } catch (const ScriptException &) {
        }
    }
    auto u = std::make_unique<UnaryExpr>();
    u->Pos = pos;
    u->K = neg ? UnaryExpr::Neg : UnaryExpr::Plus;
    u->SType = e->SType;
    u->E = std::move(e);
    return u;
}

// @Routine: a reference to a script routine, for event properties.
ExprPtr Parser::parseRoutineAddress(const SourcePos &pos)
{
    next();
    const SourcePos rpos = m_tok.Pos;
    const QString name = expectIdent();
    const Symbol *s = lookup(Fold(name));
    if (!s || s->Kind != SymKind::Routine)
        fail(rpos, QStringLiteral("'@' is supported for routines only (pointers are not supported)"));
    if (s->R->Level > 1)
        fail(rpos, QStringLiteral("Nested routines cannot be used as event handlers"));
    auto e = std::make_unique<RoutineNameExpr>();
    e->Pos = pos;
    e->R = s->R;
    e->ForceReference = true;
    return e;
}

// not x, nil and string(x).
ExprPtr Parser::parseKeywordFactor(const SourcePos &pos)
{
    if (isKw(Kw::Not)) {
        next();
        ExprPtr e = parseFactor();
        if (isKnown(e->SType) && e->SType->Kind != TKind::Boolean && !isIntegerType(e->SType))
            fail(pos, QStringLiteral("Operator is not overloaded: not \"%1\"").arg(TypeDisplayName(e->SType)));
        if (ConstExpr *c = asConst(e)) {
            try {
                return makeConst(NotOp(c->V), pos);
            } catch (const ScriptException &) {
            }
        }
        auto u = std::make_unique<UnaryExpr>();
        u->Pos = pos;
        u->K = UnaryExpr::Not;
        u->SType = e->SType;
        u->E = std::move(e);
        return u;
    }
    if (isKw(Kw::Nil)) {
        next();
        return makeConst(Value::nil(), pos);
    }
    if (isKw(Kw::String)) { // string(x)
        next();
        expect(Tok::LParen, "(");
        auto c = std::make_unique<ValueCastExpr>();
        c->Pos = pos;
        c->Target = types::string();
        c->E = parseExpression();
        c->SType = types::string();
        expect(Tok::RParen, ")");
        return c;
    }
    if (isKw(Kw::Inherited))
        fail(pos, QStringLiteral("script-declared classes are not supported"));
    // Reached for any other keyword, e.g. "then" where a value is needed; unexpected throws, so
    // nothing is returned.
    unexpected(QStringLiteral("Expression"));
}

// Left without a static type so that its use decides: foldConstantSet, set operators and
// membership treat it as a set, while array targets set AsArray; [] has no elements and folds to
// the empty mask 0.
ExprPtr Parser::parseBracket()
{
    auto e = std::make_unique<BracketExpr>();
    e->Pos = m_tok.Pos;
    expect(Tok::LBracket, "[");
    while (!is(Tok::RBracket)) {
        SetElement el;
        el.Low = parseExpression();
        if (is(Tok::DotDot)) {
            next();
            el.High = parseExpression();
        }
        e->Elements.push_back(std::move(el));
        if (is(Tok::Comma))
            next();
        else
            break;
    }
    expect(Tok::RBracket, "]");
    e->SType = nullptr;
    return e;
}

// Arguments are comma-separated up to ")"; "F()" gives an empty list.
std::vector<ExprPtr> Parser::parseArgs()
{
    std::vector<ExprPtr> args;
    expect(Tok::LParen, "(");
    while (!is(Tok::RParen)) {
        args.push_back(parseExpression());
        if (is(Tok::Comma))
            next();
        else
            break;
    }
    expect(Tok::RParen, ")");
    return args;
}

// A negative max means no upper limit on the count.
void Parser::checkArgCount(const QString &name, int given, int min, int max, const SourcePos &pos) const
{
    if (given < min || (max >= 0 && given > max))
        fail(pos, QStringLiteral("Wrong number of parameters specified for call to \"%1\"").arg(name));
}

// Builds the expression that reads a symbol; Up is the number of routine levels between the use
// and the declaration, e.g. a level-1 local used in a level-2 nested routine gets Up 1.
ExprPtr Parser::symbolExpr(const Symbol &s, const SourcePos &pos)
{
    ExprPtr e;
    switch (s.Kind) {
    case SymKind::Local: {
        auto l = std::make_unique<LocalExpr>();
        l->Index = s.Index;
        l->Up = currentLevel() - s.Level;
        e = std::move(l);
        break;
    }
    case SymKind::RefParam: {
        auto l = std::make_unique<RefParamExpr>();
        l->Index = s.Index;
        l->Up = currentLevel() - s.Level;
        e = std::move(l);
        break;
    }
    case SymKind::Global:
    // Host objects are globals that cannot be assigned, marked ReadOnly.
    case SymKind::HostObject: {
        auto g = std::make_unique<GlobalExpr>();
        g->Slot = s.Slot;
        g->ReadOnly = s.Kind == SymKind::HostObject;
        e = std::move(g);
        break;
    }
    // Constants keep their declared type when there is one, so an enum member stays typed as its
    // enum instead of Integer.
    case SymKind::Const: {
        e = makeConst(s.ConstValue, pos);
        if (s.Type)
            e->SType = s.Type;
        return e;
    }
    default: fail(pos, QStringLiteral("Identifier is no variable"));
    }
    e->Pos = pos;
    e->SType = s.Type;
    return e;
}

// A routine that needs arguments named without parentheses becomes a reference for event
// properties (top level only); otherwise arguments are counted and checked, and var and out
// arguments must be assignable.
ExprPtr Parser::callRoutine(Routine *r, const SourcePos &pos, bool allowReference)
{
    std::vector<ExprPtr> args;
    const bool hasParens = is(Tok::LParen);
    if (hasParens)
        args = parseArgs();
    if (!hasParens && allowReference && r->requiredArgs() > 0) {
        // Named without arguments where it needs some: a reference (event handler).
        if (r->Level > 1)
            fail(pos, QStringLiteral("Nested routines cannot be used as event handlers"));
        auto e = std::make_unique<RoutineNameExpr>();
        e->Pos = pos;
        e->R = r;
        e->ForceReference = true;
        return e;
    }
    checkArgCount(r->Name, int(args.size()), r->requiredArgs(), int(r->Params.size()), pos);
    for (size_t i = 0; i < args.size(); ++i) {
        const Param &p = r->Params[i];
        if (p.Mode == ParamMode::Var || p.Mode == ParamMode::Out) {
            if (!args[i]->isLValue())
                fail(args[i]->Pos, QStringLiteral("Variable identifier expected"));
        } else {
            // A bracket passed to a dynamic-array parameter is an array literal, not a set.
            if (auto *b = dynamic_cast<BracketExpr *>(args[i].get()); b && p.Type && p.Type->Kind == TKind::DynArray)
                b->AsArray = true;
            checkAssignable(p.Type, *args[i]);
        }
    }
    auto call = std::make_unique<CallScriptExpr>();
    call->Pos = pos;
    call->R = r;
    call->Args = std::move(args);
    call->bindArgs();
    call->SType = r->ResultType;
    // A top-level procedure named without parentheses keeps both meanings: a statement runs the
    // stored call, while a value context sees a reference.
    if (!hasParens && !r->ResultType && allowReference && r->Level == 1) {
        // A procedure named without parentheses: a call as a statement, a reference as a value.
        auto e = std::make_unique<RoutineNameExpr>();
        e->Pos = pos;
        e->R = r;
        e->Call = std::move(call);
        return e;
    }
    return call;
}

// High and Low of an ordinal type, or of a variable whose type is ordinal, fold to constants: for
// TDay = (Mon, Tue, Wed), High(TDay) is 2 typed TDay. Other natives become run-time calls after
// their argument count, open-array and by-reference rules are applied.
ExprPtr Parser::callNative(NativeRoutine *n, const SourcePos &pos)
{
    // High(TDay), Low(Integer), High(I) for an integer variable: the bounds of an
    // ordinal type are constants.
    const QString fn = Fold(n->Name);
    const bool bound = fn == u"high" || fn == u"low";
    auto boundConst = [&](const TypeInfo *t) -> ExprPtr {
        Value v;
        if (!ordinalBound(t, fn == u"high", v))
            return nullptr;
        ExprPtr c = makeConst(v, pos);
        if (t->Kind == TKind::Enum)
            c->SType = t;
        return c;
    };
    // The type form is recognised by peeking: "(" followed by an identifier that names a type;
    // "(", the name and ")" are then consumed here.
    if (bound && is(Tok::LParen) && peekTok().Kind == Tok::Ident) {
        const Symbol *s = lookup(Fold(peekTok().Text));
        if (s && s->Kind == SymKind::Type && s->Type) {
            ExprPtr c = boundConst(s->Type);
            if (!c)
                fail(m_tok.Pos, QStringLiteral("Ordinal type expected"));
            next();
            next();
            expect(Tok::RParen, ")");
            return c;
        }
    }
    std::vector<ExprPtr> args;
    if (is(Tok::LParen))
        args = parseArgs();
    checkArgCount(n->Name, int(args.size()), n->MinArgs, n->MaxArgs, pos);
    // Only an assignable argument of ordinal type folds; High(S) for a string or array stays a
    // run-time call.
    if (bound && args.size() == 1 && args[0]->isLValue())
        if (ExprPtr c = boundConst(args[0]->SType))
            return c;
    for (int i : n->OpenArrays)
        if (i < int(args.size()))
            if (auto *b = dynamic_cast<BracketExpr *>(args[size_t(i)].get()))
                b->AsArray = true;
    for (int i : n->ByRef)
        if (i < int(args.size()) && !args[size_t(i)]->isLValue())
            fail(args[size_t(i)]->Pos, QStringLiteral("Variable identifier expected"));
    auto call = std::make_unique<CallNativeExpr>();
    call->Pos = pos;
    call->R = n;
    call->Args = std::move(args);
    call->SType = n->ResultType;
    return call;
}

// Searched innermost first: a name declared in a routine or handler frame above the with stops the
// search, so locals win over with members; frame 0 does not, so with members hide module-level
// names.
ExprPtr Parser::withMember(const QString &name, const QString &folded, const SourcePos &pos)
{
    for (int i = int(m_scopes.size()) - 1; i >= 0; --i) {
        const ScopeFrame &s = m_scopes[size_t(i)];
        if (!s.With) {
            // Names of the routine's own scope come before outer with-targets.
            if (i > 0 && s.Names.contains(folded))
                return nullptr;
            continue;
        }
        const TypeInfo *t = s.With->Type;
        bool hit = false;
        if (t->Kind == TKind::Record)
            hit = t->Record->fieldIndex(folded) >= 0;
        else if (t->Kind == TKind::Class && t->Class)
            hit = t->Class->findProperty(folded) || t->Class->findMethod(folded) || folded == u"free"
                  || folded == u"classname";
        if (!hit)
            continue;
        // The member is read from the hidden slot that holds the with source, so the source
        // expression is evaluated once per with statement.
        ExprPtr base = symbolExpr(s.With->Slot, pos);
        if (t->Kind == TKind::Record) {
            const int index = t->Record->fieldIndex(folded);
            auto fe = std::make_unique<FieldExpr>();
            fe->Pos = pos;
            fe->Base = std::move(base);
            fe->Index = index;
            fe->SType = t->Record->Fields[size_t(index)].Type;
            return fe;
        }
        if (is(Tok::LParen)) {
            auto mc = std::make_unique<MethodCallExpr>();
            mc->Pos = pos;
            mc->Base = std::move(base);
            mc->Name = name;
            mc->Folded = folded;
            mc->Args = parseArgs();
            return mc;
        }
        auto me = std::make_unique<MemberExpr>();
        me->Pos = pos;
        me->Base = std::move(base);
        me->Name = name;
        me->Folded = folded;
        return me;
    }
    return nullptr;
}

// A with member is tried before the ordinary symbol; then the symbol's kind decides between
// variable or constant, call, class use and type cast.
ExprPtr Parser::parseIdentifier()
{
    const SourcePos pos = m_tok.Pos;
    const QString name = m_tok.Text;
    const QString folded = Fold(name);
    next();
    int withFrame = -1;
    const Symbol *s = lookup(folded, &withFrame);
    if (withFrame >= 0) {
        if (ExprPtr e = withMember(name, folded, pos))
            return e;
    }
    if (!s)
        fail(pos, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    switch (s->Kind) {
    case SymKind::Local:
    case SymKind::RefParam:
    case SymKind::Global:
    case SymKind::HostObject:
    case SymKind::Const: return symbolExpr(*s, pos);
    case SymKind::Routine: return callRoutine(s->R, pos, true);
    case SymKind::Native: return callNative(s->N, pos);
    case SymKind::Class: {
        ScriptClass *cls = s->C;
        // Class.Member must name a constructor or class method of that class; the result is typed
        // as the class.
        if (is(Tok::Dot)) {
            next();
            const SourcePos mpos = m_tok.Pos;
            const QString member = expectIdent();
            auto c = std::make_unique<CtorExpr>();
            c->Pos = mpos;
            c->Class = cls;
            c->Name = member;
            c->Folded = Fold(member);
            if (!cls->findConstructor(c->Folded))
                fail(mpos, QStringLiteral("%1 has no constructor or class method '%2'").arg(cls->name(), member));
            if (is(Tok::LParen))
                c->Args = parseArgs();
            for (ExprPtr &a : c->Args) // CreateFmt('%d', [N]): open arrays, not sets
                if (auto *b = dynamic_cast<BracketExpr *>(a.get()))
                    b->AsArray = true;
            c->SType = classType(cls);
            return c;
        }
        // Class(expr) is a class cast; a class named on its own is not a value.
        if (is(Tok::LParen)) {
            next();
            auto c = std::make_unique<ClassCastExpr>();
            c->Pos = pos;
            c->Class = cls;
            c->E = parseExpression();
            c->SType = classType(cls);
            expect(Tok::RParen, ")");
            return c;
        }
        fail(pos, QStringLiteral("Class '%1' used as a value").arg(cls->name()));
    }
    case SymKind::Type: {
        // Type(expr) is a value conversion; when the type is a class type it is rebuilt as a class
        // cast instead.
        if (is(Tok::LParen)) {
            next();
            auto c = std::make_unique<ValueCastExpr>();
            c->Pos = pos;
            c->Target = s->Type;
            c->E = parseExpression();
            c->SType = s->Type;
            expect(Tok::RParen, ")");
            if (s->Type->Kind == TKind::Class && s->Type->Class) {
                auto cc = std::make_unique<ClassCastExpr>();
                cc->Pos = pos;
                cc->Class = s->Type->Class;
                cc->E = std::move(c->E);
                cc->SType = s->Type;
                return cc;
            }
            return c;
        }
        fail(pos, QStringLiteral("Type '%1' used as a value").arg(name));
    }
    // A unit name is not a value and falls through to "Undeclared identifier".
    case SymKind::Unit: break;
    }
    fail(pos, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

// A designator starts with a parenthesised expression, an @ reference or an identifier, and then
// takes any number of field, member and index parts.
ExprPtr Parser::parseDesignator()
{
    enterNesting();
    ExprPtr e;
    if (is(Tok::LParen)) {
        next();
        e = parseExpression();
        expect(Tok::RParen, ")");
    } else if (is(Tok::At)) {
        e = parseFactor();
    } else {
        if (!is(Tok::Ident))
            unexpected(QStringLiteral("Identifier"));
        e = parseIdentifier();
    }
    e = parsePostfix(std::move(e));
    leaveNesting();
    return e;
}

// Record fields resolve now to a fixed index; class members stay named and are looked up when run,
// typed unknown except ClassName, which is String. Other known types have no members.
ExprPtr Parser::parsePostfix(ExprPtr e)
{
    for (;;) {
        const SourcePos pos = m_tok.Pos;
        if (is(Tok::Dot)) {
            next();
            const SourcePos mpos = m_tok.Pos;
            QString name;
            if (is(Tok::Keyword)) { // obj.Type, obj.Class: members may be spelt like keywords
                name = m_tok.Text;
                next();
            } else {
                name = expectIdent();
            }
            const QString folded = Fold(name);
            const TypeInfo *t = e->SType;
            if (t && t->Kind == TKind::Record) {
                const int index = t->Record->fieldIndex(folded);
                if (index < 0)
                    fail(mpos, QStringLiteral("Unknown record field '%1' of %2").arg(name, t->Record->Name));
                auto fe = std::make_unique<FieldExpr>();
                fe->Pos = mpos;
                fe->Base = std::move(e);
                fe->Index = index;
                fe->SType = t->Record->Fields[size_t(index)].Type;
                e = std::move(fe);
                continue;
            }
            if (t && isKnown(t) && t->Kind != TKind::Class)
                fail(mpos, QStringLiteral("Illegal qualifier: %1 has no members").arg(TypeDisplayName(t)));
            const TypeInfo *memberType = nullptr;
            if (t && t->Kind == TKind::Class && t->Class) {
                if (folded == u"classname")
                    memberType = types::string();
            }
            if (is(Tok::LParen)) {
                auto mc = std::make_unique<MethodCallExpr>();
                mc->Pos = mpos;
                mc->Base = std::move(e);
                mc->Name = name;
                mc->Folded = folded;
                mc->Args = parseArgs();
                mc->SType = memberType;
                e = std::move(mc);
                continue;
            }
            auto me = std::make_unique<MemberExpr>();
            me->Pos = mpos;
            me->Base = std::move(e);
            me->Name = name;
            me->Folded = folded;
            me->SType = memberType;
            e = std::move(me);
            continue;
        }
        if (is(Tok::LBracket)) {
            next();
            auto ix = std::make_unique<IndexExpr>();
            ix->Pos = pos;
            const TypeInfo *t = e->SType;
            // Each index peels one array layer, or turns a string into a Char: for array of array
            // of string, A[i, j] is string and A[i, j, k] is Char. Indexing a class or an unknown
            // type leaves the type open.
            while (!is(Tok::RBracket)) {
                ix->Indexes.push_back(parseExpression());
                if (is(Tok::Comma))
                    next();
                else
                    break;
            }
            expect(Tok::RBracket, "]");
            if (ix->Indexes.empty())
                fail(pos, QStringLiteral("Index expected"));
            const TypeInfo *rt = t;
            for (size_t k = 0; k < ix->Indexes.size() && rt; ++k) {
                if (rt->Kind == TKind::DynArray || rt->Kind == TKind::StaticArray)
                    rt = rt->Element;
                else if (isTextType(rt))
                    rt = types::chr();
                else if (isKnown(rt) && rt->Kind != TKind::Class)
                    fail(pos, QStringLiteral("Illegal qualifier: %1 cannot be indexed").arg(TypeDisplayName(rt)));
                else
                    rt = nullptr;
            }
            ix->SType = rt;
            ix->Base = std::move(e);
            e = std::move(ix);
            continue;
        }
        if (is(Tok::Caret))
            fail(pos, QStringLiteral("pointers are not supported"));
        // A script or native call result directly followed by "(", as in F(1)(2), cannot be called
        // again.
        if (is(Tok::LParen) && dynamic_cast<MemberExpr *>(e.get()) == nullptr
            && (dynamic_cast<CallScriptExpr *>(e.get()) || dynamic_cast<CallNativeExpr *>(e.get())))
            fail(pos, QStringLiteral("Illegal expression"));
        return e;
    }
}

// Because defaults must trail, this count is the fewest arguments a call may pass: (A: Integer; B:
// Integer = 0) needs 1.
int Routine::requiredArgs() const
{
    int n = 0;
    for (const Param &p : Params)
        if (!p.HasDefault)
            ++n;
    return n;
}

} // namespace kxs
