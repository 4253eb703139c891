/*
 * Checks that a file is replaced whole or left as it was. The tests work in temporary folders and
 * read files back with readText; those that call the writer directly also use partFiles to see
 * that no temporary name remains. The refusals covered are a callback that gives up, targets that
 * are not regular files, and a symbolic link given to the driver's dump command.
 */
#include "platform/file_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t partFiles(const fs::path& dir) {
    std::size_t n = 0;
    // Each comparison adds 0 or 1. The iterator does not descend, so only names directly in dir
    // are counted.
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".part-") != std::string::npos;
    return n;
}

TEST(ReplaceFile, WritesANewNameAndReplacesARegularFileWhole) {
    test::TempDir dir;
    const fs::path f = dir.path() / "scene.json";
    std::string err;
    ASSERT_TRUE(replaceFileWithText(f, "first", err)) << err;
    EXPECT_EQ(readText(f), "first");
    ASSERT_TRUE(replaceFileWithText(f, "second, longer", err)) << err;
    EXPECT_EQ(readText(f), "second, longer");
    // A temporary created for its owner alone would keep that mode if it were renamed over the
    // target, so the read bit for others is checked.
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::others_read, fs::perms::others_read) << "not left at 0600";
    EXPECT_EQ(partFiles(dir.path()), 0u);
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    test::TempDir dir;
    const fs::path f = dir.path() / "picture.png";
    { std::ofstream(f) << "old"; }
    std::string err;
    // The callback has already written "half" when it returns false, so finding "old" afterwards
    // shows that its output did not go straight into f.
    EXPECT_FALSE(replaceFile(
        f,
        [](std::FILE* fp, std::string& why) {
            std::fputs("half", fp);
            why = "the encoder gave up";
            return false;
        },
        err));
    EXPECT_NE(err.find("the encoder gave up"), std::string::npos) << err;
    EXPECT_EQ(readText(f), "old");
    EXPECT_EQ(partFiles(dir.path()), 0u);
}

// What a path from a script or command line may name instead of a file.
TEST(ReplaceFile, RefusesWhatIsNotARegularFileAndLeavesItAsItWas) {
    test::TempDir dir;
    const fs::path victim = dir.path() / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    struct Case {
        const char* name;
        bool (*make)(const fs::path& at, const fs::path& victim);  // false: cannot be made here
        const char* says;
    };
    const Case cases[] = {
        {"symlink", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v, p); return true; }, "symbolic link"},
        {"fifo", [](const fs::path& p, const fs::path&) { return ::mkfifo(p.c_str(), 0600) == 0; }, "FIFO"},
        {"folder", [](const fs::path& p, const fs::path&) { return fs::create_directory(p); }, "folder"},
        {"device", [](const fs::path& p, const fs::path&) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         "device"},
        {"no name", [](const fs::path&, const fs::path&) { return true; }, "needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = std::string(c.name) == "no name" ? dir.path() / "" : dir.path() / c.name;
        // The symlink case cannot be skipped this way: create_symlink throws when it fails.
        if (!c.make(target, victim)) continue;  // mknod needs root
        std::string err;
        EXPECT_FALSE(replaceFileWithText(target, "overwritten", err));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // A write that followed the symlink would have landed in this file.
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_EQ(partFiles(dir.path()), 0u);
}

// The driver's dump goes through the same writer.
TEST(ReplaceFile, TheDriversDumpRefusesASymlink) {
    test::TempDir data, dir;
    const fs::path victim = dir.path() / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    fs::create_symlink(victim, dir.path() / "link.json");
    const auto run = test::runScript("load MainMenu\ndump " + (dir.path() / "link.json").string() + "\n", data.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const auto lines = run.lines();
    // The successful load prints no line of its own, so the single line is the error from dump.
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_NE(lines[0].value("error", "").find("symbolic link"), std::string::npos) << run.out;
    EXPECT_EQ(readText(victim), "keep me");
}

}  // namespace
}  // namespace spa
