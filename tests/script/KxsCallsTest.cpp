// Calls of script routines: every call starts its locals afresh, whatever an earlier or
// an enclosing call did with its own; blocks of one statement pass their flow on.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One script program: Name labels the case in failures, Source is a complete program, and Output
// is the exact captured text, or the "ERROR: file:line:column: message" line when the script
// fails.
struct Program
{
    const char *Name;
    const char *Source;
    const char *Output;
};

// Walk(2): each level reads its own Box.Depth and Own[0] as 0 ("00") before setting them to N,
// nests the deeper call in brackets, and then appends N twice, giving 00(00(0000)11)22. Outer(3):
// Add(3) adds 3+2+1=6 to this call's Sum, then adds 100*Outer(2). Outer(2) is 2+1 plus
// 100*Outer(1), which is 3+100=103. So the result is 6+10300=10306.
const Program kPrograms[] = {
    {"locals of every type start anew on each call",
     "program P;\n"
     "type TPair = record Key: string; N: Integer; end;\n"
     "function Touch(Tag: string): string;\n"
     "var I: Integer; D: Double; B: Boolean; S: string; V: Variant; R: TPair; A: array[1..3] of Integer;\n"
     "    Dyn: array of string; L: TStringList;\n"
     "begin\n"
     "  Result := Format('%d %g %s [%s] %d [%s] %d %d %d', [I, D, BoolToStr(B, True), S, Ord(VarIsEmpty(V)), R.Key, "
     "R.N,\n"
     "                   A[2], Length(Dyn)]) + ' ' + BoolToStr(L = nil, True);\n"
     "  I := 5; D := 1.5; B := True; S := Tag; V := 3; R.Key := Tag; R.N := 9; A[2] := 7; SetLength(Dyn, 2);\n"
     "end;\n"
     "begin\n  WriteLn(Touch('a'));\n  WriteLn(Touch('b'));\nend.",
     "0 0 False [] 1 [] 0 0 0 True\n0 0 False [] 1 [] 0 0 0 True\n"},
    {"recursive calls have locals of their own",
     "program P;\n"
     "type TBox = record Depth: Integer; end;\n"
     "function Walk(N: Integer): string;\nvar Box: TBox; Own: array[0..1] of Integer; S: string;\n"
     "begin\n  S := S + IntToStr(Box.Depth) + IntToStr(Own[0]);\n  Box.Depth := N; Own[0] := N;\n"
     "  if N > 0 then S := S + '(' + Walk(N - 1) + ')';\n"
     "  Result := S + IntToStr(Box.Depth) + IntToStr(Own[0]);\nend;\n"
     "begin\n  WriteLn(Walk(2));\nend.",
     "00(00(0000)11)22\n"},
    {"nested routines reach the locals of their own enclosing call",
     "program P;\n"
     "function Outer(N: Integer): Integer;\nvar Sum: Integer;\n"
     "  procedure Add(K: Integer);\n  begin\n    Sum := Sum + K;\n    if K > 1 then Add(K - 1);\n  end;\n"
     "begin\n  Add(N);\n  if N > 1 then Sum := Sum + 100 * Outer(N - 1);\n  Result := Sum;\nend;\n"
     "begin\n  WriteLn(Outer(3));\nend.",
     "10306\n"},
    {"with-statements inside a routine called again and again",
     "program P;\ntype TPair = record Key: string; N: Integer; end;\n"
     "function Fill(K: string): string;\nvar R: TPair;\nbegin\n"
     "  with R do begin Result := Key + '|'; Key := K; N := N + 1; Result := Result + Key + IntToStr(N); end;\nend;\n"
     "var I: Integer;\nbegin\n  for I := 1 to 3 do Write(Fill(IntToStr(I)), ' ');\n  WriteLn;\nend.",
     "|11 |21 |31 \n"},
    {"blocks of one statement pass break, continue and exit on",
     "program P;\n"
     "function First(Limit: Integer): Integer;\nvar I: Integer;\nbegin\n"
     "  Result := -1;\n  for I := 1 to 10 do begin if I > Limit then begin Result := I; Exit; end; end;\nend;\n"
     "var I, N: Integer;\nbegin\n"
     "  for I := 1 to 10 do begin Break; end;\n  N := 0;\n"
     "  while N < 5 do begin N := N + 1; if N mod 2 = 0 then begin Continue; end; Write(N); end;\n"
     "  repeat begin N := N - 1; end until N = 0;\n"
     "  WriteLn(' ', I, ' ', N, ' ', First(3), ' ', First(20));\nend.",
     "135 1 0 4 -1\n"},
    {"results and arguments of another kind are converted; a failed conversion keeps the variable",
     "program P;\n"
     "function V(K: Integer): Variant;\nbegin\n  case K of 0: Result := '12'; 1: Result := 2.5; else Result := 'x'; end;\nend;\n"
     "function Twice(X: Double): Double;\nbegin\n  Result := X * 2;\nend;\n"
     "function Both(const T: string): string;\nbegin\n  Result := T + T;\nend;\n"
     "function Flip(F: Boolean): Boolean;\nbegin\n  Result := not F;\nend;\n"
     "procedure Run;\nvar I: Integer; R: Double; T: string; F: Boolean; W: Variant;\nbegin\n"
     "  I := V(0); R := Twice(I); T := Both('ab'); F := Flip(False); W := Both(T);\n"
     "  WriteLn(I, ' ', R:0:1, ' ', T, ' ', BoolToStr(F, True), ' ', W);\n"
     "  I := V(1); R := V(1); T := V(0);\n  WriteLn(I, ' ', R:0:1, ' ', T);\n"
     "  try\n    I := V(2);\n  except\n    Write('no number: ');\n  end;\n  WriteLn(I);\nend;\n"
     "begin\n  Run;\nend.",
     "12 24.0 abab True abababab\n2 2.5 12\nno number: 2\n"},
    {"arguments in variables: one of another kind is converted in its place, a failed one leaves nothing behind",
     "program P;\n"
     "function Mix(A: Integer; B: Double; C: Integer; D: Boolean): string;\n"
     "begin\n  Result := Format('%d %g %d %s', [A, B, C, BoolToStr(D, True)]);\nend;\n"
     "procedure Run;\nvar I: Integer; V: Variant; F: Boolean;\nbegin\n"
     "  I := 3; V := '7'; F := True;\n  WriteLn(Mix(I, I, I, F));\n  WriteLn(Mix(I, 2, V, F));\n"
     "  V := 'x';\n  try\n    WriteLn(Mix(I, I, V, F));\n  except\n    WriteLn('no number');\n  end;\nend;\n"
     "begin\n  Run;\nend.",
     "3 3 3 True\n3 2 7 True\nno number\n"},
    {"integer operations into a variable that holds a text, or on an operand of another kind",
     "program P;\n"
     "procedure Run;\nvar V, W: Variant; I, J: Integer; B: Boolean;\nbegin\n"
     "  I := 4; J := 9;\n"
     "  V := 'text'; V := I + J; Write(V, ' ');\n"
     "  V := 'text'; V := I < J; Write(BoolToStr(V, True), ' ');\n"
     "  V := I - J; Write(V, ' ');\n  B := I >= J; Write(BoolToStr(B, True), ' ');\n"
     "  W := 2.5; V := W + I; Write(FloatToStr(V), ' ');\n"
     "  for I := 3 downto 1 do Write(I);\n  WriteLn;\nend;\n"
     "begin\n  Run;\nend.",
     "13 True -5 False 6.5 321\n"},
    {"frames of scalars: recursion, an argument to convert, texts left in locals by a result or a raise",
     "program P;\n"
     "function Half(X: Double; N: Integer): Variant;\nvar V: Variant; K: Integer;\nbegin\n  K := N - 1;\n"
     "  if N = 0 then begin V := 'none left'; raise Exception.Create(V); end;\n"
     "  if K > 0 then Result := Half(X, K) else begin V := FloatToStr(X / 2); Result := V + '!'; end;\nend;\n"
     "procedure Run;\nvar I, Z: Integer; D: Double;\nbegin\n  I := 3; Z := 0; D := 5;\n"
     "  WriteLn(Half(D, I));\n  WriteLn(Half(I, I));\n"
     "  try\n    WriteLn(Half(D, Z));\n  except\n    on E: Exception do WriteLn(E.Message);\n  end;\nend;\n"
     "begin\n  Run;\nend.",
     "2.5!\n1.5!\nnone left\n"},
    {"a result that does not convert is reported at the call",
     "program P;\nfunction V(K: Integer): Variant;\nbegin\n  Result := 'x';\nend;\n"
     "procedure Run;\nvar I: Integer;\nbegin\n  I := 1;\n  I := V(I);\nend;\nbegin\n  Run;\nend.",
     "ERROR: test.pas:10:8: Could not convert variant of type (String) into type (Integer)"},
};

