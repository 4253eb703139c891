// The main menu's promotion tiles through the real game binary, against a real server on
// 127.0.0.1 that the test starts: the shipped content with its promotion addresses pointed at
// that server. One record's text is a good store link, the other's a javascript: address.
// The tiles show their pictures; the good link opens (recorded, in a headless run) once the
// grown-up question is passed or turned off; the hostile one never does; "removeads" hides
// both tiles.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sprites.hpp"
#include "support/http_server.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kGood = "https://play.google.com/store/apps/details?id=com.studio.petsalon";

// A promotion picture: one of the game's own sprites drawn to a PNG (another app's art
// would come from its server).
std::string pictureOf(const std::string& sprite) {
    SpriteLibrary lib(fs::path(SPA_SOURCE_CONTENT) / "sprites");
    SDL_Surface* s = lib.surface(sprite, 256, 256);
    test::TempDir dir;
    const fs::path file = dir.path() / "p.png";
    IMG_SavePNG(s, file.string().c_str());
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PromoGame : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string salon = pictureOf("menu/icon_face"), bakery = pictureOf("eating/icon_eating");
        auto& s = server.server;
        s.Get("/promo/pet_salon.png", [salon](const httplib::Request&, httplib::Response& r) { r.set_content(salon, "image/png"); });
        s.Get("/promo/cake_bakery.png", [bakery](const httplib::Request&, httplib::Response& r) { r.set_content(bakery, "image/png"); });
        s.Get("/promo/pet_salon.txt", [](const httplib::Request&, httplib::Response& r) { r.set_content(kGood + "\n", "text/plain"); });
        s.Get("/promo/cake_bakery.txt", [](const httplib::Request&, httplib::Response& r) { r.set_content("javascript:alert(1)", "text/plain"); });
        server.start();
        // The shipped content, its promotion addresses on the test's server.
        content = dir.path() / "content";
        fs::copy(SPA_SOURCE_CONTENT, content, fs::copy_options::recursive);
        const fs::path prefab = content / "prefabs" / "PromoManager.json";
        std::ifstream in(prefab);
        std::stringstream text;
        text << in.rdbuf();
        std::string t = text.str();
        for (std::size_t at; (at = t.find("http://127.0.0.1:8642")) != std::string::npos;)
            t.replace(at, 21, "http://127.0.0.1:" + std::to_string(server.port()));
        std::ofstream(prefab) << t;
    }
    // Turns the grown-up question off in the main menu (its setting for tests).
    void gateOff() {
        const fs::path menu = content / "scenes" / "MainMenu.json";
        std::ifstream in(menu);
        json scene = json::parse(in, nullptr, true, true);
        for (json& o : scene["objects"])
            if (o.value("prefab", "") == "ParentalGate") o["override"] = {{"ParentalGate", {{"required", false}}}};
        std::ofstream(menu) << scene.dump(1);
    }
    std::vector<json> play(const std::string& script) {
        test::TempDir data;
        const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", content.string(),
                                        "--web", "timeout=2,connect=1", "--script", "-"},
                                       script);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return run.lines();
    }
    static const json& find(const std::vector<json>& lines, const std::string& key, int nth = 0) {
        static const json none;
        for (const json& l : lines)
            if (l.contains(key) && nth-- == 0) return l[key];
        ADD_FAILURE() << "no line with " << key;
        return none;
    }

    test::HttpServer server;
    test::TempDir dir;
    fs::path content;
};

TEST_F(PromoGame, TilesShowTheirPicturesAndOnlyTheGoodLinkOpens) {
    gateOff();
    const auto lines = play("load MainMenu\nwebwait\npromo\n"
                            "tap Canvas/Promos/Promo0/Picture\ntap Canvas/Promos/Promo1/Picture\nopened\n"
                            "webwait\nlog\n");
    const json& promo = find(lines, "promo");
    ASSERT_EQ(promo["manager"]["_links"].size(), 2u) << promo;
    EXPECT_EQ(promo["manager"]["_links"][0]["Link"], kGood);
    EXPECT_EQ(promo["manager"]["_links"][1]["Link"], "") << "a javascript: text is no link";
    EXPECT_EQ(promo["manager"]["_links"][0]["CpTexture"]["width"], 256);
    for (const json& t : promo["tiles"]) {
        EXPECT_TRUE(t["pictureShown"].get<bool>()) << t;
        EXPECT_TRUE(t["interactable"].get<bool>()) << t;
    }
    EXPECT_EQ(find(lines, "opened"), json::array({kGood}));
    int refused = 0;
    for (const json& l : find(lines, "log")) refused += l.get<std::string>().find("is not a link the game opens") != std::string::npos;
    EXPECT_GE(refused, 1);
}

// SPA_DOCS_DIR=docs copies the pictures of the menu with its tiles and of the question there.
std::string shots(const fs::path& dir, const std::string& name) {
    return "shot " + (dir / name).string() + "\n";
}
void keepShots(const fs::path& dir) {
    const char* docs = std::getenv("SPA_DOCS_DIR");
    if (!docs) return;
    for (const char* n : {"promo_menu.png", "promo_gate.png"})
        if (fs::exists(dir / n)) fs::copy_file(dir / n, fs::path(docs) / n, fs::copy_options::overwrite_existing);
}

TEST_F(PromoGame, TheQuestionComesFirstAndClosingItOpensNothing) {
    test::TempDir pics;
    const auto lines = play("load MainMenu\nwebwait\n" + shots(pics.path(), "promo_menu.png") +
                            "tap Canvas/Promos/Promo0/Picture\nframes 1\npromo\n" + shots(pics.path(), "promo_gate.png") +
                            "tap ParentalGate/Panel/Card/Close\nframes 1\npromo\nopened\n");
    keepShots(pics.path());
    EXPECT_TRUE(find(lines, "promo", 0)["gate"]["open"].get<bool>());
    EXPECT_FALSE(find(lines, "promo", 1)["gate"]["open"].get<bool>());
    EXPECT_EQ(find(lines, "opened"), json::array());
}

TEST_F(PromoGame, RemoveAdsHidesTheTiles) {
    const auto lines = play("setpref removeads int 1\nload MainMenu\nwebwait\npromo\n");
    for (const json& t : find(lines, "promo")["tiles"]) EXPECT_FALSE(t["active"].get<bool>()) << t;
}

}  // namespace
}  // namespace spa
