// The script host's bridge between scripts and Qt objects, on a small window and an
// object described by its meta-object: members in any letter case, properties that
// are objects, enumerations, by-reference arguments, freed objects and who owns
// what a script creates.
#include "script/host/ZelScripter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

// A gauge of a station: a class scripts only reach through a property.
class TGauge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Serial READ Serial WRITE SetSerial)

public:
    using QObject::QObject;
    // The serial starts as "G-17", the value the first property case reads before any script
    // writes it.
    QString Serial() const { return m_serial; }
    void SetSerial(const QString &serial) { m_serial = serial; }

private:
    QString m_serial = QStringLiteral("G-17");
};

// The object the fixture registers as "Station". Its properties cover text, object-typed, nil and
// enumerated values, and its invokables cover an argument, no arguments and two by-reference
// arguments.
class TStation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString StationName READ StationName WRITE SetStationName)
    Q_PROPERTY(TGauge *Gauge READ Gauge)
    Q_PROPERTY(TGauge *Spare READ Spare)
    Q_PROPERTY(TMode Mode READ Mode WRITE SetMode)

public:
    enum TMode { mdIdle, mdLive, mdService };
    Q_ENUM(TMode)

    explicit TStation(QObject *parent = nullptr) : QObject(parent), m_gauge(new TGauge(this)) {}
    QString StationName() const { return m_name; }
    void SetStationName(const QString &name) { m_name = name; }
    TGauge *Gauge() const { return m_gauge; }
    // Always nil, so scripts can compare it with nil and get the nil-reference error when reading
    // through it.
    TGauge *Spare() const { return nullptr; }
    TMode Mode() const { return m_mode; }
    void SetMode(TMode mode) { m_mode = mode; }

    Q_INVOKABLE int CountOf(const QString &prefix) const { return m_name.startsWith(prefix) ? int(m_name.size()) : 0; }
    Q_INVOKABLE void Reset() { m_name.clear(); }
    // The text before the first ";" as the token; the text keeps the rest.
    Q_INVOKABLE bool NextToken(QString &text, QString &token)
    {
        // "12;34;56" gives stop 2, token "12", text "34;56" and true; "7" gives token "7", an
        // empty text and false.
        const qsizetype stop = text.indexOf(u';');
        token = stop < 0 ? text : text.left(stop);
        text = stop < 0 ? QString() : text.mid(stop + 1);
        return stop >= 0;
    }

private:
    // A QPointer, so Gauge() gives null once the freed-object test deletes the gauge rather than
    // leaving a dangling pointer.
    QPointer<TGauge> m_gauge;
    QString m_name = QStringLiteral("Line 4");
    TMode m_mode = mdIdle;
};

namespace {

using kxs::Value;

// Each test gets a window "MainForm" with the children "BtnGo" and "LStatus", a scripter on that
// window, and the station added under the name "Station".
class ZelScripterTest : public ::testing::Test
{
protected:
    ZelScripterTest()
    {
        window.setObjectName(QStringLiteral("MainForm"));
        window.setWindowTitle(QStringLiteral("Station window"));
        button = new QPushButton(QStringLiteral("Go"), &window);
        button->setObjectName(QStringLiteral("BtnGo"));
        auto *label = new QLabel(QStringLiteral("idle"), &window);
        label->setObjectName(QStringLiteral("LStatus"));
        host = std::make_unique<TzelFormScripter>(&window);
        host->AddObject(QStringLiteral("Station"), &station);
    }