// Each program runs through kxstest::Run on its own, so no case can see variables left over from
// another.
TEST(KxsCalls, LocalsStartAnewAndFlowPassesThroughBlocks)
{
    for (const Program &p : kPrograms) {
        // Names the failing program in the test output.
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(kxstest::Run(QString::fromUtf8(p.Source)).toStdString(), p.Output);
    }
}

// A routine called by the host with engine.call also starts with fresh locals: the second call
// sees nothing of the first call's "x".
TEST(KxsCalls, RoutinesCalledByTheHostStartTheirLocalsAnew)
{
    kxs::Engine engine;
    // The source declares only types and a routine, with no main block. "test.pas" is the file
    // name that error positions use.
    engine.setSource(QStringLiteral("type TPair = record Key: string; N: Integer; end;\n"
                                    "function Next(var Count: Integer; Tag: string): string;\n"
                                    "var R: TPair; A: array[1..2] of string; S: string;\nbegin\n"
                                    "  Result := R.Key + A[1] + S + '/';\n  R.Key := Tag; A[1] := Tag; S := Tag;\n"
                                    "  Count := Count + 1;\n  Result := Result + R.Key + A[1] + S;\nend;\n"),
                     QStringLiteral("test.pas"));
    for (const char *tag : {"x", "y"}) {
        // The first value goes to the var parameter Count, the second to Tag.
        kxs::ValueList args{kxs::Value(1), kxs::Value(QString::fromUtf8(tag))};
        // Before the '/', R.Key, A[1] and S are all empty, so the result is "/" followed by the
        // tag three times.
        EXPECT_EQ(engine.call(QStringLiteral("Next"), args).toString(),
                  QStringLiteral("/") + QString::fromUtf8(tag).repeated(3));
    }
}

// The second argument to Run is the step budget. One hundred calls at 160,000 cells each far
// exceed 50,000 steps once the cells are charged.
TEST(KxsCalls, BigLocalsAreChargedAgainstTheBudgetOnEveryCall)
{
    // 160,000 value cells per call: without the charge the loop would stay far below the budget.
    const QString out = kxstest::Run(
        QStringLiteral("program P;\nprocedure Big;\nvar A: array[1..160000] of Integer;\nbegin\n  A[1] := 1;\nend;\n"
                       "var I: Integer;\nbegin\n  for I := 1 to 100 do Big;\n  WriteLn('done');\nend."),
        50000);
    EXPECT_EQ(out, QStringLiteral("ERROR: test.pas:9:24: Script stopped: the budget of 50000 steps is exhausted"));
}

} // namespace
