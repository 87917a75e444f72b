// The measurement index at a station's scale, on data folders of realistic gauge files
// (40 lines of 10 fields, the header values on every line) made in a temporary folder:
//
//   - the floor: list the folder, ask each file's status, open it and read its first
//     line, as plain system calls; and the same with one thread listing and four
//     threads asking, opening and reading;
//   - a full load of 20,000 and 100,000 files, and one kept to 125 files;
//   - the load against the floor: both once per fresh process, in rounds of
//     alternating order, as the median of the rounds' ratios (the figure to compare;
//     the repeated runs above measure each alone);
//   - a live refresh over 20,000 indexed files with nothing new and with 10 new files,
//     and a whole refresh tick (load, filter, select the 125 newest, read them);
//   - reading 125 selected files of 400 characteristics into the feature model;
//   - applying a filter to 100,000 records;
//   - the peak memory of a process that indexes 100,000 files (a child process of this
//     program, so the figure is not that of the other benchmarks);
//   - every file of 20,000 and 100,000 selected (60 values each) against the floor of
//     reading their values, with the memory the values hold.
//
// Run a release build: build/release/bench/MeasIndexBench. Making the folders takes a
// while on the first run of a size; the folders go when the program ends.
#include "BenchSupport.h"
#include "core/measurements/KXData.h"
#include "core/features/KXFeature.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QStringList kColumns = {"TRACE",     "DATE",      "TIME",  "USER1", "USER2",
                              "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"};

// The first file is written at this moment, every further one a second later.
const QDateTime kFirstFileTime(QDate(2022, 11, 1), QTime(6, 0, 0));

// A folder of door files Door_<time>_<n>.txt: file n is written n seconds after the
// first, its lines hold the values of points P0, P1, … (two characteristics each).
class TDataFolder
{
public:
    TDataFolder(int count, int linesPerFile) : m_linesPerFile(linesPerFile) { AddFiles(count); }

    QString Path() const { return m_dir.path(); }
    int Count() const { return m_count; }

    // Files written after all others.
    void AddFiles(int count)
    {
        for (int i = 0; i < count; ++i, ++m_count)
            WriteFile(m_count);
    }

private:
    void WriteFile(int n) const
    {
        const QDateTime written = kFirstFileTime.addSecs(n);
        const QString name = QStringLiteral("Door_%1_%2.txt").arg(written.toString("yyMMdd HHmmss")).arg(n);
        const QByteArray head = QStringLiteral("A%1;%2;%3;Line %4;%5;")
                                    .arg(n)
                                    .arg(written.toString("MM/dd/yyyy"), written.toString("HH:mm:ss"))
                                    .arg(1 + n % 3)
                                    .arg(n % 7 == 0 ? "Bea" : "Anna")
                                    .toLatin1();
        QByteArray bytes;
        bytes.reserve(m_linesPerFile * 64);
        for (int line = 0; line < m_linesPerFile; ++line)
            bytes += head + "Front;P" + QByteArray::number(line / 2) + (line % 2 ? ";Flush;" : ";Gap;") + "4."
                     + QByteArray::number(100 + (n + line) % 900) + ";\r\n";

        const QByteArray path = QFile::encodeName(m_dir.filePath(name));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            std::perror("write");
        const timespec times[2] = {{written.toSecsSinceEpoch(), 0}, {written.toSecsSinceEpoch(), 0}};
        ::futimens(fd, times);
        ::close(fd);
    }

    QTemporaryDir m_dir;
    int m_linesPerFile;
    int m_count = 0;
};

// Folders are shared by the benchmarks of a size and made on first use.
TDataFolder &Folder(int count, int linesPerFile = 40)
{
    static std::map<std::pair<int, int>, std::unique_ptr<TDataFolder>> folders;
    auto &folder = folders[{count, linesPerFile}];
    if (!folder)
        folder = std::make_unique<TDataFolder>(count, linesPerFile);
    return *folder;
}

int Files20k() { return int(kxbench::scaled(20000, 20)); }
int Files100k() { return int(kxbench::scaled(100000, 40)); }
int SelectedFiles() { return int(kxbench::scaled(125, 5)); }
int CharsPerFile() { return int(kxbench::scaled(400, 10)); }

void SetUpIndex(TKXData &data, const TDataFolder &folder)
{
    data.SetColumns(kColumns);
    data.SetFieldSeparator(u';');
    data.SetDirectory(folder.Path());
}

