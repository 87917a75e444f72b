/*
 * Turns source text into tokens on demand. next() first skips blanks and comments. It then
 * dispatches on the first character to an identifier or keyword, number(), stringLiteral() or a
 * symbol, all reading through peek and advance, which keep the line and column that every
 * SourcePos records. Errors are thrown as CompileFailure by fail, positioned at the start of the
 * offending token, string part or comment. Keywords are found by folding ASCII case and looking
 * the result up in a hash table built once from kKeywords. The Lexer holds only a view of the
 * source, so the text must outlive it.
 */
#include "script/engine/KxsLexer.h"

#include "core/platform/KXLibConvert.h"

#include <QHash>

#include <limits>

namespace kxs {

namespace {

struct KeywordEntry
{
    const char *Text;
    Kw Keyword;
};

// Texts are lowercase because lookups fold the identifier first. The longest, "implementation" and
// "initialization", have 14 characters, which is the limit KeywordOf tests.
constexpr KeywordEntry kKeywords[] = {
    {"and", Kw::And},
    {"array", Kw::Array},
    {"as", Kw::As},
    {"asm", Kw::Asm},
    {"begin", Kw::Begin},
    {"case", Kw::Case},
    {"class", Kw::Class},
    {"const", Kw::Const},
    {"constructor", Kw::Constructor},
    {"destructor", Kw::Destructor},
    {"div", Kw::Div},
    {"do", Kw::Do},
    {"downto", Kw::Downto},
    {"else", Kw::Else},
    {"end", Kw::End},
    {"except", Kw::Except},
    {"exports", Kw::Exports},
    {"file", Kw::File},
    {"finalization", Kw::Finalization},
    {"finally", Kw::Finally},
    {"for", Kw::For},
    {"function", Kw::Function},
    {"goto", Kw::Goto},
    {"if", Kw::If},
    {"implementation", Kw::Implementation},
    {"in", Kw::In},
    {"inherited", Kw::Inherited},
    {"initialization", Kw::Initialization},
    {"interface", Kw::Interface},
    {"is", Kw::Is},
    {"label", Kw::Label},
    {"library", Kw::Library},
    {"mod", Kw::Mod},
    {"nil", Kw::Nil},
    {"not", Kw::Not},
    {"object", Kw::Object},
    {"of", Kw::Of},
    {"on", Kw::On},
    {"or", Kw::Or},
    {"out", Kw::Out},
    {"packed", Kw::Packed},
    {"procedure", Kw::Procedure},
    {"program", Kw::Program},
    {"property", Kw::Property},
    {"raise", Kw::Raise},
    {"record", Kw::Record},
    {"repeat", Kw::Repeat},
    {"set", Kw::Set},
    {"shl", Kw::Shl},
    {"shr", Kw::Shr},
    {"string", Kw::String},
    {"then", Kw::Then},
    {"to", Kw::To},
    {"try", Kw::Try},
    {"type", Kw::Type},
    {"unit", Kw::Unit},
    {"until", Kw::Until},
    {"uses", Kw::Uses},
    {"var", Kw::Var},
    {"while", Kw::While},
    {"with", Kw::With},
    {"xor", Kw::Xor},
};

const QHash<QString, Kw> &keywordTable()
{
    // Built on the first lookup from kKeywords and kept for the process.
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        for (const KeywordEntry &e : kKeywords)
            t.insert(QString::fromLatin1(e.Text), e.Keyword);
        return t;
    }();
    return table;
}

// Only ASCII letters and the underscore start identifiers; any other letter reaches the
// illegal-character error in next().
bool isIdentStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool isIdentPart(QChar c) { return isIdentStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Gives -1 for a character that is no hex digit, so callers use it both as the test and as the
// digit's value.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Only A to Z are folded, by adding 32 ('A' 0x41 becomes 'a' 0x61); every other character,
// including non-ASCII letters, is copied unchanged.
QString Fold(QStringView name)
{
    QString out(name.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        d[i] = (c >= u'A' && c <= u'Z') ? QChar(char16_t(c + 32)) : QChar(c);
    }
    return out;
}

Kw KeywordOf(QStringView ident)
{
    // No keyword is longer than 14 characters, so a longer identifier skips the fold and the hash
    // lookup.
    if (ident.size() > 14)
        return Kw::None;
    return keywordTable().value(Fold(ident), Kw::None);
}

QString TokenText(const Token &t)
{
    switch (t.Kind) {
    case Tok::End: return QStringLiteral("end of file");
    case Tok::Ident: return t.Text;
    // A keyword is shown in lowercase however the source spells it.
    case Tok::Keyword: return Fold(t.Text);
    case Tok::Integer:
    case Tok::Float: return t.Text;
    case Tok::String: return QStringLiteral("string constant");
    default: return t.Text;
    }
}

Lexer::Lexer(QStringView source, std::uint16_t fileId) : m_src(source), m_file(fileId) {}

QChar Lexer::peek(qsizetype ahead) const
{
    const qsizetype p = m_pos + ahead;
    // Past the end it returns NUL, so lookahead never reads out of range; code that must tell the
    // end from a real NUL compares m_pos with the size.
    return p < m_src.size() ? m_src[p] : QChar(0);
}

void Lexer::advance()
{
    if (m_pos >= m_src.size())
        return;
    const QChar c = m_src[m_pos++];
    // A CR followed by LF does not count; the LF does, so CRLF, LF and a lone CR each count as one
    // break. m_lineStart is the index after the break, which here() uses to compute the column.
    if (c == u'\n' || (c == u'\r' && peek() != u'\n')) {
        ++m_line;
        m_lineStart = m_pos;
    }
}

SourcePos Lexer::here() const
{
    SourcePos p;
    p.Line = m_line;
    const qsizetype col = m_pos - m_lineStart + 1;
    // The column is clamped to 65535 to fit the 16-bit field.
    p.Column = std::uint16_t(std::min<qsizetype>(col, 65535));
    p.File = m_file;
    return p;
}

void Lexer::fail(SourcePos pos, const QString &text) const { throw CompileFailure{pos, text}; }

void Lexer::skipBlanksAndComments()
{
    for (;;) {
        const QChar c = peek();
        // The end test must come after peek, because peek gives NUL at the end and NUL must not be
        // taken as a character of the source.
        if (m_pos >= m_src.size())
            return;
        // U+FEFF, the byte order mark, is skipped like white space wherever it appears.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == QChar(0xFEFF)) {
            advance();
        } else if (c == u'/' && peek(1) == u'/') {
            // A line comment stops before the break, which the next pass of the loop skips as a
            // blank, so the line count stays correct.
            while (m_pos < m_src.size() && peek() != u'\n' && peek() != u'\r')
                advance();
        } else if (c == u'{') {
            // Braces do not nest: the first } ends the comment. An unterminated comment is
            // reported at its opening brace.
            const SourcePos start = here();
            while (m_pos < m_src.size() && peek() != u'}')
                advance();
            if (m_pos >= m_src.size())
                fail(start, QStringLiteral("Unterminated comment"));
            advance();
        } else if (c == u'(' && peek(1) == u'*') {
            const SourcePos start = here();
            advance();
            advance();
            // Ends at the first *), so (* *) comments do not nest either; a } inside one has no
            // effect.
            while (m_pos < m_src.size() && !(peek() == u'*' && peek(1) == u')'))
                advance();
            if (m_pos >= m_src.size())
                fail(start, QStringLiteral("Unterminated comment"));
            advance();
            advance();
        } else {
            return;
        }
    }
}

Token Lexer::number()
{
    Token t;
    t.Pos = here();
    const qsizetype start = m_pos;
    if (peek() == u'$') {
        advance();
        std::uint64_t v = 0;
        int digits = 0;
        // 16 hex digits fill 64 bits, and a 17th is rejected. $FFFFFFFFFFFFFFFF becomes -1 after
        // the cast to int64.
        while (hexValue(peek()) >= 0) {
            if (++digits > 16)
                fail(t.Pos, QStringLiteral("Number too large"));
            v = v * 16 + std::uint64_t(hexValue(peek()));
            advance();
        }
        if (digits == 0)
            fail(t.Pos, QStringLiteral("Hexadecimal digits expected"));
        t.Kind = Tok::Integer;
        t.Int = std::int64_t(v);
        t.Text = m_src.mid(start, m_pos - start).toString();
        return t;
    }
    while (isDigit(peek()))
        advance();
    bool isFloat = false;
    // A dot is a decimal point only when a digit follows, so "1..5" lexes as 1, DotDot, 5, and
    // "1." as Integer then Dot.
    if (peek() == u'.' && isDigit(peek(1))) {
        isFloat = true;
        advance();
        while (isDigit(peek()))
            advance();
    }
    // The exponent is taken only when digits follow, with an optional sign; in "2e" or "2e+" the e
    // is left to start the next token.
    if ((peek() == u'e' || peek() == u'E')
        && (isDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))))) {
        isFloat = true;
        advance();
        if (peek() == u'+' || peek() == u'-')
            advance();
        while (isDigit(peek()))
            advance();
    }
    t.Text = m_src.mid(start, m_pos - start).toString();
    if (!isFloat) {
        std::uint64_t v = 0;
        bool overflow = false;
        for (QChar c : t.Text) {
            const std::uint64_t d = std::uint64_t(c.unicode() - u'0');
            // The check is made before v is multiplied, so v never wraps. 9223372036854775807
            // stays an Integer, while 9223372036854775808 sets overflow and is read below as a
            // Float.
            if (v > (std::uint64_t(std::numeric_limits<std::int64_t>::max()) - d) / 10)
                overflow = true;
            v = v * 10 + d;
        }
        if (!overflow) {
            t.Kind = Tok::Integer;
            t.Int = std::int64_t(v);
            return t;
        }
    }
    // The decimal point is fixed as '.', so reading number literals does not depend on the
    // script's formats.
    const auto value = KXLib::ReadFloat(t.Text, QChar(u'.'));
    if (!value)
        fail(t.Pos, QStringLiteral("Invalid number: %1").arg(t.Text));
    t.Kind = Tok::Float;
    t.Float = double(*value);
    return t;
}

