/*
 * Fills a script symbol table with the runtime library: integer and date types, constants, native
 * routines for text, numbers, dates, files, variants and dialogs, and a global Application object.
 * DefineRuntimeLibrary hands one Definer, wrapped round the table, to each define* group in turn;
 * defineTypes and defineApplication take the table itself. Each native routine gets the Runtime
 * and the argument list, reads optional arguments only when rt.argCount() says they were passed,
 * and writes var-parameter results back into that list. Bad input is reported through Raise with a
 * named exception class, and texts that would grow past the length limit are stopped by
 * clampLength first.
 */
#include "script/engine/KxsRtl.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxDateTime.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsFormat.h"
#include "script/engine/KxsLexer.h"
#include "script/engine/KxsOps.h"
#include "script/engine/KxsRuntime.h"
#include "script/engine/KxsUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <limits>

namespace kxs {

namespace {

using R = Runtime;
using VL = ValueList;

// The largest text or array a script may build in one step; beyond it the script gets
// an error instead of exhausting the machine's memory.
constexpr std::int64_t kMaxLength = kMaxTextLength;

// Checks a planned length, not a real one, so callers can run it before building a text. A length
// over kMaxLength raises EOutOfMemory; a negative one comes back as 0, so StringOfChar('x', -5)
// builds an empty text.
std::int64_t clampLength(std::int64_t n)
{
    if (n > kMaxLength)
        Raise("EOutOfMemory", QStringLiteral("Out of memory: a text of %1 characters").arg(n));
    return std::max<std::int64_t>(n, 0);
}

// Thin readers that convert an argument to text, integer or double through the Value's own
// conversions, so routines accept any value that converts.
QString str(const Value &v) { return v.toString(); }
std::int64_t num(const Value &v) { return v.toInt(); }
double real(const Value &v) { return v.toDouble(); }
// A character argument may be an integer code, cut to 16 bits, or a text, whose first character is
// taken. An empty text gives character 0.
QChar chr(const Value &v)
{
    if (v.type() == VType::Int)
        return QChar(char16_t(v.rawInt()));
    const QString s = v.toString();
    return s.isEmpty() ? QChar(0) : s[0];
}

// Parses an optional run of leading spaces, one sign, then either a hexadecimal body after '$' or
// '0x' or a decimal body. Trailing blanks or any other character make it fail. For example " -$1F"
// loses its space and sign, reads $1F as 31, and stores -31.
bool parseInt64(QStringView text, std::int64_t &out)
{
    // A copy is needed because the prefix and sign are removed in place.
    QString t = text.toString();
    while (t.startsWith(u' '))
        t.remove(0, 1);
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t.remove(0, 1);
    }
    // A bare sign such as "-" is rejected here, before any parsing.
    if (t.isEmpty())
        return false;
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else {
        // Only ASCII 0 to 9 pass this check, because isDigit also accepts other Unicode digits and
        // the upper bound shuts them out.
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > u'9')
                return false;
        v = t.toLongLong(&ok, 10);
    }
    // Leaves out untouched when the text fails to parse, so the *Def and Try* routines keep their
    // own default.
    if (!ok)
        return false;
    out = neg ? -v : v;
    return true;
}

// The formats a routine works with: the TFormatSettings record passed as its argument
// `index`, when the call passed one, else those of the script's engine.
Formats formatsArg(R &rt, const VL &a, int index)
{
    // The optional formats argument was not passed, so the engine-wide formats apply.
    if (rt.argCount() <= index)
        return CurrentFormats();
    const Value &v = a[size_t(index)];
    // Only a record whose type is the TFormatSettings record counts; any other record or value
    // raises EConvertError with its type name.
    if (v.type() != VType::Record || !v.recordData() || v.recordData()->Type != FormatSettingsType()->Record)
        Raise("EConvertError", QStringLiteral("TFormatSettings expected, got %1").arg(v.typeName()));
    return FormatsFromRecord(v);
}

// Reads the number with the decimal separator taken from the chosen formats, so "1,5" parses only
// when the separator is a comma.
bool parseFloat(const QString &text, double &out, const Formats &formats)
{
    const auto v = KXLib::ReadFloat(text, formats.Base.DecimalSeparator);
    if (!v)
        return false;
    out = double(*v);
    return true;
}

// Turns an open-array argument into a plain list. A real array gives its items, an array with no
// data or an unassigned value gives an empty list, and any other single value becomes a one-item
// list, so Format('%d', 5) still works.
ValueList arrayItems(const Value &v)
{
    if (v.type() == VType::Array && v.arrayData())
        return v.arrayData()->Items;
    if (v.type() == VType::Array || v.isUnassigned())
        return {};
    return {v};
}

// Shorthands for the built-in result types attached to routines below.
const TypeInfo *tStr() { return types::string(); }
const TypeInfo *tInt() { return types::integer(); }
const TypeInfo *tBool() { return types::boolean(); }
const TypeInfo *tDbl() { return types::dbl(); }
const TypeInfo *tDate() { return types::dateTime(); }

// Registers routines and constants in one SymbolTable. fn registers a routine with a result and
// sets its declared result type; proc registers one whose result is discarded. Both return the
// NativeRoutine so the caller can add ByRef or OpenArrays.
class Definer
{
public:
    explicit Definer(SymbolTable &t) : T(t) {}
    // min and max bound how many arguments a call may pass; -1 as max, as Concat uses, takes any
    // number.
    NativeRoutine &fn(const char *name, int min, int max, NativeFn f, const TypeInfo *result = nullptr)
    {
        NativeRoutine &r = T.defineRoutine(QString::fromLatin1(name), min, max, std::move(f), true);
        r.ResultType = result;
        return r;
    }
    NativeRoutine &proc(const char *name, int min, int max, NativeFn f)
    {
        return T.defineRoutine(QString::fromLatin1(name), min, max, std::move(f), false);
    }
    void constant(const char *name, Value v) { T.defineConstant(QString::fromLatin1(name), std::move(v)); }
    SymbolTable &T;
};

// Qt file calls get forward slashes, so scripts may write paths with either separator.
QString pathWithSlashes(const QString &p)
{
    QString s = p;
    s.replace(u'\\', u'/');
    return s;
}

