// A text grown in one statement, S := S + A + B ...: appended in place, with the value
// that evaluating the same sum into another variable gives, whatever the tails do to S.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Chain
{
    const char *Name;
    const char *Start; // S before the statement
    const char *Sum;   // evaluated once into T and once into S itself, from the same state
    const char *Value;
};

// Mark assigns S, Grow appends to the variable it is given, Len reads its argument.
const Chain kChains[] = {
    {"the variable twice", "ab", "S + S", "abab"},
    {"the variable again after a tail", "ab", "S + 'x' + S", "abxab"},
    {"a call that reads the variable", "ab", "S + Len(S) + ',' + Len(S)", "ab2,2"},
    {"numbers and characters in the tails", "ab", "S + IntToStr(N) + Chr(44) + 'z'", "ab5,z"},
    {"the first tail assigns the variable: read after it", "ab", "S + Mark + S", "changedmchanged"},
    {"a later tail assigns the variable: read before it", "ab", "S + '-' + Mark + S", "ab-mchanged"},
    {"a later tail appends to the variable by reference", "ab", "S + '-' + Grow(S) + S", "ab-gab!"},
    {"a later tail changes one character", "ab", "S + '-' + Poke + S", "ab-pZb"},
    {"a number text and a Variant number: a sum", "1", "S + '2' + V", "17"},
    {"an empty variable", "", "S + '' + S + 'q'", "q"},
};

QString program(const Chain &c, bool local)
{
    // The same statements on a global and on a local (reached by Grow only).
    const QString sum = QString::fromUtf8(c.Sum);
    const QString head = QStringLiteral(
        "program P;\nvar S, T: string; V: Variant; N: Integer;\n"
        "function Mark: string; begin S := 'changed'; Result := 'm'; end;\n"
        "function Grow(var X: string): string; begin X := X + '!'; Result := 'g'; end;\n"
        "function Poke: string; begin S[1] := 'Z'; Result := 'p'; end;\n"
        "function Len(const X: string): string; begin Result := IntToStr(Length(X)); end;\n");
    if (!local)
        return head
               + QStringLiteral("begin\n  V := 5; N := 5;\n  S := '%2'; T := %1; WriteLn(T);\n"
                                "  S := '%2'; S := %1; WriteLn(S);\nend.")
                     .arg(sum, QString::fromUtf8(c.Start));
    return head
           + QStringLiteral("procedure Run;\nvar S, T: string;\nbegin\n  S := '%2'; T := %1; WriteLn(T);\n"
                            "  S := '%2'; S := %1; WriteLn(S);\nend;\nbegin\n  V := 5; N := 5;\n  Run;\nend.")
                 .arg(sum, QString::fromUtf8(c.Start));
}

TEST(KxsAppend, AChainStartingWithTheVariableGivesWhatTheSameSumGivesElsewhere)
{
    for (const Chain &c : kChains) {
        SCOPED_TRACE(c.Name);
        const std::string twice = std::string(c.Value) + "\n" + c.Value + "\n";
        EXPECT_EQ(kxstest::Run(program(c, false)).toStdString(), twice);
        // A local cannot be reached by Mark or Poke: only the chains without them.
        const QString sum = QString::fromUtf8(c.Sum);
        if (!sum.contains(QStringLiteral("Mark")) && !sum.contains(QStringLiteral("Poke"))) {
            const QString out = kxstest::Run(program(c, true));
            const QStringList lines = out.split(u'\n');
            ASSERT_EQ(lines.size(), 3) << out.toStdString();
            EXPECT_EQ(lines[0], lines[1]);
        }
    }
}

TEST(KxsAppend, AVarParameterAndATextGrownInALoop)
{
    EXPECT_EQ(kxstest::Run(QStringLiteral(
                               "program P;\nprocedure Add(var X: string; I: Integer);\n"
                               "begin\n  X := X + IntToStr(I) + ',';\nend;\n"
                               "var S, First: string; I: Integer;\nbegin\n"
                               "  for I := 1 to 1000 do begin Add(S, I); if I = 3 then First := S; end;\n"
                               "  WriteLn(First, ' ', Length(S), ' ', Copy(S, Length(S) - 9, 10));\nend."))
                  .toStdString(),
              "1,2,3, 3893 ,999,1000,\n");
}

TEST(KxsAppend, AChainPastTheLongestTextStopsWithOutOfMemory)
{
    const QString out = kxstest::Run(QStringLiteral(
        "program P;\nvar S, Big: string;\nbegin\n  Big := StringOfChar('x', 40000000);\n"
        "  S := 'a';\n  try\n    S := S + Big + Big;\n  except\n    on E: Exception do WriteLn(E.ClassName);\n  end;\n"
        "  WriteLn(Length(S));\nend."));
    EXPECT_EQ(out.toStdString(), "EOutOfMemory\n1\n");
}

} // namespace
