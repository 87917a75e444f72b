/*
 * Compiles a filter text into a flat expression and tests records against it. TFilterParser reads
 * the text token by token and parses it by recursive descent, appending nodes, operands, child
 * index lists and compiled like patterns to the vectors of the TKxFilterExpr it fills; nodes refer
 * to each other only by index into these vectors. Each comparison's domain (text, number or whole
 * seconds) is fixed while parsing, and constants are converted to that domain once, so evaluation
 * only reads field values. Matches then walks the nodes from m_root, stopping "and" and "or"
 * chains at the first deciding child.
 */
#include "core/platform/KxFilterExpr.h"

#include "core/platform/KXLibConvert.h"

#include <cmath>
#include <optional>

namespace kx {

namespace {

// ASCII letters are lowered directly; other units go through Qt's case folding. Each unit maps to
// exactly one unit, so a folded text keeps its length.
inline char16_t Fold(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// Uses only operator<, so any pair that is neither less nor greater yields 0.
template <class T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Compares folded UTF-16 units one by one, not by locale collation. When one text is a prefix of
// the other, the shorter sorts first: "ab" against "ABC" gives -1.
int CompareTextIgnoreCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i].unicode());
        const char16_t y = Fold(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return Sign(a.size(), b.size());
}

// --- like patterns ---------------------------------------------------------------------------

namespace {

using TChars = std::vector<char16_t>;

// Folds the pattern pieces once at construction, so matching folds only the text.
TChars FoldedChars(QStringView text)
{
    TChars chars;
    chars.reserve(size_t(text.size()));
    for (QChar c : text)
        chars.push_back(Fold(c.unicode()));
    return chars;
}

// The caller must make sure text holds at least at + chars.size() units; Matches checks the
// lengths before each call.
bool EqualsFoldedAt(const TChars &chars, QStringView text, qsizetype at)
{
    for (size_t i = 0; i < chars.size(); ++i)
        if (Fold(text[at + qsizetype(i)].unicode()) != chars[i])
            return false;
    return true;
}

} // namespace

// Splits the pattern at every "%": "ab%cd%ef" gives the prefix "ab", one middle segment "cd" and
// the suffix "ef". "%" is the only wildcard and cannot be escaped. A pattern with no "%" must
// equal the whole text, ignoring case. "%" alone splits into two empty parts and matches every
// text.
TKxLikePattern::TKxLikePattern(QStringView pattern)
{
    const QList<QStringView> parts = pattern.split(u'%');
    m_hasWildcard = parts.size() > 1;
    m_prefix.Chars = FoldedChars(parts.front());
    if (!m_hasWildcard)
        return;
    m_suffix.Chars = FoldedChars(parts.back());
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        // Empty middle parts, from "%%", constrain nothing and are dropped.
        if (parts[i].isEmpty())
            continue;
        TSegment segment;
        segment.Chars = FoldedChars(parts[i]);
        // Knuth-Morris-Pratt: Fallback[k] is the length of the longest proper prefix
        // of Chars[0..k] that is also its suffix.
        const size_t m = segment.Chars.size();
        segment.Fallback.assign(m, 0);
        // len is the length of the border carried over from the previous k. For "abab" the table
        // becomes 0, 0, 1, 2.
        for (size_t k = 1, len = 0; k < m; ++k) {
            while (len > 0 && segment.Chars[k] != segment.Chars[len])
                len = size_t(segment.Fallback[len - 1]);
            if (segment.Chars[k] == segment.Chars[len])
                ++len;
            segment.Fallback[k] = int(len);
        }
        m_middle.push_back(std::move(segment));
    }
}