// Position of the last separator of either kind, or -1 when there is none, which the Extract*
// routines rely on.
qsizetype lastDelimiter(const QString &p) { return std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\')); }

// Integers to and from texts.
void defineIntegerTexts(Definer &d)
{
    d.fn(
        "IntToStr", 1, 1, [](R &, VL &a) { return Value(QString::number(num(a[0]))); }, tStr());
    // IntToHex pads to the requested width, clamped to 0..32, but never cuts a longer result.
    d.fn(
        "IntToHex", 1, 2,
        [](R &rt, VL &a) {
            // IntToHex(255, 4) gives "00FF".
            const std::int64_t v = num(a[0]);
            const int digits = rt.argCount() > 1 ? int(std::clamp<std::int64_t>(num(a[1]), 0, 32)) : 0;
            QString s = QString::number(std::uint64_t(v), 16).toUpper();
            // A negative value that fits in 32 bits, asked for in 8 digits or fewer, is shown as
            // its 32-bit pattern: IntToHex(-1, 4) gives "FFFFFFFF", while IntToHex(-1, 16) shows
            // all sixteen F digits of the 64-bit pattern.
            if (v < 0 && v >= INT32_MIN && digits <= 8)
                s = QString::number(std::uint32_t(v), 16).toUpper();
            return Value(s.rightJustified(digits, u'0'));
        },
        tStr());
    // Integers are 64-bit: the Int64 forms are the same routines.
    auto strToInt = [](R &, VL &a) {
        const QString s = str(a[0]);
        std::int64_t v = 0;
        if (!parseInt64(s, v))
            Raise("EConvertError", QStringLiteral("'%1' is not a valid integer value").arg(s));
        return Value(v);
    };
    d.fn("StrToInt", 1, 1, strToInt, tInt());
    d.fn("StrToInt64", 1, 1, strToInt, tInt());
    // The default argument is returned only when parsing fails, after being converted to an
    // integer itself.
    auto strToIntDef = [](R &, VL &a) {
        std::int64_t v = 0;
        return parseInt64(str(a[0]), v) ? Value(v) : Value(num(a[1]));
    };
    d.fn("StrToIntDef", 2, 2, strToIntDef, tInt());
    d.fn("StrToInt64Def", 2, 2, strToIntDef, tInt());
    // On failure the var parameter keeps its old value; only success overwrites it.
    auto tryStrToInt = [](R &, VL &a) {
        std::int64_t v = 0;
        const bool ok = parseInt64(str(a[0]), v);
        if (ok)
            a[1] = Value(v);
        return Value(ok);
    };
    // ByRef marks argument 1 as a var parameter, so the assignment to a[1] reaches the caller's
    // variable.
    d.fn("TryStrToInt", 2, 2, tryStrToInt, tBool()).ByRef = {1};
    d.fn("TryStrToInt64", 2, 2, tryStrToInt, tBool()).ByRef = {1};
}

// Floating-point numbers to and from texts.
void defineFloatTexts(Definer &d)
{
    // The number routines take the formats as an optional last argument, as the
    // dialect's overloads do.
    d.fn(
        "FloatToStr", 1, 2, [](R &rt, VL &a) { return Value(FloatToStr(real(a[0]), formatsArg(rt, a, 1))); }, tStr());
    // The optional formats are argument 1 here but argument 2 in the *Def and Try* forms, where
    // the default or var parameter comes first.
    d.fn(
        "StrToFloat", 1, 2,
        [](R &rt, VL &a) {
            double v = 0;
            if (!parseFloat(str(a[0]), v, formatsArg(rt, a, 1)))
                Raise("EConvertError", QStringLiteral("'%1' is not a valid floating point value").arg(str(a[0])));
            return Value(v);
        },
        tDbl());
    d.fn(
        "StrToFloatDef", 2, 3,
        [](R &rt, VL &a) {
            double v = 0;
            return parseFloat(str(a[0]), v, formatsArg(rt, a, 2)) ? Value(v) : Value(real(a[1]));
        },
        tDbl());
    d.fn(
         "TryStrToFloat", 2, 3,
         [](R &rt, VL &a) {
             double v = 0;
             const bool ok = parseFloat(str(a[0]), v, formatsArg(rt, a, 2));
             if (ok)
                 a[1] = Value(v);
             return Value(ok);
         },
         tBool())
        .ByRef = {1};
    // FormatFloat takes the pattern first and the number second.
    d.fn(
        "FormatFloat", 2, 3,
        [](R &rt, VL &a) { return Value(FormatFloat(str(a[0]), real(a[1]), formatsArg(rt, a, 2))); }, tStr());
    // Argument 1 is an open array: arrayItems turns it, or a single value, into the list of values
    // to format.
    d.fn(
         "Format", 2, 3, [](R &rt, VL &a) { return Value(Format(str(a[0]), arrayItems(a[1]), formatsArg(rt, a, 2))); },
         tStr())
        .OpenArrays = {1};
    d.fn(
        "FloatToStrF", 4, 5,
        [](R &rt, VL &a) {
            // ffGeneral 0, ffExponent 1, ffFixed 2, ffNumber 3
            const std::int64_t fmt = num(a[1]);
            // Digits are clamped to 0..18 and passed as the '*' precision of the format pattern.
            const int digits = int(std::clamp<std::int64_t>(num(a[3]), 0, 18));
            const Formats formats = formatsArg(rt, a, 4);
            // ffFixed (2) and ffNumber (3) go through Format with the digits; any other format
            // value falls back to FloatToStr.
            if (fmt == 2)
                return Value(Format(QStringLiteral("%.*f"), {Value(std::int64_t(digits)), a[0]}, formats));
            if (fmt == 3)
                return Value(Format(QStringLiteral("%.*n"), {Value(std::int64_t(digits)), a[0]}, formats));
            return Value(FloatToStr(real(a[0]), formats));
        },
        tStr());
    d.constant("ffGeneral", Value(0));
    d.constant("ffExponent", Value(1));
    d.constant("ffFixed", Value(2));
    d.constant("ffNumber", Value(3));
}

// Blanks and letter case.
void defineTrimAndCase(Definer &d)
{
    // Every character with a code up to 32, which covers control characters as well as spaces,
    // counts as a blank. Trim(#9' a '#10) gives "a".
    d.fn(
        "Trim", 1, 1,
        [](R &, VL &a) {
            const QString s = str(a[0]);
            qsizetype b = 0, e = s.size();
            while (b < e && s[b].unicode() <= u' ')
                ++b;
            // Stops at b, so a text made only of blanks ends with b equal to e and gives an empty
            // result.
            while (e > b && s[e - 1].unicode() <= u' ')
                --e;
            return Value(s.mid(b, e - b));
        },
        tStr());
    d.fn(
        "TrimLeft", 1, 1,
        [](R &, VL &a) {
            const QString s = str(a[0]);
            qsizetype b = 0;
            while (b < s.size() && s[b].unicode() <= u' ')
                ++b;
            return Value(s.mid(b));
        },
        tStr());
    d.fn(
        "TrimRight", 1, 1,
        [](R &, VL &a) {
            QString s = str(a[0]);
            qsizetype e = s.size();
            while (e > 0 && s[e - 1].unicode() <= u' ')
                --e;
            s.truncate(e);
            return Value(s);
        },
        tStr());
    // UpperCase and LowerCase change only the ASCII letters and leave accented letters as they
    // are; the Ansi forms use Qt's full Unicode case mapping.
    auto asciiUpper = [](R &, VL &a) {
        QString s = str(a[0]);
        for (QChar &c : s)
            if (c >= u'a' && c <= u'z')
                c = QChar(char16_t(c.unicode() - 32));
        return Value(s);
    };
    auto asciiLower = [](R &, VL &a) {
        QString s = str(a[0]);
        for (QChar &c : s)
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + 32));
        return Value(s);
    };
    d.fn("UpperCase", 1, 1, asciiUpper, tStr());
    d.fn("LowerCase", 1, 1, asciiLower, tStr());
    d.fn(
        "AnsiUpperCase", 1, 1, [](R &, VL &a) { return Value(str(a[0]).toUpper()); }, tStr());
    d.fn(
        "AnsiLowerCase", 1, 1, [](R &, VL &a) { return Value(str(a[0]).toLower()); }, tStr());
    // UpCase accepts a character code or a text and returns a one-character text, again folding
    // only a to z.
    d.fn(
        "UpCase", 1, 1,
        [](R &, VL &a) {
            QChar c = chr(a[0]);
            if (c >= u'a' && c <= u'z')
                c = QChar(char16_t(c.unicode() - 32));
            return Value(QString(c));
        },
        types::chr());
}

// Comparing texts.
void defineComparisons(Definer &d)
{
    // Compares UTF-16 units after folding ASCII a to z to upper case, and returns the difference
    // of the first unequal pair or else the length difference. CompareText('abc', 'ABD') gives 67
    // - 68 = -1, and CompareText('ab', 'abcd') gives -2.
    auto compareText = [](R &, VL &a) {
        const QString x = str(a[0]), y = str(a[1]);
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            char16_t p = x[i].unicode(), q = y[i].unicode();
            if (p >= u'a' && p <= u'z')
                p -= 32;
            if (q >= u'a' && q <= u'z')
                q -= 32;
            if (p != q)
                return Value(std::int64_t(p) - std::int64_t(q));
        }
        return Value(std::int64_t(x.size() - y.size()));
    };
    d.fn("CompareText", 2, 2, compareText, tInt());
    // The Ansi comparisons use Qt's comparison and reduce its result to exactly -1, 0 or 1, unlike
    // CompareText and CompareStr, which return raw differences.
    d.fn(
        "AnsiCompareText", 2, 2,
        [](R &, VL &a) {
            const int c = QString::compare(str(a[0]), str(a[1]), Qt::CaseInsensitive);
            return Value(std::int64_t(c < 0 ? -1 : (c > 0 ? 1 : 0)));
        },
        tInt());
    // The same scheme as CompareText but without folding: CompareStr('a', 'B') gives 97 - 66 = 31.
    d.fn(
        "CompareStr", 2, 2,
        [](R &, VL &a) {
            const QString x = str(a[0]), y = str(a[1]);
            const qsizetype n = std::min(x.size(), y.size());
            for (qsizetype i = 0; i < n; ++i)
                if (x[i] != y[i])
                    return Value(std::int64_t(x[i].unicode()) - std::int64_t(y[i].unicode()));
            return Value(std::int64_t(x.size() - y.size()));
        },
        tInt());
    d.fn(
        "AnsiCompareStr", 2, 2,
        [](R &, VL &a) {
            const int c = QString::compare(str(a[0]), str(a[1]), Qt::CaseSensitive);
            return Value(std::int64_t(c < 0 ? -1 : (c > 0 ? 1 : 0)));
        },
        tInt());
    d.fn(
        "SameText", 2, 2, [](R &, VL &a) { return Value(str(a[0]).compare(str(a[1]), Qt::CaseInsensitive) == 0); },
        tBool());
    d.fn(
        "AnsiSameText", 2, 2, [](R &, VL &a) { return Value(str(a[0]).compare(str(a[1]), Qt::CaseInsensitive) == 0); },
        tBool());
    d.fn(
        "SameStr", 2, 2, [](R &, VL &a) { return Value(str(a[0]) == str(a[1])); }, tBool());
}

