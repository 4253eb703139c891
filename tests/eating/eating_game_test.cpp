// The eating scene through the real game binary and the automation driver: every press
// leaves a bite (a live copy of "DepthMask"), the food stays where it was pressed with depth
// 0, and the back arrow leads to the menu through the loading scene. Also a picture of bitten
// food, checked for the plate showing through a bite.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kScript = fs::path(SPA_SOURCE_CONTENT).parent_path() / "tests" / "eating" / "eating.script";

TEST(EatingGame, BitesStayAndTheFoodDoesNotMove) {
    test::TempDir data, out;
    std::ifstream in(kScript);
    std::stringstream script;
    script << in.rdbuf();
    // The picture is taken before the back arrow, with two bites on the apple and one on the cake.
    std::string text = script.str();
    const fs::path shot = out.path() / "eating.png";
    text.replace(text.find("tap Canvas/Back"), 0, "shot " + shot.string() + "\n");
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--script", "-"},
                                   text);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto lines = run.lines();
    std::vector<json> finds, gets;
    std::string scene;
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        ASSERT_FALSE(l.contains("error")) << l;
        if (l.contains("find")) finds.push_back(l);
        if (l.contains("path")) gets.push_back(l);
        if (l.contains("scene")) scene = l["scene"];
    }
    ASSERT_EQ(finds.size(), 3u);
    EXPECT_EQ(finds[0]["paths"].size(), 1u) << "the template alone";
    EXPECT_EQ(finds[1]["paths"].size(), 3u) << "two bites on the apple";
    EXPECT_EQ(finds[2]["paths"].size(), 4u) << "and one on the cake";
    ASSERT_EQ(gets.size(), 2u);
    const json& apple = gets[0];
    EXPECT_NEAR(apple["position"][0].get<double>(), -4.95, 1e-4) << apple;
    EXPECT_NEAR(apple["position"][1].get<double>(), 1.1, 1e-4);
    EXPECT_NEAR(apple["position"][2].get<double>(), 0, 1e-6);
    EXPECT_NEAR(gets[1]["position"][0].get<double>(), -1.65, 1e-4) << "a drag leaves the food in place";
    EXPECT_EQ(scene, "FakeLoading");

    // The bite at the apple's centre shows the plate (white), the apple's far side is still pink.
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);
    auto rgb = [&](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
        return std::array<int, 3>{r, g, b};
    };
    // World (x, y) -> pixel on the 1280 x 720 picture (half-height 5 world units).
    auto px = [](double x, double y) { return std::pair<int, int>{static_cast<int>(640 + x * 72), static_cast<int>(360 - y * 72)}; };
    const auto [bx, by] = px(-4.95, 1.1);
    const auto bite = rgb(bx, by);
    EXPECT_GT(bite[0] + bite[1] + bite[2], 3 * 235) << "the plate shows where the apple was bitten";
    const auto [ax, ay] = px(-5.6, 0.6);
    const auto whole = rgb(ax, ay);
    EXPECT_GT(whole[0], whole[1] + 30) << "the rest of the apple is still there";
    SDL_FreeSurface(s);
}

}  // namespace
}  // namespace spa