// Prefix and suffix are tested at fixed places. The middle segments are then searched left to
// right in the span between them.
bool TKxLikePattern::Matches(QStringView text) const
{
    const qsizetype n = text.size();
    const qsizetype prefixLength = qsizetype(m_prefix.Chars.size());
    if (!m_hasWildcard)
        return n == prefixLength && EqualsFoldedAt(m_prefix.Chars, text, 0);

    const qsizetype suffixLength = qsizetype(m_suffix.Chars.size());
    // The length test keeps the prefix and suffix from overlapping: "a%a" rejects "a" because 1 <
    // 1 + 1.
    if (n < prefixLength + suffixLength || !EqualsFoldedAt(m_prefix.Chars, text, 0)
        || !EqualsFoldedAt(m_suffix.Chars, text, n - suffixLength))
        return false;

    // With "%" as the only wildcard, taking each middle segment at its leftmost
    // place after the previous one finds a match whenever there is one.
    qsizetype pos = prefixLength;
    // Middle segments may not reach into the suffix, since those units are already claimed by it.
    const qsizetype end = n - suffixLength;
    for (const TSegment &segment : m_middle) {
        const size_t m = segment.Chars.size();
        size_t matched = 0;
        qsizetype i = pos;
        // A Knuth-Morris-Pratt scan. On a mismatch, matched falls back through Fallback instead of
        // moving i back, so each text unit is read once per segment.
        for (; i < end && matched < m; ++i) {
            const char16_t c = Fold(text[i].unicode());
            while (matched > 0 && segment.Chars[matched] != c)
                matched = size_t(segment.Fallback[matched - 1]);
            if (segment.Chars[matched] == c)
                ++matched;
        }
        if (matched < m)
            return false;
        // The next segment starts right after the last unit of this match, so two segments never
        // share units.
        pos = i;
    }
    return true;
}

// --- parser ------------------------------------------------------------------------------------

class TFilterParser
{
public:
    // m_text refers to the expression's own text, so error positions and token slices index the
    // same string the expression stores.
    TFilterParser(TKxFilterExpr &expr, const QList<TKxFieldDef> &fields)
        : m_expr(expr), m_fields(fields), m_text(expr.m_text)
    {}

    // Advance loads the first token before parsing starts. A token left after a complete
    // expression, as in "a = 1 )", is reported as unexpected.
    void Parse()
    {
        Advance();
        m_expr.m_root = ParseOr(0);
        if (m_token.Kind != TTokenKind::End)
            Fail(QStringLiteral("unexpected %1").arg(Describe(m_token)), m_token.Start);
    }

private:
    using TNode = TKxFilterExpr::TNode;
    using TNodeKind = TKxFilterExpr::TNodeKind;
    using TOperand = TKxFilterExpr::TOperand;
    using TCompareOp = TKxFilterExpr::TCompareOp;
    using TDomain = TKxFilterExpr::TDomain;

    // Compare covers all six operators; the operator itself is kept in TToken::Op.
    enum class TTokenKind { End, Name, Text, Number, LeftParen, RightParen, Compare, And, Or, Not, Like };
    struct TToken
    {
        TTokenKind Kind = TTokenKind::End;
        qsizetype Start = 0;
        qsizetype Length = 0;
        // For Text tokens this is the content with doubled apostrophes already undone.
        QString Value; // names, texts and number texts
        TCompareOp Op = TCompareOp::Equal;
    };

    // Positions in messages count from 1, although token starts count from 0.
    [[noreturn]] void Fail(const QString &problem, qsizetype at) const
    {
        throw EKxFilterError(QStringLiteral("Invalid filter expression: %1 at position %2").arg(problem).arg(at + 1));
    }

    // At most 40 characters of the token are quoted, so a long text constant cannot swamp the
    // message.
    QString Describe(const TToken &token) const
    {
        if (token.Kind == TTokenKind::End)
            return QStringLiteral("end of the expression");
        return u'"' + m_text.mid(token.Start, std::min<qsizetype>(token.Length, 40)) + u'"';
    }

