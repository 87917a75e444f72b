// The record table on the measurement index's paths, at 100,000 records of the
// index's 18 fields: applying a filter (the index's field and date filters, and the
// live refresh's "like"), building a grid's rows, appending files newest first (a
// load), oldest first and in random order, trimming the oldest, and selecting every
// record in a walk. The heap taken by a full table, and the process's peak memory
// with it, are reported as counters.
#include "BenchSupport.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxRecordTable.h"
#include "core/platform/KxRecordTableModel.h"

#include <QFile>
#include <malloc.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>

using namespace kx;

namespace {

enum Field { ID, FILENAME, SEQNAME, MEASID, TRACEID, DATE, SELECTED, READSTATE, USER1 };

QList<TKxFieldDef> IndexFields()
{
    QList<TKxFieldDef> fields{{"ID", TKxFieldType::Integer, {}},       {"FILENAME", TKxFieldType::String, {}},
                              {"SEQNAME", TKxFieldType::String, {}},   {"MEASID", TKxFieldType::String, {}},
                              {"TRACEID", TKxFieldType::String, {}},   {"DATE", TKxFieldType::DateTime, "ddddd hh:nn"},
                              {"SELECTED", TKxFieldType::Integer, {}}, {"READSTATE", TKxFieldType::Integer, {}}};
    for (int i = 1; i <= 10; ++i)
        fields.append({QStringLiteral("USER%1").arg(i), TKxFieldType::String, {}});
    return fields;
}

std::shared_ptr<TKxRecordTable> MakeTable()
{
    const QList<TKxFieldDef> fields = IndexFields();
    return std::make_shared<TKxRecordTable>(fields,
                                            TKxRecordTable::OrderByFields(fields, {{DATE, true}, {FILENAME, true}}));
}

const TDateTime FirstDay = 45000;

// The header values of file i, written i minutes after the first; every field is
// filled.
struct TFile
{
    TDateTime Date;
    QString Texts[USER1 + 10];
};

TFile MakeFile(int i)
{
    TFile file;
    const QString measId = QStringLiteral("%1 %2").arg(230101 + i / 1440).arg(i % 1440, 6, 10, QLatin1Char('0'));
    file.Date = FirstDay + i / 1440.0;
    file.Texts[FILENAME] = QStringLiteral("Door_Left_") + measId + QStringLiteral(".txt");
    file.Texts[SEQNAME] = QStringLiteral("Door_Left");
    file.Texts[MEASID] = measId;
    file.Texts[TRACEID] = QStringLiteral("A%1").arg(1000 + i % 50);
    file.Texts[USER1] = QStringLiteral("Line %1").arg(1 + i % 3);
    file.Texts[USER1 + 1] = i % 7 == 0 ? QStringLiteral("Bea") : QStringLiteral("Anna");
    file.Texts[USER1 + 2] = QStringLiteral("Shift %1").arg(1 + i / 480 % 3);
    for (int user = 3; user < 10; ++user) // short values that rarely repeat in a row
        file.Texts[USER1 + user] = QStringLiteral("V%1").arg((i * 7 + user) % 997);
    return file;
}

void AppendFile(TKxCursor &cursor, int i, const TFile &file)
{
    cursor.Append();
    cursor.SetInteger(ID, i + 1);
    cursor.SetDateTime(DATE, file.Date);
    cursor.SetInteger(READSTATE, 1);
    for (int field : {int(FILENAME), int(SEQNAME), int(MEASID), int(TRACEID)})
        cursor.SetString(field, file.Texts[field]);
    for (int user = 0; user < 10; ++user)
        cursor.SetString(USER1 + user, file.Texts[USER1 + user]);
    cursor.Post();
}

// As a load does: every value a new text, as read from a file.
void AppendFile(TKxCursor &cursor, int i) { AppendFile(cursor, i, MakeFile(i)); }

int RecordCount() { return int(kxbench::scaled(100000, 200)); }

std::vector<int> Order(int count, int kind)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    if (kind == 0)
        std::reverse(order.begin(), order.end()); // newest first, as a load reads them
    else if (kind == 2)
        std::shuffle(order.begin(), order.end(), std::mt19937(5));
    return order;
}

qint64 ProcStatusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').front().toLongLong();
    return 0;
}