    // Runs `body` as the function Probe (after the declarations) and gives its result.
    std::string Eval(const QString &body, const QString &declarations = QString())
    {
        host->SetScriptSource(declarations + QStringLiteral("function Probe: string;\nbegin\n  ") + body
                                  + QStringLiteral("\nend;\n"),
                              QStringLiteral("probe.pas"));
        // The lowercase "probe" finds "Probe" because routine names ignore letter case.
        return host->ExecuteMethod(QStringLiteral("probe"), {}).toString().toStdString();
    }
    // The error `body` ends with: "file:line:column: message".
    std::string ErrorOf(const QString &body, const QString &declarations = QString())
    {
        try {
            // An unexpected success still yields a string, so the failing expectation shows what
            // the script returned.
            return "no error, result " + Eval(body, declarations);
        } catch (const kxs::ScriptError &e) {
            return e.what();
        }
    }

    QWidget window;
    // Owned by the window; the test that deletes it never uses it afterwards.
    QPushButton *button = nullptr;
    TStation station;
    // Declared last, so it is destroyed before the station and window it refers to, and reset()
    // can destroy it early.
    std::unique_ptr<TzelFormScripter> host;
};

// One script body for Probe and the text Probe must return.
struct Case
{
    const char *Body;
    const char *Result;
};

TEST_F(ZelScripterTest, MembersAndNamesAreFoundWithoutRegardToLetterCase)
{
    // The cases share one fixture and run in order: the second leaves the caption "Stop", checked
    // after the loop, and CountOf runs before RESET clears the name.
    const Case cases[] = {
        {"Result := btngo.CAPTION;", "Go"},
        {"BTNGO.caption := 'Stop'; Result := BtnGo.Caption;", "Stop"},
        {"Result := lstatus.Caption + '/' + SELF.caption;", "idle/Station window"},
        {"Result := station.stationNAME;", "Line 4"},
        {"Result := IntToStr(STATION.countof('Line')) + IntToStr(Station.CountOf('Gap'));", "60"},
        {"station.RESET; Result := '[' + Station.StationName + ']';", "[]"},
        {"Result := Self.FindComponent('lstatus').Name;", "LStatus"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.Body)), c.Result) << c.Body;
    EXPECT_EQ(button->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(host->ExistsScriptRoutine(QStringLiteral("PROBE")));
    // Column 21 is where "Nonsense" starts in "  Result := Station.Nonsense;": 2 spaces, "Result"
    // to column 8, ":=" at 10, "Station" at 13 to 19, the dot at 20.
    EXPECT_EQ(ErrorOf(QStringLiteral("Result := Station.Nonsense;")),
              "probe.pas:3:21: unknown member Nonsense of TStation");
}

TEST_F(ZelScripterTest, PropertiesOfObjectTypeAreObjectsOfTheirOwnClass)
{
    const QString declarations = QStringLiteral("var Kept: TGauge;\n");
    const Case cases[] = {
        {"Result := Station.Gauge.Serial + ' ' + Station.Gauge.ClassName;", "G-17 TGauge"},
        {"Station.Gauge.Serial := 'G-18'; Result := station.gauge.SERIAL;", "G-18"},
        {"Kept := Station.Gauge; Kept.Serial := 'G-19'; Result := BoolToStr(Kept = Station.Gauge, True);", "True"},
        {"Result := BoolToStr(Station.Spare = nil, True) + BoolToStr(Assigned(Station.Gauge), True);", "TrueTrue"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.Body), declarations), c.Result) << c.Body;
    EXPECT_EQ(station.Gauge()->Serial(), QStringLiteral("G-19"));
    // The error is at "Serial", column 27: "Station" ends at 19, "Spare" runs from 21 to 25 and
    // the dot is at 26.
    EXPECT_EQ(ErrorOf(QStringLiteral("Result := Station.Spare.Serial;")),
              "probe.pas:3:27: Access to a nil object reference");
}

