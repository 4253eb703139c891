// The web client against a real server on 127.0.0.1: results arrive on the main loop a frame
// later, pictures decode, and every kind of hostile or broken server ends in one clear
// warning, bounded memory and frames that keep coming. Also which links may open.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine.hpp"
#include "platform/http.hpp"
#include "support/http_server.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using Clock = std::chrono::steady_clock;

// Short bounds so the hostile cases end quickly.
web::Limits testLimits() {
    web::Limits l;
    l.timeoutSeconds = 2;  // long enough for a quick answer on a busy two-core machine
    l.connectTimeoutSeconds = 0.5;
    // 1 MiB, or 1048576 bytes: /tenmeg sends ten times as much and the two huge answers offer a
    // hundred times as much.
    l.maxBodyBytes = 1u << 20;
    l.maxRedirects = 3;
    // The good pictures in these tests are at most 40 pixels a side, far below this, so only a
    // claimed size like that of /bomb runs into it.
    l.maxPictureSide = 512;
    return l;
}

// A small picture encoded as PNG or JPEG, as a server would send it.
std::string encodedPicture(int w, int h, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 240, 120, 160, 255));
    test::TempDir dir;
    const auto file = dir.path() / (jpeg ? "p.jpg" : "p.png");
    if (jpeg) IMG_SaveJPG(s, file.string().c_str(), 90);
    else IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    // Binary mode matters on platforms that translate line ends, where text mode would change the
    // encoded bytes.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test an engine, a local server and known client settings. The client is one shared
// object that outlives the test, so its limits are saved and put back, and its failure history is
// cleared: an address that failed in an earlier test would otherwise not be warned about again.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = web::Client::shared().limits();
        web::Client::shared().setLimits(testLimits());
        web::clearOpenedLinks();
        web::Client::shared().resetHistory();
    }
    void TearDown() override { web::Client::shared().setLimits(saved_); }

    // Runs frames of the engine until every request is done (or 5 s pass); returns the
    // longest frame in milliseconds.
    double runUntilDone(const std::vector<web::RequestPtr>& rs, int* framesRun = nullptr) {
        double longest = 0;
        int n = 0;
        // Five seconds is well beyond the 2 s request time-out, so a request that ends by timing
        // out is done before the loop gives up. Passing the deadline is not reported here; callers
        // check done() or ok() themselves.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        auto allDone = [&] { return std::all_of(rs.begin(), rs.end(), [](auto& r) { return r->done(); }); };
        while (!allDone() && Clock::now() < deadline) {
            // Only the engine's frame is timed. The sleep below stays outside the measurement, so
            // it cannot hide or imitate a frame that blocks.
            const auto t0 = Clock::now();
            engine.runFrameSeconds(1.0 / 60);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++n;
            // Gives the client and server threads time to run between frames instead of spinning.
            // The engine is told 1/60 s has passed whatever the real time, so frames here go by
            // faster than on a screen.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The count is overwritten, not added to, so a caller that makes several runs must sum
        // them itself.
        if (framesRun) *framesRun = n;
        return longest;
    }

    Engine engine;
    test::HttpServer server;
    web::Limits saved_;
};

TEST_F(HttpTest, TextArrivesOnTheMainLoopAfterAFrame) {
    // Routes are added before start(), so no request can reach the server while its route is still
    // missing.
    server.server.Get("/link.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("https://example.org/app\n", "text/plain");
    });
    server.start();
    auto r = web::Client::shared().getText(server.url("/link.txt"));
    // Leaves a local answer ample time to arrive while no frame runs. Without the wait, done()
    // could be false merely because the network had not answered yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(r->done()) << "results are handed over by the main loop only";
    runUntilDone({r});
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "https://example.org/app\n");
}

