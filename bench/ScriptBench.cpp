// The script engine's speed, each workload three ways in one run: interpreted by the
// engine, compiled by Free Pascal (-Mdelphi -O2; the program times itself with a
// microsecond clock, so process start is not counted) and as plain C++. Plus the
// host's two hot paths: compiling a 5,000-line script and calling a routine by name.
// BM_RatioToFreePascal gives the engine's time as a multiple of Free Pascal's, measured
// side by side in alternating rounds (the figure to compare on a shared machine).
#include "BenchSupport.h"
#include "script/engine/KxsEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace {

using kxbench::scaled;

// Pairs a workload's name with its script source.
struct Workload
{
    const char *Name;
    QString Source; // declares "function Workload: Int64;"
};

// Sums 1 to n into an Int64. For n = 10,000,000 the sum is 50,000,005,000,000, which is too large
// for the Integer loop variable's type.
QString loopSource(long long n)
{
    return QStringLiteral("function Workload: Int64;\nvar I: Integer; N: Int64;\nbegin\n  N := 0;\n"
                          "  for I := 1 to %1 do N := N + I;\n  Result := N;\nend;\n")
        .arg(n);
}

// Appends one character n times, so the result equals n.
QString stringSource(long long n)
{
    return QStringLiteral("function Workload: Int64;\nvar I: Integer; S: string;\nbegin\n  S := '';\n"
                          "  for I := 1 to %1 do S := S + 'x';\n  Result := Length(S);\nend;\n")
        .arg(n);
}

// Calls Add n times, so each call adds 1 and the result equals n.
QString callSource(long long n)
{
    return QStringLiteral("function Add(A, B: Integer): Integer;\nbegin\n  Result := A + B;\nend;\n"
                          "function Workload: Int64;\nvar I, N: Integer;\nbegin\n  N := 0;\n"
                          "  for I := 1 to %1 do N := Add(N, 1);\n  Result := N;\nend;\n")
        .arg(n);
}

// Fills a list from a linear congruential sequence modulo 2^31 and then sorts it. Because the seed
// stays below 2^31, seed * 1103515245 stays below 2^62 and fits in Int64.
QString sortSource(long long n)
{
    return QStringLiteral(
               "function Workload: Int64;\nvar I: Integer; Seed: Int64; L: TStringList;\nbegin\n"
               "  L := TStringList.Create;\n  Seed := 12345;\n  for I := 1 to %1 do\n  begin\n"
               "    Seed := (Seed * 1103515245 + 12345) mod 2147483648;\n"
               "    L.Add('line ' + IntToStr(Seed));\n  end;\n  L.Sort;\n  Result := L.Count;\n  L.Free;\nend;\n")
        .arg(n);
}

// A text built in one statement per number, as scripts write lists: 18,000 numbers
// make 97k characters, 66,700 make 389k, 127,000 make 778k.
QString chainedSource(long long n)
{
    // The result is the final length of the text.
    return QStringLiteral("function Workload: Int64;\nvar I: Integer; S: string;\nbegin\n  S := '';\n"
                          "  for I := 1 to %1 do S := S + IntToStr(I) + ',';\n  Result := Length(S);\nend;\n")
        .arg(n);
}

