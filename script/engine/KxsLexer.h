#pragma once
// The lexer of the Pascal dialect: identifiers and keywords (any letter case),
// numbers ($FF, 1.5e3), strings with doubled quotes, #13 and #$0D characters and
// their juxtaposition ('a'#13#10'b' is one string token), comments { }, (* *) and //.
#include "script/engine/KxsError.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace kxs {

enum class Tok : std::uint8_t {
    End,
    Ident,
    Keyword,
    Integer,
    Float,
    String,
    // symbols
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    NotEq,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Dot,
    DotDot,
    Comma,
    Semicolon,
    Colon,
    Assign,
    Caret,
    At,
    PlusAssign,
    MinusAssign,
};

// Keywords, recognised in any letter case.
enum class Kw : std::uint8_t {
    None,
    And,
    Array,
    As,
    Asm,
    Begin,
    Case,
    Class,
    Const,
    Constructor,
    Destructor,
    Div,
    Do,
    Downto,
    Else,
    End,
    Except,
    Exports,
    File,
    Finalization,
    Finally,
    For,
    Function,
    Goto,
    If,
    Implementation,
    In,
    Inherited,
    Initialization,
    Interface,
    Is,
    Label,
    Library,
    Mod,
    Nil,
    Not,
    Object,
    Of,
    On,
    Or,
    Out,
    Packed,
    Procedure,
    Program,
    Property,
    Raise,
    Record,
    Repeat,
    Set,
    Shl,
    Shr,
    String,
    Then,
    To,
    Try,
    Type,
    Unit,
    Until,
    Uses,
    Var,
    While,
    With,
    Xor,
};

struct Token
{
    Tok Kind = Tok::End;
    Kw Keyword = Kw::None;
    SourcePos Pos;
    QString Text;         // identifier as written, string value
    std::int64_t Int = 0; // Integer
    double Float = 0;     // Float
};

class Lexer
{
public:
    Lexer(QStringView source, std::uint16_t fileId);
    // The next token; throws CompileFailure on an unterminated string or comment or
    // a character that starts no token.
    Token next();

private:
    void skipBlanksAndComments();
    Token number();
    Token stringLiteral();
    QChar peek(qsizetype ahead = 0) const;
    void advance();
    SourcePos here() const;
    [[noreturn]] void fail(SourcePos pos, const QString &text) const;

    QStringView m_src;
    qsizetype m_pos = 0;
    std::uint32_t m_line = 1;
    qsizetype m_lineStart = 0;
    std::uint16_t m_file;
};

// The keyword of an identifier text, Kw::None for plain identifiers.
Kw KeywordOf(QStringView ident);
// Names compared without regard to ASCII letter case are stored folded.
QString Fold(QStringView name);
QString TokenText(const Token &t);

} // namespace kxs
