// Loading a whole project as the main window does when the user picks it: a project
// file of 2,000 characteristics with its format file, user-field file and one part
// picture shared by its groups.
#include "BenchSupport.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxTextFile.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Three characteristics share each point, so a characteristic's point is i / 3 and its feature is
// i % 3. Characteristic 7, for example, lies on point 2 and takes the second feature, "Flush".
constexpr int CharsPerPoint = 3;
// A point's group is point / 40. At 2,000 characteristics there are 667 points, numbered 0 to 666,
// so the groups run from 0 to 16, which makes 17 groups.
constexpr int PointsPerGroup = 40;

// The same count sizes the generated file and is reported as the "chars" counter, so the two
// cannot drift apart.
int CharCount() { return int(kxbench::scaled(2000, 30)); }

// A gauge's single-project file: 19 columns, three characteristics per point, forty
// points per group, every group on the same part picture.
QString SeqText(int chars)
{
    // The header lines name the format file, the pick list and the picture, which BM_LoadProject
    // writes beside the project. The column line has 19 tab-separated names, and every data row
    // below must give one value for each of them.
    QStringList lines{"$PROJECTNAME Bench",
                      "$SHORTDESC Generated for the benchmark",
                      "$FORMAT Bench.fmt",
                      "$PICKLIST Bench.uif",
                      "$DEPENDS Bench.fmt Bench.uif part.png",
                      "ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNDECIMALS\tALGORITHM\tFORMULA\tGAGE\tBMP_Image\t"
                      "BMP_Col\tBMP_Row\tBMLabelX\tBMLabelY\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\tRMIN_VALUE\tRMAX_VALUE"};
    // The third entry is empty, so every third characteristic has no feature text.
    const char *features[CharsPerPoint] = {"Gap", "Flush", ""};
    for (int i = 0; i < chars; ++i) {
        // Trace for i = 5: point 1, group 0, label P1_2, feature "" and formula =S3. Its spot is
        // at column 1, row 1, and its label at 21, 21. Taking the point modulo 640 and 400 keeps
        // each spot inside the picture that WritePicture draws.
        const int point = i / CharsPerPoint;
        lines.append(QStringLiteral("%1\tGroup %2\tP%3\tP%3_%4\t%5\t2\tHYBRID(2)\t=S%6\tG1\tpart.png\t%7\t%8\t%9\t%10\t"
                                    "4.00\t3.50\t4.50\t0.00\t15.00")
                         .arg(i + 1)
                         .arg(point / PointsPerGroup)
                         .arg(point)
                         .arg(i % CharsPerPoint)
                         .arg(features[i % CharsPerPoint])
                         .arg(i % CharsPerPoint + 1)
                         .arg(point % 640)
                         .arg(point % 400)
                         .arg(point % 640 + 20)
                         .arg(point % 400 + 20));
    }
    return kx::JoinLines(lines);
}

// A part drawing of the example's size.
void WritePicture(const QString &fileName)
{
    // The size 640 x 400 matches the moduli used for BMP_Col and BMP_Row in SeqText.
    QImage picture(640, 400, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::darkGray, 3));
    // Each rectangle is 10 px further right and 6 px further down, and 20 px narrower and 12 px
    // lower, than the one before. The last one (i = 19) is 220 x 132 at 210, 134.
    for (int i = 0; i < 20; ++i)
        painter.drawRoundedRect(20 + i * 10, 20 + i * 6, 600 - i * 20, 360 - i * 12, 30, 30);
    // The painter is ended before the image is saved, so the drawing is complete in the file.
    painter.end();
    picture.save(fileName, "PNG");
}

void BM_LoadProject(benchmark::State &state)
{
    // Every file is written before the timed loop, so only the load itself is measured.
    QTemporaryDir dir;
    kx::WriteTextFile(dir.filePath("Bench.seq"), SeqText(CharCount()), kx::TTextEncoding::Windows1252);
    kx::WriteTextFile(dir.filePath("Bench.fmt"),
                      QStringLiteral("$EXT=txt\r\n|:$SEQNAME;$TRACE;$DATE;$TIME;$USER1;$USER2;$USER3;$GROUPNAME;"
                                     "$POINTNAME;$LABEL;$FEATURE;$NOMINAL;$VALUE;$STATUS;$PROFILE:|\r\n"),
                      kx::TTextEncoding::Windows1252);
    kx::WriteTextFile(dir.filePath("Bench.uif"), QStringLiteral("#FIELD 0\r\nLine\r\n#FIELD 0\r\nOperator\r\n"),
                      kx::TTextEncoding::Windows1252);
    WritePicture(dir.filePath("part.png"));

    // The same project object is loaded again on each iteration. The counters read after the loop
    // therefore describe the last load.
    TKXProject project;
    for (auto _ : state) {
        // A non-empty result list marks the run as errored, but the loop still runs to its end.
        const TSEQResults results = project.LoadFromFile(dir.filePath("Bench.seq"));
        if (!results.IsEmpty())
            state.SkipWithError("the project did not load cleanly");
    }
    // The log is cleared after the loop, so entries from the repeated loads do not remain for the
    // benchmarks that follow.
    KXConst::SessionLog().Clear();
    state.counters["chars"] = CharCount();
    state.counters["points"] = project.Points().Count();
    state.counters["groups"] = project.GroupCount();
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

// A project file of many points, one characteristic each, forty points to a group:
// the load time must grow in step with the points.
void BM_LoadProjectPoints(benchmark::State &state)
{
    // The argument is passed through kxbench::scaled to give the number of points.
    const int points = int(kxbench::scaled(state.range(0), 30));
    QStringList lines{"$PROJECTNAME Points", "ID\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tBMP_Col\tBMP_Row\t"
                                             "NOM_VALUE\tMIN_VALUE\tMAX_VALUE"};
    for (int point = 0; point < points; ++point)
        lines.append(QStringLiteral("%1\tGroup %2\tP%1\tP%1_Gap\tGap\t%3\t%4\t4.00\t3.50\t4.50")
                         .arg(point + 1)
                         .arg(point / PointsPerGroup)
                         .arg(point % 640)
                         .arg(point % 400));
    QTemporaryDir dir;
    kx::WriteTextFile(dir.filePath("Points.seq"), kx::JoinLines(lines), kx::TTextEncoding::Windows1252);

    TKXProject project;
    // Unlike BM_LoadProject, this benchmark ignores the load result.
    for (auto _ : state)
        project.LoadFromFile(dir.filePath("Points.seq"));
    KXConst::SessionLog().Clear();
    state.counters["points"] = project.Points().Count();
    // Together with Complexity(oN), this lets the library fit a linear curve to the three sizes.
    state.SetComplexityN(points);
}
BENCHMARK(BM_LoadProjectPoints)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
