// The project editor on three SEQ files of 2,000 characteristics each: loading them and
// building the tree, saving the project and layout file, and one move or rename with
// the tree rebuilt after it. And on one SEQ file of 20,000 characteristics: the memory
// the undo history takes for 1,000 cell edits.
#include "BenchSupport.h"
#include "app/editors/KXProjectEditor.h"
#include "core/platform/KxDateTime.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <malloc.h>

namespace {

// Each benchmark folder holds this many SEQ files, named Part1.seq to Part3.seq, and each of them
// is loaded together.
const int kFiles = 3;

// 20 groups of 20 points with 5 characteristics each (2,000 rows) per file.
QByteArray SeqFile(int file, int chars)
{
    // The keyword lines come first, then the tab-separated header row; every line ends in CRLF.
    QByteArray out =
        "$PROJECTNAME Part" + QByteArray::number(file)
        + "\r\n$SHORTDESC Bench part\r\n"
          "GROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tNOM_VALUE\tMIN_VALUE\tMAX_VALUE\tBMP_IMAGE\tBMP_COL\tBMP_ROW\tID\r\n";
    // Row i gets its group from i / 100 and its point from i / 5, so a group has 100 rows and a
    // point has 5; for example, i = 237 in file 2 gives Group 2_2, point P47, label P47_L2, column
    // 237, row 237 and ID D237.
    for (int i = 0; i < chars; ++i) {
        // The file number is part of the group name, so groups of different files never share a
        // name.
        const QByteArray group = "Group " + QByteArray::number(file) + "_" + QByteArray::number(i / 100);
        const QByteArray point = "P" + QByteArray::number(i / 5);
        out += group + '\t' + point + '\t' + point + "_L" + QByteArray::number(i % 5)
               + "\tGap\t4.0\t3.5\t4.5\tpart.png\t" + QByteArray::number(i % 640) + '\t' + QByteArray::number(i % 480)
               + "\tD" + QByteArray::number(i) + "\r\n";
    }
    return out;
}

// A temporary folder with the generated SEQ files; files keeps bare names, relative to dir, in the
// form LoadCheckedFiles receives them.
struct BenchFolder
{
    QTemporaryDir dir;
    QStringList files;
    BenchFolder()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8()); // keeps the user's User.ini out of it
        const int chars = int(kxbench::scaled(2000, 20));
        // Files are numbered from 1, matching the numbers SeqFile puts into the project and group
        // names.
        for (int f = 1; f <= kFiles; ++f) {
            const QString name = QStringLiteral("Part%1.seq").arg(f);
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(SeqFile(f, chars));
            files << name;
        }
    }
};

// The tree is built last, so it shows the rows that were just loaded.
void LoadAll(TKXProjectEditorForm &form, const BenchFolder &folder)
{
    form.Open(folder.dir.path());
    form.Doc().LoadCheckedFiles(folder.files);
    form.BuildTree();
}

// The same form opens and loads the folder again on every iteration; the top-level item count is
// handed to DoNotOptimize so the tree build is kept.
void BM_ProjectEditorLoadAndBuildTree(benchmark::State &state)
{
    BenchFolder folder;
    TKXSettings settings;
    TKXProjectEditorForm form(settings);
    for (auto _ : state) {
        LoadAll(form, folder);
        benchmark::DoNotOptimize(form.CharTree()->topLevelItemCount());
    }
    // Read after the last iteration, this gives the table size one load leaves behind.
    state.counters["rows"] = form.Doc().Table.Count();
}
BENCHMARK(BM_ProjectEditorLoadAndBuildTree)->Unit(benchmark::kMillisecond);

void BM_ProjectEditorSave(benchmark::State &state)
{
    BenchFolder folder;
    TKXSettings settings;
    TKXProjectEditorForm form(settings);
    LoadAll(form, folder);
    const QString path = folder.dir.filePath(QStringLiteral("Bench.mseq"));
    // Every iteration writes over the same Bench.mseq.
    for (auto _ : state)
        form.Doc().Save(path, kx::Now());
}
BENCHMARK(BM_ProjectEditorSave)->Unit(benchmark::kMillisecond);