TEST_F(HttpTest, TheSameFailureIsWarnedOnceThenOnlyLoggedForDebugging) {
    // A game without a network asks for its promotion tiles at every menu visit.
    test::LogCapture log;
    const std::string closed = "http://127.0.0.1:1/tile.png";
    // Each visit makes a new request and runs it to its end before the next, so the second and
    // third failures find the first already in the history.
    for (int visit = 0; visit < 3; ++visit) {
        auto r = web::Client::shared().getPicture(closed);
        runUntilDone({r});
        ASSERT_TRUE(r->done());
        EXPECT_FALSE(r->ok()) << "each request still fails and says why";
        EXPECT_NE(r->error().find("cannot be reached"), std::string::npos) << r->error();
    }
    // Same host and port but another path: the history must tell whole addresses apart, not just
    // servers.
    auto other = web::Client::shared().getText("http://127.0.0.1:1/tile.txt");
    runUntilDone({other});
    // The debug lines for the repeats also contain the address and "failed", so a total of 1 holds
    // only if count() leaves them out. They are looked for through text() instead.
    EXPECT_EQ(log.count({closed, "failed"}), 1) << log.text();
    EXPECT_EQ(log.count({"/tile.txt", "failed"}), 1) << "another address is news: " << log.text();
    EXPECT_NE(log.text().find("debug web: GET " + closed + " failed again"), std::string::npos) << log.text();
    web::Client::shared().resetHistory();
    auto again = web::Client::shared().getPicture(closed);
    runUntilDone({again});
    EXPECT_EQ(log.count({closed, "failed"}), 2) << "a fresh history warns again: " << log.text();
}

TEST_F(HttpTest, ErrorStatusIsAFailureNotAText) {
    server.server.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
    });
    server.start();
    test::LogCapture log;
    auto r = web::Client::shared().getText(server.url("/gone"));
    runUntilDone({r});
    EXPECT_TRUE(r->done());
    EXPECT_FALSE(r->ok());
    // The server did send a body, "Not Found", but a caller must not be able to take an error page
    // for the text it asked for.
    EXPECT_TRUE(r->text().empty());
    EXPECT_EQ(log.count({"/gone", "404"}), 1);
}

TEST_F(HttpTest, PngAndJpegBecomePicturesTheRendererFindsByName) {
    // The two sizes differ, so pictures handed to the wrong request would fail the checks below.
    const std::string png = encodedPicture(40, 30, false), jpg = encodedPicture(24, 16, true);
    server.server.Get("/p.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    // The type the server names does not matter; the bytes do.
    server.server.Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) { res.set_content(jpg, "text/plain"); });
    server.start();
    auto a = web::Client::shared().getPicture(server.url("/p.png"));
    auto b = web::Client::shared().getPicture(server.url("/p.jpg"));
    runUntilDone({a, b});
    ASSERT_TRUE(a->ok()) << a->error();
    ASSERT_TRUE(b->ok()) << b->error();
    EXPECT_EQ(a->picture()->width, 40);
    EXPECT_EQ(a->picture()->height, 30);
    EXPECT_EQ(b->picture()->width, 24);
    EXPECT_NE(a->picture()->name, b->picture()->name);
    EXPECT_EQ(web::findPicture(a->picture()->name), a->picture());
    // The name is copied first, because the picture that holds it may be destroyed by the reset on
    // the next line.
    const std::string name = a->picture()->name;
    // The list given to runUntilDone was a temporary and is gone, so this drops the test's last
    // reference. The lookup by name must therefore not keep a picture alive by itself.
    a.reset();
    EXPECT_EQ(web::findPicture(name), nullptr) << "a picture nobody keeps is gone";
}

TEST_F(HttpTest, AddressesThatAreNotHttpAreNeverRequested) {
    test::LogCapture log;
    std::vector<web::RequestPtr> rs;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "javascript:alert(1)", "http:///nohost",
                            "http://127.0.0.1/a b"})
        rs.push_back(web::Client::shared().getText(url));
    runUntilDone(rs);
    for (auto& r : rs) {
        EXPECT_TRUE(r->done()) << r->url();
        EXPECT_FALSE(r->ok()) << r->url();
    }
    // The addresses are all different, so the once-per-address rule merges none of them and each
    // one brings its own warning.
    EXPECT_EQ(log.count({"web: GET", "failed"}), static_cast<int>(rs.size()));
}

