// Cross-promotion against a real server on 127.0.0.1: the manager's records fill in order,
// tiles show their record's picture and fetch what is missing themselves, "removeads" hides
// them, and a downloaded text opens only as a well-formed link, only after the grown-up's
// right answer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "crosspromo/cp_manager.hpp"
#include "crosspromo/load_cp.hpp"
#include "crosspromo/parental_gate.hpp"
#include "crosspromo/register.hpp"
#include "kit/kit_test_support.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/http.hpp"
#include "platform/settings_store.hpp"
#include "support/http_server.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using Clock = std::chrono::steady_clock;

// Runs cross-promotion components through engine frames while a local HTTP server supplies their
// pictures and texts. A typical test registers routes, starts the server, builds JSON objects
// whose addresses point at it, then runs frames until the downloads settle, and only then reads
// the records, tiles, opened links or request history. The web client, the list of opened links
// and the cpManager instance are shared by the whole process, so the fixture resets them before
// each test. The picture served is drawn here, saved as a PNG in a temporary directory and read
// back as bytes.
std::string pngOf(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 120, 200, 240, 255));
    test::TempDir dir;
    const auto file = dir.path() / "p.png";
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CrossPromo : public kittest::KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        registerCrossPromoComponents();
    }
    void SetUp() override {
        KitWorld::SetUp();
        // The limits belong to the shared client, so the old ones are kept for TearDown to put
        // back; otherwise later suites would run with these tight ones.
        saved_ = web::Client::shared().limits();
        web::Limits l;
        l.timeoutSeconds = 2;  // nothing here waits for a time-out; a busy machine is slow
        l.connectTimeoutSeconds = 1;
        // 1 MiB: the small PNG fits easily, while the 10 MiB text in HostileTextsNeverOpen is ten
        // times too big and has to fail.
        l.maxBodyBytes = 1u << 20;
        web::Client::shared().setLimits(l);
        // The tests count requests and compare the list of pictures fetched, so entries left by an
        // earlier test would spoil both.
        web::Client::shared().resetHistory();
        web::clearOpenedLinks();
        // The first manager wins, so a pointer left from the last test would make this test's
        // manager count as a mere copy that fetches nothing.
        cpManager::instance = nullptr;
        png_ = pngOf(60, 40);
    }
    void TearDown() override {
        // The picture handlers hold `this` and read png_, which is destroyed before the server
        // because members go in reverse order. The server therefore has to stop here, while the
        // fixture is still whole.
        server.stop();
        web::Client::shared().setLimits(saved_);
        KitWorld::TearDown();
    }

    // Pictures at /pN.png and links at /tN.txt; `brokenPicture` answers 404 for that index.
    void serve(int records, int brokenPicture = -1) {
        // The handlers run after this loop has ended, so they capture the index or its text by
        // value. The default brokenPicture of -1 matches no index, which leaves all the pictures
        // good.
        for (int i = 0; i < records; ++i) {
            const std::string n = std::to_string(i);
            server.server.Get("/p" + n + ".png", [this, i, brokenPicture](const httplib::Request&, httplib::Response& res) {
                if (i == brokenPicture) res.status = 404;
                else res.set_content(png_, "image/png");
            });
            server.server.Get("/t" + n + ".txt", [n](const httplib::Request&, httplib::Response& res) {
                res.set_content("https://example.org/app" + n + "\n", "text/plain");
            });
        }
    }

    // Writes three parallel arrays in which position i of the names, texts and images belongs to
    // record i. `extra` is pasted straight after the last array, so it must start with its own
    // comma. Zero records give three empty arrays. The addresses come from server.url, and the
    // callers start the server first.
    std::string managerJson(int records, const std::string& extra = "") {
        std::string names, texts, images;
        for (int i = 0; i < records; ++i) {
            const std::string n = std::to_string(i), sep = i ? "," : "";
            names += sep + "\"app" + n + "\"";
            texts += sep + "\"" + server.url("/t" + n + ".txt") + "\"";
            images += sep + "\"" + server.url("/p" + n + ".png") + "\"";
        }
        return R"({"name": "CP", "components": [{"type": "cpManager", "_links.name": [)" + names + R"(], "_links.TextUrl": [)" +
               texts + R"(], "_links.ImageUrl": [)" + images + "]" + extra + "}]}";
    }

    // A tile as a scene places it: the picture element with its button (bound to OpenLink)
    // and its badge, off until a picture arrives.
    static std::string tileJson(const std::string& name, int id) {
        // The order of the children matters: picture() takes child 0 of the tile, and the tests
        // take child 0 of the picture as the badge. The button's target ".." is the tile itself,
        // where LoadCp sits.
        return R"({"name": ")" + name + R"(", "components": [{"type": "LoadCp", "CpID": )" + std::to_string(id) +
               R"(, "YourRawImage": "./Picture"}], "children": [{"name": "Picture", "components": [
                   {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "RawImage"},
                   {"type": "Button", "interactable": false, "onClick": [{"target": "..", "call": "LoadCp.OpenLink"}]}],
                   "children": [{"name": "Badge", "active": false}]}]})";
    }

    // The question has to stay the panel's first child, because the gate test reads it by index.
    // With `required` false the gate is present but asks nothing, so a test can look at the link
    // checks alone.
    static std::string gateJson(bool required) {
        return R"({"name": "Gate", "components": [{"type": "ParentalGate", "required": )" + std::string(required ? "true" : "false") +
               R"(, "panel": "./Panel", "question": "./Panel/Question",
                 "answerLabels": ["./Panel/A0", "./Panel/A1", "./Panel/A2", "./Panel/A3"]}],
               "children": [{"name": "Panel", "children": [
                 {"name": "Question", "components": [{"type": "Text"}]}, {"name": "A0", "components": [{"type": "Text"}]},
                 {"name": "A1", "components": [{"type": "Text"}]}, {"name": "A2", "components": [{"type": "Text"}]},
                 {"name": "A3", "components": [{"type": "Text"}]}]}]})";
    }

    // Frames until `done` holds (or 4 s pass), with real time between them for the server.
    template <class F> bool runUntil(F done) {
        // The steady clock keeps the deadline right even if the system time is changed during the
        // run.
        const auto deadline = Clock::now() + std::chrono::seconds(4);
        while (!done() && Clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more frame lets components react to what has just arrived. The condition is then
        // evaluated again, so the result describes the state after that frame, and a timeout
        // normally returns false.
        frame();
        return done();
    }
    // No request in flight and no result waiting for the main loop, for a few frames in a row
    // (a sequence asks for its next address a frame after the last one came in).
    bool idle() {
        int quiet = 0;
        return runUntil([&] {
            const bool still = web::Client::shared().stats().inFlight == 0 && ads::MainLoopExecutor::instance().pending() == 0;
            // One busy frame starts the count over: still, still, busy, still gives 1, 2, 0, 1.
            // After the count reaches 4, runUntil runs its extra frame and asks once more, so a
            // request begun in that frame sets it to 0 and idle() returns false.
            quiet = still ? quiet + 1 : 0;
            return quiet >= 4;
        });
    }
    // Compares whole addresses and adds each match as 0 or 1. Failed requests count too, which the
    // retry test relies on.
    int requestsOf(const std::string& path) const {
        int n = 0;
        for (auto& r : web::Client::shared().history()) n += r.url == server.url(path);
        return n;
    }
    // Dereferences without a check, so a manager must have been built before this is called.
    cpManager& manager() { return *cpManager::get(); }
    LoadCp& tile(GameObject& o) { return kittest::need<LoadCp>(o); }
    RawImage& picture(GameObject& o) { return kittest::need<RawImage>(*o.child(0)); }

    test::HttpServer server;
    std::string png_;
    web::Limits saved_;
};

