// The camera button in a scripted run of the real game: each press writes a picture of the
// menu as it is at that moment, drawn without the button bar, whether or not anything has
// been drawn before, and never a copy of an earlier screenshot.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Picture {
    explicit Picture(const fs::path& file) : surface(IMG_Load(file.string().c_str()), SDL_FreeSurface) {}
    // The 24 x 24 pixel patch around a point of the game's screen (origin bottom-left, y up).
    std::string patch(float sx, float sy) const {
        std::string out;
        SDL_Surface* s = surface.get();
        const int cx = static_cast<int>(sx), cy = s->h - 1 - static_cast<int>(sy);
        for (int y = cy - 12; y < cy + 12; ++y)
            for (int x = cx - 12; x < cx + 12; ++x) {
                Uint32 v = 0;
                std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                            s->format->BytesPerPixel);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(v, s->format, &r, &g, &b);
                out += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
            }
        return out;
    }
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface;
};

TEST(CameraPicture, IsTheCurrentFrameWithoutTheBarInAScriptedRun) {
    test::TempDir data, out;
    const fs::path earlier = out.path() / "earlier.png", hidden = out.path() / "hidden.png";
    const std::string fan = "Canvas/buttons/Settings/Fan/";
    const std::string script =
        "frames 30\n"
        "tap Canvas/buttons/Settings/Toggle\n"
        "frames 10\n"
        "tap " + fan + "Camera\n"  // nothing has been drawn yet
        "frames 3\n"
        "get Menu CaptureScrn.lastPicture\n"
        "shot " + earlier.string() + "\n"  // a screenshot with the bar showing
        "tap " + fan + "Camera\n"
        "frames 3\n"
        "get Menu CaptureScrn.lastPicture\n"
        "get " + fan + "Camera\n"
        "get Canvas/buttons/Characters\n"
        "get Canvas/buttons/Settings/Toggle\n"
        "call Menu CaptureScrn.disableButtons\n"
        "shot " + hidden.string() + "\n";
    const auto run = test::runScript(script, data.path(), {"--scene", "MainMenu"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 5u) << run.out;
    const fs::path first = lines[0]["value"].get<std::string>(), second = lines[1]["value"].get<std::string>();
    EXPECT_EQ(first, data.path() / "pictures" / "picture_0001.png");
    EXPECT_EQ(second, data.path() / "pictures" / "picture_0002.png");
    ASSERT_TRUE(fs::exists(first)) << "the picture is taken before anything else was drawn";
    ASSERT_TRUE(fs::exists(second));
    EXPECT_NE(bytesOf(second), bytesOf(earlier)) << "not the earlier screenshot over again";

    const Picture shown(earlier), barHidden(hidden), one(first), two(second);
    ASSERT_TRUE(shown.surface && barHidden.surface && one.surface && two.surface) << IMG_GetError();
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto& pos = lines[i]["position"];
        const float x = pos[0].get<float>(), y = pos[1].get<float>();
        SCOPED_TRACE(lines[i]["path"].get<std::string>());
        ASSERT_NE(shown.patch(x, y), barHidden.patch(x, y)) << "the bar button is drawn in the screenshot";
        EXPECT_EQ(one.patch(x, y), barHidden.patch(x, y)) << "the first picture shows the bar";
        EXPECT_EQ(two.patch(x, y), barHidden.patch(x, y)) << "the second picture shows the bar";
    }
}

}  // namespace
}  // namespace spa