// Every hostile server at once: each request ends with its own reason, the frames keep
// coming (none waits for the network), the body held never passes the cap, and each failure
// is one warning.
TEST_F(HttpTest, HostileServersEndInOneClearFailureEach) {
    // Its request has to end as a time-out and not as "cannot be reached", so it tests the wait
    // for an answer, not the connection.
    test::SilentListener silent;
    auto& s = server.server;
    const std::size_t cap = testLimits().maxBodyBytes;
    s.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            // With a byte every second, a 2 s limit on silence alone would never expire. The
            // request ends only if the time-out covers the whole transfer.
            sink.write("h", 1);
            return server.nap(1000);  // a byte a second
        });
    });
    // 100 MiB. /huge announces this length up front, while /huge-unannounced sends chunks without
    // a total, so there the cap has to be applied as the bytes come in.
    const std::size_t huge = std::size_t{100} << 20;
    s.Get("/huge", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(huge, "text/plain", [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'x');
            // An answer with an announced length must not run past it, so the last write is cut to
            // what remains.
            sink.write(block.data(), std::min(length, block.size()));
            // Returning false ends the transfer, which keeps a handler from holding up the server
            // when it stops.
            return !server.stopping() && offset < huge;
        });
    });
    s.Get("/huge-unannounced", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'y');
            sink.write(block.data(), block.size());
            return !server.stopping() && offset < huge;
        });
    });
    const std::string tenMeg(10u << 20, 'h');
    s.Get("/tenmeg", [&](const httplib::Request&, httplib::Response& res) { res.set_content(tenMeg, "text/plain"); });
    // Redirects to itself without end; with maxRedirects at 3 the client has to give up by
    // counting.
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // The first address is plain http and passes, so this is caught only if the scheme is checked
    // again for the redirect's target.
    s.Get("/tofile", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    s.Get("/toftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
    s.Get("/tojs", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("javascript:alert(1)"); });
    s.Get("/notpicture", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>hi</html>", "image/png"); });
    // The length is passed to the string because the literal contains zero bytes, where a
    // constructor without it would stop. The whole answer is 29 + 64 = 93 bytes, so the body cap
    // cannot catch it; the refusal has to come from the size claimed in the header, before memory
    // for the pixels is reserved.
    s.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
        // A valid PNG header that claims 100000 x 100000 pixels.
        std::string b("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
        res.set_content(b + std::string(64, '\0'), "image/png");
    });
    const std::string png = encodedPicture(32, 32, false);
    // Half the file still has an intact header with an allowed size of 32 x 32, so it passes those
    // checks and fails in the decoder.
    s.Get("/truncated", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png.substr(0, png.size() / 2), "image/png");
    });
    server.start();

    struct Case {
        std::string url;
        web::Kind kind;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {server.url("/loop"), web::Kind::Text, "redirects"},
        {server.url("/tofile"), web::Kind::Text, "not http or https"},
        {server.url("/toftp"), web::Kind::Text, "not http or https"},
        {server.url("/tojs"), web::Kind::Text, ""},
        {server.url("/notpicture"), web::Kind::Picture, "not a PNG or JPEG"},
        {server.url("/bomb"), web::Kind::Picture, "100000 x 100000"},
        {server.url("/truncated"), web::Kind::Picture, "cannot be decoded"},
        {"http://127.0.0.1:1/closed", web::Kind::Text, "cannot be reached"},
        // the slow ones, from kQuick on

        {silent.url("/never"), web::Kind::Text, "time-out"},
        {server.url("/trickle"), web::Kind::Text, "time-out"},
        {server.url("/huge"), web::Kind::Text, "larger than"},
        {server.url("/huge-unannounced"), web::Kind::Picture, "larger than"},
        {server.url("/tenmeg"), web::Kind::Text, "larger than"},    };
    // Index of the first slow case, /never. It must change along with the number of quick cases
    // listed above it, or a slow request would run in the one-by-one loop.
    constexpr std::size_t kQuick = 8;
    test::LogCapture log;
    web::Client::shared().resetHistory();
    // The quick answers one after another, then the slow ones side by side: the test
    // server's small pool of threads must not be the thing that times out.
    std::vector<web::RequestPtr> rs;
    int frames = 0, more = 0;
    double longest = 0;
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < kQuick; ++i) {
        rs.push_back(web::Client::shared().get(cases[i].url, cases[i].kind));
        longest = std::max(longest, runUntilDone({rs.back()}, &more));
        frames += more;
    }
    for (std::size_t i = kQuick; i < cases.size(); ++i) rs.push_back(web::Client::shared().get(cases[i].url, cases[i].kind));
    // Takes the whole list; the quick requests are already done and do not hold the loop up.
    longest = std::max(longest, runUntilDone(rs, &more));
    frames += more;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        ASSERT_TRUE(rs[i]->done());
        EXPECT_FALSE(rs[i]->ok());
        EXPECT_NE(rs[i]->error().find(cases[i].reason), std::string::npos) << rs[i]->error();
        EXPECT_EQ(rs[i]->picture(), nullptr);
        // The text after the address matters: without " failed" directly behind it, the search for
        // /huge would also match the line for /huge-unannounced.
        EXPECT_EQ(log.count({"web: GET " + cases[i].url + " failed"}), 1) << log.text();
    }
    // Run side by side, the two requests that time out take about 2 s together; one after the
    // other they would need 4 s on their own.
    EXPECT_LT(seconds, 4.0) << "every request is bounded by the time-out";
    EXPECT_LT(longest, 100.0) << "no frame waits for the network";
    // A low longest frame would prove little if hardly any frame had run, so their number is
    // checked too.
    EXPECT_GT(frames, 10);
    EXPECT_LE(web::Client::shared().stats().peakBodyBytes, cap) << "no answer holds more than the cap";
    EXPECT_TRUE(web::openedLinks().empty());
}

