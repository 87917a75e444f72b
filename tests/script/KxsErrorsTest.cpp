// Bad scripts give one error with the place in the script, compile and run time alike.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One case: the source to compile and run, and the exact message expected. Name only labels a
// failing case.
struct BadScript
{
    const char *Name;
    const char *Source;
    const char *Error; // "file:line:column: message"
};

// Expected columns point at the offending token, e.g. 'string plus number' reports 4:12, the '+'
// in "  S := 'a' + 1;". The cases span lexing, parsing, type checks, refused language features and
// run-time failures.
const BadScript kBadScripts[] = {
    {"missing semicolon", "program P;\nvar I: Integer;\nbegin\n  I := 1\n  I := 2;\nend.",
     "test.pas:5:3: ';' expected but 'I' found"},
    {"missing end", "program P;\nbegin\n  if True then\n  begin\n    WriteLn('x');\nend.",
     "test.pas:6:4: ';' expected but '.' found"},
    {"unterminated string", "program P;\nbegin\n  WriteLn('abc);\nend.", "test.pas:3:11: Unterminated string"},
    {"unterminated comment", "program P;\n{ never closed\nbegin end.", "test.pas:2:1: Unterminated comment"},
    {"undeclared variable", "program P;\nbegin\n  X := 1;\nend.", "test.pas:3:3: Undeclared identifier: 'X'"},
    {"undeclared routine", "procedure A;\nbegin\n  Foo(1);\nend;", "test.pas:3:3: Undeclared identifier: 'Foo'"},
    // Texts and numbers convert by the Variant rules when the script runs.
    {"string to integer", "var I: Integer;\nprocedure A;\nbegin\n  I := 'abc';\nend;",
     "test.pas:4:8: Could not convert variant of type (String) into type (Integer)"},
    {"record to integer",
     "type TR = record N: Integer; end;\nvar I: Integer; R: TR;\nprocedure A;\nbegin\n  I := R;\nend;",
     "test.pas:5:8: Incompatible types: got \"TR\" expected \"Integer\""},
    {"string plus number", "var S: string;\nprocedure A;\nbegin\n  S := 'a' + 1;\nend;",
     "test.pas:4:12: Could not convert variant of type (String) into type (Double)"},
    {"if on integer", "var I: Integer;\nprocedure A;\nbegin\n  if I then I := 1;\nend;",
     "test.pas:4:6: Incompatible types: got \"Integer\" expected \"Boolean\""},
    {"too many arguments", "procedure B(X: Integer);\nbegin\nend;\nprocedure A;\nbegin\n  B(1, 2);\nend;",
     "test.pas:6:3: Wrong number of parameters specified for call to \"B\""},
    {"too few arguments", "function B(X, Y: Integer): Integer;\nbegin\nend;\nprocedure A;\nbegin\n  B(1);\nend;",
     "test.pas:6:3: Wrong number of parameters specified for call to \"B\""},
    {"library routine arguments", "procedure A;\nbegin\n  IntToStr(1, 2);\nend;",
     "test.pas:3:3: Wrong number of parameters specified for call to \"IntToStr\""},
    {"var argument not a variable", "procedure B(var X: Integer);\nbegin\nend;\nprocedure A;\nbegin\n  B(1 + 2);\nend;",
     "test.pas:6:7: Variable identifier expected"},
    {"unit not found", "uses NoSuchUnit;\nbegin end.", "test.pas:1:6: Unit 'NoSuchUnit' not found"},
    {"goto", "procedure A;\nlabel 1;\nbegin\nend;", "test.pas:2:1: goto and labels are not supported"},
    {"pointer type", "var P: ^Integer;\nbegin end.", "test.pas:1:8: pointers are not supported"},
    {"asm", "procedure A;\nbegin\n  asm\n  end;\nend;", "test.pas:3:3: asm blocks are not supported"},
    {"script class", "type\n  TFoo = class\n  end;\nbegin end.",
     "test.pas:2:10: script-declared classes are not supported"},
    {"method body", "procedure TFoo.Bar;\nbegin\nend;", "test.pas:1:15: script-declared classes are not supported"},
    {"duplicate", "var A: Integer;\nvar A: string;\nbegin end.", "test.pas:2:5: Duplicate identifier 'A'"},
    {"break outside loop", "procedure A;\nbegin\n  Break;\nend;", "test.pas:3:3: Break outside a loop"},
    {"division by zero", "program P;\nvar A, B: Integer;\nbegin\n  B := 0;\n  A := 10 div B;\nend.",
     "test.pas:5:11: Division by zero"},
    {"float division by zero", "program P;\nvar D: Double;\nbegin\n  D := 0;\n  D := 1 / D;\nend.",
     "test.pas:5:10: Division by zero"},
    {"conversion", "program P;\nvar I: Integer;\nbegin\n  I := StrToInt('12a');\nend.",
     "test.pas:4:8: '12a' is not a valid integer value"},
    {"index out of range", "program P;\nvar S: string;\nbegin\n  S := 'ab';\n  S := S[3];\nend.",
     "test.pas:5:9: Range check error: index 3 outside 1..2"},
    {"list index", "program P;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Delete(0);\nend.",
     "test.pas:5:5: List index out of bounds (0)"},
    {"nil object", "program P;\nvar L: TStringList;\nbegin\n  L.Add('x');\nend.",
     "test.pas:4:5: Access to a nil object reference"},
    {"freed object",
     "program P;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n  L.Add('x');\nend.",
     "test.pas:6:5: object has been freed"},
    {"unknown member", "program P;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Bogus := 1;\nend.",
     "test.pas:5:5: unknown member Bogus of TStringList"},
    {"uncaught raise", "program P;\nbegin\n  raise Exception.Create('stop here');\nend.", "test.pas:3:3: stop here"},
    {"recursion", "program P;\nprocedure R;\nbegin\n  R;\nend;\nbegin\n  R;\nend.",
     "test.pas:4:3: Stack overflow: more than 1000 nested calls"},
};