void BM_ProjectEditorMoveChar(benchmark::State &state)
{
    BenchFolder folder;
    TKXSettings settings;
    TKXProjectEditorForm form(settings);
    LoadAll(form, folder);
    // The middle row is picked, index 3,000 of 6,000 in the full run, so a move up or down never
    // meets the table's ends.
    const int rowId = form.Doc().Table.Rows()[form.Doc().Table.Count() / 2].RowId;
    bool down = true;
    for (auto _ : state) {
        // The direction alternates, so the row moves back and forth and each iteration starts from
        // almost the same table.
        form.Doc().MoveChar(rowId, down);
        form.BuildTree();
        down = !down;
    }
}
BENCHMARK(BM_ProjectEditorMoveChar)->Unit(benchmark::kMillisecond);

void BM_ProjectEditorRenameGroup(benchmark::State &state)
{
    BenchFolder folder;
    TKXSettings settings;
    TKXProjectEditorForm form(settings);
    LoadAll(form, folder);
    TKXCharFilter view;
    // The rename is limited to Part2; Group 2_3 holds that file's rows 300 to 399.
    view.SeqName = QStringLiteral("Part2");
    bool renamed = false;
    for (auto _ : state) {
        // The old and new names swap on each iteration, so every rename finds the group that the
        // previous one produced.
        form.Doc().RenameGroup(view, renamed ? QStringLiteral("Renamed") : QStringLiteral("Group 2_3"),
                               renamed ? QStringLiteral("Group 2_3") : QStringLiteral("Renamed"));
        form.BuildTree();
        renamed = !renamed;
    }
}
BENCHMARK(BM_ProjectEditorRenameGroup)->Unit(benchmark::kMillisecond);

// Bytes the heap holds in use, small and large blocks.
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts the bytes of allocated chunks on the main heap, and hblkhd counts the bytes
    // held in mmapped blocks.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void BM_ProjectEditorUndoMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const int chars = int(kxbench::scaled(20000, 200));
    const int edits = int(kxbench::scaled(1000, 20));
    kxbench::WriteFile(dir.filePath(QStringLiteral("Big.seq")), SeqFile(1, chars));
    const TKXCharField fields[] = {cfFeature, cfMinValue, cfID, cfGage};
    for (auto _ : state) {
        state.PauseTiming();
        TKXProjectDoc doc;
        doc.Dir = dir.path();
        doc.LoadCheckedFiles({QStringLiteral("Big.seq")});
        // Free memory goes back to the system before the baseline is taken, so the growth figure
        // counts only the edits.
        malloc_trim(0);
        const double loaded = HeapMegabytes();
        state.ResumeTiming();
        // Cell edits all over the table, as the grid makes them.
        for (int i = 0; i < edits; ++i) {
            // The row index steps by 7919 modulo the row count; with 20,000 rows, edits 1, 2 and 3
            // hit rows 7919, 15838 and 3757.
            const TKXCharRow &row = doc.Table.Rows()[size_t(i) * 7919 % doc.Table.Rows().size()];
            // The four fields are used in turn, and every edit writes a different text.
            doc.SetCell(row.RowId, fields[i % 4], QStringLiteral("edit %1").arg(i));
        }
        state.PauseTiming();
        // Timing is paused while the counters are recorded; they are set anew on each iteration.
        state.counters["rows"] = doc.Table.Count();
        state.counters["edits"] = edits;
        state.counters["undo_steps"] = doc.Table.UndoCount();
        state.counters["undo_history_MB"] = double(doc.Table.UndoBytes()) / (1024.0 * 1024.0);
        state.counters["heap_growth_MB"] = HeapMegabytes() - loaded;
        state.ResumeTiming();
    }
}
// A single iteration is run, since the table is loaded again each time and the heap figures
// describe one run.
BENCHMARK(BM_ProjectEditorUndoMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

KX_BENCHMARK_MAIN_WITH_APP(QApplication)
