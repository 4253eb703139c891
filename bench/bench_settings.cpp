// Settings store costs that the game feels: a write (committed to the file at once, so it
// must stay far below a frame: target well under 100 us median), a read (a map lookup, done
// freely from per-frame code) and opening the store at start-up.
//
// Write benchmarks also time each call on its own and report p50/p99 counters, because the
// interesting number is the typical single write, not the mean over a batch that includes
// SQLite's occasional automatic checkpoint.
#include "platform/settings_store.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("spa-bench-settings-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path file() const { return path_ / spa::kSettingsFileName; }

private:
    fs::path path_;
};

void reportPercentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}

template <class Write>
void timeWrites(benchmark::State& state, spa::SettingsStore& store, Write write) {
    std::vector<double> us;
    us.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        write(store, i++);  // a new value each time, so no write is skipped as unchanged
        const auto t1 = std::chrono::steady_clock::now();
        if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, us);
    if (!store.isPersistent()) state.SkipWithError("store fell back to memory");
}

void BM_SetIntFile(benchmark::State& state) {
    TempDir dir;
    spa::SettingsStore store(dir.file());
    timeWrites(state, store, [](spa::SettingsStore& s, int i) { s.setInt("Sound", i); });
}

void BM_SetStringFile(benchmark::State& state) {
    TempDir dir;
    spa::SettingsStore store(dir.file());
    timeWrites(state, store, [](spa::SettingsStore& s, int i) { s.setString("NextScene", std::to_string(i)); });
}

void BM_SetIntManyKeysFile(benchmark::State& state) {
    TempDir dir;
    spa::SettingsStore store(dir.file());
    timeWrites(state, store,
               [](spa::SettingsStore& s, int i) { s.setInt("Unlock_Item" + std::to_string(i % 500), i); });
}

void BM_SetIntMemory(benchmark::State& state) {
    spa::SettingsStore store;
    int i = 0;
    for (auto _ : state) store.setInt("Sound", i++);
}

void BM_GetInt(benchmark::State& state) {
    spa::SettingsStore store;
    for (int k = 0; k < 60; ++k) store.setInt("Unlock_Item" + std::to_string(k), k);
    store.setInt("Foot", 5);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("Foot"));
}

void BM_GetIntAbsent(benchmark::State& state) {
    spa::SettingsStore store;
    for (int k = 0; k < 60; ++k) store.setInt("Unlock_Item" + std::to_string(k), k);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("Hands", 0));
}

void BM_Open(benchmark::State& state) {
    TempDir dir;
    {
        spa::SettingsStore store(dir.file());
        for (int k = 0; k < state.range(0); ++k) store.setInt("Unlock_Item" + std::to_string(k), k);
    }
    for (auto _ : state) {
        spa::SettingsStore store(dir.file());
        benchmark::DoNotOptimize(store.getInt("Unlock_Item0"));
    }
}

void BM_Save(benchmark::State& state) {
    TempDir dir;
    spa::SettingsStore store(dir.file());
    int i = 0;
    for (auto _ : state) {
        store.setInt("Sound", i++);
        store.save();
    }
}

BENCHMARK(BM_SetIntFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetStringFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetIntManyKeysFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetIntMemory);
BENCHMARK(BM_GetInt)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetIntAbsent);
BENCHMARK(BM_Open)->Arg(100);
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