TEST(KxsErrors, BadScriptsGiveTheirMessageWithThePlace)
{
    for (const BadScript &c : kBadScripts) {
        // A fresh engine for each case keeps one case's globals and errors out of the next.
        kxs::Engine engine;
        // Discards WriteLn output, so cases that write before failing print nothing.
        engine.setOutput([](const QString &) {});
        engine.setSource(QString::fromUtf8(c.Source), QStringLiteral("test.pas"));
        QString error;
        try {
            // Compile errors surface here. Otherwise a source with a procedure A runs A, and a
            // program runs its main block, so run-time errors are raised too.
            engine.compile();
            if (engine.routineExists(QStringLiteral("A")))
                engine.call(QStringLiteral("A"));
            else
                engine.runMain();
        } catch (const kxs::ScriptError &e) {
            error = e.Message();
        }
        // A script that raises nothing leaves error empty, which fails against every expected
        // message.
        EXPECT_EQ(error.toStdString(), std::string(c.Error)) << c.Name;
    }
}

TEST(KxsErrors, ScriptsCatchRunTimeErrorsAsExceptions)
{
    const QString out = kxstest::Run(
        QStringLiteral("program P;\nvar I: Integer;\nbegin\n"
                       "  try I := 0; I := 1 div I; except on E: EDivByZero do WriteLn('div ', E.ClassName); end;\n"
                       "  try StrToInt('x'); except on E: EConvertError do WriteLn(E.Message); end;\n"
                       "  try raise EListError.Create('mine'); except on E: EConvertError do WriteLn('no'); on E: "
                       "Exception do WriteLn(E.ClassName, ' ', E.Message); end;\n"
                       "end."));
    // Handlers match by class in order. EListError skips the EConvertError handler and is taken by
    // the general Exception one, which prints its class name and message.
    EXPECT_EQ(out, QStringLiteral("div EDivByZero\n'x' is not a valid integer value\nEListError mine\n"));
}