TEST_F(CrossPromo, RecordsFillInOrderAndTilesShowThem) {
    serve(3);
    server.start();
    build(managerJson(3));
    frame();
    // The records are complete only once the queue has drained; stopping here on a timeout avoids
    // reading half-filled ones below.
    ASSERT_TRUE(idle());
    const auto h = web::Client::shared().history();
    std::vector<std::string> pictures;
    for (auto& r : h)
        if (r.kind == web::Kind::Picture) pictures.push_back(r.url);
    // Texts are fetched as well, so only the pictures are compared. Their order shows that the
    // manager works through its list from index 0 upwards.
    EXPECT_EQ(pictures, (std::vector<std::string>{server.url("/p0.png"), server.url("/p1.png"), server.url("/p2.png")}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(manager().record(i)->CpTexture, nullptr);
        // 60 is the width pngOf was given in SetUp, so the texture really was decoded from the
        // served bytes.
        EXPECT_EQ(manager().record(i)->CpTexture->width, 60);
        EXPECT_EQ(manager().record(i)->Link, "https://example.org/app" + std::to_string(i));
    }
    // A tile made now finds everything ready and asks for nothing.
    const auto before = web::Client::shared().stats().started;
    GameObject& t = build(tileJson("Tile", 2));
    frame();
    EXPECT_EQ(web::Client::shared().stats().started, before);
    EXPECT_TRUE(picture(t).enabled());
    // The RawImage holds the texture's name rather than a pointer, so names are what is compared.
    EXPECT_EQ(picture(t).texture, manager().record(2)->CpTexture->name);
    EXPECT_TRUE(kittest::need<Button>(*t.child(0)).interactable);
    // This is the badge, which the tile's JSON starts as inactive; the arrival of a picture turns
    // it on.
    EXPECT_TRUE(t.child(0)->child(0)->activeSelf());
    EXPECT_EQ(tile(t).link, "https://example.org/app2");
}

TEST_F(CrossPromo, AFailedFirstPictureLeavesRecordZeroEmptyAndItsTileRetries) {
    serve(2, 0);
    server.start();
    // Capturing starts before the manager is built, so both the manager's failure and the tile's
    // later one fall inside it.
    test::LogCapture log;
    build(managerJson(2));
    frame();
    ASSERT_TRUE(idle());
    EXPECT_EQ(manager().record(0)->CpTexture, nullptr);
    // A failed picture must not stop the sequence: record 1 is still filled after record 0 got its
    // 404.
    ASSERT_NE(manager().record(1)->CpTexture, nullptr);
    GameObject& t = build(tileJson("Tile", 0));
    frame();
    ASSERT_TRUE(idle());
    // One request came from the manager and one from the tile, which found record 0 without a
    // texture.
    EXPECT_EQ(requestsOf("/p0.png"), 2) << "the tile asks again on its own";
    EXPECT_FALSE(picture(t).enabled());
    EXPECT_FALSE(kittest::need<Button>(*t.child(0)).interactable);
    EXPECT_EQ(log.count({"/p0.png", "404"}), 1) << "the same failure is warned about once";
}

TEST_F(CrossPromo, ATileWithNoLinkYetAsksForItsOwnTextOncePerRecord) {
    serve(3);
    server.start();
    build(managerJson(3));
    build(tileJson("Tile", 1));  // made with the manager: no link has arrived
    frame();
    ASSERT_TRUE(idle());
    // The tile asks for its own text as many times as the manager has records, here three, and the
    // manager asks once, so 4 in all. Changing the number of records changes this sum.
    EXPECT_EQ(requestsOf("/t1.txt"), 1 + 3) << "the manager's request and the tile's three";
    // The tile repeats only its own address; the texts of other records are left to the manager.
    EXPECT_EQ(requestsOf("/t0.txt"), 1);
    EXPECT_EQ(manager().record(1)->Link, "https://example.org/app1");
    // Tile and manager both fetched the picture; whichever came last is the record's, and the
    // tile still holds the one it shows (the renderer finds it by name).
    GameObject& t = *engine.find("Tile");
    ASSERT_TRUE(picture(t).enabled());
    EXPECT_NE(web::findPicture(picture(t).texture), nullptr);
}

TEST_F(CrossPromo, RemoveAdsHidesEveryTile) {
    serve(2);
    server.start();
    // Set before the tiles exist, so that they meet it in their very first frame.
    engine.settings().setInt("removeads", 1);
    build(managerJson(2));
    GameObject& a = build(tileJson("A", 0));
    GameObject& b = build(tileJson("B", 1));
    frame();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    engine.settings().setInt("removeads", 0);
}

TEST_F(CrossPromo, ACpIdOutOfRangeLeavesTheTileDisabled) {
    serve(2);
    server.start();
    build(managerJson(2));
    frame();
    ASSERT_TRUE(idle());
    const auto before = web::Client::shared().stats().started;
    test::LogCapture log;
    // With two records the valid ids are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below.
    GameObject& hi = build(tileJson("High", 2));
    GameObject& lo = build(tileJson("Low", -1));
    frame();
    // Unlike with "removeads", the tile's object stays active; only its picture is off.
    EXPECT_TRUE(hi.activeSelf());
    EXPECT_FALSE(picture(hi).enabled());
    EXPECT_FALSE(picture(lo).enabled());
    EXPECT_EQ(web::Client::shared().stats().started, before);
    EXPECT_EQ(log.count({"CpID 2"}), 1);
    // Pressing it says "link is " and opens nothing.
    tile(hi).OpenLink();
    EXPECT_TRUE(web::openedLinks().empty());
}

TEST_F(CrossPromo, StatusTextsThatAreNotNumbersLeaveTheNumbers) {
    struct Case {
        std::string body;
        float expected;
    };
    // AdsVersionID starts at 7, so 7 means the text was turned down. Space around a number is
    // accepted, but the whole text must be the number: "12abc" must not give 12, nor "1.0.0" give
    // 1. "nan" and "1e999" look numeric but have no finite float value.
    const std::vector<Case> cases = {{"2.5", 2.5f}, {" 3 \n", 3.0f}, {"abc", 7.0f}, {"1.0.0", 7.0f}, {"", 7.0f}, {"nan", 7.0f},
                                     {"1e999", 7.0f}, {"12abc", 7.0f}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string body = cases[i].body;
        server.server.Get("/ads" + std::to_string(i), [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain");
        });
    }
    server.server.Get("/banner", [](const httplib::Request&, httplib::Response& res) { res.set_content("on", "text/plain"); });
    server.start();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        // Each pass builds a new manager, which has to be the first one again or it would be
        // treated as a copy.
        cpManager::instance = nullptr;
        // No records are needed: with empty arrays, the status and banner addresses are what this
        // manager has to fetch.
        GameObject& o = build(managerJson(0, R"(, "isAdBackendCall": true, "AdsVersionID": 7, "versionID": 4, "AdsStatusLink": ")" +
                                                 server.url("/ads" + std::to_string(i)) + R"(", "bannerAdLink": ")" +
                                                 server.url("/banner") + "\""));
        frame();
        ASSERT_TRUE(idle());
        auto& m = kittest::need<cpManager>(o);
        EXPECT_FLOAT_EQ(m.AdsVersionID, cases[i].expected);
        // The text is kept exactly as it came, even when the number is read from it: " 3 \n" is
        // stored with its spaces while AdsVersionID becomes 3.
        EXPECT_EQ(m.getAdsStatus, cases[i].body);
        EXPECT_EQ(m.getBannerStatus, "on");
        EXPECT_FLOAT_EQ(m.versionID, 4) << "the app's version \"" << SPA_VERSION << "\" is not one number";
        engine.destroy(o);
        frame();
    }
}

