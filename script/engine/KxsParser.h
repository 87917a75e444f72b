#pragma once
// The parser: reads one module (program, unit or a plain list of declarations) and
// builds its tree with every plain name resolved. Units named in `uses` are read by
// a parser of their own, through the engine.
#include "script/engine/KxsLexer.h"
#include "script/engine/KxsNodes.h"
#include "script/engine/KxsScope.h"

#include <QSet>

namespace kxs {

class Engine;

// What the engine keeps across the parsers of one compilation.
struct CompileState
{
    QHash<QString, const SymbolTable *> Units; // folded unit name → its exported names
    QSet<QString> InProgress;                  // units being read (cycle detection)
};

class Parser
{
public:
    Parser(Engine &engine, CompileState &state, Module &module, SymbolTable &moduleScope, QStringView source,
           std::uint16_t fileId);
    // Parses the whole module. Throws CompileFailure.
    void parseModule();

private:
    struct WithInfo
    {
        const TypeInfo *Type = nullptr;
        Symbol Slot; // the hidden variable holding the with-object
    };
    struct ScopeFrame
    {
        QHash<QString, Symbol> Names;
        Routine *R = nullptr; // null: module level
        int Level = 0;
        std::unique_ptr<WithInfo> With;
    };

    // tokens
    const Token &tok() const { return m_tok; }
    const Token &peekTok();
    void next();
    bool isKw(Kw k) const { return m_tok.Kind == Tok::Keyword && m_tok.Keyword == k; }
    bool is(Tok k) const { return m_tok.Kind == k; }
    bool isIdentText(const char *folded) const;
    void expect(Tok k, const char *text);
    void expectKw(Kw k);
    QString expectIdent();
    [[noreturn]] void fail(const SourcePos &pos, const QString &text) const;
    [[noreturn]] void unexpected(const QString &expected) const;

    // declarations
    void parseUses();
    void loadUnit(const QString &name, const SourcePos &pos);
    void parseDeclarations(bool allowRoutineBodies);
    void parseConstSection();
    void parseVarSection();
    void parseTypeSection();
    void parseRoutine(bool isFunction, bool headerOnly);
    bool parseRoutineDirectives(); // true when one says "forward"
    // The routine declared before (forward, or in a unit's interface) that this
    // declaration gives the body of, or nullptr.
    Routine *previousDeclaration(const QString &name, const std::vector<Param> &params, bool isFunction, bool isForward,
                                 const SourcePos &pos);
    Routine *declareRoutine(const QString &name, std::vector<Param> params, const TypeInfo *resultType,
                            const SourcePos &pos);
    void parseRoutineBody(Routine *r, const SourcePos &pos);
    void parseParams(std::vector<Param> &params);
    const TypeInfo *parseType(const QString &name = QString());
    const TypeInfo *parseArrayType(const SourcePos &pos);
    std::pair<std::int64_t, std::int64_t> parseArrayRange(); // lo..hi, an enumeration or Boolean
    const TypeInfo *parseRecordType(const QString &name);
    const TypeInfo *parseProceduralType(const QString &name);
    const TypeInfo *parseEnumType(const QString &name);
    const TypeInfo *parseSubrangeType(const QString &name);
    const TypeInfo *typeByName(const QString &name, const SourcePos &pos);
    const TypeInfo *classType(ScriptClass *cls);
    Value parseTypedConstant(const TypeInfo *type);
    Value constantValue(const QString &what);
    // Turns a set written with constant elements ([a, b..c]) into a constant.
    void foldConstantSet(ExprPtr &e) const;
    Symbol declareVariable(const QString &name, const TypeInfo *type, const SourcePos &pos);
    // A slot among the module's globals; also the storage of a routine's typed
    // constants, which keep their values from call to call.
    Symbol globalSlot(const TypeInfo *type, const SourcePos &pos);
    void declare(const QString &name, Symbol s, const SourcePos &pos);

    // statements
    StmtPtr parseStatement();
    // The one statement of a block that holds only one, else the block.
    static StmtPtr unwrapSingle(std::unique_ptr<BlockStmt> block);
    StmtPtr parseCompound();
    std::vector<StmtPtr> parseStatementList(std::initializer_list<Kw> terminators);
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseTry();
    StmtPtr parseRaise();
    StmtPtr parseWith();
    StmtPtr parseIdentStatement();
    StmtPtr parseWrite(bool newLine, const SourcePos &pos);
    StmtPtr parseSetLength(const SourcePos &pos);
    StmtPtr parseExit(const SourcePos &pos);
    StmtPtr makeAssign(ExprPtr target, ExprPtr source, const SourcePos &pos);

    // expressions
    ExprPtr parseExpression();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseSignedFactor(const SourcePos &pos);
    ExprPtr parseRoutineAddress(const SourcePos &pos);
    ExprPtr parseKeywordFactor(const SourcePos &pos);
    ExprPtr parseDesignator();
    ExprPtr parsePostfix(ExprPtr e);
    ExprPtr parseIdentifier();
    ExprPtr parseBracket();
    std::vector<ExprPtr> parseArgs(); // after "(" has been seen: up to ")"
    ExprPtr makeBinary(Op op, ExprPtr l, ExprPtr r, const SourcePos &pos);
    const TypeInfo *binaryResultType(Op op, const TypeInfo *a, const TypeInfo *b, const SourcePos &pos) const;
    ExprPtr symbolExpr(const Symbol &s, const SourcePos &pos);
    ExprPtr callRoutine(Routine *r, const SourcePos &pos, bool allowReference);
    ExprPtr callNative(NativeRoutine *n, const SourcePos &pos);
    ExprPtr withMember(const QString &name, const QString &folded, const SourcePos &pos);
    void checkArgCount(const QString &name, int given, int min, int max, const SourcePos &pos) const;
    void checkAssignable(const TypeInfo *target, const Expr &source) const;

    const Symbol *lookup(const QString &folded, int *frameLevel = nullptr) const;
    int currentLevel() const { return m_scopes.back().Level; }
    Routine *currentRoutine() const;
    void enterNesting();
    void leaveNesting() { --m_nesting; }

    Engine &m_engine;
    CompileState &m_state;
    Module &m_module;
    SymbolTable &m_moduleScope;
    Lexer m_lexer;
    Token m_tok;
    Token m_peek;
    bool m_hasPeek = false;
    std::vector<ScopeFrame> m_scopes;
    std::vector<const SymbolTable *> m_imports;
    int m_loopDepth = 0;
    int m_nesting = 0;
    bool m_isUnit = false;
    std::int64_t m_globalCells = 0;
};

} // namespace kxs
