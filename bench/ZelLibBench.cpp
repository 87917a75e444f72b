// The ZelLib script library's number conversions against the engine's own: a script
// loop over 1,000,000 values calling StrToDouble, StrToFloat, SysFloatToStr and
// FloatToStr, beside the same loop that only picks the value, so the cost of one call
// (per_call, the loop's own cost included) can be set against the engine's.
#include "BenchSupport.h"
#include "script/engine/KxsEngine.h"
#include "script/libs/ScriptLibraries.h"

#include <QCoreApplication>

namespace {

using kxbench::scaled;

struct Loop
{
    const char *Name;
    const char *Statement; // the loop body; T holds texts, D numbers, I counts
};

const Loop kLoops[] = {
    {"pick text only", "S := T[I and 7];"},
    {"ZelLib StrToDouble(S, 2)", "X := StrToDouble(T[I and 7], 2);"},
    {"engine StrToFloat(S)", "X := StrToFloat(T[I and 7]);"},
    {"pick number only", "X := D[I and 7];"},
    {"ZelLib SysFloatToStr(X)", "S := SysFloatToStr(D[I and 7]);"},
    {"engine FloatToStr(X)", "S := FloatToStr(D[I and 7]);"},
};

QString source(const Loop &loop, long long n)
{
    return QStringLiteral("uses ZelLib;\n"
                          "function Workload: Integer;\n"
                          "var I: Integer; X: Double; S: string; T: array of string; D: array of Double;\n"
                          "begin\n"
                          "  SetLength(T, 8); SetLength(D, 8);\n"
                          "  T[0] := '1.25'; T[1] := '-0.5'; T[2] := '123.456'; T[3] := '7';\n"
                          "  T[4] := '0.001'; T[5] := '98765.4321'; T[6] := '-3.75'; T[7] := '42.0';\n"
                          "  for I := 0 to 7 do D[I] := StrToFloat(T[I]) / 3;\n"
                          "  for I := 1 to %1 do\n"
                          "    %2\n"
                          "  Result := Length(S) + Round(X);\n"
                          "end;\n")
        .arg(n)
        .arg(QString::fromLatin1(loop.Statement));
}

void BM_ScriptLoop(benchmark::State &state)
{
    const Loop &loop = kLoops[state.range(0)];
    const long long n = scaled(1000000, 100);
    kxs::RegisterScriptLibraries();
    kxs::Engine engine;
    engine.setSource(source(loop, n), QStringLiteral("bench.pas"));
    engine.compile();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.call(QStringLiteral("Workload")));
    state.SetLabel(loop.Name);
    state.counters["per_call"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptLoop)->DenseRange(0, int(std::size(kLoops)) - 1)->Unit(benchmark::kMillisecond);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QCoreApplication)