    // --- tokens ---

    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(0); }
    // Only ASCII digits start or continue a number.
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    static bool IsNameStart(QChar c) { return c == u'_' || c.isLetter(); }
    static bool IsNamePart(QChar c) { return c == u'_' || c.isLetterOrNumber(); }

    // Skips control characters and whitespace, then reads one token starting at m_next and leaves
    // m_next just past it. Keywords are matched in any case, so a field named "and" must be
    // written as "[and]".
    void Advance()
    {
        qsizetype i = m_next;
        while (i < m_text.size() && (m_text[i].unicode() <= u' ' || m_text[i].isSpace()))
            ++i;
        m_token = TToken{};
        m_token.Start = i;
        if (i >= m_text.size()) {
            m_next = i;
            return;
        }
        const QChar c = m_text[i];
        qsizetype end = i + 1;
        auto compare = [&](TCompareOp op, qsizetype length) {
            m_token.Kind = TTokenKind::Compare;
            m_token.Op = op;
            end = i + length;
        };
        if (c == u'(') {
            m_token.Kind = TTokenKind::LeftParen;
        } else if (c == u')') {
            m_token.Kind = TTokenKind::RightParen;
        } else if (c == u'=') {
            compare(TCompareOp::Equal, 1);
        } else if (c == u'<') {
            // The two-character forms "<>" and "<=" are tried before the plain "<".
            if (At(i + 1) == u'>')
                compare(TCompareOp::NotEqual, 2);
            else if (At(i + 1) == u'=')
                compare(TCompareOp::LessEqual, 2);
            else
                compare(TCompareOp::Less, 1);
        } else if (c == u'>') {
            if (At(i + 1) == u'=')
                compare(TCompareOp::GreaterEqual, 2);
            else
                compare(TCompareOp::Greater, 1);
        } else if (c == u'!' && At(i + 1) == u'=') {
            compare(TCompareOp::NotEqual, 2);
        } else if (c == u'\'') {
            end = ReadText(i);
        } else if (c == u'[') {
            // A bracketed name may hold any character except "]" and is never taken as a keyword.
            const qsizetype close = m_text.indexOf(u']', i + 1);
            if (close < 0)
                Fail(QStringLiteral("missing \"]\" after a field name"), i);
            m_token.Kind = TTokenKind::Name;
            m_token.Value = m_text.mid(i + 1, close - i - 1);
            end = close + 1;
        } else if (IsDigit(c) || ((c == u'.' || c == u'-' || c == u'+') && StartsNumber(i))) {
            end = ReadNumber(i);
        } else if (IsNameStart(c)) {
            while (end < m_text.size() && IsNamePart(m_text[end]))
                ++end;
            const QStringView word = QStringView(m_text).sliced(i, end - i);
            m_token.Kind = TTokenKind::Name;
            if (word.compare(u"and", Qt::CaseInsensitive) == 0)
                m_token.Kind = TTokenKind::And;
            else if (word.compare(u"or", Qt::CaseInsensitive) == 0)
                m_token.Kind = TTokenKind::Or;
            else if (word.compare(u"not", Qt::CaseInsensitive) == 0)
                m_token.Kind = TTokenKind::Not;
            else if (word.compare(u"like", Qt::CaseInsensitive) == 0)
                m_token.Kind = TTokenKind::Like;
            else
                m_token.Value = word.toString();
        } else {
            Fail(QStringLiteral("unexpected character \"%1\"").arg(c), i);
        }
        m_token.Length = end - i;
        m_next = end;
    }

    bool StartsNumber(qsizetype i) const
    {
        if (At(i) == u'-' || At(i) == u'+')
            ++i;
        return IsDigit(At(i)) || (At(i) == u'.' && IsDigit(At(i + 1)));
    }

    // Returns the position after the closing apostrophe. A doubled apostrophe stands for one:
    // 'it''s' reads as it's.
    qsizetype ReadText(qsizetype start)
    {
        QString value;
        qsizetype i = start + 1;
        for (;;) {
            const qsizetype quote = m_text.indexOf(u'\'', i);
            if (quote < 0)
                Fail(QStringLiteral("missing closing apostrophe"), start);
            value += QStringView(m_text).sliced(i, quote - i);
            if (At(quote + 1) != u'\'') {
                i = quote + 1;
                break;
            }
            value += u'\'';
            i = quote + 2;
        }
        m_token.Kind = TTokenKind::Text;
        m_token.Value = std::move(value);
        return i;
    }

    // Reads an optional sign, digits, an optional fraction and an exponent. Only the text is kept
    // here; ReadNumberValue converts it later.
    qsizetype ReadNumber(qsizetype start)
    {
        qsizetype i = start;
        if (At(i) == u'-' || At(i) == u'+')
            ++i;
        while (IsDigit(At(i)))
            ++i;
        if (At(i) == u'.') {
            ++i;
            while (IsDigit(At(i)))
                ++i;
        }
        // The exponent is taken only when digits follow it, so in "1e" the number ends before the
        // "e".
        if ((At(i) == u'e' || At(i) == u'E')
            && (IsDigit(At(i + 1)) || ((At(i + 1) == u'-' || At(i + 1) == u'+') && IsDigit(At(i + 2))))) {
            // Skips the "e" and then either the sign or the first exponent digit; the loop reads
            // the remaining digits.
            i += 2;
            while (IsDigit(At(i)))
                ++i;
        }
        m_token.Kind = TTokenKind::Number;
        m_token.Value = m_text.mid(start, i - start);
        return i;
    }

    // --- grammar ---

    int AddNode(TNode node)
    {
        m_expr.m_nodes.push_back(node);
        return int(m_expr.m_nodes.size() - 1);
    }

    // "and" and "or" chains become one node with many children, so a long chain costs
    // no depth.
    int ParseChain(int depth, TTokenKind separator, TNodeKind kind)
    {
        // An "or" chain is made of "and" chains, and an "and" chain is made of factors, so "and"
        // binds tighter: "a=1 or b=2 and c=3" gives Or(a=1, And(b=2, c=3)).
        std::vector<int> children{separator == TTokenKind::Or ? ParseChain(depth, TTokenKind::And, TNodeKind::And)
                                                              : ParseFactor(depth)};
        while (m_token.Kind == separator) {
            Advance();
            children.push_back(separator == TTokenKind::Or ? ParseChain(depth, TTokenKind::And, TNodeKind::And)
                                                           : ParseFactor(depth));
        }
        if (children.size() == 1)
            return children.front();
        TNode node{kind};
        // The child indices are copied only after every child has been parsed. Nested chains
        // append their own lists first, so this node's children still form one contiguous run
        // starting at First.
        node.First = int(m_expr.m_children.size());
        node.Count = int(children.size());
        m_expr.m_children.insert(m_expr.m_children.end(), children.begin(), children.end());
        return AddNode(node);
    }

    int ParseOr(int depth) { return ParseChain(depth, TTokenKind::Or, TNodeKind::Or); }

    // Only "not" and "(" add depth, and MaxNesting bounds the recursion they cause. Parentheses
    // create no node of their own; the inner root is returned as it is.
    int ParseFactor(int depth)
    {
        if (m_token.Kind == TTokenKind::Not || m_token.Kind == TTokenKind::LeftParen) {
            if (depth >= TKxFilterExpr::MaxNesting)
                Fail(QStringLiteral("too deeply nested"), m_token.Start);
            if (m_token.Kind == TTokenKind::Not) {
                Advance();
                TNode node{TNodeKind::Not};
                // "not" applies to a single factor: "not a=1 and b=2" is And(Not(a=1), b=2).
                node.First = ParseFactor(depth + 1);
                return AddNode(node);
            }
            const qsizetype open = m_token.Start;
            Advance();
            const int inner = ParseOr(depth + 1);
            if (m_token.Kind != TTokenKind::RightParen)
                Fail(QStringLiteral("\")\" expected for the \"(\" at position %1, found %2")
                         .arg(open + 1)
                         .arg(Describe(m_token)),
                     m_token.Start);
            Advance();
            return inner;
        }
        return ParseComparison();
    }

    int ParseComparison()
    {
        // The left token is copied before ParseOperand advances past it, so error messages can
        // still quote it.
        const TToken left = m_token;
        const int lhs = ParseOperand();
        if (m_token.Kind == TTokenKind::Like) {
            Advance();
            if (!IsText(m_expr.m_operands[size_t(lhs)]))
                Fail(QStringLiteral("\"like\" needs a text, %1 is none").arg(Describe(left)), left.Start);
            if (m_token.Kind != TTokenKind::Text)
                Fail(QStringLiteral("\"like\" needs a pattern in apostrophes, found %1").arg(Describe(m_token)),
                     m_token.Start);
            m_expr.m_patterns.emplace_back(m_token.Value);
            Advance();
            TNode node{TNodeKind::Like};
            node.First = lhs;
            // In a Like node, Count holds the pattern index rather than a child count.
            node.Count = int(m_expr.m_patterns.size() - 1);
            return AddNode(node);
        }
        if (m_token.Kind != TTokenKind::Compare)
            Fail(QStringLiteral("comparison expected after %1, found %2").arg(Describe(left), Describe(m_token)),
                 m_token.Start);
        TNode node{TNodeKind::Compare};
        node.Op = m_token.Op;
        Advance();
        const TToken right = m_token;
        const int rhs = ParseOperand();
        node.First = lhs;
        // In a Compare node, First and Count hold the operand indices of the two sides.
        node.Count = rhs;
        node.Domain = ResolveDomain(lhs, left, rhs, right);
        return AddNode(node);
    }

    // Every operand gets its own slot, even when the same field or constant appears again.
    int ParseOperand()
    {
        TOperand operand;
        switch (m_token.Kind) {
        case TTokenKind::Name:
            operand.Field = FieldIndex(m_token.Value);
            if (operand.Field < 0)
                Fail(QStringLiteral("field \"%1\" not found").arg(m_token.Value), m_token.Start);
            operand.FieldType = m_fields[operand.Field].Type;
            break;
        case TTokenKind::Text:
            operand.Kind = TOperand::TKind::Text;
            operand.Text = m_token.Value;
            break;
        case TTokenKind::Number:
            operand.Kind = TOperand::TKind::Number;
            operand.Number = ReadNumberValue(m_token.Value, m_token.Start);
            break;
        default:
            Fail(QStringLiteral("field name, text or number expected, found %1").arg(Describe(m_token)), m_token.Start);
        }
        Advance();
        m_expr.m_operands.push_back(std::move(operand));
        return int(m_expr.m_operands.size() - 1);
    }

    // The decimal point is always ".", whatever the format settings say. A text that cannot be
    // read, or that overflows to infinity, fails at the operand's position.
    double ReadNumberValue(const QString &text, qsizetype at) const
    {
        const std::optional<long double> value = KXLib::ReadFloat(text, u'.');
        const double number = value ? double(*value) : NAN;
        if (!std::isfinite(number))
            Fail(QStringLiteral("\"%1\" is not a valid number").arg(text.left(40)), at);
        return number;
    }

    // A linear search ignoring case; when two fields share a name, the first one wins.
    int FieldIndex(const QString &name) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    static bool IsText(const TOperand &operand)
    {
        return operand.Kind == TOperand::TKind::Text
               || (operand.Kind == TOperand::TKind::Field && operand.FieldType == TKxFieldType::String);
    }

    // Texts compare as texts; once a side is a number, both are numbers (a text
    // constant is read as one); a date-time field makes it a comparison of seconds.
    TDomain ResolveDomain(int lhs, const TToken &left, int rhs, const TToken &right)
    {
        // In [Date] >= '45000.5', the text constant becomes the number 45000.5 and then, because a
        // date-time field takes part, a count of seconds. Field values are converted to the same
        // domain in NumberOf during evaluation.
        TOperand *sides[2] = {&m_expr.m_operands[size_t(lhs)], &m_expr.m_operands[size_t(rhs)]};
        const TToken *tokens[2] = {&left, &right};
        if (IsText(*sides[0]) && IsText(*sides[1]))
            return TDomain::Text;
        bool seconds = false;
        for (int i = 0; i < 2; ++i) {
            TOperand &side = *sides[i];
            if (side.Kind == TOperand::TKind::Field && side.FieldType == TKxFieldType::String)
                Fail(
                    QStringLiteral("%1 is a text field and cannot be compared with a number").arg(Describe(*tokens[i])),
                    tokens[i]->Start);
            if (side.Kind == TOperand::TKind::Text) {
                side.Number = ReadNumberValue(side.Text, tokens[i]->Start);
                side.Kind = TOperand::TKind::Number;
            }
            seconds = seconds || (side.Kind == TOperand::TKind::Field && side.FieldType == TKxFieldType::DateTime);
        }
        // Constants are converted once here; field values are converted again for each record.
        if (seconds)
            for (TOperand *side : sides)
                if (side->Kind == TOperand::TKind::Number)
                    side->Number = TKxFilterExpr::ToSeconds(side->Number);
        return seconds ? TDomain::Seconds : TDomain::Number;
    }

    TKxFilterExpr &m_expr;
    const QList<TKxFieldDef> &m_fields;
    const QString &m_text;
    TToken m_token;
    qsizetype m_next = 0;
};