// A broken or hostile server's text never becomes a link that opens.
TEST_F(CrossPromo, HostileTextsNeverOpen) {
    // Each body fails in its own way: schemes other than the web's, a text over the size limit,
    // markup instead of an address, and an address with a space in it.
    const std::vector<std::string> bodies = {"javascript:alert(1)", "file:///etc/passwd", std::string(10u << 20, 'h'),
                                             "intent://x#Intent;end", "<html>oops</html>", "https://example.org/a b"};
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::string body = bodies[i];
        server.server.Get("/t" + std::to_string(i) + ".txt", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain");
        });
        server.server.Get("/p" + std::to_string(i) + ".png",
                          [this](const httplib::Request&, httplib::Response& res) { res.set_content(png_, "image/png"); });
    }
    server.start();
    test::LogCapture log;
    build(managerJson(static_cast<int>(bodies.size())));
    // The gate is there but asks nothing, so neither a missing gate nor an unanswered question can
    // explain why a link stays shut.
    build(gateJson(false));
    frame();
    ASSERT_TRUE(idle());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(manager().record(static_cast<int>(i))->Link.empty());
        // The record has no link, so the tile fetches the text again and gets the same bad answer
        // before it is pressed.
        GameObject& t = build(tileJson("T" + std::to_string(i), static_cast<int>(i)));
        frame();
        ASSERT_TRUE(idle());
        tile(t).OpenLink();
    }
    EXPECT_TRUE(web::openedLinks().empty());
    // One less than the number of bodies, because the oversized text fails as a download and never
    // gets as far as the link check. It is a lower bound since the tiles' own fetches may repeat
    // the message.
    EXPECT_GE(log.count({"is not a link the game opens"}), static_cast<int>(bodies.size()) - 1);
    // Every fetch of the oversized text fails; the first says so as a warning, the rest as debug lines.
    EXPECT_EQ(log.count({"/t2.txt", "larger than"}), 1);
    const std::string text = log.text();
    int again = 0;
    for (auto at = text.find("/t2.txt failed again: "); at != std::string::npos; at = text.find("/t2.txt failed again: ", at + 1)) ++again;
    // The manager fetches the text once and its tile once per record, so six records give 1 + 6 =
    // 7 failures. The first is the warning counted above, which leaves 6 to be logged as repeats.
    EXPECT_EQ(again, static_cast<int>(bodies.size()));
}