// Parts of texts and arrays, and their lengths.
void defineCopying(Definer &d)
{
    // Concat takes one or more arguments of any kind and joins their text forms.
    d.fn(
        "Concat", 1, -1,
        [](R &, VL &a) {
            QString out;
            for (const Value &v : a)
                out += v.toString();
            return Value(out);
        },
        tStr());
    // Copy works on arrays as well as texts. For an array the start is zero-based and clamped to
    // the array, and the count is clamped to what is left: for five items Copy(arr, 3, 10) copies
    // items 3 and 4.
    d.fn("Copy", 1, 3, [](R &rt, VL &a) {
        if (a[0].type() == VType::Array) {
            const ValueList items = arrayItems(a[0]);
            const std::int64_t n = std::int64_t(items.size());
            std::int64_t from = rt.argCount() > 1 ? std::clamp<std::int64_t>(num(a[1]), 0, n) : 0;
            std::int64_t count = rt.argCount() > 2 ? std::clamp<std::int64_t>(num(a[2]), 0, n - from) : n - from;
            auto data = NewArray();
            for (std::int64_t i = from; i < from + count; ++i)
                data->Items.push_back(items[size_t(i)].CopyForAssign());
            return Value::array(std::move(data));
        }
        const QString s = str(a[0]);
        // For a text the start is one-based and the count defaults to the rest of the text.
        std::int64_t index = rt.argCount() > 1 ? num(a[1]) : 1;
        std::int64_t count = rt.argCount() > 2 ? num(a[2]) : INT64_MAX;
        // A start below 1 is treated as 1, so Copy('hello', 0, 2) gives "he".
        if (index < 1)
            index = 1;
        if (index > s.size() || count <= 0)
            return Value(QString());
        // Copy('hello', 2, 3) starts at index 1 and gives "ell". The count is capped at the text's
        // length so it fits qsizetype, and mid stops at the end.
        return Value(s.mid(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size()))));
    });
    // Pos takes the start position too, so both names are one routine.
    const auto posFrom = [](R &rt, VL &a) {
        // Arguments are (substring, text, optional start); the result is one-based, 0 meaning not
        // found.
        const QString sub = str(a[0]), s = str(a[1]);
        const std::int64_t from = rt.argCount() > 2 ? num(a[2]) : 1;
        // An empty substring, or a start outside 1..length, gives 0 without searching.
        if (sub.isEmpty() || from < 1 || from > s.size())
            return Value(std::int64_t(0));
        // indexOf returns -1 when nothing matches, and -1 + 1 gives 0. Pos('l', 'hello', 4)
        // searches from index 3 and gives 4.
        return Value(std::int64_t(s.indexOf(sub, qsizetype(from - 1)) + 1));
    };
    d.fn("Pos", 2, 3, posFrom, tInt());
    d.fn("PosEx", 2, 3, posFrom, tInt());
    d.fn(
        "Length", 1, 1,
        [](R &, VL &a) {
            // Texts and arrays report their real sizes and an unassigned value has length 0;
            // anything else is measured by its text form, so Length(123) is 3.
            switch (a[0].type()) {
            case VType::String: return Value(std::int64_t(a[0].rawString().size()));
            case VType::Array: return Value(std::int64_t(a[0].arrayData() ? a[0].arrayData()->Items.size() : 0));
            case VType::Unassigned: return Value(std::int64_t(0));
            default: return Value(std::int64_t(a[0].toString().size()));
            }
        },
        tInt());
    d.fn(
        "High", 1, 1,
        [](R &, VL &a) {
            if (a[0].type() == VType::Array) {
                const ArrayData *ad = a[0].arrayData();
                // An array's highest index is its Low plus its count minus one, so an empty array
                // with Low 0 gives -1, as does an array with no data.
                return Value(ad ? ad->Low + std::int64_t(ad->Items.size()) - 1 : std::int64_t(-1));
            }
            // Texts are one-based, so High of a text is its length and Low is 1.
            if (a[0].type() == VType::String)
                return Value(std::int64_t(a[0].rawString().size()));
            Raise("EInvalidArgument", QStringLiteral("High needs an array or a string"));
        },
        tInt());
    d.fn(
        "Low", 1, 1,
        [](R &, VL &a) {
            if (a[0].type() == VType::Array)
                return Value(a[0].arrayData() ? a[0].arrayData()->Low : std::int64_t(0));
            if (a[0].type() == VType::String)
                return Value(std::int64_t(1));
            Raise("EInvalidArgument", QStringLiteral("Low needs an array or a string"));
        },
        tInt());
    // Delete(s, index, count) with a one-based index. An index outside the text or a count of zero
    // or less leaves the text as it was; either way the variable receives the text form of its
    // value.
    d.proc("Delete", 3, 3, [](R &, VL &a) {
         QString s = str(a[0]);
         const std::int64_t index = num(a[1]), count = num(a[2]);
         if (index >= 1 && index <= s.size() && count > 0)
             s.remove(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size())));
         a[0] = Value(s);
         return Value();
     }).ByRef = {0};
    // Insert(source, dest, index): the index is clamped to 1..length+1, so Insert('X', s, 10) with
    // s = 'abc' appends and gives 'abcX'.
    d.proc("Insert", 3, 3, [](R &, VL &a) {
         QString s = str(a[1]);
         std::int64_t index = num(a[2]);
         index = std::clamp<std::int64_t>(index, 1, s.size() + 1);
         // Only the check matters here: a combined length over the limit raises before the insert
         // builds anything.
         clampLength(s.size() + str(a[0]).size());
         s.insert(qsizetype(index - 1), str(a[0]));
         a[1] = Value(s);
         return Value();
     }).ByRef = {1};
}