// --- expression ------------------------------------------------------------------------------

TKxFilterExpr::TKxFilterExpr(const QString &text, const QList<TKxFieldDef> &fields) : m_text(text)
{
    // Parsing runs inside the constructor, so a bad text throws EKxFilterError and no partly built
    // expression is ever used.
    TFilterParser(*this, fields).Parse();
}

// A negative root counts as no condition, so every record matches.
bool TKxFilterExpr::Matches(const TKxRecordView &record) const { return m_root < 0 || Evaluate(m_root, record); }

// And and Or nodes read their children from m_children[First .. First + Count). A Not node's First
// is a node index, while a Like node's First is an operand index.
bool TKxFilterExpr::Evaluate(int index, const TKxRecordView &record) const
{
    const TNode &node = m_nodes[size_t(index)];
    switch (node.Kind) {
    case TNodeKind::And:
        for (int i = 0; i < node.Count; ++i)
            if (!Evaluate(m_children[size_t(node.First + i)], record))
                return false;
        return true;
    case TNodeKind::Or:
        for (int i = 0; i < node.Count; ++i)
            if (Evaluate(m_children[size_t(node.First + i)], record))
                return true;
        return false;
    case TNodeKind::Not: return !Evaluate(node.First, record);
    case TNodeKind::Like: {
        const TOperand &subject = m_operands[size_t(node.First)];
        return m_patterns[size_t(node.Count)].Matches(
            subject.Kind == TOperand::TKind::Field ? record.AsString(subject.Field) : subject.Text);
    }
    case TNodeKind::Compare: return EvaluateCompare(node, record);
    }
    return false;
}

