// Measurement files on the paths of loading and live refresh: scanning a busy data
// folder in which nothing is new, reading the header of every file, and reading the
// values of one file into a project's characteristics.
#include "BenchSupport.h"
#include "core/features/KXFeature.h"
#include "core/measurements/KXMeasFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The order of the fields in each line, as MeasFileBytes writes them: the value is the ninth field
// and the last one, PROFILE, is left empty.
const QStringList kColumns = {"TRACE",     "DATE",      "TIME",  "USER1", "USER2",
                              "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"};

// A file of `lines` values of points P0, P1, … with two characteristics each.
QByteArray MeasFileBytes(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QStringLiteral("A1001;11/28/2022;10:15:00;Line 1;Anna;Front;P%1;%2;4.%3;\r\n")
                     .arg(i / 2)
                     .arg(i % 2 ? "Flush" : "Gap")
                     .arg(i % 1000)
                     .toLatin1();
    return bytes;
}

// If the file cannot be opened, nothing is written and no error is raised.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Set up for the layout MeasFileBytes writes: the same column order and ';' between fields.
TKXMeasFileReader DoorReader()
{
    TKXMeasFileReader reader;
    reader.SetColumns(kColumns);
    reader.SetFieldSeparator(u';');
    return reader;
}

void BM_ScanFolderNothingNew(benchmark::State &state)
{
    const int files = int(kxbench::scaled(20000, 50));
    QTemporaryDir dir;
    // The Door files are left empty.
    for (int i = 0; i < files; ++i)
        WriteFile(dir.filePath(QStringLiteral("Door_%1.txt").arg(i)), QByteArray());
    // Files of other projects in the same folder.
    for (int i = 0; i < files / 4; ++i)
        WriteFile(dir.filePath(QStringLiteral("Hood_%1.txt").arg(i)), QByteArray());
    // Every iteration scans the same unchanged folder and asks only for "Door" files ending in
    // ".txt".
    for (auto _ : state)
        benchmark::DoNotOptimize(KXMeasFile::ScanFolder(dir.path(), {"Door"}, u".txt"));
    // Counts the Door files only; the Hood files are not in this figure.
    state.counters["files"] = files;
}
BENCHMARK(BM_ScanFolderNothingNew)->Unit(benchmark::kMillisecond);

void BM_ReadHeaders(benchmark::State &state)
{
    const int files = int(kxbench::scaled(2000, 10));
    QTemporaryDir dir;
    const QByteArray bytes = MeasFileBytes(300);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths.append(dir.filePath(QStringLiteral("Door_%1.txt").arg(i)));
        WriteFile(paths.back(), bytes);
    }
    const TKXMeasFileReader reader = DoorReader();
    // One iteration reads the header of every file, so the time covers the whole set of files.
    for (auto _ : state)
        for (const QString &path : paths)
            benchmark::DoNotOptimize(reader.ReadHeader(path));
    state.counters["files"] = files;
}
BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);

void BM_ReadValues(benchmark::State &state)
{
    const int lines = int(kxbench::scaled(500, 20));
    QTemporaryDir dir;
    const QString path = dir.filePath("Door_1.txt");
    WriteFile(path, MeasFileBytes(lines));
    TFeatureList points;
    // One point for each pair of lines, named as in the file: 500 lines give 250 points of two
    // characteristics each.
    for (int p = 0; p < lines / 2; ++p) {
        TFeature *point = points.NewFeature("Door", "Front", QStringLiteral("P%1").arg(p));
        point->Chars().NewChar("Gap")->SetDecimals(2);
        point->Chars().NewChar("Flush")->SetDecimals(2);
    }
    const TKXMeasFileReader reader = DoorReader();
    const TKXMeasFileRef file{"Door_1.txt", "Door_1.txt", "Door", 44893.5};
    for (auto _ : state) {
        // Clearing happens outside the timing, so every read starts on empty characteristics.
        state.PauseTiming();
        points.ClearActuals();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.ReadValues(path, file, points));
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ReadValues)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
