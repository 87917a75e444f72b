// Reading a project file of 2,000 characteristics the way a project load does (lines,
// keyword part, table into the feature model), the table alone, and writing the same
// characteristics as a ".mseq" file.
#include "BenchSupport.h"
#include "core/features/KXFeature.h"
#include "core/project/KXProjectFile.h"
#include "core/platform/KxTextFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Together with PointsPerGroup, this gives 120 characteristics per group.
constexpr int CharsPerPoint = 3;
constexpr int PointsPerGroup = 40;

// A single-project file as a gauge writes it: 18 columns, three characteristics per
// point, forty points per group.
QString SeqText(int chars)
{
    QStringList lines{"$PROJECTNAME Bench",
                      "$SHORTDESC Generated for the benchmark",
                      "$FORMAT Bench.fmt",
                      "$PICKLIST Picklist.dat",
                      "$DEPENDS Bench.fmt door.kxb",
                      "ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNDECIMALS\tALGORITHM\tFORMULA\tBMP_Image\tBMP_Col\t"
                      "BMP_Row\tBMLabelX\tBMLabelY\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\tRMIN_VALUE\tRMAX_VALUE"};
    // The third characteristic of every point has an empty FEATURE.
    const char *features[CharsPerPoint] = {"Gap", "Flush", ""};
    for (int i = 0; i < chars; ++i) {
        // For example, i = 125 gives point 41 and group 1; the row is ID 126, Group 1, P41, label
        // P41_2, an empty feature, formula =S3, image group1.kxb, columns 41 and 41, and label
        // position 61 and 21.
        const int point = i / CharsPerPoint;
        const int group = point / PointsPerGroup;
        // Each .arg fills the lowest marker still left, and every place that marker appears; so
        // both %3 take the point number, and %10 waits until %1 to %9 are done.
        lines.append(QStringLiteral("%1\tGroup %2\tP%3\tP%3_%4\t%5\t2\tMINGAP(2)\t=S%6\tgroup%2.kxb\t%7\t%8\t%9\t%10\t"
                                    "4.00\t3.50\t4.50\t0\t10")
                         .arg(i + 1)
                         .arg(group)
                         .arg(point)
                         .arg(i % CharsPerPoint)
                         .arg(features[i % CharsPerPoint])
                         .arg(i % CharsPerPoint + 1)
                         .arg(point % 800)
                         .arg(point % 600)
                         .arg(point % 800 + 20)
                         .arg(point % 600 - 20));
    }
    return kx::JoinLines(lines);
}

int CharCount() { return int(kxbench::scaled(2000, 30)); }

// The options give both the SEQ name and the project name as Bench; BM_ReadProjectFile then
// replaces the project name with the one in the file's keywords.
TKXProjectTableOptions Options()
{
    TKXProjectTableOptions options;
    options.SEQName = QStringLiteral("Bench");
    options.ProjectName = QStringLiteral("Bench");
    return options;
}

void BM_ReadProjectFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Bench.seq");
    // The file is written in Windows-1252 and read back with feDefault.
    kx::WriteTextFile(path, SeqText(CharCount()), kx::TTextEncoding::Windows1252);
    TFeatureList points;
    for (auto _ : state) {
        // The steps run in a project load's order: read the lines, take the keyword part, then
        // read the table into points.
        const QStringList lines = KXProjectFile::ReadLines(path, feDefault);
        const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(lines);
        TKXProjectTableOptions options = Options();
        options.ProjectName = keywords.ProjectName;
        options.ShortDesc = keywords.ShortDesc;
        benchmark::DoNotOptimize(KXProjectFile::ReadTable(lines, options, points));
    }
    state.counters["chars"] = CharCount();
    state.counters["points"] = points.Count();
}
BENCHMARK(BM_ReadProjectFile)->Unit(benchmark::kMillisecond);

void BM_ReadTable(benchmark::State &state)
{
    // The text is split in memory once, outside the loop, so only ReadTable is timed.
    const QStringList lines = kx::SplitLines(SeqText(CharCount()));
    TFeatureList points;
    for (auto _ : state)
        benchmark::DoNotOptimize(KXProjectFile::ReadTable(lines, Options(), points));
    state.counters["chars"] = CharCount();
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

void BM_WriteMseqFile(benchmark::State &state)
{
    std::vector<TKXMseqRow> rows;
    // The rows are built before the loop, with the same group and point numbering as SeqText.
    for (int i = 0; i < CharCount(); ++i) {
        const QString point = QStringLiteral("P%1").arg(i / CharsPerPoint);
        rows.push_back({"Bench", "Bench", QStringLiteral("Group %1").arg(i / CharsPerPoint / PointsPerGroup), point,
                        point + u'_' + QString::number(i % CharsPerPoint), "Gap", "3.50", "4.00", "4.50", "0.00",
                        "10.00", "door.kxb", "120", "80", "140", "60", "Generated", QString::number(i + 1), "G1"});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("Bench.mseq");
    TKXMseqKeywords keywords;
    keywords.ProjectName = QStringLiteral("Bench");
    for (auto _ : state)
        KXProjectFile::WriteMseqFile(path, keywords, rows, u'\t');
    state.counters["chars"] = CharCount();
}
BENCHMARK(BM_WriteMseqFile)->Unit(benchmark::kMillisecond);

} // namespace

// This uses the library's plain main, and no application object is created.
BENCHMARK_MAIN();
