// Throughput of the conversions that run for every field of every measurement file:
// splitting lines into fields, cutting single fields, and reading integers and
// numbers. Each iteration handles 1,000,000 fields (10 TAB-separated fields per line,
// shaped like measurement lines), so the reported time per iteration is the time
// for a million fields.
#include "BenchSupport.h"
#include "core/platform/KXLibConvert.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kFieldsPerLine = 10;
// Columns of a generated line: ID, characteristic, value, nominal, lower and upper
// limit, status bits, point name, deviation, sample number.
enum Column { cId, cChar, cValue, cNominal, cLower, cUpper, cStatus, cPoint, cDeviation, cSample };

QString number(std::mt19937 &random, double range, int decimals)
{
    std::uniform_real_distribution<double> value(-range, range);
    return KXLib::DoubleToStr(value(random), decimals, u'.');
}

// Lines of measurement data, made once: enough lines for a million fields.
const QStringList &measurementLines()
{
    static const QStringList lines = [] {
        const long long lineCount = kxbench::scaled(1'000'000 / kFieldsPerLine);
        const char *chars[] = {"Gap", "Flush", "Min Gap", "Max Flush"};
        std::mt19937 random(42);
        QStringList out;
        out.reserve(lineCount);
        for (long long i = 0; i < lineCount; ++i) {
            QStringList fields;
            fields << QString::number(i % 500 + 1) << chars[i % 4] << number(random, 5, 3) << "0.000"
                   << "-0.500"
                   << "0.500" << (i % 7 ? "$0020" : "$0100") << QStringLiteral("P_%1").arg(i % 97)
                   << number(random, 1, 3) << QString::number(i % 30);
            out << fields.join(u'\t');
        }
        return out;
    }();
    return lines;
}

void reportFields(benchmark::State &state, long long fieldsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * fieldsPerIteration);
    state.counters["fields"] = double(fieldsPerIteration);
}

// DelimitedStrToArray on every line, into one reused list.
void SplitLines(benchmark::State &state)
{
    const QStringList &lines = measurementLines();
    QStringList fields;
    for (auto _ : state) {
        for (const QString &line : lines) {
            KXLib::DelimitedStrToArray(line, u'\t', fields, false);
            benchmark::DoNotOptimize(fields.constData());
        }
    }
    reportFields(state, lines.size() * kFieldsPerLine);
}

// SubString for every field of every line (the index reader cuts single columns).
void SubStringEveryField(benchmark::State &state)
{
    const QStringList &lines = measurementLines();
    for (auto _ : state) {
        for (const QString &line : lines) {
            for (int column = 0; column < kFieldsPerLine; ++column)
                benchmark::DoNotOptimize(KXLib::SubString(line, column, u'\t'));
        }
    }
    reportFields(state, lines.size() * kFieldsPerLine);
}

// The fields of every line, split once, as a flat list of texts.
QStringList splitFields()
{
    QStringList all;
    QStringList fields;
    for (const QString &line : measurementLines()) {
        KXLib::DelimitedStrToArray(line, u'\t', fields, false);
        all << fields;
    }
    return all;
}

// StrToDouble on a million number texts.
void ReadNumbers(benchmark::State &state)
{
    const QStringList all = splitFields();
    QStringList numbers;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const int column = int(i % kFieldsPerLine);
        if (column == cValue || column == cNominal || column == cLower || column == cUpper || column == cDeviation)
            numbers << all[i];
    }
    while (numbers.size() < all.size())
        numbers << numbers.mid(0, all.size() - numbers.size());
    for (auto _ : state) {
        for (const QString &text : std::as_const(numbers))
            benchmark::DoNotOptimize(KXLib::StrToDouble(text, 3));
    }
    reportFields(state, numbers.size());
}

// StrToIntDef on a million integer texts, decimal and hexadecimal.
void ReadIntegers(benchmark::State &state)
{
    const QStringList all = splitFields();
    QStringList integers;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const int column = int(i % kFieldsPerLine);
        if (column == cId || column == cStatus || column == cSample)
            integers << all[i];
    }
    while (integers.size() < all.size())
        integers << integers.mid(0, all.size() - integers.size());
    for (auto _ : state) {
        for (const QString &text : std::as_const(integers))
            benchmark::DoNotOptimize(KXLib::StrToIntDef(text, 0));
    }
    reportFields(state, integers.size());
}

// What reading measurement lines costs: split each line, then read every field as
// its column needs (integers, numbers rounded to the characteristic's decimals, texts).
void SplitAndReadFields(benchmark::State &state)
{
    const QStringList &lines = measurementLines();
    QStringList fields;
    for (auto _ : state) {
        double sum = 0;
        int32_t bits = 0;
        for (const QString &line : lines) {
            KXLib::DelimitedStrToArray(line, u'\t', fields, false);
            bits ^= KXLib::StrToIntDef(fields[cId], 0) ^ KXLib::StrToIntDef(fields[cStatus], 0)
                    ^ KXLib::StrToIntDef(fields[cSample], 0);
            for (int column : {cValue, cNominal, cLower, cUpper, cDeviation})
                sum += KXLib::StrToDouble(fields[column], 3);
            benchmark::DoNotOptimize(fields[cChar].size() + fields[cPoint].size());
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bits);
    }
    reportFields(state, lines.size() * kFieldsPerLine);
}

} // namespace

BENCHMARK(SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(SubStringEveryField)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadIntegers)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitAndReadFields)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
