// INI files on the paths that showing a page takes: reading a large layout file, and
// rewriting every key of a page section (delete, then write at the end) in one batch.
#include "BenchSupport.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxTextFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A layout file of `sections` page sections of `keysPerSection` object strings each.
QString LayoutText(int sections, int keysPerSection)
{
    const QString objectString = QStringLiteral(
        "None,(),8,15,(Arial\u001F12\u001F0\u001F0),,,,,,,(-1 -1),0,14,,,,,,,,,,,,,00FFFFFF,(100 100 500 400),0,4.0.0");
    QStringList lines{"[Default]", "Scope=1"};
    for (int s = 0; s < sections; ++s) {
        lines.append(QStringLiteral("[Group %1|4]").arg(s));
        for (int k = 0; k < keysPerSection; ++k)
            lines.append(QStringLiteral("Obj%1=%2").arg(s * keysPerSection + k + 2).arg(objectString));
    }
    return kx::JoinLines(lines);
}

void BM_LoadAndReadAllKeys(benchmark::State &state)
{
    const int keys = int(kxbench::scaled(20000, 100));
    QTemporaryDir dir;
    const QString path = dir.filePath("Default.kxm");
    kx::WriteTextFile(path, LayoutText(keys / 100, 100), kx::TTextEncoding::Windows1252);
    for (auto _ : state) {
        kx::TKxIniFile ini(path);
        for (const QString &section : ini.ReadSections())
            for (const QString &key : ini.ReadSection(section))
                benchmark::DoNotOptimize(ini.ReadString(section, key, QString()));
    }
    state.counters["keys"] = keys;
}
BENCHMARK(BM_LoadAndReadAllKeys)->Unit(benchmark::kMillisecond);

void BM_RewritePageSectionInBatch(benchmark::State &state)
{
    // About 2 MB: 70 sections of 300 keys; one section is shown and rewritten.
    const int keysPerSection = int(kxbench::scaled(300, 10));
    QTemporaryDir dir;
    const QString path = dir.filePath("Project.kxm");
    kx::WriteTextFile(path, LayoutText(int(kxbench::scaled(70, 2)), keysPerSection), kx::TTextEncoding::Windows1252);
    kx::TKxIniFile ini(path);
    const QString section = QStringLiteral("Group 1|4");
    for (auto _ : state) {
        kx::TKxIniFile::BatchScope batch(ini);
        for (const QString &key : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, key, QString());
            ini.DeleteKey(section, key);
            ini.WriteString(section, key, value);
        }
        batch.Commit(); // the text is as before: the file is compared, not written
    }
    state.counters["keys"] = keysPerSection;
}
BENCHMARK(BM_RewritePageSectionInBatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