// Points P0, P1, … with a Gap and a Flush each: `chars` characteristics.
void MakeFeatures(TFeatureList &points, int chars)
{
    for (int p = 0; p < chars / 2; ++p) {
        TFeature *point = points.NewFeature("Door", "Front", QStringLiteral("P%1").arg(p));
        point->Chars().NewChar("Gap")->SetDecimals(3);
        point->Chars().NewChar("Flush")->SetDecimals(3);
    }
}

// --- the floor ------------------------------------------------------------------------------------

// Asks a file's status, opens it and reads its first line: the system work any index
// needs of each file. Whether it is a regular file that could be read.
bool ReadFirstLine(int dirFd, const char *name)
{
    struct stat status;
    if (::fstatat(dirFd, name, &status, 0) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1024];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        if (std::memchr(buffer, '\n', size_t(got)))
            break;
    ::close(fd);
    return true;
}

// List the folder and read each file's first line. Returns the files read.
int ReadFloor(const QByteArray &path)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int files = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        files += ReadFirstLine(dirFd, entry->d_name);
    }
    ::closedir(dir);
    return files;
}

// The same system work shared out as a load with threads can share it: this thread
// lists the folder and hands the names on in blocks, four threads ask each file's
// status, open it and read its first line. Returns the files read.
int ReadFloorThreaded(const QByteArray &path)
{
    constexpr size_t kBlock = 64;
    constexpr int kThreads = 4;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::vector<std::string>> blocks;
    bool listed = false;
    std::atomic<int> files{0};
    const auto work = [&] {
        for (;;) {
            std::vector<std::string> block;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return !blocks.empty() || listed; });
                if (blocks.empty())
                    return;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            for (const std::string &name : block) {
                if (ReadFirstLine(dirFd, name.c_str()))
                    files.fetch_add(1, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work);
    std::vector<std::string> block;
    const auto handOn = [&] {
        {
            const std::lock_guard lock(mutex);
            blocks.push_back(std::move(block));
        }
        ready.notify_one();
        block = {};
    };
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        block.emplace_back(entry->d_name);
        if (block.size() == kBlock)
            handOn();
    }
    if (!block.empty())
        handOn();
    {
        const std::lock_guard lock(mutex);
        listed = true;
    }
    ready.notify_all();
    for (std::thread &thread : threads)
        thread.join();
    ::closedir(dir);
    return files;
}

