// Layout files on the paths a page change and a save take: opening a layout file of
// 300 objects, making an object of every key and writing each back (one write of the
// file), saving all objects again, and the object strings alone.
#include "BenchSupport.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxTextFile.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXLayoutFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kPage = QStringLiteral("Doors|2");

// An object string of each kind a page holds: feature tables, text fields with a
// quoted text, frames and the group picture.
QString ObjectString(int i)
{
    const QString font = QStringLiteral("(Arial\u001F10\u001F0\u001F0)");
    const QString bounds = QStringLiteral("(%1 %2 %3 %4)").arg(100 + i).arg(200 + i).arg(572 + i).arg(554 + i);
    switch (i % 4) {
    case 0:
        return QStringLiteral("Left,(),2,15,%1,,,,,,P%2,(1118 900),0,14,,,,,,,,,,,,,E5FFFFFF,%3,0,3.9.0")
            .arg(font)
            .arg(i)
            .arg(bounds);
    case 1:
        return QStringLiteral(
                   "None,(),6,15,%1,,\"Note %2, checked\",0,1,,,(-1 -1),0,14,,,,,,,,,,,,,E5FFFFFF,%3,0,3.9.0")
            .arg(font)
            .arg(i)
            .arg(bounds);
    case 2:
        return QStringLiteral("None,(),8,15,%1,,,,,,,(-1 -1),0,14,,,,,,,,,,,,,00FFFFFF,%2,0,3.9.0").arg(font, bounds);
    default:
        return QStringLiteral("None,(),4,15,%1,,,,,,P%2,(2000 700),0,14,,,,,,,,,,,,,E5FFFFFF,%3,0,3.9.0")
            .arg(font)
            .arg(i)
            .arg(bounds);
    }
}

// A project layout file of `sections` page sections of `objects` objects each; the
// page loaded is the first.
QString LayoutText(int sections, int objects)
{
    QStringList lines{"[Default]", "Scope=1"};
    for (int s = 0; s < sections; ++s) {
        lines.append(s == 0 ? u'[' + kPage + u']' : QStringLiteral("[Group %1|2]").arg(s));
        for (int i = 0; i < objects; ++i)
            lines.append(QStringLiteral("Line1|Doors|P%1=%2").arg(i).arg(ObjectString(i)));
    }
    return kx::JoinLines(lines);
}

class LayoutFixture
{
public:
    LayoutFixture(int sections, int objects) : m_path(m_dir.filePath("Line1.kxm"))
    {
        kx::WriteTextFile(m_path, LayoutText(sections, objects), kx::TTextEncoding::Windows1252);
    }
    const QString &Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Opening the file (reading and parsing it), loading the page's objects and writing
// each back in the running version.
void LoadPage(benchmark::State &state, int sections)
{
    const int objects = int(kxbench::scaled(300, 10));
    const LayoutFixture fixture(sections, objects);
    for (auto _ : state) {
        kx::TKxIniFile ini(fixture.Path());
        const KXLayoutFile::TLoadedObjects loaded =
            KXLayoutFile::LoadSectionObjects(ini, kPage, ScopeProjectPage, nullptr);
        benchmark::DoNotOptimize(loaded.Objects.size());
    }
    state.counters["objects"] = objects;
}

void BM_LoadPageOf300Objects(benchmark::State &state) { LoadPage(state, 1); }
BENCHMARK(BM_LoadPageOf300Objects)->Unit(benchmark::kMillisecond);

// The same page in a file of 70 such pages (about 2 MB).
void BM_LoadPageOfLargeFile(benchmark::State &state) { LoadPage(state, int(kxbench::scaled(70, 2))); }
BENCHMARK(BM_LoadPageOfLargeFile)->Unit(benchmark::kMillisecond);

void BM_SaveAllObjects(benchmark::State &state)
{
    const int objects = int(kxbench::scaled(300, 10));
    const LayoutFixture fixture(1, objects);
    kx::TKxIniFile ini(fixture.Path());
    const KXLayoutFile::TLoadedObjects loaded = KXLayoutFile::LoadSectionObjects(ini, kPage, ScopeProjectPage, nullptr);
    std::vector<TKXCustomObj *> all;
    for (const auto &obj : loaded.Objects)
        all.push_back(obj.get());
    for (auto _ : state)
        KXLayoutFile::SaveObjects(all);
    state.counters["objects"] = objects;
}
BENCHMARK(BM_SaveAllObjects)->Unit(benchmark::kMillisecond);

// Reading and writing 300 object strings, without a file.
void BM_ObjectStrings(benchmark::State &state)
{
    const int objects = int(kxbench::scaled(300, 10));
    QStringList strings;
    for (int i = 0; i < objects; ++i)
        strings.append(ObjectString(i));
    for (auto _ : state) {
        for (const QString &s : strings) {
            const auto obj = KXGraphObjects::CreateGraphObjFromString(nullptr, s);
            benchmark::DoNotOptimize(obj->PropsToString());
        }
    }
    state.counters["objects"] = objects;
}
BENCHMARK(BM_ObjectStrings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