TEST_F(ZelScripterTest, EnumerationsAreIntegerConstantsAndSetEnumeratedProperties)
{
    // The script gets the enumerators as their values in declaration order, 0, 1 and 2, under any
    // letter case.
    EXPECT_EQ(Eval(QStringLiteral("Result := IntToStr(mdIdle) + IntToStr(MDLIVE) + IntToStr(mdService);")), "012");
    EXPECT_EQ(Eval(QStringLiteral("Station.Mode := mdService; Result := IntToStr(Station.Mode);")), "2");
    EXPECT_EQ(station.Mode(), TStation::mdService);
    // The station keeps mdService from the previous script, so the condition holds and the mode
    // becomes mdLive.
    EXPECT_EQ(Eval(QStringLiteral(
                  "if Station.Mode = mdService then Station.Mode := mdLive; Result := IntToStr(Station.Mode);")),
              "1");
    EXPECT_EQ(station.Mode(), TStation::mdLive);
}

TEST_F(ZelScripterTest, ByReferenceArgumentsAreWrittenBackIntoTheScriptsVariables)
{
    // Both argument positions are marked by reference, so the swap inside the callback reaches the
    // script's S and T, giving "ba".
    host->DefineMethod(QStringLiteral("SwapTexts"), 2, 2,
                       [](kxs::ValueList &args) {
                           std::swap(args[0], args[1]);
                           return Value();
                       })
        .ByRef = {0, 1};
    const QString declarations = QStringLiteral("var S, T: string;\n");
    const Case cases[] = {
        {"S := 'a'; T := 'b'; SwapTexts(S, T); Result := S + T;", "ba"},
        {"S := '12;34;56'; Station.NextToken(S, T); Result := T + '|' + S;", "12|34;56"},
        {"S := '7'; Result := BoolToStr(Station.NextToken(S, T), True) + T + '|' + S;", "False7|"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.Body), declarations), c.Result) << c.Body;

    // A reference handed to a routine by the program passes its value; the program's
    // value stays as it was.
    host->SetScriptSource(
        QStringLiteral("function Twice(var N: Integer): Integer;\nbegin\n  N := N * 2;\n  Result := N;\nend;\n"),
        QStringLiteral("twice.pas"));
    Value n(std::int64_t(21));
    // The script doubles N and returns 42, but n keeps 21: the program's variable is not written
    // back.
    EXPECT_EQ(host->ExecuteMethod(QStringLiteral("Twice"), {Value::ref(&n, nullptr)}).toInt(), 42);
    EXPECT_EQ(n.toInt(), 21);
}

TEST_F(ZelScripterTest, AFreedObjectGivesItsMessageWithThePlace)
{
    // KeepThem stores the gauge and a new unowned button in globals, so they outlive the call.
    const QString keep = QStringLiteral("var Kept: TGauge; B: TButton;\nprocedure KeepThem;\nbegin\n"
                                        "  Kept := Station.Gauge;\n  B := TButton.Create(nil);\nend;\n");
    host->SetScriptSource(keep
                              + QStringLiteral("function Probe: string;\nbegin\n  Result := Kept.Serial;\nend;\n"
                                               "function Button: string;\nbegin\n  Result := BtnGo.Caption;\nend;\n"
                                               "procedure FreeIt;\nbegin\n  B.Free;\n  B.Caption := 'x';\nend;\n"),
                          QStringLiteral("probe.pas"));
    // It has to run before the deletes below so Kept and B hold live objects.
    host->ExecuteMethod(QStringLiteral("KeepThem"), {});
    delete station.Gauge();
    delete button;
    const struct
    {
        const char *Routine;
        const char *Error;
    } freed[] = {
        {"Probe", "probe.pas:9:18: object has been freed"},
        {"Button", "probe.pas:13:19: object has been freed"},
        {"FreeIt", "probe.pas:18:5: object has been freed"},
    };
    for (const auto &f : freed) {
        try {
            host->ExecuteMethod(QString::fromLatin1(f.Routine), {});
            // Reached only when the routine raised nothing.
            ADD_FAILURE() << f.Routine << ": no error";
        } catch (const kxs::ScriptError &e) {
            EXPECT_STREQ(e.what(), f.Error) << f.Routine;
        }
    }
}