// Repeated in one process: with the floor and the load of one size run one after the
// other, the ratio of the two swings with what else the machine does meanwhile. The
// ratio to rely on is BM_LoadToFloorRatio's.
void BM_RawFloor(benchmark::State &state)
{
    const TDataFolder &folder = Folder(int(state.range(0)));
    const QByteArray path = QFile::encodeName(folder.Path());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFloor(path));
    state.counters["files"] = folder.Count();
    state.counters["time_per_file"] = benchmark::Counter(
        double(folder.Count()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawFloor)->Arg(Files20k())->Arg(Files100k())->Unit(benchmark::kMillisecond);

// --- loading ------------------------------------------------------------------------------------------

void LoadFiles(benchmark::State &state, int count, int maxFileCount)
{
    const TDataFolder &folder = Folder(count);
    TKXData data;
    SetUpIndex(data, folder);
    data.SetMaxFileCount(maxFileCount);
    for (auto _ : state) {
        state.PauseTiming();
        data.Clear();
        state.ResumeTiming();
        data.LoadFiles("Door", lmUpdateAll);
    }
    state.counters["files"] = folder.Count();
    state.counters["records"] = double(data.DataSet().RecordCount());
    state.counters["time_per_file"] = benchmark::Counter(
        double(folder.Count()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadFiles(benchmark::State &state) { LoadFiles(state, int(state.range(0)), 0); }
BENCHMARK(BM_LoadFiles)->Arg(Files20k())->Arg(Files100k())->Unit(benchmark::kMillisecond);

void BM_LoadFilesKeeping125(benchmark::State &state) { LoadFiles(state, int(state.range(0)), 125); }
BENCHMARK(BM_LoadFilesKeeping125)->Arg(Files100k())->Unit(benchmark::kMillisecond);

// --- live refresh --------------------------------------------------------------------------------------

void BM_LiveRefreshNothingNew(benchmark::State &state)
{
    const TDataFolder &folder = Folder(Files20k());
    TKXData data;
    SetUpIndex(data, folder);
    data.LoadFiles("Door", lmUpdateAll);
    for (auto _ : state)
        data.LoadFiles("Door", lmAddNewFiles);
    state.counters["records"] = double(data.DataSet().RecordCount());
}
BENCHMARK(BM_LiveRefreshNothingNew)->Unit(benchmark::kMillisecond);

void BM_LiveRefreshTenNew(benchmark::State &state)
{
    TDataFolder &folder = Folder(Files20k());
    TKXData data;
    SetUpIndex(data, folder);
    data.LoadFiles("Door", lmUpdateAll);
    const qsizetype before = data.DataSet().RecordCount();
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.AddFiles(10);
        added += 10;
        state.ResumeTiming();
        data.LoadFiles("Door", lmAddNewFiles);
    }
    state.counters["records"] = double(data.DataSet().RecordCount());
    state.counters["all_new_indexed"] = data.DataSet().RecordCount() - before == added;
}
BENCHMARK(BM_LiveRefreshTenNew)->Iterations(30)->Unit(benchmark::kMillisecond);

// A whole tick of the timer with 10 new files, at the default settings: the refresh,
// the filter, the 125 newest files selected and read.
void BM_LiveRefreshTickTenNew(benchmark::State &state)
{
    TDataFolder &folder = Folder(Files20k());
    TFeatureList points;
    MakeFeatures(points, 40);
    TKXData data;
    SetUpIndex(data, folder);
    data.SetPoints(&points);
    data.SetMaxFileCount(0);
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectRecentFiles(SelectedFiles());
    data.OpenSelectedFiles(false);
    for (auto _ : state) {
        state.PauseTiming();
        folder.AddFiles(10);
        state.ResumeTiming();
        data.LoadFiles("Door", lmAddNewFiles);
        data.UpdateFilter();
        data.SelectRecentFiles(SelectedFiles());
        data.OpenSelectedFiles(false);
    }
    state.counters["records"] = double(data.DataSet().RecordCount());
}
BENCHMARK(BM_LiveRefreshTickTenNew)->Iterations(30)->Unit(benchmark::kMillisecond);

// --- reading values --------------------------------------------------------------------------------------

// Every selected file read again into an emptied feature model (the reading a
// project change across projects forces).
void BM_OpenSelectedFiles(benchmark::State &state)
{
    const TDataFolder &folder = Folder(SelectedFiles(), CharsPerFile());
    TFeatureList points;
    MakeFeatures(points, CharsPerFile());
    TKXData data;
    SetUpIndex(data, folder);
    data.SetPoints(&points);
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectRecentFiles(0);
    for (auto _ : state) {
        state.PauseTiming();
        points.ClearActuals();
        state.ResumeTiming();
        data.OpenSelectedFiles(true);
    }
    state.counters["files"] = data.SelectedCount();
    state.counters["chars"] = CharsPerFile();
}
BENCHMARK(BM_OpenSelectedFiles)->Unit(benchmark::kMillisecond);

// The first selection after a load: the files are read as they are selected.
void BM_SelectRecentFilesAfterLoad(benchmark::State &state)
{
    const TDataFolder &folder = Folder(SelectedFiles(), CharsPerFile());
    TFeatureList points;
    MakeFeatures(points, CharsPerFile());
    TKXData data;
    SetUpIndex(data, folder);
    data.SetPoints(&points);
    for (auto _ : state) {
        state.PauseTiming();
        data.LoadFiles("Door", lmUpdateAll);
        data.UpdateFilter();
        state.ResumeTiming();
        data.SelectRecentFiles(SelectedFiles());
        data.OpenSelectedFiles(false);
    }
    state.counters["files"] = data.SelectedCount();
}
BENCHMARK(BM_SelectRecentFilesAfterLoad)->Unit(benchmark::kMillisecond);

// --- filtering ---------------------------------------------------------------------------------------------

void BM_UpdateFilter(benchmark::State &state)
{
    const TDataFolder &folder = Folder(Files100k());
    TKXData data;
    SetUpIndex(data, folder);
    data.LoadFiles("Door", lmUpdateAll);
    data.GetFilter(0)->SetField(phfUser1);
    data.GetFilter(0)->SetValue("Line 1;Line 3");
    data.GetFilter(1)->SetField(phfUser2);
    data.GetFilter(1)->SetValue("Anna");
    data.SetDateTimeFilter(dtfDate);
    data.SetStartDate(kx::QDateTimeToDateTime(kFirstFileTime.addSecs(6 * 3600)));
    data.SetEndDate(kx::QDateTimeToDateTime(kFirstFileTime.addDays(30)));
    for (auto _ : state)
        data.UpdateFilter();
    state.counters["records"] = double(folder.Count());
    state.counters["shown"] = data.LoadedCount();
}
BENCHMARK(BM_UpdateFilter)->Unit(benchmark::kMillisecond);

// --- memory ---------------------------------------------------------------------------------------------------

qint64 StatusKilobytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLongLong();
    return 0;
}

constexpr const char *kMemoryPhase = "--index-memory-of";

// The child: indexes the folder and filters it, then prints its peak before and after.
int RunMemoryPhase(const char *folderPath)
{
    const qint64 baseline = StatusKilobytes("VmHWM:");
    TKXData data;
    data.SetColumns(kColumns);
    data.SetFieldSeparator(u';');
    data.SetDirectory(QFile::decodeName(folderPath));
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    std::printf("%lld %lld %lld\n", static_cast<long long>(baseline), static_cast<long long>(StatusKilobytes("VmHWM:")),
                static_cast<long long>(data.DataSet().RecordCount()));
    return 0;
}

// Runs this program as a child with `args` after its name and returns what it printed.
QByteArray RunChild(const std::vector<QByteArray> &args)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    std::vector<char *> argv{const_cast<char *>("MeasIndexBench")};
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    QByteArray output;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

bool MeasureInChild(const QString &folderPath, long long &baseline, long long &peak, long long &records)
{
    const QByteArray output = RunChild({kMemoryPhase, QFile::encodeName(folderPath)});
    return std::sscanf(output.constData(), "%lld %lld %lld", &baseline, &peak, &records) == 3;
}

void BM_IndexPeakMemory(benchmark::State &state)
{
    const TDataFolder &folder = Folder(Files100k());
    long long baseline = 0, peak = 0, records = 0;
    for (auto _ : state)
        if (!MeasureInChild(folder.Path(), baseline, peak, records))
            state.SkipWithError("the child process gave no figures");
    state.counters["records"] = double(records);
    state.counters["baseline_MB"] = double(baseline) / 1024;
    state.counters["peak_MB"] = double(peak) / 1024;
    state.counters["index_MB"] = double(peak - baseline) / 1024;
}
BENCHMARK(BM_IndexPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the load against the floor ------------------------------------------------------------------

constexpr const char *kRoundPhase = "--index-round";

rusage Usage()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double Milliseconds(const timeval &time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; }

// The child of one round: the floor ("floor"), the floor of four threads ("floor4") or a
// full load keeping every file ("load") of the folder, once, in this fresh process; prints its milliseconds, the
// page faults it took, the records indexed, and its user and system CPU milliseconds.
int RunRound(const char *what, const char *folderPath)
{
    const bool load = std::strcmp(what, "load") == 0;
    TKXData data;
    if (load) {
        data.SetColumns(kColumns);
        data.SetFieldSeparator(u';');
        data.SetDirectory(QFile::decodeName(folderPath));
    }
    const rusage before = Usage();
    const auto start = std::chrono::steady_clock::now();
    long long count = 0;
    if (load) {
        data.LoadFiles("Door", lmUpdateAll);
        count = data.DataSet().RecordCount();
    } else if (std::strcmp(what, "floor4") == 0) {
        count = ReadFloorThreaded(QByteArray(folderPath));
    } else {
        count = ReadFloor(QByteArray(folderPath));
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const rusage after = Usage();
    std::printf("%.6f %lld %lld %.3f %.3f\n", took.count(), static_cast<long long>(after.ru_minflt - before.ru_minflt),
                count, Milliseconds(after.ru_utime) - Milliseconds(before.ru_utime),
                Milliseconds(after.ru_stime) - Milliseconds(before.ru_stime));
    return 0;
}

using kxbench::Median;

// A full load against the floor of the same folder, each run once in a fresh process
// (as a user's load starts), in rounds of one floor and one load whose order alternates,
// so both meet the same state of a shared machine; each round runs the floor of four
// threads too, before the load in one round and after it in the next. The figures are
// the medians of the rounds' ratios load / floor ("ratio") and load / four-thread floor
// ("ratio4"), each with its range; the median times, the page faults of the load,
// the CPU time each spent in user space and in the system, and the median of the
// rounds' ratios of CPU time ("cpu_ratio", which holds stiller than wall-clock time on
// a busy machine) come with it. The time shown is that of all rounds together.
void BM_LoadToFloorRatio(benchmark::State &state)
{
    const TDataFolder &folder = Folder(int(state.range(0)));
    const QByteArray path = QFile::encodeName(folder.Path());
    // Single rounds swing by a third on a shared machine; the median of 41 holds still.
    const int rounds = int(kxbench::scaled(41, 2));
    std::vector<double> floors, floors4, loads, ratios, ratios4, cpuRatios, loadFaults;
    bool allIndexed = true;
    std::vector<double> loadUser, loadSystem, floorUser, floorSystem;
    const auto run = [&](const char *what, double &ms, double &faults) {
        double parsedMs = 0, user = 0, system = 0;
        long long parsedFaults = 0, count = 0;
        const QByteArray output = RunChild({kRoundPhase, what, path});
        if (std::sscanf(output.constData(), "%lf %lld %lld %lf %lf", &parsedMs, &parsedFaults, &count, &user, &system)
            != 5)
            return false;
        allIndexed = allIndexed && count == folder.Count();
        ms = parsedMs;
        faults = double(parsedFaults);
        const bool load = std::strcmp(what, "load") == 0;
        if (load || std::strcmp(what, "floor") == 0) {
            (load ? loadUser : floorUser).push_back(user);
            (load ? loadSystem : floorSystem).push_back(system);
        }
        return true;
    };
    for (auto _ : state) {
        double ms = 0, faults = 0;
        run("floor", ms, faults); // the folder into the page cache, as in every round after
        floorUser.clear();
        floorSystem.clear();
        for (int round = 0; round < rounds; ++round) {
            double floorMs = 0, floor4Ms = 0, loadMs = 0, floorFaults = 0, floor4Faults = 0, faultsOfLoad = 0;
            const bool floorFirst = round % 2 == 0;
            bool ok = true;
            if (floorFirst)
                ok = run("floor", floorMs, floorFaults) && run("floor4", floor4Ms, floor4Faults)
                     && run("load", loadMs, faultsOfLoad);
            else
                ok = run("load", loadMs, faultsOfLoad) && run("floor4", floor4Ms, floor4Faults)
                     && run("floor", floorMs, floorFaults);
            if (!ok || floorMs <= 0 || floor4Ms <= 0) {
                state.SkipWithError("a child process gave no figures");
                return;
            }
            floors.push_back(floorMs);
            loads.push_back(loadMs);
            ratios.push_back(loadMs / floorMs);
            floors4.push_back(floor4Ms);
            ratios4.push_back(loadMs / floor4Ms);
            const double floorCpu = floorUser.back() + floorSystem.back();
            if (floorCpu > 0)
                cpuRatios.push_back((loadUser.back() + loadSystem.back()) / floorCpu);
            loadFaults.push_back(faultsOfLoad);
        }
    }
    state.counters["files"] = folder.Count();
    state.counters["rounds"] = double(ratios.size());
    state.counters["floor_ms"] = Median(floors);
    state.counters["load_ms"] = Median(loads);
    kxbench::ReportSpread(state, "ratio", ratios);
    state.counters["floor4_ms"] = Median(floors4);
    kxbench::ReportSpread(state, "ratio4", ratios4);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["load_faults"] = Median(loadFaults);
    state.counters["floor_user_ms"] = Median(floorUser);
    state.counters["floor_sys_ms"] = Median(floorSystem);
    state.counters["load_user_ms"] = Median(loadUser);
    state.counters["load_sys_ms"] = Median(loadSystem);
    state.counters["all_indexed"] = allIndexed;
}
BENCHMARK(BM_LoadToFloorRatio)->Arg(Files20k())->Arg(Files100k())->Iterations(1)->Unit(benchmark::kMillisecond);

// --- every file selected against its floor ----------------------------------------------------------

constexpr const char *kAllPhase = "--all-values-round";
constexpr int kLinesOfAllFiles = 60; // thirty points of two characteristics

// The floor of reading every file's values: list the folder, read each file whole and
// convert the value of each of its lines, in one thread. Returns the values converted.
long long ReadValuesFloor(const QByteArray &path)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    long long values = 0;
    double sum = 0;
    std::vector<char> bytes;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            continue;
        }
        bytes.resize(size_t(status.st_size) + 1);
        const ssize_t got = ::read(fd, bytes.data(), size_t(status.st_size));
        ::close(fd);
        if (got <= 0)
            continue;
        bytes[size_t(got)] = 0;
        // The value is the ninth field of each line.
        for (char *line = bytes.data(); *line;) {
            char *field = line;
            for (int i = 0; i < 8 && field; ++i) {
                field = std::strchr(field, ';');
                if (field)
                    ++field;
            }
            if (field) {
                sum += std::strtod(field, nullptr);
                ++values;
            }
            char *end = std::strchr(line, '\n');
            if (!end)
                break;
            line = end + 1;
        }
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(sum);
    return values;
}

// The child of one round: the floor ("floor") or, on an index of the whole folder, every
// file selected ("all") as the main window does with "Max File Count" 0; prints its
// milliseconds, the values read, and the kilobytes the process holds more after the
// read than before it, now and at its peak.
int RunAllValuesRound(const char *what, const char *folderPath)
{
    const QByteArray path(folderPath);
    if (std::strcmp(what, "floor") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const long long values = ReadValuesFloor(path);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f %lld 0 0\n", took.count(), values);
        return 0;
    }
    TFeatureList points;
    MakeFeatures(points, kLinesOfAllFiles);
    TKXData data;
    data.SetColumns(kColumns);
    data.SetFieldSeparator(u';');
    data.SetDirectory(QFile::decodeName(path));
    data.SetPoints(&points);
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    const qint64 before = StatusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    data.SelectRecentFiles(0);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const qint64 held = StatusKilobytes("VmRSS:") - before;
    const qint64 peak = StatusKilobytes("VmHWM:") - before;
    long long values = 0;
    for (int i = 0; i < points.Count(); ++i)
        for (int c = 0; c < points.GetItem(i)->Chars().Count(); ++c)
            values += points.GetItem(i)->Chars().GetItem(c)->Actuals().SelectedCount();
    std::printf("%.6f %lld %lld %lld\n", took.count(), values, static_cast<long long>(held),
                static_cast<long long>(peak));
    std::fflush(stdout);
    ::_exit(0); // what a user's session frees at its end is not part of the read
}

// Every file of the folder selected against the floor of reading their values, each once
// per fresh process in rounds of alternating order (as BM_LoadToFloorRatio): "ratio" is
// the median of the rounds' ratios, with its range; "held_B_per_value" the memory the
// values hold, per value.
void BM_AllValuesToFloorRatio(benchmark::State &state)
{
    const TDataFolder &folder = Folder(int(state.range(0)), kLinesOfAllFiles);
    const QByteArray path = QFile::encodeName(folder.Path());
    const int rounds = int(kxbench::scaled(7, 1));
    std::vector<double> floors, loads, ratios, held, peak;
    double values = 0;
    const auto run = [&](const char *what, double &ms) {
        double parsedMs = 0;
        long long count = 0, heldKB = 0, peakKB = 0;
        const QByteArray output = RunChild({kAllPhase, what, path});
        if (std::sscanf(output.constData(), "%lf %lld %lld %lld", &parsedMs, &count, &heldKB, &peakKB) != 4)
            return false;
        ms = parsedMs;
        if (std::strcmp(what, "all") == 0) {
            values = double(count);
            held.push_back(count ? double(heldKB) * 1024 / double(count) : 0);
            peak.push_back(count ? double(peakKB) * 1024 / double(count) : 0);
        }
        return true;
    };
    for (auto _ : state) {
        double ms = 0;
        run("floor", ms); // the folder into the page cache
        for (int round = 0; round < rounds; ++round) {
            double floorMs = 0, loadMs = 0;
            const bool ok = round % 2 == 0 ? run("floor", floorMs) && run("all", loadMs)
                                           : run("all", loadMs) && run("floor", floorMs);
            if (!ok || floorMs <= 0) {
                state.SkipWithError("a child process gave no figures");
                return;
            }
            floors.push_back(floorMs);
            loads.push_back(loadMs);
            ratios.push_back(loadMs / floorMs);
        }
    }
    state.counters["files"] = folder.Count();
    state.counters["values"] = values;
    state.counters["floor_ms"] = Median(floors);
    state.counters["all_ms"] = Median(loads);
    kxbench::ReportSpread(state, "ratio", ratios);
    state.counters["held_B_per_value"] = Median(held);
    state.counters["peak_B_per_value"] = Median(peak);
}
BENCHMARK(BM_AllValuesToFloorRatio)
    ->Arg(Files20k())
    ->Arg(Files100k())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kMemoryPhase) == 0)
        return RunMemoryPhase(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], kRoundPhase) == 0)
        return RunRound(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], kAllPhase) == 0)
        return RunAllValuesRound(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
