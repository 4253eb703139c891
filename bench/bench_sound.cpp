// What the sound library costs at start-up: reading and rendering every recipe in
// content/sounds (the window build does this once before the first scene), and reading them
// without rendering (what a headless run does). Start-up with a mixer: every clip rendered
// (a first start, or no cache) against every clip read back from the rendered-sound cache.
//
// It doubles as the listening tool: `bench_sound --wav-dir DIR` writes every clip as DIR/<name>.wav
// (plus a line of peak and length per clip) and exits, so a recipe change can be heard.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

#include "platform/sound_synth.hpp"

namespace {

const std::filesystem::path kContent = SPA_SOURCE_CONTENT;

void BM_RenderWholeLibrary(benchmark::State& state) {
    std::size_t clips = 0;
    double seconds = 0;
    for (auto _ : state) {
        spa::SoundLibrary lib = spa::readSoundLibrary(kContent, true);
        clips = lib.clips.size();
        seconds = 0;
        for (const auto& c : lib.clips) seconds += c.seconds();
        benchmark::DoNotOptimize(lib.clips.data());
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_RenderWholeLibrary)->Unit(benchmark::kMillisecond);

class NullSink final : public spa::ClipSink {
public:
    void addClip(const spa::SoundClip& clip) override { bytes += clip.samples.size(); }
    std::size_t bytes = 0;
};

void BM_StartUpRendering(benchmark::State& state) {
    NullSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(spa::loadSoundLibrary(kContent, &sink));
}
BENCHMARK(BM_StartUpRendering)->Unit(benchmark::kMillisecond);

void BM_StartUpFromCache(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "spa_bench_sound_cache";
    NullSink sink;
    spa::loadSoundLibrary(kContent, &sink, dir);  // fills the cache
    for (auto _ : state) benchmark::DoNotOptimize(spa::loadSoundLibrary(kContent, &sink, dir));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartUpFromCache)->Unit(benchmark::kMillisecond);

void BM_ReadLengthsOnly(benchmark::State& state) {
    for (auto _ : state) {
        spa::SoundLibrary lib = spa::readSoundLibrary(kContent, false);
        benchmark::DoNotOptimize(lib.clips.data());
    }
}
BENCHMARK(BM_ReadLengthsOnly)->Unit(benchmark::kMillisecond);

int writeWavs(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    const spa::SoundLibrary lib = spa::readSoundLibrary(kContent, true);
    for (const spa::SoundClip& c : lib.clips) {
        const std::vector<std::uint8_t> wav = spa::encodeWav(c.samples);
        std::ofstream(dir / (c.name + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        int peak = 0;
        for (std::int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        std::printf("%-16s %6.3f s  peak %6.2f dBFS%s\n", c.name.c_str(), c.seconds(),
                    peak > 0 ? 20 * std::log10(peak / 32767.0) : -999.0, c.loop ? "  loop" : "");
    }
    std::printf("%zu clips written to %s (%zu problems)\n", lib.clips.size(), dir.c_str(), lib.problems.size());
    return lib.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--wav-dir") == 0) return writeWavs(argv[i + 1]);
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