TEST_F(CrossPromo, TheGateOpensTheLinkOnlyOnTheRightAnswerAndOnce) {
    serve(1);
    server.start();
    build(managerJson(1));
    GameObject& g = build(gateJson(true));
    frame();
    ASSERT_TRUE(idle());
    GameObject& t = build(tileJson("Tile", 0));
    frame();
    auto& gate = kittest::need<ParentalGate>(g);
    GameObject& panel = *g.child(0);
    // A tap on the tile's picture asks the question first.
    kittest::need<Button>(*t.child(0)).click();
    ASSERT_TRUE(gate.open());
    EXPECT_TRUE(panel.activeSelf());
    const std::string q = kittest::need<Text>(*panel.child(0)).text;
    EXPECT_NE(q.find(" plus "), std::string::npos) << q;
    EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos) << "the sum is written in words: " << q;
    const int right = gate.rightChoice();
    ASSERT_GE(right, 0);
    // Picks a wrong answer that is still one of the four labels; if the right one is 3, this wraps
    // round to 0.
    gate.Answer((right + 1) % 4);
    EXPECT_FALSE(gate.open());
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(web::openedLinks().empty()) << "a wrong answer opens nothing";
    // The wrong answer closed the panel and dropped the link, so the tile has to be tapped again.
    // The right choice is read afresh because this is a new question.
    kittest::need<Button>(*t.child(0)).click();
    gate.Answer(gate.rightChoice());
    gate.Answer(gate.rightChoice());  // a second tap on the closing panel
    EXPECT_EQ(web::openedLinks(), std::vector<std::string>{"https://example.org/app0"});
    // Closing the panel drops the waiting link.
    kittest::need<Button>(*t.child(0)).click();
    gate.Close();
    gate.Answer(gate.rightChoice());
    // Still the one link from the earlier right answer; the closed question added none.
    EXPECT_EQ(web::openedLinks().size(), 1u);
}