// Runs first, so the process peak is that of one full table.
void BM_FullTableMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto table = MakeTable();
        TKxCursor cursor(table);
        for (int i : Order(RecordCount(), 0))
            AppendFile(cursor, i);
        state.counters["table_MB"] = double(mallinfo2().uordblks - before) / (1024 * 1024);
        state.counters["process_peak_MB"] = double(ProcStatusKilobytes("VmHWM:")) / 1024;
    }
}
BENCHMARK(BM_FullTableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The table's part of appending: the values are made beforehand.
void BM_Append(benchmark::State &state)
{
    const std::vector<int> order = Order(RecordCount(), int(state.range(0)));
    std::vector<TFile> files;
    for (int i = 0; i < RecordCount(); ++i)
        files.push_back(MakeFile(i));
    for (auto _ : state) {
        auto table = MakeTable();
        TKxCursor cursor(table);
        for (int i : order)
            AppendFile(cursor, i, files[size_t(i)]);
        benchmark::DoNotOptimize(table->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * qint64(order.size()));
    state.SetLabel(state.range(0) == 0 ? "newest first" : state.range(0) == 1 ? "oldest first" : "random order");
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

class FullTable : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State &) override
    {
        table = MakeTable();
        cursor.emplace(table);
        for (int i : Order(RecordCount(), 0))
            AppendFile(*cursor, i);
    }
    void TearDown(benchmark::State &) override
    {
        cursor.reset();
        table.reset();
    }
    std::shared_ptr<TKxRecordTable> table;
    std::optional<TKxCursor> cursor;
};

// Parsing and one pass over every record, as a filter change costs.
BENCHMARK_DEFINE_F(FullTable, FilterRecordCount)(benchmark::State &state)
{
    const QString filters[] = {
        "(TRACEID = 'A1001' or TRACEID = 'A1002') and (USER2 = 'anna') and (DATE >= 45040.5)",
        "(DATE >= 45000 and DATE <= 45060.9999884259)",
        "(USER1 = 'Line 2') and (MEASID like '%0100%')",
    };
    const QString &filter = filters[state.range(0)];
    cursor->SetFiltered(true);
    qsizetype visible = 0;
    for (auto _ : state) {
        cursor->SetFilter(filter);
        visible = cursor->RecordCount();
    }
    state.SetItemsProcessed(state.iterations() * table->RecordCount());
    state.counters["visible"] = double(visible);
}
BENCHMARK_REGISTER_F(FullTable, FilterRecordCount)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A grid's rows after a filter change: the model builds its row list once.
BENCHMARK_DEFINE_F(FullTable, ModelRowsAfterFilterChange)(benchmark::State &state)
{
    TKxCursor shown(*cursor);
    KxRecordTableModel model(shown);
    shown.SetFiltered(true);
    int rows = 0;
    for (auto _ : state) {
        shown.SetFilter(state.iterations() % 2 ? "USER2 = 'Anna'" : "USER2 = 'anna' and DATE >= 45030");
        rows = model.rowCount();
        benchmark::DoNotOptimize(model.data(model.index(rows / 2, FILENAME)));
    }
    state.counters["rows"] = rows;
}
BENCHMARK_REGISTER_F(FullTable, ModelRowsAfterFilterChange)->Unit(benchmark::kMillisecond);

// Trimming to a maximum file count: the oldest record goes, one at a time.
BENCHMARK_DEFINE_F(FullTable, TrimOldest)(benchmark::State &state)
{
    qsizetype removed = 0;
    for (auto _ : state) {
        cursor->Last();
        cursor->Delete();
        ++removed;
        if (table->RecordCount() == 0) {
            state.PauseTiming();
            for (int i : Order(RecordCount(), 0))
                AppendFile(*cursor, i);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(removed);
}
BENCHMARK_REGISTER_F(FullTable, TrimOldest)->Unit(benchmark::kMicrosecond);

// Selecting every record: a walk that edits and posts each one.
BENCHMARK_DEFINE_F(FullTable, SelectAllInAWalk)(benchmark::State &state)
{
    qint64 value = 0;
    for (auto _ : state) {
        value = 1 - value;
        for (cursor->First(); !cursor->Eof(); cursor->Next()) {
            cursor->Edit();
            cursor->SetInteger(SELECTED, value);
            cursor->Post();
        }
    }
    state.SetItemsProcessed(state.iterations() * table->RecordCount());
}
BENCHMARK_REGISTER_F(FullTable, SelectAllInAWalk)->Unit(benchmark::kMillisecond);

// A file whose header changes its date moves; both cursors keep their places.
BENCHMARK_DEFINE_F(FullTable, DateChangeMovesRecord)(benchmark::State &state)
{
    std::mt19937 random(3);
    TKxCursor other(*cursor);
    other.Last();
    const int count = RecordCount();
    for (auto _ : state) {
        cursor->First();
        cursor->Edit();
        cursor->SetDateTime(DATE, FirstDay + double(random() % unsigned(count)) / 1440.0);
        cursor->Post();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_REGISTER_F(FullTable, DateChangeMovesRecord)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