// Kinds 0 to 6 match the entries of kKindNames. Any kind above 5 takes the 127,000-number
// workload.
QString workloadSource(int kind)
{
    switch (kind) {
    case 0: return loopSource(scaled(10'000'000, 1000));
    case 1: return stringSource(scaled(100'000, 100));
    case 2: return callSource(scaled(1'000'000, 100));
    case 3: return sortSource(scaled(100'000, 100));
    case 4: return chainedSource(scaled(18'000, 100));
    case 5: return chainedSource(scaled(66'700, 100));
    default: return chainedSource(scaled(127'000, 100));
    }
}

// The order must match the cases of workloadSource and BM_Cpp, because each label is looked up by
// the benchmark's range value.
const char *kKindNames[] = {"Loop10MAdditions", "Append100kStrings", "Call1MFunctions", "Sort100kLines",
                            "Chained97kChars",  "Chained389kChars",  "Chained778kChars"};

// --- the engine ---------------------------------------------------------------------------

void BM_Engine(benchmark::State &state)
{
    kxs::Engine engine;
    engine.setSource(workloadSource(int(state.range(0))), QStringLiteral("bench.pas"));
    // The script is compiled once outside the loop, so the timing covers only the calls.
    engine.compile();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.call(QStringLiteral("Workload")).toInt());
    state.SetLabel(kKindNames[state.range(0)]);
}
// DenseRange(0, 6) runs each of the seven workloads.
BENCHMARK(BM_Engine)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// --- Free Pascal ------------------------------------------------------------------------------

// Compiles each workload once per run; empty path when fpc is missing or fails.
QString fpcProgram(int kind)
{
    // Both statics last for the whole process, so each kind is compiled at most once. A failed
    // build is cached as an empty path and is not attempted again.
    static QTemporaryDir dir;
    static std::map<int, QString> built;
    auto it = built.find(kind);
    if (it != built.end())
        return it->second;
    QString path;
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (!fpc.isEmpty() && dir.isValid()) {
        // The program wraps Workload with a microsecond clock. It prints the elapsed microseconds,
        // a space and then the result.
        const QString source =
            QStringLiteral("program Bench;\nuses SysUtils, Classes, BaseUnix, Unix;\n") + workloadSource(kind)
            + QStringLiteral("function MicroNow: Int64;\nvar T: TTimeVal;\nbegin\n  fpGetTimeOfDay(@T, nil);\n"
                             "  Result := Int64(T.tv_sec) * 1000000 + T.tv_usec;\nend;\n"
                             "var T0: Int64; R: Int64;\nbegin\n  T0 := MicroNow;\n  R := Workload;\n"
                             "  WriteLn(MicroNow - T0, ' ', R);\nend.\n");
        // Each kind gets its own file name, so builds for different kinds do not overwrite one
        // another. The executable path used below is this file name without its extension, placed
        // in the folder given by -FE.
        const QString pas = dir.filePath(QStringLiteral("bench%1.pas").arg(kind));
        QFile f(pas);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(source.toUtf8());
            f.close();
            QProcess p;
            p.start(fpc, {QStringLiteral("-Mdelphi"), QStringLiteral("-O2"), QStringLiteral("-FE") + dir.path(), pas});
            // A build is treated as failed if it times out after 120 s or exits with a non-zero
            // code; the path then stays empty.
            if (p.waitForFinished(120000) && p.exitCode() == 0)
                path = dir.filePath(QStringLiteral("bench%1").arg(kind));
        }
    }
    built.emplace(kind, path);
    return path;
}

// One run of the compiled workload, in seconds as the program measured itself; < 0 on failure.
double runFreePascal(const QString &program)
{
    QProcess p;
    p.start(program, {});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // Only the first field, the microseconds, is used. For example, "812345 50000005000000" gives
    // 0.812345 s.
    return double(out.section(u' ', 0, 0).toLongLong()) / 1e6;
}

void BM_FreePascal(benchmark::State &state)
{
    if (kxbench::smokeRun()) {
        state.SkipWithError("not in smoke runs");
        return;
    }
    const QString program = fpcProgram(int(state.range(0)));
    if (program.isEmpty()) {
        state.SkipWithError("fpc not available");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(runFreePascal(program));
    state.SetLabel(kKindNames[state.range(0)]);
}
BENCHMARK(BM_FreePascal)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond);

using kxbench::Median;

// The engine against Free Pascal on one workload: rounds of one run each, the order
// alternating, as the median and range of the rounds' ratios engine / Free Pascal.
void BM_RatioToFreePascal(benchmark::State &state)
{
    if (kxbench::smokeRun()) {
        state.SkipWithError("not in smoke runs");
        return;
    }
    const int kind = int(state.range(0));
    const QString program = fpcProgram(kind);
    if (program.isEmpty()) {
        state.SkipWithError("fpc not available");
        return;
    }
    kxs::Engine engine;
    engine.setSource(workloadSource(kind), QStringLiteral("bench.pas"));
    engine.compile();
    // Returns the wall time of one engine call, in seconds.
    const auto runEngine = [&engine] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.call(QStringLiteral("Workload")).toInt());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // These two runs are discarded.
    runEngine(); // both once before the rounds: caches, the program's pages
    runFreePascal(program);
    std::vector<double> engineTimes, fpcTimes, ratios;
    for (auto _ : state) {
        // There are nine rounds per iteration. Even rounds run the engine first and odd rounds run
        // Free Pascal first, giving five rounds of one order and four of the other.
        for (int round = 0; round < 9; ++round) {
            double e = 0, p = 0;
            if (round % 2 == 0) {
                e = runEngine();
                p = runFreePascal(program);
            } else {
                p = runFreePascal(program);
                e = runEngine();
            }
            // A round is dropped when Free Pascal failed or measured zero, so the ratio never
            // divides by zero. The "rounds" counter shows how many rounds were kept.
            if (p <= 0)
                continue;
            engineTimes.push_back(e * 1000);
            fpcTimes.push_back(p * 1000);
            ratios.push_back(e / p);
        }
    }
    state.counters["rounds"] = double(ratios.size());
    state.counters["engine_ms"] = Median(engineTimes);
    state.counters["fpc_ms"] = Median(fpcTimes);
    kxbench::ReportSpread(state, "ratio", ratios);
    state.SetLabel(kKindNames[kind]);
}
// Iterations(1) means each listed kind runs exactly nine rounds.
BENCHMARK(BM_RatioToFreePascal)->Arg(0)->Arg(2)->Arg(4)->Arg(5)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- plain C++ ------------------------------------------------------------------------------

[[gnu::noinline]] int addInts(int a, int b) { return a + b; }

void BM_Cpp(benchmark::State &state)
{
    const int kind = int(state.range(0));
    // These counts mirror the arguments in workloadSource. The number count depends on the kind: 4
    // gives 18,000, 5 gives 66,700, and any other kind gives 127,000.
    const long long loops = scaled(10'000'000, 1000), appends = scaled(100'000, 100), calls = scaled(1'000'000, 100),
                    lines = scaled(100'000, 100),
                    numbers = kind == 4 ? scaled(18'000, 100) : kind == 5 ? scaled(66'700, 100) : scaled(127'000, 100);
    for (auto _ : state) {
        switch (kind) {
        case 0: {
            std::int64_t n = 0;
            for (std::int64_t i = 1; i <= loops; ++i) {
                n += i;
                // Calling DoNotOptimize on each step keeps the compiler from reducing the loop to
                // a closed-form sum.
                benchmark::DoNotOptimize(n);
            }
            break;
        }
        case 1: {
            QString s;
            for (long long i = 0; i < appends; ++i)
                s += u'x';
            benchmark::DoNotOptimize(s.size());
            break;
        }
        case 2: {
            int n = 0;
            for (long long i = 0; i < calls; ++i)
                n = addInts(n, 1);
            benchmark::DoNotOptimize(n);
            break;
        }
        case 3: {
            QStringList l;
            std::int64_t seed = 12345;
            for (long long i = 0; i < lines; ++i) {
                // This is the same sequence as sortSource. The LL literal keeps the modulus in
                // 64-bit arithmetic.
                seed = (seed * 1103515245 + 12345) % 2147483648LL;
                l.append(QStringLiteral("line ") + QString::number(seed));
            }
            std::sort(l.begin(), l.end(),
                      [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            benchmark::DoNotOptimize(l.size());
            break;
        }
        // Kinds 4 to 6 land here, with the number count chosen above.
        default: {
            QString s;
            for (long long i = 1; i <= numbers; ++i)
                s += QString::number(i) + u',';
            benchmark::DoNotOptimize(s.size());
        }
        }
    }
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_Cpp)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// --- the host's paths ----------------------------------------------------------------------

QString bigScript(int lines)
{
    // The text starts with one line declaring Total, and each routine adds 13 lines. For 5,000
    // lines that gives 385 routines and 5,006 lines in total, since the loop stops only once the
    // count reaches the target.
    QString s = QStringLiteral("var Total: Integer;\n");
    int n = 1;
    for (int r = 0; n < lines; ++r) {
        s += QStringLiteral(
                 "function Routine%1(A: Integer; const S: string): Integer;\n"
                 "var I, K: Integer;\nbegin\n  K := 0;\n  for I := 1 to A do\n"
                 "    if (I mod 3 = 0) or (Length(S) > I) then K := K + I * 2 else K := K - 1;\n"
                 "  case K of\n    0..9: Total := Total + 1;\n  else\n    Total := Total + Length(IntToStr(K));\n"
                 "  end;\n  Result := K;\nend;\n")
                 .arg(r);
        n += 13;
    }
    return s;
}

void BM_Compile5000Lines(benchmark::State &state)
{
    const QString source = bigScript(int(scaled(5000, 100)));
    kxs::Engine engine;
    for (auto _ : state) {
        // The source is set and compiled again on each iteration, so each iteration measures a
        // full compile on the same engine.
        engine.setSource(source, QStringLiteral("big.pas"));
        engine.compile();
    }
    // The label counts newlines, so a target of 5,000 lines reports 5,006.
    state.SetLabel(QStringLiteral("%1 lines").arg(source.count(u'\n')).toStdString());
}
BENCHMARK(BM_Compile5000Lines)->Unit(benchmark::kMillisecond);

void BM_CallByNameTwoArguments(benchmark::State &state)
{
    kxs::Engine engine;
    engine.setSource(QStringLiteral("var Calls: Integer;\nprocedure OnNewFile(TimerEnabled: Boolean; Count: Integer);\n"
                                    "begin\n  Calls := Calls + Count;\nend;\n"),
                     QStringLiteral("KXMMain"));
    engine.compile();
    // Each call looks up OnNewFile by name and passes two kxs::Value arguments. Calls grows by 1
    // on every call.
    for (auto _ : state)
        engine.call(QStringLiteral("OnNewFile"), {kxs::Value(false), kxs::Value(1)});
}
BENCHMARK(BM_CallByNameTwoArguments)->Unit(benchmark::kMicrosecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QCoreApplication)
