// Command lines and scripts a careless caller or a hostile one may hand the game: each gets one
// clear message and exit 2, quickly, with bounded memory, and never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

struct HostileCase {
    const char* name;
    // Builds the arguments (after the data folder) in a scratch folder.
    std::vector<std::string> (*args)(const fs::path& scratch);
    const char* says;  // on standard error, or in the driver's error line
};

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

const HostileCase kHostile[] = {
    {"script_is_dev_zero", [](const fs::path&) { return std::vector<std::string>{"--script", "/dev/zero"}; },
     "is not a script file"},
    {"script_is_a_folder", [](const fs::path& d) { return std::vector<std::string>{"--script", d.string()}; },
     "a folder"},
    {"script_is_missing", [](const fs::path& d) { return std::vector<std::string>{"--script", (d / "none.txt").string()}; },
     "cannot read script"},
    {"script_line_too_long",
     [](const fs::path& d) {
         writeFile(d / "long.txt", "frames 1\n" + std::string(Driver::kMaxLineBytes + 10, 'x') + "\nframes 1\n");
         return std::vector<std::string>{"--script", (d / "long.txt").string()};
     },
     "longer than 65536 bytes"},
    {"script_too_large",
     [](const fs::path& d) {
         std::string big;
         while (big.size() <= Driver::kMaxScriptBytes) big += "# a comment line that does nothing at all\n";
         writeFile(d / "big.txt", big);
         return std::vector<std::string>{"--script", (d / "big.txt").string()};
     },
     "larger than 16 MiB"},
    {"frames_negative", [](const fs::path&) { return std::vector<std::string>{"--frames", "-1"}; },
     "must be a whole number from 0 to"},
    {"frames_not_a_number", [](const fs::path&) { return std::vector<std::string>{"--frames", "lots"}; },
     "must be a whole number from 0 to"},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsRefusedWithOneClearMessageAndExit2) {
    const HostileCase& c = GetParam();
    test::TempDir data, scratch;
    std::vector<std::string> args{"--headless", "--content", SPA_SOURCE_CONTENT, "--data-dir", data.path().string()};
    for (std::string& a : c.args(scratch.path())) args.push_back(std::move(a));
    const test::GameRun run = test::runGame(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err << run.out;
    EXPECT_EQ(run.err.find("1797693134862315708"), std::string::npos) << "no DBL_MAX in a message";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kHostile),
                         [](const auto& p) { return std::string(p.param.name); });

// A script from a pipe still works (spagame --script <(...), or standard input).
TEST(HostileInputScript, AScriptFromAPipeRuns) {
    test::TempDir data;
    const auto run = test::runScript("pref Nothing\n", data.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.lines().size(), 1u);
}

}  // namespace
}  // namespace spa
