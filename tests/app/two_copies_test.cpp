// Two copies of the game on one data folder (a double-click that opens the game twice, or a
// second copy started while the first one runs). Both must keep every setting they report as
// stored: creating the table on a fresh folder and every write wait for the other copy instead
// of dropping the store to memory.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>

#include "platform/settings_store.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

std::string writerScript(const std::string& prefix, int keys) {
    std::string s;
    for (int k = 0; k < keys; ++k) s += "setpref " + prefix + std::to_string(k) + " int " + std::to_string(k) + "\n";
    s += "pref " + prefix + "0\nquit\n";
    return s;
}

// On a fresh folder both copies race to create the table; on an existing file they race on
// every write.
TEST(TwoCopies, BothCopiesKeepEveryKeyOnAFreshFolderAndOnAnExistingFile) {
    constexpr int kRounds = 12;
    constexpr int kKeys = 300;
    for (int round = 0; round < kRounds; ++round) {
        const bool existing = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (existing ? ", existing file" : ", fresh folder"));
        test::TempDir data;
        if (existing) {
            test::LogCapture quiet;
            SettingsStore(data.path() / kSettingsFileName).setInt("ASMR", 5);
        }
        auto a = std::async(std::launch::async, [&] { return test::runScript(writerScript("a", kKeys), data.path()); });
        auto b = std::async(std::launch::async, [&] { return test::runScript(writerScript("b", kKeys), data.path()); });
        const test::GameRun ra = a.get(), rb = b.get();
        for (const test::GameRun* r : {&ra, &rb}) {
            EXPECT_EQ(r->exitCode, 0) << r->err;
            EXPECT_EQ(r->err.find("will not be saved"), std::string::npos) << r->err;
            EXPECT_EQ(r->err.find("only until the game closes"), std::string::npos) << r->err;
        }
        test::LogCapture quiet;
        SettingsStore after(data.path() / kSettingsFileName);
        int found = 0;
        for (int k = 0; k < kKeys; ++k) found += (after.getInt("a" + std::to_string(k), -1) == k) +
                                                 (after.getInt("b" + std::to_string(k), -1) == k);
        ASSERT_EQ(found, 2 * kKeys);
    }
}

}  // namespace
}  // namespace spa

namespace spa {
namespace {

// A driver answer never presents a value as saved when it is not on disk.
TEST(DriverSettings, PrefSaysWhenTheSettingsRunFromMemoryOnly) {
    test::TempDir data;
    const std::filesystem::path notAFolder = data.path() / "file";
    { std::ofstream(notAFolder) << "x"; }
    const auto lost = test::runScript("setpref Foot int 5\npref Foot\n", notAFolder / "sub").lines();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], (nlohmann::json{{"pref", "Foot"}, {"value", 5}, {"stored", false}}));
    const auto kept = test::runScript("setpref Foot int 5\npref Foot\n", data.path()).lines();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], (nlohmann::json{{"pref", "Foot"}, {"value", 5}}));
}

}  // namespace
}  // namespace spa