// Replacing, quoting and repeating.
void defineBuilding(Definer &d)
{
    d.fn(
        "StringReplace", 4, 4,
        [](R &, VL &a) {
            // Argument 3 is a set: rfReplaceAll is ordinal 0, so bit 1, and rfIgnoreCase is
            // ordinal 1, so bit 2, which is what the masks below test.
            QString s = str(a[0]);
            const QString from = str(a[1]), to = str(a[2]);
            const std::uint64_t flags = a[3].toSet();
            // An empty search text would match everywhere, so the text is returned unchanged.
            if (from.isEmpty())
                return Value(s);
            const Qt::CaseSensitivity cs = (flags & 2u) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (flags & 1u) {
                // Before replacing all, it checks a worst-case length that assumes a match at
                // every step: a 10-character text with a 1-character search and 3-character
                // replacement gives 10 + 2 × 11 = 32.
                clampLength(s.size() + (to.size() - from.size()) * (s.size() / from.size() + 1));
                return Value(s.replace(from, to, cs));
            }
            // Without rfReplaceAll only the first match is replaced.
            const qsizetype p = s.indexOf(from, 0, cs);
            if (p >= 0)
                s.replace(p, from.size(), to);
            return Value(s);
        },
        tStr());
    d.constant("rfReplaceAll", Value(0));
    d.constant("rfIgnoreCase", Value(1));
    d.fn(
        "QuotedStr", 1, 1,
        [](R &, VL &a) {
            // Each quote inside is doubled before the text is wrapped, so it's becomes 'it''s'.
            QString s = str(a[0]);
            s.replace(u'\'', QStringLiteral("''"));
            return Value(u'\'' + s + u'\'');
        },
        tStr());
    d.fn(
        "AnsiQuotedStr", 2, 2,
        [](R &, VL &a) {
            // The quote character comes from chr, so a code, a text or an empty text all work;
            // each occurrence of it in the text is doubled.
            const QChar q = chr(a[1]);
            QString s = str(a[0]);
            s.replace(q, QString(q) + q);
            return Value(q + s + q);
        },
        tStr());
    d.fn(
        "StringOfChar", 2, 2,
        [](R &rt, VL &a) {
            // A negative count gives an empty text, and one over the limit raises before any
            // memory is taken.
            const std::int64_t n = clampLength(num(a[1]));
            // Charges the runtime in proportion to the size built, n / 1024, so a
            // 1,000,000-character text charges 976 and short ones charge nothing.
            rt.charge(n / 1024, SourcePos{});
            return Value(QString(qsizetype(n), chr(a[0])));
        },
        tStr());
    d.fn(
        "DupeString", 2, 2,
        [](R &rt, VL &a) {
            const QString s = str(a[0]);
            // The count is clamped first so the product below stays in range, then clampLength
            // raises if the repeated text would exceed the limit.
            const std::int64_t n = std::clamp<std::int64_t>(num(a[1]), 0, kMaxLength);
            rt.charge(clampLength(n * s.size()) / 1024, SourcePos{});
            return Value(s.repeated(qsizetype(n)));
        },
        tStr());
    d.fn(
        "LeftStr", 2, 2,
        [](R &, VL &a) { return Value(str(a[0]).left(qsizetype(std::max<std::int64_t>(num(a[1]), 0)))); }, tStr());
    d.fn(
        "RightStr", 2, 2,
        [](R &, VL &a) { return Value(str(a[0]).right(qsizetype(std::max<std::int64_t>(num(a[1]), 0)))); }, tStr());
    d.fn(
        "MidStr", 3, 3,
        [](R &, VL &a) {
            const QString s = str(a[0]);
            // A start below 1 is moved to 1, as in Copy; a count of zero or less, or a start past
            // the end, gives an empty text.
            const std::int64_t from = std::max<std::int64_t>(num(a[1]), 1), count = num(a[2]);
            if (count <= 0 || from > s.size())
                return Value(QString());
            return Value(s.mid(qsizetype(from - 1), qsizetype(std::min<std::int64_t>(count, s.size()))));
        },
        tStr());
    d.fn(
        "ReverseString", 1, 1,
        [](R &, VL &a) {
            QString s = str(a[0]);
            // Reverses UTF-16 units one by one.
            std::reverse(s.begin(), s.end());
            return Value(s);
        },
        tStr());
}

// Searching texts.
void defineSearching(Definer &d)
{
    // Argument order differs: the Contains routines take (text, substring), while the Starts and
    // Ends routines take (prefix or suffix, text).
    d.fn(
        "ContainsText", 2, 2, [](R &, VL &a) { return Value(str(a[0]).contains(str(a[1]), Qt::CaseInsensitive)); },
        tBool());
    d.fn(
        "ContainsStr", 2, 2, [](R &, VL &a) { return Value(str(a[0]).contains(str(a[1]))); }, tBool());
    d.fn(
        "StartsText", 2, 2, [](R &, VL &a) { return Value(str(a[1]).startsWith(str(a[0]), Qt::CaseInsensitive)); },
        tBool());
    d.fn(
        "EndsText", 2, 2, [](R &, VL &a) { return Value(str(a[1]).endsWith(str(a[0]), Qt::CaseInsensitive)); },
        tBool());
    d.fn(
        "StartsStr", 2, 2, [](R &, VL &a) { return Value(str(a[1]).startsWith(str(a[0]))); }, tBool());
    d.fn(
        "EndsStr", 2, 2, [](R &, VL &a) { return Value(str(a[1]).endsWith(str(a[0]))); }, tBool());
    d.fn(
        "AnsiStartsText", 2, 2, [](R &, VL &a) { return Value(str(a[1]).startsWith(str(a[0]), Qt::CaseInsensitive)); },
        tBool());
    d.fn(
        "AnsiEndsText", 2, 2, [](R &, VL &a) { return Value(str(a[1]).endsWith(str(a[0]), Qt::CaseInsensitive)); },
        tBool());
    // AnsiPos has no start argument; it is one-based, and 0 means not found or an empty substring.
    d.fn(
        "AnsiPos", 2, 2,
        [](R &, VL &a) {
            const QString sub = str(a[0]);
            return Value(sub.isEmpty() ? std::int64_t(0) : std::int64_t(str(a[1]).indexOf(sub) + 1));
        },
        tInt());
}

// Characters, delimiters, Booleans and line breaks.
void defineCharacters(Definer &d)
{
    d.fn(
        "Chr", 1, 1,
        [](R &, VL &a) {
            // Only codes 0..0xFFFF fit a UTF-16 unit, so anything else raises ERangeError instead
            // of being cut.
            const std::int64_t c = num(a[0]);
            if (c < 0 || c > 0xFFFF)
                Raise("ERangeError", QStringLiteral("Range check error: Chr(%1)").arg(c));
            return Value(QString(QChar(char16_t(c))));
        },
        types::chr());
    d.fn(
        "Ord", 1, 1, [](R &, VL &a) { return Value(Ordinal(a[0])); }, tInt());
    // With the optional second argument false or absent, True is written as "-1" and False as "0";
    // only a true second argument gives the words.
    d.fn(
        "BoolToStr", 1, 2,
        [](R &rt, VL &a) {
            const bool b = a[0].toBool();
            if (rt.argCount() > 1 && a[1].toBool())
                return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
            return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
        },
        tStr());
    d.fn(
        "StrToBool", 1, 1, [](R &, VL &a) { return Value(a[0].toBool()); }, tBool());
    // IsDelimiter(delimiters, text, index) tests the character at the one-based index; an index
    // outside the text gives false.
    d.fn(
        "IsDelimiter", 3, 3,
        [](R &, VL &a) {
            const QString s = str(a[1]);
            const std::int64_t i = num(a[2]);
            return Value(i >= 1 && i <= s.size() && str(a[0]).contains(s[qsizetype(i - 1)]));
        },
        tBool());
    // Scans from the end and returns the one-based position of the last character found in the
    // delimiter set, or 0.
    d.fn(
        "LastDelimiter", 2, 2,
        [](R &, VL &a) {
            const QString delims = str(a[0]), s = str(a[1]);
            for (qsizetype i = s.size() - 1; i >= 0; --i)
                if (delims.contains(s[i]))
                    return Value(std::int64_t(i + 1));
            return Value(std::int64_t(0));
        },
        tInt());
    d.fn(
        "WrapText", 2, 2, [](R &, VL &a) { return Value(str(a[0])); }, tStr());
    d.fn(
        "AdjustLineBreaks", 1, 1,
        [](R &, VL &a) {
            // Lone CR, lone LF and CRLF all end up as CRLF. CRLF is first folded to LF so the last
            // step cannot yield CRCRLF: "a\rb\r\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
            QString s = str(a[0]);
            s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            s.replace(u'\r', u'\n');
            s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            return Value(s);
        },
        tStr());
}