TEST_F(CrossPromo, WithoutAGateNoLinkOpens) {
    serve(1);
    server.start();
    build(managerJson(1));
    frame();
    ASSERT_TRUE(idle());
    GameObject& t = build(tileJson("Tile", 0));
    frame();
    test::LogCapture log;
    // The record's link is well formed, so the absence of a gate is the one reason for it to stay
    // shut.
    tile(t).OpenLink();
    EXPECT_TRUE(web::openedLinks().empty());
    EXPECT_EQ(log.count({"no ParentalGate"}), 1);
}

TEST_F(CrossPromo, TheFirstManagerIsKeptAndSurvivesSceneLoads) {
    serve(1);
    server.start();
    GameObject& a = build(managerJson(1));
    GameObject& b = build(managerJson(1));
    frame();
    EXPECT_EQ(cpManager::get(), a.getComponent<cpManager>());
    (void)b;
    EXPECT_EQ(engine.persistentRoots().size() >= 1, true);
    ASSERT_TRUE(idle());
    // Both managers list the same picture, so two working ones would have asked for it twice.
    EXPECT_EQ(requestsOf("/p0.png"), 1) << "the copy fetches nothing";
}

TEST_F(CrossPromo, CallCrossPromoAdShowsTheFirstObject) {
    GameObject& o = build(R"({"name": "Promo", "components": [{"type": "CrossPromotion", "AdsArray": ["./A", "./B"]}],
                              "children": [{"name": "A", "active": false}, {"name": "B", "active": false}]})");
    // Called five times because a choice that took turns would already show B on the second call.
    for (int i = 0; i < 5; ++i) kittest::need<CrossPromotion>(o).CallCrossPromoAd();
    EXPECT_TRUE(o.child(0)->activeSelf());
    EXPECT_FALSE(o.child(1)->activeSelf());
}

}  // namespace
}  // namespace spa
