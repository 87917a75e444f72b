/*
 * Gives scripts the program's text table. KXMText looks up a text by id, and DictText adds
 * punctuation chosen by a set of option bits. init registers both routines, the option constants
 * and types, and each named text id as a constant.
 */
#include "script/libs/LangLib.h"

#include "core/common/ZelLang.h"
#include "core/common/ZelLangTable.h"
#include "script/engine/KxsRuntime.h"

namespace LangLib {

QString KXMText(int id) { return ZelLang::LangText(id); }

QString DictText(int id, std::uint8_t options)
{
    QString text = KXMText(id);
    // A missing text shows as its id in brackets, so id 42 gives "[42]".
    if (text.isEmpty())
        text = u'[' + QString::number(id) + u']';
    // Each option is a bit position in `options`, and the steps below run in a fixed order. With
    // doParentheses, doEllipses and doColon set, "Open" becomes "(Open)...: ".
    auto has = [options](TDictOption o) { return (options >> int(o) & 1u) != 0; };
    if (has(doParentheses))
        text = u'(' + text + u')';
    if (has(doEllipses))
        text += QStringLiteral("...");
    if (has(doTrailingBlank))
        text += u' ';
    // Angle brackets wrap everything added before, including the trailing blank: "Open " becomes
    // "<Open >".
    if (has(doAngleBrackets))
        text = u'<' + text + u'>';
    if (has(doColon))
        text += QStringLiteral(": ");
    return text;
}

namespace {

// Script arguments are 64-bit; the text ids are 32-bit integers as in the original routine.
int textId(const kxs::Value &v) { return int(std::int32_t(std::uint32_t(std::uint64_t(v.toInt())))); }

} // namespace

void TLangLibLibrary::init(kxs::SymbolTable &scope)
{
    kxs::DefineRoutines(
        scope, {
                   {"KXMText", 1, 1, "ID: Integer",
                    [](kxs::Runtime &, kxs::ValueList &args) { return kxs::Value(KXMText(textId(args[0]))); },
                    kxs::types::string()},
                   {"DictText", 1, 2, "Id: Integer; Options: TDictOptions = []",
                    [](kxs::Runtime &rt, kxs::ValueList &args) {
                        // The option set is read only when the call passed it.
                        const std::uint8_t options = rt.argCount() == 2 ? std::uint8_t(args[1].toSet() & 0xFF) : 0;
                        return kxs::Value(DictText(textId(args[0]), options));
                    },
                    kxs::types::string()},
               });
    // A script set holds these values as bit positions, matching `has` in DictText. Only the set's
    // low eight bits reach DictText.
    scope.defineConstant(QStringLiteral("doParentheses"), kxs::Value(int(doParentheses)));
    scope.defineConstant(QStringLiteral("doEllipses"), kxs::Value(int(doEllipses)));
    scope.defineConstant(QStringLiteral("doTrailingBlank"), kxs::Value(int(doTrailingBlank)));
    scope.defineConstant(QStringLiteral("doAngleBrackets"), kxs::Value(int(doAngleBrackets)));
    scope.defineConstant(QStringLiteral("doColon"), kxs::Value(int(doColon)));
    scope.defineType(QStringLiteral("TDictOption"), kxs::types::integer());
    scope.defineType(QStringLiteral("TDictOptions"), kxs::types::variant());
    scope.defineConstant(QStringLiteral("DefaultLocaleName"), kxs::Value(QStringLiteral("en-US")));
    // Each table entry becomes a script constant holding its text id, so scripts can name texts
    // instead of numbers.
    for (const ZelLang::TextTable::TTextConstant &c : ZelLang::TextTable::Constants())
        scope.defineConstant(QString::fromLatin1(c.Name), kxs::Value(c.Id));
}

} // namespace LangLib