// Turns an order of -1, 0 or 1 into the truth of the operator: Holds(-1, LessEqual) is true.
bool TKxFilterExpr::Holds(int order, TCompareOp op)
{
    switch (op) {
    case TCompareOp::Equal: return order == 0;
    case TCompareOp::NotEqual: return order != 0;
    case TCompareOp::Less: return order < 0;
    case TCompareOp::Greater: return order > 0;
    case TCompareOp::LessEqual: return order <= 0;
    case TCompareOp::GreaterEqual: return order >= 0;
    }
    return false;
}

// The whole second that holds a moment; a value that is no valid date-time (beyond
// year 9999, say) still compares by its size.
double TKxFilterExpr::ToSeconds(double dayNumber)
{
    // A valid day number becomes the whole second that contains it: 1.5 (31 December 1899, 12:00)
    // gives 129600.
    return IsValidDateTime(dayNumber) ? double(DateTimeToSeconds(dayNumber)) : dayNumber * double(SecsPerDay);
}

// The value of a number operand: false for an empty field.
bool TKxFilterExpr::NumberOf(const TOperand &operand, const TKxRecordView &record, bool seconds, double &value) const
{
    // Any field type other than Integer is read through AsDateTime.
    if (operand.Kind == TOperand::TKind::Number) {
        value = operand.Number;
        return true;
    }
    // An empty field makes the whole comparison false for every operator, including "<>". So "x <>
    // 1" rejects an empty x, while "not (x = 1)" accepts it.
    if (record.IsNull(operand.Field))
        return false;
    value = operand.FieldType == TKxFieldType::Integer ? double(record.AsInteger(operand.Field))
                                                       : record.AsDateTime(operand.Field);
    if (seconds)
        value = ToSeconds(value);
    return true;
}

bool TKxFilterExpr::EvaluateCompare(const TNode &node, const TKxRecordView &record) const
{
    const TOperand &lhs = m_operands[size_t(node.First)];
    const TOperand &rhs = m_operands[size_t(node.Count)];
    if (node.Domain == TDomain::Text) {
        const QString &a = lhs.Kind == TOperand::TKind::Field ? record.AsString(lhs.Field) : lhs.Text;
        const QString &b = rhs.Kind == TOperand::TKind::Field ? record.AsString(rhs.Field) : rhs.Text;
        // The lengths decide "=" and "<>" at once; this is sound because folding keeps the length.
        if ((node.Op == TCompareOp::Equal || node.Op == TCompareOp::NotEqual) && a.size() != b.size())
            return node.Op == TCompareOp::NotEqual; // folding keeps the length
        return Holds(CompareTextIgnoreCase(a, b), node.Op);
    }
    double a = 0;
    double b = 0;
    const bool seconds = node.Domain == TDomain::Seconds;
    if (!NumberOf(lhs, record, seconds, a) || !NumberOf(rhs, record, seconds, b))
        return false;
    return Holds(Sign(a, b), node.Op);
}

} // namespace kx
