#pragma once
// The filter language of record tables: an expression over the fields of a record,
// parsed once and then tested against each record.
//
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expression ")" | comparison
//   comparison := operand ( "=" | "<>" | "!=" | "<" | ">" | "<=" | ">=" ) operand
//               | operand "like" 'pattern'
//   operand    := field name | "[" field name "]" | 'text' | number
//
// - Keywords and field names are read without regard to case.
// - Texts stand in apostrophes; an apostrophe inside is doubled: 'O''Brien'.
// - Numbers use "." as decimal separator ("46000.25"); for date-time fields they are
//   day numbers since 30 December 1899 with the time as fraction.
// - Texts compare without regard to case. An empty text field equals ''.
// - Date-time comparisons compare the whole seconds that hold the two moments, so a
//   record stamped 23:59:59.4 passes "DATE <= d" with d written as that day's
//   23:59:59 to 15 digits (which falls a hair short of it).
// - An empty integer or date-time field passes no comparison.
// - "like" matches a text field against a pattern in which "%" stands for any run of
//   characters (the only wildcard: "_" is an ordinary character), without regard to
//   case, in time linear in the text and pattern lengths.
// - A comparison of a number field with a text reads the text as a number.
//
// An expression that cannot be read raises EKxFilterError naming the place; any text
// is safe to parse: nesting is limited and nothing is recursive beyond it.
#include "core/platform/KxRecordTable.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

class EKxFilterError : public EConvertError
{
public:
    using EConvertError::EConvertError;
};

namespace kx {

// A compiled "like" pattern.
class TKxLikePattern
{
public:
    explicit TKxLikePattern(QStringView pattern);
    bool Matches(QStringView text) const;

private:
    // A run of literal characters between wildcards, case-folded, with its
    // Knuth-Morris-Pratt table so a search never steps back in the text.
    struct TSegment
    {
        std::vector<char16_t> Chars;
        std::vector<int> Fallback;
    };
    bool m_hasWildcard = false;
    TSegment m_prefix; // before the first "%" (or the whole pattern without one)
    TSegment m_suffix; // after the last "%"
    std::vector<TSegment> m_middle;
};

// Compares texts without regard to case (by case-folded UTF-16 units): <0, 0 or >0.
int CompareTextIgnoreCase(QStringView a, QStringView b);

class TKxFilterExpr
{
public:
    static constexpr int MaxNesting = 100;

    // Parses `text` against the fields of a table; raises EKxFilterError.
    TKxFilterExpr(const QString &text, const QList<TKxFieldDef> &fields);

    const QString &Text() const { return m_text; }
    bool Matches(const TKxRecordView &record) const;

private:
    friend class TFilterParser;

    enum class TCompareOp : quint8 { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
    enum class TDomain : quint8 { Text, Number, Seconds };

    struct TOperand
    {
        enum class TKind : quint8 { Field, Text, Number };
        TKind Kind = TKind::Field;
        int Field = -1;
        TKxFieldType FieldType = TKxFieldType::String;
        QString Text;
        // A number constant; in a comparison of seconds already turned into seconds.
        double Number = 0;
    };

    enum class TNodeKind : quint8 { And, Or, Not, Compare, Like };
    struct TNode
    {
        TNodeKind Kind;
        TCompareOp Op = TCompareOp::Equal;
        TDomain Domain = TDomain::Text;
        // And, Or: children m_children[First .. First+Count); Not: child node First;
        // Compare: operands First and Count; Like: operand First, pattern Count.
        int First = 0;
        int Count = 0;
    };

    static bool Holds(int order, TCompareOp op);
    static double ToSeconds(double dayNumber);
    bool Evaluate(int node, const TKxRecordView &record) const;
    bool EvaluateCompare(const TNode &node, const TKxRecordView &record) const;
    bool NumberOf(const TOperand &operand, const TKxRecordView &record, bool seconds, double &value) const;

    QString m_text;
    std::vector<TNode> m_nodes;
    std::vector<int> m_children;
    std::vector<TOperand> m_operands;
    std::vector<TKxLikePattern> m_patterns;
    int m_root = -1;
};

} // namespace kx