// Objects a script creates with a nil owner have no parent, so they show up as top-level widgets.
// Gives the first button with that object name, or null.
QPushButton *TopLevelButton(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QPushButton *>(w); b && b->objectName() == name)
            return b;
    return nullptr;
}

TEST_F(ZelScripterTest, WhatAScriptCreatesWithoutAnOwnerIsItsOwnAndTheProgramsObjectsAreNot)
{
    host->SetScriptSource(
        QStringLiteral(
            "var Loose, Owned: TButton;\n"
            "procedure Make;\nbegin\n"
            "  Loose := TButton.Create(nil);\n  Loose.Name := 'Loose';\n"
            "  Owned := TButton.Create(Self);\n  Owned.Name := 'Owned';\nend;\n"
            "procedure FreeLoose;\nbegin\n  Loose.Free;\nend;\n"
            "procedure MakeAnother;\nbegin\n  Loose := TButton.Create(nil);\n  Loose.Name := 'Left';\nend;\n"),
        QStringLiteral("own.pas"));
    host->ExecuteMethod(QStringLiteral("Make"), {});
    QPointer<QPushButton> loose = TopLevelButton(QStringLiteral("Loose"));
    // Created with Self as owner, so it is a child of the window.
    QPointer<QPushButton> owned = window.findChild<QPushButton *>(QStringLiteral("Owned"));
    ASSERT_TRUE(loose);
    ASSERT_TRUE(owned);
    host->ExecuteMethod(QStringLiteral("FreeLoose"), {});
    // Free on a script-owned object deletes it at once, so the QPointer is already null.
    EXPECT_FALSE(loose) << "Free deletes what the script owns";
    // Overwrites Loose without freeing it, leaving "Left" for the host to delete.
    host->ExecuteMethod(QStringLiteral("MakeAnother"), {});
    QPointer<QPushButton> left = TopLevelButton(QStringLiteral("Left"));
    ASSERT_TRUE(left);

    // The window, its button, the registered station and a property's object all belong to the
    // program.
    for (const char *body : {"Self.Free;", "BtnGo.Free;", "Station.Free;", "Station.Gauge.Free;"}) {
        const std::string error = ErrorOf(QString::fromLatin1(body));
        EXPECT_NE(error.find("belongs to the program and cannot be freed"), std::string::npos) << body << ": " << error;
    }
    EXPECT_TRUE(button && station.Gauge());

    // Destroying the host deletes "Left", while "Owned" survives as the window's child.
    host.reset();
    EXPECT_FALSE(left) << "the host deletes what its script left behind";
    EXPECT_TRUE(owned) << "the window owns what was created with it as the owner";
}

TEST_F(ZelScripterTest, AScriptObjectFreedInItsOwnEventIsDeletedOnceTheEventIsOver)
{
    host->SetScriptSource(QStringLiteral("var B: TButton; Clicks: Integer;\n"
                                         "procedure Clicked(Sender: TObject);\nbegin\n  Inc(Clicks);\n  B.Free;\nend;\n"
                                         "procedure Make;\nbegin\n  B := TButton.Create(nil);\n  B.Name := 'OneShot';\n"
                                         "  B.OnClick := Clicked;\nend;\n"
                                         "function ClickCount: Integer;\nbegin\n  Result := Clicks;\nend;\n"),
                          QStringLiteral("click.pas"));
    host->ExecuteMethod(QStringLiteral("Make"), {});
    QPointer<QPushButton> oneShot = TopLevelButton(QStringLiteral("OneShot"));
    ASSERT_TRUE(oneShot);
    // Clicked runs from the button's own signal and frees B there.
    oneShot->click();
    EXPECT_EQ(host->ExecuteMethod(QStringLiteral("ClickCount"), {}).toInt(), 1);
    EXPECT_TRUE(oneShot) << "still there while its signal is delivered";
    // The button disappears only once deferred deletions are delivered, after the click has
    // returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oneShot);
}

} // namespace

#include "ZelScripterTest.moc"
