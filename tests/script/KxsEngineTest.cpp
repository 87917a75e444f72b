// The engine as the script host uses it: routines by name, globals kept between calls,
// host routines, classes, records and objects, units on the search path.
#include "ScriptTestSupport.h"
#include "support/TempDir.h"

#include "script/engine/KxsStringList.h"
#include "script/libs/ScriptLibraries.h"

#include <gtest/gtest.h>

#include <memory>

using kxs::Value;
using kxs::ValueList;

namespace {

// Turns a script value into a std::string so gtest can compare it and print it on failure.
std::string str(const Value &v) { return v.toString().toStdString(); }

TEST(KxsEngine, RoutinesAreFoundByNameInAnyLetterCaseAndTakePositionalValues)
{
    kxs::Engine engine;
    engine.setSource(QStringLiteral("function Describe(N: Integer; const S: string): string;\n"
                                    "begin\n  Result := S + '=' + IntToStr(N * 2);\nend;\n"
                                    "procedure Nothing;\nbegin\nend;\n"),
                     QStringLiteral("main"));
    // Lookup ignores letter case, so DESCRIBE and nothing match the declared Describe and Nothing.
    // A name the source never declares gives false rather than throwing.
    EXPECT_TRUE(engine.routineExists(QStringLiteral("DESCRIBE")));
    EXPECT_TRUE(engine.routineExists(QStringLiteral("nothing")));
    EXPECT_FALSE(engine.routineExists(QStringLiteral("OnCreate")));
    // Arguments bind by position: N=1 and S='x', so the body builds 'x' + '=' + IntToStr(1 * 2),
    // giving "x=2".
    EXPECT_EQ(str(engine.call(QStringLiteral("describe"), {Value(1), Value(u"x")})), "x=2");
    // A text that reads as a number converts to the integer parameter, as a Variant would.
    EXPECT_EQ(str(engine.call(QStringLiteral("Describe"), {Value(u"21"), Value(7)})), "7=42");
    // A procedure returns an unassigned value, not nil or zero.
    EXPECT_TRUE(engine.call(QStringLiteral("Nothing")).isUnassigned());
    // Describe needs two values, so passing one is a ScriptError at call time. Calling a routine
    // the source lacks is one too.
    EXPECT_THROW(engine.call(QStringLiteral("Describe"), {Value(1)}), kxs::ScriptError);
    EXPECT_THROW(engine.call(QStringLiteral("Missing")), kxs::ScriptError);
}

TEST(KxsEngine, GlobalVariablesKeepTheirValuesBetweenCallsUntilTheNextCompile)
{
    kxs::Engine engine;
    // Names is a global object created lazily on the first call and reused by later calls.
    engine.setSource(QStringLiteral("var NewFiles: Integer;\nvar Names: TStringList;\n"
                                    "function OnNewFile(TimerEnabled: Boolean): Integer;\nbegin\n"
                                    "  if Names = nil then Names := TStringList.Create;\n"
                                    "  NewFiles := NewFiles + 1;\n  Names.Add(BoolToStr(TimerEnabled, True));\n"
                                    "  Result := NewFiles * 100 + Names.Count;\nend;\n"),
                     QStringLiteral("main"));
    // First call: NewFiles goes from 0 to 1 and Names gets one entry, so the result is 1 * 100 + 1
    // = 101.
    EXPECT_EQ(engine.call(QStringLiteral("OnNewFile"), {Value(false)}).toInt(), 101);
    // Globals persist between calls: NewFiles becomes 2 and Names holds two entries, so 2 * 100 +
    // 2 = 202.
    EXPECT_EQ(engine.call(QStringLiteral("OnNewFile"), {Value(true)}).toInt(), 202);
    // Recompiling the same source resets every global to 0 and nil, so the next call returns 101
    // again.
    engine.compile();
    EXPECT_EQ(engine.call(QStringLiteral("OnNewFile"), {Value(false)}).toInt(), 101);
}

TEST(KxsEngine, ACompileErrorIsRaisedByEveryLookupUntilTheSourceIsMended)
{
    kxs::Engine engine;
    engine.setSource(QStringLiteral("procedure OnCreate;\nbegin\n  Foo;\nend;"), QStringLiteral("KXMMain"));
    // Two rounds show the first lookup does not consume the error. Each later lookup raises the
    // same message until new source is set.
    for (int i = 0; i < 2; ++i) {
        try {
            engine.routineExists(QStringLiteral("OnCreate"));
            ADD_FAILURE() << "no error";
        } catch (const kxs::ScriptError &e) {
            EXPECT_EQ(e.Message().toStdString(), "KXMMain:3:3: Undeclared identifier: 'Foo'");
            EXPECT_EQ(e.Line(), 3);
            EXPECT_EQ(e.Column(), 3);
        }
    }
    // Setting a corrected source replaces the stored error, so the lookup succeeds.
    engine.setSource(QStringLiteral("procedure OnCreate;\nbegin\nend;"), QStringLiteral("KXMMain"));
    EXPECT_TRUE(engine.routineExists(QStringLiteral("OnCreate")));
}

TEST(KxsEngine, VarParametersOfCalledRoutinesTakeValuesAndLeaveTheCallersArgumentsAlone)
{
    kxs::Engine engine;
    engine.setSource(
        QStringLiteral("function Bump(var N: Integer): Integer;\nbegin\n  N := N + 1;\n  Result := N;\nend;"),
        QStringLiteral("main"));
    // The host passes a plain value to a var parameter. The routine increments its own copy to 42
    // and returns it, and no caller variable exists to receive the write.
    EXPECT_EQ(engine.call(QStringLiteral("Bump"), {Value(41)}).toInt(), 42);
}

// A host object with properties, an indexed property, a method with a by-reference
// parameter and an event, as the script host registers its classes.
struct Widget
{
    QString Caption;
    bool Visible = false;
    QStringList Items;
    // Holds whatever script handler was assigned to the event; Click reads it and invokes it.
    Value OnClick;
};

class WidgetInstance : public kxs::Instance
{
public:
    explicit WidgetInstance(std::shared_ptr<Widget> w) : W(std::move(w)) {}
    // alive() turns false once the last shared_ptr to the Widget is released, and scripts then see
    // the object as freed.
    bool alive() const override { return !W.expired(); }
    // Gives the Widget's address while it lives and null afterwards, because lock() on an expired
    // weak_ptr yields an empty shared_ptr.
    const void *identity() const override { return W.lock().get(); }
    std::shared_ptr<Widget> get() const { return W.lock(); }
    // A weak_ptr, so the engine's wrapper never keeps the widget alive; the test owns it through
    // its shared_ptr.
    std::weak_ptr<Widget> W;
};

kxs::ScriptClass *defineWidget(kxs::Engine &engine)
{
    using kxs::Instance;
    using kxs::Runtime;
    // Every accessor below reaches the Widget through this cast, so any instance bound to TWidget
    // must be a WidgetInstance.
    auto w = [](Instance &self) { return static_cast<WidgetInstance &>(self).get(); };
    kxs::ScriptClass *cls = engine.host().defineClass(QStringLiteral("TWidget"));
    cls->addProperty(
        QStringLiteral("Caption"), [w](Runtime &, Instance &s, const ValueList &) { return Value(w(s)->Caption); },
        [w](Runtime &, Instance &s, const ValueList &, const Value &v) { w(s)->Caption = v.toString(); });
    cls->addProperty(
        QStringLiteral("Visible"), [w](Runtime &, Instance &s, const ValueList &) { return Value(w(s)->Visible); },
        [w](Runtime &, Instance &s, const ValueList &, const Value &v) { w(s)->Visible = v.toBool(); });
    // Items takes one index, read from i[0]. The getter uses QStringList::value, so an index past
    // the end reads an empty string instead of failing.
    cls->addProperty(
        QStringLiteral("Items"),
        [w](Runtime &, Instance &s, const ValueList &i) { return Value(w(s)->Items.value(int(i[0].toInt()))); },
        [w](Runtime &, Instance &s, const ValueList &i, const Value &v) {
            auto widget = w(s);
            // Writes past the end pad with empty strings. Writing index 1 into an empty list
            // appends twice (size 0 to 1, then 1 to 2) and then stores at position 1.
            while (widget->Items.size() <= i[0].toInt())
                widget->Items.append(QString());
            widget->Items[int(i[0].toInt())] = v.toString();
        },
        1);
    // Makes the bare indexer on an object mean Items, so MIExtraScript1[1] in the test below is
    // Items[1].
    cls->setDefaultProperty(QStringLiteral("Items"));
    kxs::PropertyInfo &onClick = cls->addProperty(
        QStringLiteral("OnClick"), [w](Runtime &, Instance &s, const ValueList &) { return w(s)->OnClick; },
        [w](Runtime &, Instance &s, const ValueList &, const Value &v) { w(s)->OnClick = v; });
    // Marked as an event, so assigning a parameterless procedure stores a reference to it instead
    // of calling it and assigning the result.
    onClick.IsEvent = true;
    // Takes no arguments. It runs whatever handler OnClick holds and passes one unassigned value
    // as the Sender.
    cls->addMethod(QStringLiteral("Click"), 0, 0, [w](Runtime &rt, Instance &s, ValueList &) {
        const Value handler = w(s)->OnClick;
        return rt.callMethod(handler, {Value()});
    });
    cls->addMethod(
           QStringLiteral("Measure"), 1, 1,
           [w](Runtime &, Instance &s, ValueList &a) {
               // Writes the caption length into the single argument. ByRef {0} on the returned
               // info carries that write back to the script's variable, so N becomes 6 for
               // 'Report'.
               a[0] = Value(std::int64_t(w(s)->Caption.size()));
               return Value(true);
           },
           true)
        .ByRef = {0};
    return cls;
}

TEST(KxsEngine, HostObjectsExposePropertiesMethodsAndEventsToScripts)
{
    kxs::Engine engine;
    kxs::ScriptClass *cls = defineWidget(engine);
    auto widget = std::make_shared<Widget>();
    // Registered under a name scripts use as a global object. The test keeps its own shared_ptr so
    // it can inspect the widget after the script runs.
    engine.host().addObject(QStringLiteral("MIExtraScript1"),
                            engine.wrap(*cls, std::make_unique<WidgetInstance>(widget)));
    // A host routine that takes no arguments; it appends to the caption so the test can see that
    // it ran.
    engine.host().defineRoutine(
        QStringLiteral("PrintReport"), 0, 0,
        [&](kxs::Runtime &, ValueList &) {
            widget->Caption += QStringLiteral("!printed");
            return Value();
        },
        false);
    engine.setSource(
        QStringLiteral(
            "var Clicks: Integer;\n"
            "procedure ItemClick(Sender: TObject);\nbegin\n  Clicks := Clicks + 1;\n  PrintReport;\nend;\n"
            "procedure OnCreate;\nvar N: Integer;\nbegin\n"
            "  MIExtraScript1.Caption := 'Report';\n  mIextrascript1.visible := True;\n"
            "  MIExtraScript1[1] := 'second';\n  MIExtraScript1.Items[0] := 'first';\n"
            "  MIExtraScript1.OnClick := ItemClick;\n"
            "  if MIExtraScript1.Measure(N) then MIExtraScript1.Caption := MIExtraScript1.Caption + IntToStr(N);\n"
            "  with MIExtraScript1 do Caption := Caption + '.';\n"
            "end;\n"
            "procedure Tick;\nbegin\n  Clicks := Clicks + 10;\nend;\n"
            "function ClickCount: Integer;\nbegin\n  MIExtraScript1.Click;\n"
            "  MIExtraScript1.OnClick := Tick;\n  MIExtraScript1.Click;\n  Result := Clicks;\nend;\n"),
        QStringLiteral("main"));
    // Trace of OnCreate: Caption becomes 'Report' and Visible true. [1] pads Items to ('',
    // 'second') and Items[0] fills 'first'. Measure sets N to 6, making Caption 'Report6', and the
    // with block appends '.'.
    engine.call(QStringLiteral("OnCreate"));
    EXPECT_EQ(widget->Caption.toStdString(), "Report6.");
    EXPECT_TRUE(widget->Visible);
    EXPECT_EQ(widget->Items, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The event property now holds ItemClick as a method value rather than the result of calling
    // it.
    ASSERT_EQ(widget->OnClick.type(), kxs::VType::Method);
    // The host fires the event; the handler runs with the script's globals.
    engine.callMethod(widget->OnClick, {Value::nil()});
    // The handler ran once: Clicks is 1 and PrintReport appended to the caption. ClickCount then
    // fires ItemClick again (Clicks 2), switches OnClick to Tick and fires it, adding 10 for a
    // total of 12.
    EXPECT_EQ(widget->Caption.toStdString(), "Report6.!printed");
    // A parameterless procedure assigned to an event property is a reference, not a call.
    EXPECT_EQ(engine.call(QStringLiteral("ClickCount")).toInt(), 12);
}

TEST(KxsEngine, HostObjectsCannotBeFreedAndADeletedOneGivesAScriptError)
{
    kxs::Engine engine;
    kxs::ScriptClass *cls = defineWidget(engine);
    auto widget = std::make_shared<Widget>();
    engine.host().addObject(QStringLiteral("Btn"), engine.wrap(*cls, std::make_unique<WidgetInstance>(widget)));
    engine.setSource(QStringLiteral("procedure Kill;\nbegin\n  Btn.Free;\nend;\n"
                                    "procedure Touch;\nbegin\n  Btn.Caption := 'x';\nend;\n"),
                     QStringLiteral("main"));
    // Free on a host object raises a ScriptError at the Free member, column 7 of '  Btn.Free;'.
    try {
        engine.call(QStringLiteral("Kill"));
        ADD_FAILURE() << "Free of a host object ran";
    } catch (const kxs::ScriptError &e) {
        EXPECT_EQ(e.Message().toStdString(), "main:3:7: TWidget belongs to the program and cannot be freed");
    }
    // Dropping the only shared_ptr expires the wrapper's weak_ptr, so alive() returns false on the
    // next access.
    widget.reset(); // the native object goes away
    try {
        engine.call(QStringLiteral("Touch"));
        ADD_FAILURE() << "a deleted object was used";
    } catch (const kxs::ScriptError &e) {
        EXPECT_EQ(e.Message().toStdString(), "main:7:7: object has been freed");
    }
    // A new object under the same name replaces the dead entry for compiled scripts too.
    auto second = std::make_shared<Widget>();
    engine.host().addObject(QStringLiteral("Btn"), engine.wrap(*cls, std::make_unique<WidgetInstance>(second)));
    // Touch finds Btn again by name, so it writes to the second widget without a recompile.
    engine.call(QStringLiteral("Touch"));
    EXPECT_EQ(second->Caption.toStdString(), "x");
}

TEST(KxsEngine, HostRecordsHaveValueSemantics)
{
    kxs::Engine engine;
    const kxs::TypeInfo *integer = kxs::types::integer();
    // TRect and its four Integer fields come from the host, not from a type declaration in the
    // script.
    engine.host().defineRecord(QStringLiteral("TRect"), {{QStringLiteral("Left"), integer},
                                                         {QStringLiteral("Top"), integer},
                                                         {QStringLiteral("Right"), integer},
                                                         {QStringLiteral("Bottom"), integer}});
    engine.setSource(QStringLiteral("function Width: Integer;\nvar A, B: TRect;\nbegin\n"
                                    "  A.Left := 10; A.Right := 50;\n  B := A;\n  B.Right := 20;\n"
                                    "  Result := (A.Right - A.Left) * 1000 + (B.Right - B.Left);\nend;"),
                     QStringLiteral("main"));
    // B := A copies the record. A keeps Left 10 and Right 50 (width 40) while B's Right becomes 20
    // (width 10), so 40 * 1000 + 10 = 40010. Shared storage would give 10010 instead.
    EXPECT_EQ(engine.call(QStringLiteral("Width")).toInt(), 40010);
}

TEST(KxsEngine, ScriptDeclarationsShadowHostNames)
{
    kxs::Engine engine;
    // The host declares Limit and Greet first, but the script's own const and function with the
    // same names win, so Probe returns 'script' + '5' rather than 'host1'.
    engine.host().defineConstant(QStringLiteral("Limit"), Value(1));
    engine.host().defineRoutine(QStringLiteral("Greet"), 0, 0,
                                [](kxs::Runtime &, ValueList &) { return Value(u"host"); });
    engine.setSource(QStringLiteral("const Limit = 5;\nfunction Greet: string;\nbegin\n  Result := 'script';\nend;\n"
                                    "function Probe: string;\nbegin\n  Result := Greet + IntToStr(Limit);\nend;"),
                     QStringLiteral("main"));
    EXPECT_EQ(str(engine.call(QStringLiteral("Probe"))), "script5");
}

TEST(KxsEngine, UnitsAreFoundOnTheSearchPathWithoutRegardToCaseAndUsesIsPerModule)
{
    kxtest::TempDir dir;
    // The file name is lowercase while the script writes HELPERS. The initialization section sets
    // Calls to 100, and Calls * 0 keeps that count out of the result.
    dir.write(QStringLiteral("first/helpers.pas"),
              "unit Helpers;\ninterface\nfunction Twice(N: Integer): Integer;\nimplementation\n"
              "var Calls: Integer;\nfunction Twice(N: Integer): Integer;\nbegin\n  Calls := Calls + 1;\n"
              "  Result := 2 * N + Calls * 0;\nend;\ninitialization\n  Calls := 100;\nend.\n");
    // A second Helpers without Twice sits later on the path. Picking this one would leave Twice
    // undeclared, so the 42 shows the first directory wins.
    dir.write(QStringLiteral("second/Helpers.pas"), "unit Helpers;\ninterface\nimplementation\nend.\n");
    dir.write(QStringLiteral("first/NeedsLang.pas"),
              "unit NeedsLang;\ninterface\nfunction OkId: Integer;\nimplementation\n"
              "function OkId: Integer;\nbegin\n  Result := txtOK;\nend;\nend.\n");
    dir.write(QStringLiteral("first/A.pas"), "unit A;\ninterface\nuses B;\nimplementation\nend.\n");
    dir.write(QStringLiteral("first/B.pas"), "unit B;\ninterface\nuses A;\nimplementation\nend.\n");
    dir.write(QStringLiteral("first/Form1.pas"), "unit Form1;\ninterface\nimplementation\nend.\n");
    dir.write(QStringLiteral("first/Form1.dfm"), "object Form1: TForm1\nend\n");

    // Registers the script libraries before the engine is built. No LangLib file is written to the
    // directory, yet the uses clauses below name LangLib.
    kxs::RegisterScriptLibraries();
    kxs::Engine engine;
    // Directories are searched in the order given.
    engine.setSearchPath({dir.file(QStringLiteral("first")), dir.file(QStringLiteral("second"))});
    engine.setSource(QStringLiteral("uses HELPERS;\nfunction Run: Integer;\nbegin\n  Result := Twice(21);\nend;"),
                     QStringLiteral("main"));
    EXPECT_EQ(engine.call(QStringLiteral("Run")).toInt(), 42);

    // Returns the compile error message, or "compiled" when the source compiles. Each call
    // replaces the engine's source.
    auto compileError = [&](const char *source) {
        engine.setSource(QString::fromUtf8(source), QStringLiteral("main"));
        try {
            engine.compile();
        } catch (const kxs::ScriptError &e) {
            return e.Message().toStdString();
        }
        return std::string("compiled");
    };
    // txtOK belongs to LangLib: a unit that does not name it cannot see it.
    EXPECT_EQ(
        compileError("uses LangLib, NeedsLang;\nbegin end."),
        (dir.file(QStringLiteral("first/NeedsLang.pas")) + QStringLiteral(":7:13: Undeclared identifier: 'txtOK'"))
            .toStdString());
    // A uses B and B uses A. The error is reported in B.pas at the A of its uses clause, column 6.
    EXPECT_EQ(compileError("uses A;\nbegin end."),
              (dir.file(QStringLiteral("first/B.pas")) + QStringLiteral(":3:6: Circular unit reference to 'A'"))
                  .toStdString());
    // Form1.pas itself is a valid unit; it is refused because a .dfm file sits beside it.
    EXPECT_EQ(compileError("uses Form1;\nbegin end."), "main:1:6: form units (.dfm) are not supported: 'Form1'");
    // An in clause naming a file is refused at column 14, where 'in' begins after 'uses Helpers '.
    EXPECT_EQ(compileError("uses Helpers in 'x.pas';\nbegin end."),
              "main:1:14: 'uses Helpers in ...' is not supported: units are found on the search path");
}

TEST(KxsEngine, SourceFilesAreReadWithEncodingDetection)
{
    kxtest::TempDir dir;
    // Windows-1252 "é" (0xE9) and CR LF line ends.
    const QString path =
        dir.write(QStringLiteral("KXMMain"), "function Name: string;\r\nbegin\r\n  Result := 'caf\xE9';\r\nend;\r\n");
    kxs::Engine engine;
    // Reads the file and makes it the engine's source; the name KXMMain has no extension.
    engine.loadFile(path);
    EXPECT_EQ(engine.call(QStringLiteral("Name")).toString(), QString::fromUtf8("café"));
    const QString utf8 =
        dir.write(QStringLiteral("u.pas"), "\xEF\xBB\xBF"
                                           "function Name: string;\nbegin\n  Result := 'caf\xC3\xA9';\nend;\n");
    // This file starts with the UTF-8 byte order mark, so the two-byte é decodes to one character.
    // Loading it replaces the earlier source and its Name.
    engine.loadFile(utf8);
    EXPECT_EQ(engine.call(QStringLiteral("Name")).toString(), QString::fromUtf8("café"));
}

TEST(KxsEngine, NativeRoutinesWriteByReferenceArgumentsBack)
{
    kxs::Engine engine;
    kxs::NativeRoutine &next =
        engine.host().defineRoutine(QStringLiteral("GetNextToken"), 2, 3, [](kxs::Runtime &, ValueList &a) {
            QString s = a[0].toString();
            const qsizetype p = s.indexOf(a[1].toString());
            const QString token = p < 0 ? s : s.left(p);
            a[0] = Value(p < 0 ? QString() : s.mid(p + 1));
            return Value(token);
        });
    // Without this, the change to a[0] would stay inside the call and S would keep '12;34'.
    next.ByRef = {0};
    engine.setSource(QStringLiteral("function Run: string;\nvar S, T: string;\nvar L: TStringList;\nbegin\n"
                                    "  S := '12;34';\n  T := GetNextToken(S, ';');\n"
                                    "  L := TStringList.Create;\n  L.Add('a;b');\n  T := T + '|' + "
                                    "GetNextToken(L.Strings[0], ';') + '|' + L[0];\n"
                                    "  L.Free;\n  Result := T + '|' + S;\nend;"),
                     QStringLiteral("main"));
    // Trace: S '12;34' gives T '12' and leaves S '34'. L.Strings[0] 'a;b' gives 'a' and is written
    // back as 'b', which L[0] then reads. The result is '12|a|b|34'.
    EXPECT_EQ(str(engine.call(QStringLiteral("Run"))), "12|a|b|34");
}

// Records each text a script asks to show and answers every dialog without user input.
class QueuedUi : public kxs::ScriptUi
{
public:
    QStringList Shown;
    void showMessage(const QString &text) override { Shown.append(text); }
    int messageDlg(const QString &text, kxs::MsgDlgType, unsigned buttons) override
    {
        // The button set arrives as a number; [mbYes, mbNo] shows up as 3 in the test below.
        Shown.append(text + QStringLiteral("/") + QString::number(buttons));
        // The script compares the answer with mrYes, so this value takes the branch that calls
        // InputQuery.
        return 6; // mrYes
    }
    bool inputQuery(const QString &, const QString &, QString &value) override
    {
        // Appends to the text passed in, so the script gets back its own value plus '+typed'.
        value += QStringLiteral("+typed");
        return true;
    }
};

TEST(KxsEngine, DialogsGoThroughTheHostsInterface)
{
    kxs::Engine engine;
    QueuedUi ui;
    engine.setUi(&ui);
    engine.setSource(QStringLiteral("function Ask: string;\nvar V: string;\nbegin\n"
                                    "  ShowMessage('hello');\n  V := 'x';\n"
                                    "  if MessageDlg('sure?', mtConfirmation, [mbYes, mbNo], 0) = mrYes then\n"
                                    "    if InputQuery('c', 'p', V) then Result := V + InputBox('c', 'p', 'd');\nend;"),
                     QStringLiteral("main"));
    // InputQuery turns V 'x' into 'x+typed', and InputBox with default 'd' yields 'd+typed'.
    // Joined, they give 'x+typedd+typed'.
    EXPECT_EQ(str(engine.call(QStringLiteral("Ask"))), "x+typedd+typed");
    // Only ShowMessage and MessageDlg record text; the input dialogs leave Shown alone.
    EXPECT_EQ(ui.Shown, (QStringList{QStringLiteral("hello"), QStringLiteral("sure?/3")}));
}

TEST(KxsEngine, ShouldLevelLanguageFeaturesWork)
{
    const QString out = kxstest::Run(QStringLiteral("program P;\n"
                                                    "type TPair = record Key: string; Value: Integer; end;\n"
                                                    "const Words: array[0..2] of string = ('a', 'bb', 'ccc');\n"
                                                    "var L: TStringList; S: string; W: string; P: TPair; N: Integer;\n"
                                                    "begin\n"
                                                    "  L := TStringList.Create;\n  L.CommaText := 'x,y,z';\n"
                                                    "  for S in L do W := W + S;\n"
                                                    "  for S in Words do N := N + Length(S);\n"
                                                    "  with P do begin Key := 'k'; Value := 7; end;\n"
                                                    "  with L do begin Add('w'); W := W + IntToStr(Count); end;\n"
                                                    "  WriteLn(W, ' ', N, ' ', P.Key, P.Value);\n"
                                                    "  L.Free;\n"
                                                    "end."));
    // The for-in over L joins 'xyz'. The constant array's lengths sum to 1 + 2 + 3 = 6. The with
    // on P sets Key 'k' and Value 7, and after Add the list Count is 4, making W 'xyz4'.
    EXPECT_EQ(out.toStdString(), "xyz4 6 k7\n");
}

TEST(KxsEngine, ObjectsAScriptLeavesBehindAreDeletedWithTheEngine)
{
    // A list holding itself in Objects[] is a cycle of references; the engine's end breaks it
    // (the sanitizer build reports a leak otherwise).
    kxs::Engine engine;
    // So do arrays holding themselves, directly or through a record.
    engine.setSource(
        QStringLiteral(
            "type TBox = record Content: Variant; end;\n"
            "var Keep: TStringList;\nprocedure Run;\nvar L: TStringList; A: array of Variant; B: TBox;\nbegin\n"
            "  L := TStringList.Create;\n  L.AddObject('self', L);\n  Keep := TStringList.Create;\n"
            "  SetLength(A, 2);\n  A[0] := A;\n  B.Content := A;\n  A[1] := B;\nend;"),
        QStringLiteral("main"));
    // Run leaves L holding itself, Keep in a global, and A and B referring to each other; the
    // script frees none of them.
    engine.call(QStringLiteral("Run"));
    // Nothing is asserted here: the check is the leak report of a sanitizer build when the engine
    // is destroyed.
    SUCCEED();
}

} // namespace