Token Lexer::stringLiteral()
{
    Token t;
    t.Kind = Tok::String;
    t.Pos = here();
    for (;;) {
        // Quoted parts and #codes that follow each other directly are joined into one token:
        // 'a'#13#10'b' is the four characters a, CR, LF, b. Any other character ends the token.
        if (peek() == u'\'') {
            const SourcePos start = here();
            advance();
            for (;;) {
                // A quoted part may not span lines; the error points at its opening quote.
                if (m_pos >= m_src.size() || peek() == u'\n' || peek() == u'\r')
                    fail(start, QStringLiteral("Unterminated string"));
                if (peek() == u'\'') {
                    // Inside quotes, two quotes stand for one quote character: 'it''s' gives it's.
                    if (peek(1) == u'\'') {
                        t.Text.append(u'\'');
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                t.Text.append(peek());
                advance();
            }
        } else if (peek() == u'#') {
            const SourcePos start = here();
            advance();
            std::uint32_t code = 0;
            int digits = 0;
            if (peek() == u'$') {
                advance();
                while (hexValue(peek()) >= 0) {
                    code = code * 16 + std::uint32_t(hexValue(peek()));
                    // Limits are checked after each digit: at most 6 hex digits or 7 decimal ones,
                    // and no code above 0x10FFFF; #$ with no digit fails below.
                    if (++digits > 6 || code > 0x10FFFF)
                        fail(start, QStringLiteral("Invalid character code"));
                    advance();
                }
            } else {
                while (isDigit(peek())) {
                    code = code * 10 + std::uint32_t(peek().unicode() - u'0');
                    if (++digits > 7 || code > 0x10FFFF)
                        fail(start, QStringLiteral("Invalid character code"));
                    advance();
                }
            }
            if (digits == 0)
                fail(start, QStringLiteral("Invalid character code"));
            // A code above 0xFFFF becomes two UTF-16 units through fromUcs4; a lower code is
            // stored as one unit as given.
            if (code > 0xFFFF) {
                const char32_t cp = code;
                t.Text.append(QString::fromUcs4(&cp, 1));
            } else {
                t.Text.append(QChar(char16_t(code)));
            }
        } else {
            return t;
        }
    }
}

Token Lexer::next()
{
    skipBlanksAndComments();
    Token t;
    t.Pos = here();
    if (m_pos >= m_src.size()) {
        t.Kind = Tok::End;
        return t;
    }
    const QChar c = peek();
    if (isIdentStart(c)) {
        const qsizetype start = m_pos;
        while (isIdentPart(peek()))
            advance();
        t.Text = m_src.mid(start, m_pos - start).toString();
        t.Keyword = KeywordOf(t.Text);
        t.Kind = t.Keyword == Kw::None ? Tok::Ident : Tok::Keyword;
        return t;
    }
    // The & is not part of Text, and the name is never looked up as a keyword, so &begin is the
    // identifier "begin".
    if (c == u'&' && isIdentStart(peek(1))) { // &begin: an identifier spelt like a keyword
        advance();
        const qsizetype start = m_pos;
        while (isIdentPart(peek()))
            advance();
        t.Text = m_src.mid(start, m_pos - start).toString();
        t.Kind = Tok::Ident;
        return t;
    }
    // $ starts a number only when a hex digit follows; a lone $ falls through to the
    // illegal-character error.
    if (isDigit(c) || (c == u'$' && hexValue(peek(1)) >= 0))
        return number();
    if (c == u'\'' || c == u'#')
        return stringLiteral();
    // Takes the token's Text from the source and consumes len characters, so Text is the symbol as
    // written.
    auto sym = [&](Tok k, int len) {
        t.Kind = k;
        t.Text = m_src.mid(m_pos, len).toString();
        for (int i = 0; i < len; ++i)
            advance();
        return t;
    };
    switch (c.unicode()) {
    // The two-character forms are tested first, so "+=" is one PlusAssign token rather than Plus
    // then Eq.
    case u'+': return peek(1) == u'=' ? sym(Tok::PlusAssign, 2) : sym(Tok::Plus, 1);
    case u'-': return peek(1) == u'=' ? sym(Tok::MinusAssign, 2) : sym(Tok::Minus, 1);
    case u'*': return sym(Tok::Star, 1);
    case u'/': return sym(Tok::Slash, 1);
    case u'=': return sym(Tok::Eq, 1);
    case u'<':
        if (peek(1) == u'>')
            return sym(Tok::NotEq, 2);
        if (peek(1) == u'=')
            return sym(Tok::LessEq, 2);
        return sym(Tok::Less, 1);
    case u'>': return peek(1) == u'=' ? sym(Tok::GreaterEq, 2) : sym(Tok::Greater, 1);
    case u'(': return sym(Tok::LParen, 1);
    case u')': return sym(Tok::RParen, 1);
    case u'[': return sym(Tok::LBracket, 1);
    case u']': return sym(Tok::RBracket, 1);
    case u'.':
        if (peek(1) == u'.')
            return sym(Tok::DotDot, 2);
        return sym(Tok::Dot, 1);
    case u',': return sym(Tok::Comma, 1);
    case u';': return sym(Tok::Semicolon, 1);
    case u':': return peek(1) == u'=' ? sym(Tok::Assign, 2) : sym(Tok::Colon, 1);
    case u'^': return sym(Tok::Caret, 1);
    case u'@': return sym(Tok::At, 1);
    default: break;
    }
    // The character is shown only when printable, and its code always as 4 hex digits, e.g. $0007
    // for BEL. fail does not return, so next() needs no final return.
    fail(t.Pos, QStringLiteral("Illegal character '%1' ($%2)")
                    .arg(c.isPrint() ? QString(c) : QString())
                    .arg(c.unicode(), 4, 16, QChar(u'0')));
}

} // namespace kxs