TEST(KxsErrors, AnEndlessLoopIsStoppedByTheBudgetAndCannotBeCaught)
{
    const QString out =
        kxstest::Run(QStringLiteral("program P;\nvar I: Integer;\nbegin\n  try\n    while True do\n      Inc(I);\n"
                                    "  except\n    WriteLn('caught');\n  end;\nend."),
                     10000);
    // Run's second argument is the step budget. Once 10000 steps are spent, the loop stops with an
    // error at the while, and the except block never prints 'caught'.
    EXPECT_EQ(out, QStringLiteral("ERROR: test.pas:5:5: Script stopped: the budget of 10000 steps is exhausted"));

    kxs::Engine engine;
    // A time budget also stops a loop, so repeat until False ends in a ScriptError instead of
    // running forever.
    engine.setTimeBudget(50);
    engine.setSource(QStringLiteral("procedure Spin;\nbegin\n  repeat until False;\nend;"), QStringLiteral("t.pas"));
    EXPECT_THROW(engine.call(QStringLiteral("Spin")), kxs::ScriptError);
}

TEST(KxsErrors, TheHostCanStopARunningScript)
{
    kxs::Engine engine;
    engine.host().defineRoutine(
        QStringLiteral("StopMe"), 0, 0,
        [&](kxs::Runtime &, kxs::ValueList &) {
            engine.requestStop(); // as a watchdog or a Cancel button would
            return kxs::Value();
        },
        false);
    engine.setSource(QStringLiteral("procedure Run;\nbegin\n  StopMe;\n  while True do ;\nend;"),
                     QStringLiteral("t.pas"));
    try {
        engine.call(QStringLiteral("Run"));
        ADD_FAILURE() << "not stopped";
    } catch (const kxs::ScriptError &e) {
        EXPECT_EQ(e.Message().toStdString(), "t.pas:4:3: Script stopped by the user");
    }
    // The next call starts afresh.
    engine.setSource(QStringLiteral("function One: Integer;\nbegin\n  Result := 1;\nend;"), QStringLiteral("t.pas"));
    // The stop request does not carry over, so the next call completes normally.
    EXPECT_EQ(engine.call(QStringLiteral("One")).toInt(), 1);
}

TEST(KxsErrors, DeepRecursionWithinTheLimitRuns)
{
    const QString out = kxstest::Run(QStringLiteral("program P;\nfunction Depth(N: Integer): Integer;\nbegin\n  if N = "
                                                    "0 then Result := 0 else Result := 1 + Depth(N - 1);\nend;\n"
                                                    "begin\n  WriteLn(Depth(900));\nend."));
    // 900 nested calls stay under the 1000-call limit that the recursion case in the table
    // exceeds.
    EXPECT_EQ(out, QStringLiteral("900\n"));
}

TEST(KxsErrors, HostileInputGivesErrorsNotCrashes)
{
    // 500 nested parentheses around one literal.
    const QString deep = QString(500, u'(') + u'1' + QString(500, u')');
    // Each source probes a different limit: deep nesting, control bytes, truncated text, huge
    // string and array sizes, too many constant elements, and a list that holds itself.
    for (const QString &source :
         {QStringLiteral("program P; var I: Integer; begin I := ") + deep + QStringLiteral("; end."),
          QString::fromUtf8("\x00\x01\x02", 3), QStringLiteral("begin"), QStringLiteral("'"),
          QStringLiteral("program P; var S: string; begin S := StringOfChar('x', 2000000000); end."),
          QStringLiteral("program P; var A: array of Integer; begin SetLength(A, 1000000000); end."),
          QStringLiteral("program P; const A: array[1..2] of Integer = (1, 2, 3); begin end."),
          QStringLiteral("program P; var L: TStringList; begin L := TStringList.Create; L.AddObject('x', L); end.")}) {
        // Output, including any error text, is ignored; the test passes as long as every run
        // returns.
        const QString out = kxstest::Run(source, 100000);
        Q_UNUSED(out);
    }
    SUCCEED();
}

} // namespace