void defineNumbers(Definer &d)
{
    // Builds Inc when sign is 1 and Dec when it is -1; the step defaults to 1.
    auto incdec = [](int sign) {
        return [sign](R &rt, VL &a) {
            const std::int64_t by = rt.argCount() > 1 ? num(a[1]) : 1;
            // A one-character text counts as a Char and steps its code: Inc(c, 2) turns 'a' into
            // 'c'. Any other value is treated as an integer.
            if (a[0].type() == VType::String && a[0].rawString().size() == 1)
                a[0] = Value(QString(QChar(char16_t(a[0].rawString()[0].unicode() + sign * by))));
            else
                a[0] = Value(std::int64_t(std::uint64_t(num(a[0])) + std::uint64_t(sign * by)));
            return Value();
        };
    };
    d.proc("Inc", 1, 2, incdec(1)).ByRef = {0};
    d.proc("Dec", 1, 2, incdec(-1)).ByRef = {0};
    // Succ and Pred go through Ordinal, so they accept the same ordinal values as Ord and always
    // return an integer.
    d.fn(
        "Succ", 1, 1, [](R &, VL &a) { return Value(Ordinal(a[0]) + 1); }, tInt());
    d.fn(
        "Pred", 1, 1, [](R &, VL &a) { return Value(Ordinal(a[0]) - 1); }, tInt());
    d.fn(
        "Odd", 1, 1, [](R &, VL &a) { return Value((num(a[0]) & 1) != 0); }, tBool());
    // Integers stay integers, negated through unsigned arithmetic so the operation is defined for
    // every input; anything else is returned as a double.
    d.fn("Abs", 1, 1, [](R &, VL &a) {
        if (a[0].type() == VType::Int)
            return Value(a[0].rawInt() < 0 ? std::int64_t(0 - std::uint64_t(a[0].rawInt())) : a[0].rawInt());
        return Value(std::fabs(real(a[0])));
    });
    // Squares integers with wrapping unsigned multiplication and keeps them integers; other values
    // are squared as doubles.
    d.fn("Sqr", 1, 1, [](R &, VL &a) {
        if (a[0].type() == VType::Int)
            return Value(std::int64_t(std::uint64_t(a[0].rawInt()) * std::uint64_t(a[0].rawInt())));
        return Value(real(a[0]) * real(a[0]));
    });
    d.fn(
        "Sqrt", 1, 1, [](R &, VL &a) { return Value(std::sqrt(real(a[0]))); }, tDbl());
    d.fn(
        "Exp", 1, 1, [](R &, VL &a) { return Value(std::exp(real(a[0]))); }, tDbl());
    d.fn(
        "Ln", 1, 1, [](R &, VL &a) { return Value(std::log(real(a[0]))); }, tDbl());
    d.fn(
        "Log10", 1, 1, [](R &, VL &a) { return Value(std::log10(real(a[0]))); }, tDbl());
    d.fn(
        "Sin", 1, 1, [](R &, VL &a) { return Value(std::sin(real(a[0]))); }, tDbl());
    d.fn(
        "Cos", 1, 1, [](R &, VL &a) { return Value(std::cos(real(a[0]))); }, tDbl());
    d.fn(
        "Tan", 1, 1, [](R &, VL &a) { return Value(std::tan(real(a[0]))); }, tDbl());
    d.fn(
        "ArcTan", 1, 1, [](R &, VL &a) { return Value(std::atan(real(a[0]))); }, tDbl());
    d.fn(
        "Power", 2, 2, [](R &, VL &a) { return Value(std::pow(real(a[0]), real(a[1]))); }, tDbl());
    d.fn(
        "Pi", 0, 0, [](R &, VL &) { return Value(3.14159265358979323846); }, tDbl());
    // Int keeps the result a double, unlike Trunc below: Int(-2.7) is -2.0.
    d.fn(
        "Int", 1, 1, [](R &, VL &a) { return Value(std::trunc(real(a[0]))); }, tDbl());
    d.fn(
        "Frac", 1, 1,
        [](R &, VL &a) {
            // The fraction keeps the sign of the input: Frac(-2.5) is -0.5.
            const double x = real(a[0]);
            return Value(x - std::trunc(x));
        },
        tDbl());
}

// Rounding to integers, comparing, random numbers and the numeric constants.
void defineRoundingAndLimits(Definer &d)
{
    // The check is written as "not less than" so NaN fails it too; NaN, infinities and magnitudes
    // of about 9.2e18 or more raise EInvalidOp instead of going into a cast whose result is
    // undefined.
    auto toInt64 = [](double x) {
        if (!(std::fabs(x) < 9.2e18))
            Raise("EInvalidOp", QStringLiteral("Invalid floating point operation"));
        return std::int64_t(x);
    };
    // nearbyint uses the current rounding mode; in the default mode halves go to the even
    // neighbour, so Round(2.5) is 2 and Round(3.5) is 4.
    d.fn(
        "Round", 1, 1, [toInt64](R &, VL &a) { return Value(toInt64(std::nearbyint(real(a[0])))); }, tInt());
    d.fn(
        "Trunc", 1, 1, [toInt64](R &, VL &a) { return Value(toInt64(std::trunc(real(a[0])))); }, tInt());
    d.fn(
        "Ceil", 1, 1, [toInt64](R &, VL &a) { return Value(toInt64(std::ceil(real(a[0])))); }, tInt());
    d.fn(
        "Floor", 1, 1, [toInt64](R &, VL &a) { return Value(toInt64(std::floor(real(a[0])))); }, tInt());
    // Max(A, B) is "if A > B then A else B", so a NaN second argument is the result.
    auto minmax = [](bool isMax) {
        return [isMax](R &, VL &a) {
            // The comparison uses the engine's own > or < operator, so mixed integer and double
            // arguments compare as the language does.
            const bool firstWins = BinaryOp(isMax ? Op::Gt : Op::Lt, a[0], a[1]).rawBool();
            // Two integers return the winning argument as it is; any other mix returns a double,
            // so Max(3, 2.5) gives 3.0.
            if (a[0].type() == VType::Int && a[1].type() == VType::Int)
                return firstWins ? a[0] : a[1];
            return Value(firstWins ? real(a[0]) : real(a[1]));
        };
    };
    d.fn("Max", 2, 2, minmax(true));
    d.fn("Min", 2, 2, minmax(false));
    d.fn(
        "IsNan", 1, 1, [](R &, VL &a) { return Value(std::isnan(real(a[0]))); }, tBool());
    d.fn(
        "IsInfinite", 1, 1, [](R &, VL &a) { return Value(std::isinf(real(a[0]))); }, tBool());
    // With no argument the result is a double in [0, 1); Random(n) gives an integer from 0 to n -
    // 1, and 0 when n is zero or negative.
    d.fn("Random", 0, 1, [](R &rt, VL &a) {
        if (rt.argCount() == 0)
            return Value(QRandomGenerator::global()->generateDouble());
        const std::int64_t n = num(a[0]);
        if (n <= 0)
            return Value(std::int64_t(0));
        return Value(std::int64_t(QRandomGenerator::global()->bounded(quint64(n))));
    });
    d.proc("Randomize", 0, 0, [](R &, VL &) { return Value(); });
    // Both keep their 32-bit values even though integers are 64-bit inside.
    d.constant("MaxInt", Value(std::int64_t(INT32_MAX)));
    d.constant("MaxLongInt", Value(std::int64_t(INT32_MAX)));
    d.constant("NaN", Value(std::nan("")));
    d.constant("Infinity", Value(std::numeric_limits<double>::infinity()));
    d.constant("NegInfinity", Value(-std::numeric_limits<double>::infinity()));
}

// Dates travel as doubles: routines read them through real and return Value::date so the result
// keeps the date type.
void defineDates(Definer &d)
{
    d.fn(
        "Now", 0, 0, [](R &, VL &) { return Value::date(kx::Now()); }, tDate());
    d.fn(
        "Date", 0, 0, [](R &, VL &) { return Value::date(kx::Date()); }, tDate());
    d.fn(
        "Time", 0, 0, [](R &, VL &) { return Value::date(kx::Time()); }, tDate());
    // Texts follow the script's formats, or those passed as the last argument.
    d.fn(
        "DateToStr", 1, 2, [](R &rt, VL &a) { return Value(kx::DateToStr(real(a[0]), formatsArg(rt, a, 1).Base)); },
        tStr());
    d.fn(
        "TimeToStr", 1, 2, [](R &rt, VL &a) { return Value(kx::TimeToStr(real(a[0]), formatsArg(rt, a, 1).Base)); },
        tStr());
    d.fn(
        "DateTimeToStr", 1, 2,
        [](R &rt, VL &a) { return Value(kx::DateTimeToStr(real(a[0]), formatsArg(rt, a, 1).Base)); }, tStr());
    d.fn(
        "StrToDate", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::StrToDate(str(a[0]), formatsArg(rt, a, 1).Base)); }, tDate());
    d.fn(
        "StrToTime", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::StrToTime(str(a[0]), formatsArg(rt, a, 1).Base)); }, tDate());
    d.fn(
        "StrToDateTime", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::StrToDateTime(str(a[0]), formatsArg(rt, a, 1).Base)); }, tDate());
    d.fn(
        "FormatDateTime", 2, 3,
        [](R &rt, VL &a) { return Value(kx::FormatDateTime(str(a[0]), real(a[1]), formatsArg(rt, a, 2).Base)); },
        tStr());
    // The integer parts are cut to int before encoding; range checks on them are left to the kx
    // encoders.
    d.fn(
        "EncodeDate", 3, 3,
        [](R &, VL &a) { return Value::date(kx::EncodeDate(int(num(a[0])), int(num(a[1])), int(num(a[2])))); },
        tDate());
    d.fn(
        "EncodeTime", 4, 4,
        [](R &, VL &a) {
            return Value::date(kx::EncodeTime(int(num(a[0])), int(num(a[1])), int(num(a[2])), int(num(a[3]))));
        },
        tDate());
    d.fn(
        "EncodeDateTime", 7, 7,
        [](R &, VL &a) {
            return Value::date(kx::EncodeDateTime(int(num(a[0])), int(num(a[1])), int(num(a[2])), int(num(a[3])),
                                                  int(num(a[4])), int(num(a[5])), int(num(a[6]))));
        },
        tDate());
}