TEST(HttpLinks, OnlyWellFormedHttpAndStoreLinksMayOpen) {
    struct Case {
        std::string link;
        bool opens;
    };
    // Accepted are http, https, market and itms-apps, with the scheme in either case. A web link
    // also needs "//" and a host. Spaces, control bytes and bytes outside ASCII are refused
    // anywhere in the link, and so is excessive length: the long one here has 20 + 3000 = 3020
    // characters.
    const std::vector<Case> cases = {
        {"https://play.google.com/store/apps/details?id=com.studio.game", true},
        {"http://example.org/", true},
        {"HTTPS://EXAMPLE.ORG/X", true},
        {"market://details?id=com.studio.game", true},
        {"itms-apps://apps.apple.com/app/id123456", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"mailto:someone@example.org", false},
        {"ftp://example.org/file", false},
        {"https://", false},
        {"https:///path", false},
        {"https:example.org", false},
        {"example.org", false},
        {"https://exa mple.org", false},
        {std::string("https://example.org/\x01", 21), false},
        {"https://example.org/\xc3\xa9", false},
        {"https://example.org/" + std::string(3000, 'a'), false},
        {"", false},
    };
    // linkProblem returns a reason when a link is refused, so having no value means that it may
    // open.
    for (const Case& c : cases) EXPECT_EQ(!web::linkProblem(c.link).has_value(), c.opens) << c.link;
    EXPECT_EQ(web::trimLink("  https://example.org/\r\n"), "https://example.org/");
}

TEST(HttpLinks, OpeningRecordsOnlyWhatMayOpen) {
    test::LogCapture log;
    // These tests do not use the fixture, so its SetUp has not emptied the list of opened links.
    web::clearOpenedLinks();
    // A fatal check, so that with any other opener the test ends before openLink is called.
    ASSERT_EQ(web::opener(), web::Opener::RecordOnly) << "tests never start a browser";
    EXPECT_TRUE(web::openLink("https://example.org/app\n"));
    EXPECT_FALSE(web::openLink("javascript:alert(1)"));
    EXPECT_FALSE(web::openLink("file:///etc/passwd"));
    // The link was passed with a line end and is recorded without it, so trimming happens before
    // recording. Comparing the whole list also shows that the two refused links left no entry.
    EXPECT_EQ(web::openedLinks(), std::vector<std::string>{"https://example.org/app"});
    EXPECT_EQ(log.count({"link not opened"}), 2);
}

TEST(HttpLimits, SettingsParse) {
    web::Limits l;
    std::string err;
    // Zero is a valid number of redirects, though a time-out of zero is refused below.
    ASSERT_TRUE(web::parseLimits("timeout=0.5,connect=0.2,bytes=1000,redirects=0,side=64", l, err)) << err;
    EXPECT_DOUBLE_EQ(l.timeoutSeconds, 0.5);
    EXPECT_DOUBLE_EQ(l.connectTimeoutSeconds, 0.2);
    EXPECT_EQ(l.maxBodyBytes, 1000u);
    EXPECT_EQ(l.maxRedirects, 0);
    EXPECT_EQ(l.maxPictureSide, 64);
    // These cover a zero time-out, values that are not numbers, a negative and a fractional byte
    // count, an unknown key and a key without a value.
    for (const char* bad : {"timeout=0", "timeout=abc", "bytes=-1", "bytes=1.5", "speed=3", "timeout", "redirects=x"}) {
        // A fresh copy each round, so one bad setting cannot affect the check of the next.
        web::Limits keep = l;
        err.clear();
        EXPECT_FALSE(web::parseLimits(bad, keep, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
        // For "bytes=-1" this also rules out a negative number wrapping round to a huge unsigned
        // cap.
        EXPECT_EQ(keep.maxBodyBytes, 1000u) << bad;
    }
}

}  // namespace
}  // namespace spa
