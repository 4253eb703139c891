// The sprite library's worker and its disk cache: a prefetched raster and a raster read back
// from disk are the very pixels a fresh raster has; another SVG or another size is another
// file; a short, garbage or foreign file is drawn again and replaced, silently; a cache folder
// that cannot be written costs one line in the log and nothing else.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "platform/sprites.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

// The game's own content folder (beside the tests' data in the source tree).
fs::path gameContent() { return fs::path(SPA_TEST_DATA).parent_path().parent_path() / "content"; }

// Real art (gradients, soft edges, alpha) and a styled file, so a lossy or shifted copy shows.
const char* const kArt = "shared/button_round";
const char* const kStyled = "shell/character";

void writeCacheFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                        static_cast<const char*>(b->pixels) + y * b->pitch, static_cast<std::size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

// A copy of the pixels the library hands out (its surfaces live only until its next call).
struct Pixels {
    SDL_Surface* s = nullptr;
    explicit Pixels(SDL_Surface* from) : s(from ? SDL_DuplicateSurface(from) : nullptr) {}
    ~Pixels() { SDL_FreeSurface(s); }
    Pixels(Pixels&& o) noexcept : s(std::exchange(o.s, nullptr)) {}
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
};

class SpriteDiskCache : public ::testing::Test {
protected:
    SpriteDiskCache() {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() / ("spa-sprite-cache-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(sprites());
        for (const char* name : {kArt, kStyled}) {
            const fs::path from = gameContent() / "sprites" / (std::string(name) + ".svg");
            writeCacheFile(sprites() / (std::string(name) + ".svg"), readFile(from));
        }
    }
    ~SpriteDiskCache() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path sprites() const { return root_ / "sprites"; }
    fs::path cache() const { return root_ / "cache"; }
    std::vector<fs::path> cacheFiles() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(cache(), ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
        return out;
    }
    // A library on the cache folder that has drawn `name` at w x h, with its writes finished.
    Pixels drawAndKeep(const std::string& name, int w, int h) {
        SpriteLibrary lib(sprites());
        lib.setDiskCache(cache());
        Pixels p(lib.surface(name, w, h));
        lib.flushDiskCache();
        return p;
    }
    static SpriteStyles styles() {
        SpriteStyles s;
        s.stylesheet = ".skin{fill:#8F5B3E}";
        return s;
    }

    test::LogCapture log_;

private:
    fs::path root_;
};

TEST_F(SpriteDiskCache, AHitFromDiskIsTheFreshRasterPixelForPixel) {
    for (const char* name : {kArt, kStyled}) {
        SCOPED_TRACE(name);
        std::error_code ec;
        fs::remove_all(cache(), ec);
        SpriteLibrary fresh(sprites());
        fresh.setStyles(styles());
        const Pixels want(fresh.surface(name, 97, 61));
        {
            SpriteLibrary writer(sprites());
            writer.setStyles(styles());
            writer.setDiskCache(cache());
            writer.surface(name, 97, 61);
            writer.flushDiskCache();
            EXPECT_EQ(writer.stats().diskWrites, 1u);
        }
        SpriteLibrary reader(sprites());
        reader.setStyles(styles());
        reader.setDiskCache(cache());
        EXPECT_TRUE(samePixels(reader.surface(name, 97, 61), want.s));
        EXPECT_EQ(reader.stats().diskReads, 1u);
    }
    EXPECT_TRUE(log_.warnings().empty());
}

// Another file, size, part or stylesheet is another raster: never the old one's pixels.
TEST_F(SpriteDiskCache, AChangedSvgSizePartOrStylesheetMisses) {
    drawAndKeep(kArt, 64, 64);
    struct Case {
        const char* what;
        std::function<SDL_Surface*(SpriteLibrary&)> draw;
    };
    const Case cases[] = {
        {"same", [](SpriteLibrary& l) { return l.surface(kArt, 64, 64); }},
        {"other size", [](SpriteLibrary& l) { return l.surface(kArt, 64, 65); }},
        {"a part", [](SpriteLibrary& l) { return l.surface(kArt, 64, 64, {0, 0, 0.5f, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteLibrary lib(sprites());
        lib.setDiskCache(cache());
        c.draw(lib);
        EXPECT_EQ(lib.stats().diskReads, std::string(c.what) == "same" ? 1u : 0u);
        lib.flushDiskCache();
    }
    // The styled file under two stylesheets: two files.
    drawAndKeep(kStyled, 40, 40);
    {
        SpriteLibrary lib(sprites());
        lib.setStyles(styles());
        lib.setDiskCache(cache());
        lib.surface(kStyled, 40, 40);
        EXPECT_EQ(lib.stats().diskReads, 0u);
    }
    // The SVG edited (a colour changed): its old raster is not read back.
    const fs::path file = sprites() / (std::string(kArt) + ".svg");
    std::string svg = readFile(file);
    const auto at = svg.find('#');
    ASSERT_NE(at, std::string::npos);
    svg[at + 1] = svg[at + 1] == '0' ? '1' : '0';
    writeCacheFile(file, svg);
    SpriteLibrary edited(sprites());
    edited.setDiskCache(cache());
    SpriteLibrary plain(sprites());
    const Pixels want(plain.surface(kArt, 64, 64));
    EXPECT_TRUE(samePixels(edited.surface(kArt, 64, 64), want.s));
    EXPECT_EQ(edited.stats().diskReads, 0u);
}

TEST_F(SpriteDiskCache, ShortGarbageOrForeignFilesAreDrawnAgainAndReplacedQuietly) {
    const Pixels want = drawAndKeep(kArt, 50, 30);
    ASSERT_EQ(cacheFiles().size(), 1u);
    const fs::path file = cacheFiles().front();
    const std::string good = readFile(file);
    drawAndKeep(kArt, 30, 50);  // another raster's file, to pass off as this one
    std::string foreign;
    for (const fs::path& p : cacheFiles())
        if (p != file) foreign = readFile(p);
    ASSERT_FALSE(foreign.empty());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x40;
    const Case cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 40)},
        {"garbage", std::string(good.size(), '\x5a')},
        {"a pixel changed", flipped},
        {"another raster's file", foreign},
        {"one byte more", good + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCacheFile(file, c.bytes);
        {
            SpriteLibrary lib(sprites());
            lib.setDiskCache(cache());
            EXPECT_TRUE(samePixels(lib.surface(kArt, 50, 30), want.s));
            EXPECT_EQ(lib.stats().diskReads, 0u);
            lib.flushDiskCache();
            EXPECT_EQ(lib.stats().diskWrites, 1u);
        }
        SpriteLibrary again(sprites());
        again.setDiskCache(cache());
        EXPECT_TRUE(samePixels(again.surface(kArt, 50, 30), want.s));
        EXPECT_EQ(again.stats().diskReads, 1u) << "the file was replaced by a good one";
    }
    EXPECT_TRUE(log_.warnings().empty());
}

TEST_F(SpriteDiskCache, AFolderThatCannotBeWrittenIsOneLineAndTheGameDrawsOn) {
    writeCacheFile(cache(), "a file where the folder should be");
    SpriteLibrary lib(sprites());
    lib.setDiskCache(cache());
    SpriteLibrary plain(sprites());
    for (int size = 20; size < 26; ++size) {
        const Pixels want(plain.surface(kArt, size, size));
        EXPECT_TRUE(samePixels(lib.surface(kArt, size, size), want.s));
        lib.flushDiskCache();
    }
    lib.prefetch({{kArt, 40, 40, std::nullopt}, {kStyled, 40, 40, std::nullopt}});
    lib.finishPrefetch();
    lib.surface(kArt, 41, 41);
    lib.flushDiskCache();
    EXPECT_EQ(log_.count({"sprite cache", "cannot be written"}), 1);
    EXPECT_EQ(log_.total(), 1u);
}

// What the worker made is what the main thread would have made, whether it had finished,
// was still busy or had not started when the raster was asked for.
TEST_F(SpriteDiskCache, PrefetchedRastersAreTheFreshOnesWhenEverTheyAreAskedFor) {
    SpriteLibrary plain(sprites());
    plain.setStyles(styles());
    std::vector<SpriteRequest> wanted;
    for (int i = 0; i < 12; ++i) wanted.push_back({i % 2 ? kArt : kStyled, 90 + i, 70 - i, std::nullopt});
    wanted.push_back({kArt, 80, 80, std::array<float, 4>{0.25f, 0, 0.5f, 1}});
    wanted.push_back({"no/such_sprite", 16, 16, std::nullopt});
    auto fresh = [&](const SpriteRequest& r) {
        return r.part ? plain.surface(r.name, r.w, r.h, *r.part) : plain.surface(r.name, r.w, r.h);
    };
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "after the worker finished" : "at once");
        SpriteLibrary lib(sprites());
        lib.setStyles(styles());
        lib.prefetch(wanted);
        lib.prefetch(wanted);  // asked twice: made once
        if (wait) {
            lib.finishPrefetch();
            EXPECT_EQ(lib.prefetchPending(), 0u);
            EXPECT_EQ(lib.stats().prefetched, wanted.size());
        }
        for (const SpriteRequest& r : wanted) {
            const Pixels want(fresh(r));
            SDL_Surface* got = r.part ? lib.surface(r.name, r.w, r.h, *r.part) : lib.surface(r.name, r.w, r.h);
            EXPECT_TRUE(samePixels(got, want.s)) << r.name << " " << r.w << "x" << r.h;
        }
        if (wait) {
            EXPECT_EQ(lib.stats().misses, 0u);
        }
        lib.finishPrefetch();
        EXPECT_EQ(lib.stats().surfaces, wanted.size());
    }
    // The missing sprite is reported once by each library, prefetched or not.
    EXPECT_EQ(log_.count({"no/such_sprite"}), 3);
}

}  // namespace
}  // namespace spa