// Building, taking apart and stepping dates, and their parts.
void defineDateArithmetic(Definer &d)
{
    // DecodeDate(date, year, month, day) writes its three results back through var parameters 1 to
    // 3.
    d.proc("DecodeDate", 4, 4, [](R &, VL &a) {
         int y = 0, m = 0, dd = 0;
         kx::DecodeDate(real(a[0]), y, m, dd);
         a[1] = Value(y);
         a[2] = Value(m);
         a[3] = Value(dd);
         return Value();
     }).ByRef = {1, 2, 3};
    d.proc("DecodeTime", 5, 5, [](R &, VL &a) {
         int h = 0, m = 0, s = 0, ms = 0;
         kx::DecodeTime(real(a[0]), h, m, s, ms);
         a[1] = Value(h);
         a[2] = Value(m);
         a[3] = Value(s);
         a[4] = Value(ms);
         return Value();
     }).ByRef = {1, 2, 3, 4};
    // The Inc* date routines step by 1 unit when no count is given; the count may be negative.
    d.fn(
        "IncDay", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::IncDay(real(a[0]), rt.argCount() > 1 ? num(a[1]) : 1)); }, tDate());
    d.fn(
        "IncHour", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::IncHour(real(a[0]), rt.argCount() > 1 ? num(a[1]) : 1)); }, tDate());
    d.fn(
        "IncMinute", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::IncMinute(real(a[0]), rt.argCount() > 1 ? num(a[1]) : 1)); },
        tDate());
    d.fn(
        "IncSecond", 1, 2,
        [](R &rt, VL &a) { return Value::date(kx::IncSecond(real(a[0]), rt.argCount() > 1 ? num(a[1]) : 1)); },
        tDate());
    d.fn(
        "IncMonth", 1, 2,
        [](R &rt, VL &a) {
            const double v = real(a[0]);
            int y = 0, m = 0, dd = 0;
            kx::DecodeDate(v, y, m, dd);
            // Counts months from year 0 so year and month carry together: 31 January 2024 plus 1
            // gives 2024 × 12 + 0 + 1 = 24289, which splits into year 2024, month 2.
            const std::int64_t months = std::int64_t(y) * 12 + (m - 1) + (rt.argCount() > 1 ? num(a[1]) : 1);
            const int ny = int(months / 12), nm = int(months % 12) + 1;
            // The day is cut to the new month's length, so that example lands on 29 February 2024.
            const int nd = std::min(dd, kx::DaysInMonth(ny, nm));
            // The time of day from the input is added back on top of the new date.
            return Value::date(kx::EncodeDate(ny, nm, nd) + kx::TimeOf(v));
        },
        tDate());
    d.fn(
        "DayOfWeek", 1, 1, [](R &, VL &a) { return Value(kx::DayOfWeek(real(a[0]))); }, tInt());
    // Decodes the whole date-time and returns one part, chosen by its index in year, month, day,
    // hour, minute, second, millisecond order.
    auto part = [](int which) {
        return [which](R &, VL &a) {
            int y = 0, m = 0, dd = 0, h = 0, n = 0, s = 0, ms = 0;
            kx::DecodeDateTime(real(a[0]), y, m, dd, h, n, s, ms);
            const int parts[] = {y, m, dd, h, n, s, ms};
            return Value(parts[which]);
        };
    };
    d.fn("YearOf", 1, 1, part(0), tInt());
    d.fn("MonthOf", 1, 1, part(1), tInt());
    d.fn("DayOf", 1, 1, part(2), tInt());
    d.fn("HourOf", 1, 1, part(3), tInt());
    d.fn("MinuteOf", 1, 1, part(4), tInt());
    d.fn("SecondOf", 1, 1, part(5), tInt());
    d.fn("MilliSecondOf", 1, 1, part(6), tInt());
    d.fn(
        "DaysBetween", 2, 2,
        [](R &, VL &a) {
            // Works in whole milliseconds, takes the absolute difference so argument order does
            // not matter, and truncates: 1.9 days apart gives 1.
            return Value(std::int64_t(std::llabs(kx::DateTimeToMSecs(real(a[0])) - kx::DateTimeToMSecs(real(a[1])))
                                      / kx::MSecsPerDay));
        },
        tInt());
    d.fn(
        "IsLeapYear", 1, 1, [](R &, VL &a) { return Value(kx::IsLeapYear(int(num(a[0])))); }, tBool());
    d.fn(
        "DaysInAMonth", 2, 2, [](R &, VL &a) { return Value(kx::DaysInMonth(int(num(a[0])), int(num(a[1])))); },
        tInt());
    d.fn(
        "DateOf", 1, 1, [](R &, VL &a) { return Value::date(kx::DateOf(real(a[0]))); }, tDate());
    d.fn(
        "TimeOf", 1, 1, [](R &, VL &a) { return Value::date(kx::TimeOf(real(a[0]))); }, tDate());
}

void defineFiles(Definer &d)
{
    d.fn(
        "FileExists", 1, 1,
        [](R &, VL &a) {
            // An empty path is rejected explicitly, and a directory does not count as a file.
            const QFileInfo fi(pathWithSlashes(str(a[0])));
            return Value(!str(a[0]).isEmpty() && fi.exists() && !fi.isDir());
        },
        tBool());
    d.fn(
        "DirectoryExists", 1, 1,
        [](R &, VL &a) { return Value(!str(a[0]).isEmpty() && QFileInfo(pathWithSlashes(str(a[0]))).isDir()); },
        tBool());
    d.fn(
        "ForceDirectories", 1, 1,
        [](R &, VL &a) {
            const QString p = pathWithSlashes(str(a[0]));
            // mkpath creates every missing level, so ForceDirectories('a/b/c') works where
            // CreateDir needs the parent to exist already.
            return Value(!p.isEmpty() && QDir().mkpath(p));
        },
        tBool());
    d.fn(
        "CreateDir", 1, 1, [](R &, VL &a) { return Value(QDir().mkdir(pathWithSlashes(str(a[0])))); }, tBool());
    d.fn(
        "RemoveDir", 1, 1, [](R &, VL &a) { return Value(QDir().rmdir(pathWithSlashes(str(a[0])))); }, tBool());
    d.fn(
        "DeleteFile", 1, 1,
        [](R &, VL &a) {
            const QString p = pathWithSlashes(str(a[0]));
            // Only regular files are removed; a directory or missing path gives false.
            return Value(QFileInfo(p).isFile() && QFile::remove(p));
        },
        tBool());
    d.fn(
        "RenameFile", 2, 2,
        [](R &, VL &a) { return Value(QFile::rename(pathWithSlashes(str(a[0])), pathWithSlashes(str(a[1])))); },
        tBool());
    d.fn(
        "ExtractFileName", 1, 1,
        [](R &, VL &a) {
            // The Extract* routines work on the raw text and accept either separator: for
            // "C:\dir\a.txt" the name is "a.txt" and the path is "C:\dir\".
            const QString p = str(a[0]);
            return Value(p.mid(lastDelimiter(p) + 1));
        },
        tStr());
    d.fn(
        "ExtractFilePath", 1, 1,
        [](R &, VL &a) {
            const QString p = str(a[0]);
            return Value(p.left(lastDelimiter(p) + 1));
        },
        tStr());
    d.fn(
        "ExtractFileDir", 1, 1,
        [](R &, VL &a) {
            const QString p = str(a[0]);
            // Drops the final separator except when it is the first character, so "/a" keeps "/"
            // as its directory; with no separator i is -1 and the result is empty.
            const qsizetype i = lastDelimiter(p);
            return Value(i > 0 ? p.left(i) : p.left(i + 1));
        },
        tStr());
    d.fn(
        "ExtractFileExt", 1, 1,
        [](R &, VL &a) {
            const QString p = str(a[0]);
            // A dot counts only after the last separator, so "dir.v2/file" has no extension and
            // "a.tar.gz" gives ".gz".
            const qsizetype dot = p.lastIndexOf(u'.');
            return Value(dot > lastDelimiter(p) ? p.mid(dot) : QString());
        },
        tStr());
    d.fn(
        "ChangeFileExt", 2, 2,
        [](R &, VL &a) {
            const QString p = str(a[0]);
            const qsizetype dot = p.lastIndexOf(u'.');
            // Without an extension the new one is simply appended: ChangeFileExt('notes', '.txt')
            // gives "notes.txt".
            return Value((dot > lastDelimiter(p) ? p.left(dot) : p) + str(a[1]));
        },
        tStr());
    // Either separator already at the end is accepted; otherwise a forward slash is added,
    // matching PathDelim.
    auto withDelimiter = [](R &, VL &a) {
        const QString p = str(a[0]);
        if (p.endsWith(u'/') || p.endsWith(u'\\'))
            return Value(p);
        return Value(p + u'/');
    };
    d.fn("IncludeTrailingPathDelimiter", 1, 1, withDelimiter, tStr());
    d.fn("IncludeTrailingBackslash", 1, 1, withDelimiter, tStr());
    auto withoutDelimiter = [](R &, VL &a) {
        QString p = str(a[0]);
        // A one-character path such as "/" is kept, so a root does not become empty.
        if (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
            p.chop(1);
        return Value(p);
    };
    d.fn("ExcludeTrailingPathDelimiter", 1, 1, withoutDelimiter, tStr());
    d.fn("ExcludeTrailingBackslash", 1, 1, withoutDelimiter, tStr());
    d.fn(
        "GetCurrentDir", 0, 0, [](R &, VL &) { return Value(QDir::currentPath()); }, tStr());
    d.fn(
        "ExpandFileName", 1, 1,
        [](R &, VL &a) { return Value(QFileInfo(pathWithSlashes(str(a[0]))).absoluteFilePath()); }, tStr());
    d.constant("PathDelim", Value(QStringLiteral("/")));
    d.constant("sLineBreak", Value(QStringLiteral("\r\n")));
}

void defineVariants(Definer &d)
{
    d.fn(
        "VarToStr", 1, 1, [](R &, VL &a) { return Value(a[0].toString()); }, tStr());
    // The default is used for Null and for unassigned values, converted to text.
    d.fn(
        "VarToStrDef", 2, 2,
        [](R &, VL &a) { return (a[0].isNull() || a[0].isUnassigned()) ? Value(str(a[1])) : Value(a[0].toString()); },
        tStr());
    d.fn(
        "VarIsNull", 1, 1, [](R &, VL &a) { return Value(a[0].isNull()); }, tBool());
    d.fn(
        "VarIsEmpty", 1, 1, [](R &, VL &a) { return Value(a[0].isUnassigned()); }, tBool());
    d.fn(
        "VarIsClear", 1, 1, [](R &, VL &a) { return Value(a[0].isUnassigned()); }, tBool());
    d.fn(
        "VarIsArray", 1, 1, [](R &, VL &a) { return Value(a[0].type() == VType::Array); }, tBool());
    d.fn(
        "VarIsNumeric", 1, 1, [](R &, VL &a) { return Value(a[0].isNumber()); }, tBool());
    d.fn(
        "VarIsStr", 1, 1, [](R &, VL &a) { return Value(a[0].isString()); }, tBool());
    // Type codes match the var* constants defined below for the types that have one: an integer
    // reports varInt64 (20) and a text varUString (0x102).
    d.fn(
        "VarType", 1, 1,
        [](R &, VL &a) {
            switch (a[0].type()) {
            case VType::Unassigned: return Value(0);
            case VType::Null: return Value(1);
            case VType::Int: return Value(20);
            case VType::Double: return Value(5);
            case VType::Date: return Value(7);
            case VType::String: return Value(0x102);
            case VType::Bool: return Value(11);
            case VType::Array: return Value(0x200C);
            case VType::Object: return Value(9);
            default: return Value(0x000C);
            }
        },
        tInt());
    // The open-array argument arrives as one array value and is returned as it is; anything else
    // gives an array value with no data.
    d.fn("VarArrayOf", 1, 1, [](R &, VL &a) {
         return a[0].type() == VType::Array ? a[0] : Value::array(nullptr);
     }).OpenArrays = {0};
    d.fn("Null", 0, 0, [](R &, VL &) { return Value::null(); });
    d.fn("Unassigned", 0, 0, [](R &, VL &) { return Value(); });
    d.constant("varEmpty", Value(0));
    d.constant("varNull", Value(1));
    d.constant("varDouble", Value(5));
    d.constant("varDate", Value(7));
    d.constant("varBoolean", Value(11));
    d.constant("varInt64", Value(20));
    d.constant("varUString", Value(0x102));
    d.constant("varString", Value(0x100));
    // Objects count as assigned when they hold a box and method values when they have a target;
    // any other value counts unless it is unassigned or Null.
    d.fn(
        "Assigned", 1, 1,
        [](R &, VL &a) {
            if (a[0].type() == VType::Object)
                return Value(a[0].objectBox() != nullptr);
            if (a[0].type() == VType::Method)
                return Value(a[0].methodRef().Target != nullptr);
            return Value(!a[0].isUnassigned() && !a[0].isNull());
        },
        tBool());
    d.proc("FreeAndNil", 1, 1, [](R &, VL &a) {
         if (a[0].type() == VType::Object && a[0].objectBox()) {
             ObjectBox *box = a[0].objectBox();
             // Objects the program lent to the script cannot be freed from the script; FreeAndNil
             // raises and leaves the variable unchanged.
             if (!box->ScriptOwned)
                 Raise("EInvalidOperation",
                       QStringLiteral("%1 belongs to the program and cannot be freed").arg(box->Class->name()));
             // Destroys the instance held in the box and leaves the box itself in place.
             box->Object.reset();
         }
         // The variable becomes nil whatever it held before.
         a[0] = Value::nil();
         return Value();
     }).ByRef = {0};
    d.proc("Include", 2, 2, [](R &, VL &a) {
         // Sets are 64-bit masks, so only ordinals 0..63 fit; Include sets bit o and Exclude
         // clears it.
         const std::int64_t o = Ordinal(a[1]);
         if (o < 0 || o > 63)
             Raise("ERangeError", QStringLiteral("Set element out of range 0..63"));
         a[0] = Value::set(a[0].toSet() | (std::uint64_t(1) << o));
         return Value();
     }).ByRef = {0};
    d.proc("Exclude", 2, 2, [](R &, VL &a) {
         const std::int64_t o = Ordinal(a[1]);
         if (o < 0 || o > 63)
             Raise("ERangeError", QStringLiteral("Set element out of range 0..63"));
         a[0] = Value::set(a[0].toSet() & ~(std::uint64_t(1) << o));
         return Value();
     }).ByRef = {0};
}

// mbYes … mbHelp are set ordinals; mr* the results.
int firstButtonResult(std::uint64_t buttons)
{
    // Maps each button ordinal to its mr* result: mbYes (0) to mrYes (6), mbOK (2) to mrOk (1),
    // and mbHelp (10) to mrNone (0).
    static const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    // Takes the lowest button in the set, so mbYesNo gives mrYes; an empty set gives 1, mrOk.
    for (int i = 0; i < 11; ++i)
        if (buttons >> i & 1u)
            return results[i];
    return 1;
}

void defineDialogs(Definer &d)
{
    d.proc("ShowMessage", 1, 1, [](R &rt, VL &a) {
        // Without a UI the message is written to the runtime's output with a line break.
        if (ScriptUi *ui = rt.ui())
            ui->showMessage(str(a[0]));
        else
            rt.write(str(a[0]) + u'\n');
        return Value();
    });
    d.fn(
        "MessageDlg", 3, 4,
        [](R &rt, VL &a) {
            const std::uint64_t buttons = a[2].toSet();
            // With a UI, the dialog type is clamped to 0..4, the mt* range, and the UI returns the
            // chosen result.
            if (ScriptUi *ui = rt.ui())
                return Value(ui->messageDlg(str(a[0]), MsgDlgType(std::clamp<std::int64_t>(num(a[1]), 0, 4)),
                                            unsigned(buttons)));
            // Without a UI the message is written out and the first button's result is returned as
            // if chosen.
            rt.write(str(a[0]) + u'\n');
            return Value(firstButtonResult(buttons));
        },
        tInt());
    d.fn(
        "InputBox", 3, 3,
        [](R &rt, VL &a) {
            QString value = str(a[2]);
            if (ScriptUi *ui = rt.ui()) {
                // On cancel the default argument is returned; without a UI the default is returned
                // too, since value still holds it.
                if (!ui->inputQuery(str(a[0]), str(a[1]), value))
                    return Value(str(a[2]));
            }
            return Value(value);
        },
        tStr());
    d.fn(
         "InputQuery", 3, 3,
         [](R &rt, VL &a) {
             QString value = str(a[2]);
             ScriptUi *ui = rt.ui();
             // Without a UI the query fails, and the var parameter is written only when the user
             // confirms.
             const bool ok = ui && ui->inputQuery(str(a[0]), str(a[1]), value);
             if (ok)
                 a[2] = Value(value);
             return Value(ok);
         },
         tBool())
        .ByRef = {2};
    d.proc("Sleep", 1, 1, [](R &, VL &a) {
        // Blocks the calling thread for at most one minute; negative times become 0.
        QThread::msleep(unsigned(std::clamp<std::int64_t>(num(a[0]), 0, 60000)));
        return Value();
    });
    d.proc("Beep", 0, 0, [](R &, VL &) { return Value(); });
    // mt* values are plain integers 0..4, the range MessageDlg clamps to.
    const char *types[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    for (int i = 0; i < 5; ++i)
        d.constant(types[i], Value(i));
    // mb* constants are set ordinals, so a script builds button sets with [mbYes, mbNo] or uses
    // the prebuilt masks below.
    const char *buttons[] = {"mbYes",    "mbNo",  "mbOK",      "mbCancel",   "mbAbort", "mbRetry",
                             "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp"};
    for (int i = 0; i < 11; ++i)
        d.constant(buttons[i], Value(i));
    // The masks set the bits of their buttons: mbYesNoCancel is 0b1011, bits 0, 1 and 3, for
    // mbYes, mbNo and mbCancel.
    d.constant("mbYesNo", Value::set(0b11));
    d.constant("mbYesNoCancel", Value::set(0b1011));
    d.constant("mbOKCancel", Value::set(0b1100));
    d.constant("mbAbortRetryIgnore", Value::set(0b1110000));
    // mr* values are plain integers 0..10, the values firstButtonResult returns.
    const char *results[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                             "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};
    for (int i = 0; i < 11; ++i)
        d.constant(results[i], Value(i));
    d.constant("dupIgnore", Value(0));
    d.constant("dupAccept", Value(1));
    d.constant("dupError", Value(2));
}

// An empty instance type, so the global Application object has an instance to hold.
class ApplicationInstance : public Instance
{};

void defineTypes(SymbolTable &t)
{
    // Every integer is 64-bit inside; the names keep their ranges for High and Low.
    struct Range
    {
        const char *Name;
        std::int64_t Low, High;
    };
    // Built once and kept for the program's life, since defineType stores pointers into this
    // vector and later calls must see the same TypeInfo objects.
    static const std::vector<TypeInfo> ranged = [] {
        // Each alias keeps its own Low and High for range queries. The unsigned 64-bit names stop
        // at INT64_MAX because values are signed 64-bit.
        const Range ranges[] = {{"Int64", INT64_MIN, INT64_MAX},    {"NativeInt", INT64_MIN, INT64_MAX},
                                {"UInt64", 0, INT64_MAX},           {"NativeUInt", 0, INT64_MAX},
                                {"LongInt", INT32_MIN, INT32_MAX},  {"Int32", INT32_MIN, INT32_MAX},
                                {"Cardinal", 0, UINT32_MAX},        {"LongWord", 0, UINT32_MAX},
                                {"DWORD", 0, UINT32_MAX},           {"UInt32", 0, UINT32_MAX},
                                {"SmallInt", INT16_MIN, INT16_MAX}, {"Word", 0, UINT16_MAX},
                                {"ShortInt", INT8_MIN, INT8_MAX},   {"Byte", 0, UINT8_MAX},
                                {"THandle", 0, INT64_MAX},          {"HWND", 0, INT64_MAX},
                                {"TColor", INT32_MIN, INT32_MAX}};
        std::vector<TypeInfo> list;
        for (const Range &r : ranges) {
            TypeInfo &type = list.emplace_back();
            type.Kind = TKind::Integer;
            type.Name = QString::fromLatin1(r.Name);
            type.Low = r.Low;
            type.High = r.High;
        }
        return list;
    }();
    t.defineType(QStringLiteral("Integer"), types::integer());
    for (const TypeInfo &type : ranged)
        t.defineType(type.Name, &type);
    // Aliases share one TypeInfo, so Single, Currency and the others behave exactly like Double.
    for (const char *n : {"Double", "Single", "Real", "Extended", "Currency", "Real48", "Comp"})
        t.defineType(QString::fromLatin1(n), types::dbl());
    for (const char *n : {"Boolean", "ByteBool", "WordBool", "LongBool"})
        t.defineType(QString::fromLatin1(n), types::boolean());
    for (const char *n : {"AnsiString", "WideString", "UnicodeString", "ShortString", "UTF8String", "RawByteString",
                          "TCaption", "TFileName"})
        t.defineType(QString::fromLatin1(n), types::string());
    for (const char *n : {"Char", "AnsiChar", "WideChar"})
        t.defineType(QString::fromLatin1(n), types::chr());
    for (const char *n : {"Variant", "OleVariant", "TVarRec"})
        t.defineType(QString::fromLatin1(n), types::variant());
    for (const char *n : {"TDateTime", "TDate", "TTime"})
        t.defineType(QString::fromLatin1(n), types::dateTime());
    t.defineType(QStringLiteral("TFormatSettings"), FormatSettingsType());
    t.defineType(QStringLiteral("TStringDynArray"), types::dynArrayOf(types::string()));
    t.defineType(QStringLiteral("TStringArray"), types::dynArrayOf(types::string()));
    t.defineType(QStringLiteral("TIntegerDynArray"), types::dynArrayOf(types::integer()));
    t.defineType(QStringLiteral("TBytes"), types::dynArrayOf(types::integer()));
    // TNotifyEvent gets its own method-kind type, made once and kept static so the pointer stays
    // valid.
    t.defineType(QStringLiteral("TNotifyEvent"), [] {
        static const TypeInfo method = [] {
            TypeInfo t;
            t.Kind = TKind::Method;
            t.Name = QStringLiteral("TNotifyEvent");
            return t;
        }();
        return &method;
    }());
    // These set and enum names are typed as Variant, so their values stay plain integers and sets.
    for (const char *n : {"TMsgDlgButtons", "TMsgDlgType", "TReplaceFlags", "TDuplicates", "TModalResult"})
        t.defineType(QString::fromLatin1(n), types::variant());
    t.defineConstant(QStringLiteral("True"), Value(true));
    t.defineConstant(QStringLiteral("False"), Value(false));
    // Adds every built-in class to the table so scripts can name them.
    for (ScriptClass *cls : BuiltinClasses())
        t.addClass(cls);
}

void defineApplication(SymbolTable &t, Runtime *)
{
    // TApplication has one method, ProcessMessages, which runs pending UI events when a UI is
    // attached and does nothing otherwise.
    ScriptClass *app = t.defineClass(QStringLiteral("TApplication"));
    app->addMethod(QStringLiteral("ProcessMessages"), 0, 0, [](R &rt, Instance &, VL &) {
        if (ScriptUi *ui = rt.ui())
            ui->processMessages();
        return Value();
    });
    // The box is not marked as script-owned here, so FreeAndNil on Application raises as long as
    // ScriptOwned defaults to false.
    auto box = std::make_shared<ObjectBox>();
    box->Class = app;
    box->Object = std::make_unique<ApplicationInstance>();
    t.addObject(QStringLiteral("Application"), Value::object(std::move(box)));
}

} // namespace

// Registers the whole library into the given table: types and constants first, then each group of
// routines, and last the Application object.
void DefineRuntimeLibrary(SymbolTable &system)
{
    Definer d(system);
    defineTypes(system);
    defineIntegerTexts(d);
    defineFloatTexts(d);
    defineTrimAndCase(d);
    defineComparisons(d);
    defineCopying(d);
    defineBuilding(d);
    defineSearching(d);
    defineCharacters(d);
    defineNumbers(d);
    defineRoundingAndLimits(d);
    defineDates(d);
    defineDateArithmetic(d);
    defineFiles(d);
    defineVariants(d);
    defineDialogs(d);
    defineApplication(system, nullptr);
}

} // namespace kxs
