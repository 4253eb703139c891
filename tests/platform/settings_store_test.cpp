// Tests of the settings store: what the player's progress survives (restarts, odd text,
// damaged files, places that cannot be written) and what the player is told about it.
//
// Every test gets its own temporary folder and a recording default logger, so "exactly one
// warning" is checked wherever the store promises it. The tests run as root, where chmod
// does not stop writes; unwritable places are therefore made from things root cannot write
// either (a path under a regular file, /proc) and a full disk is imitated with RLIMIT_FSIZE.
#include "platform/settings_store.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace spa {
namespace {

namespace fs = std::filesystem;
using Entry = SettingsStore::Entry;

// Drives the settings store through normal play, damaged files and failing disks, and compares
// what it holds, what a second reader finds in the file and which warnings were logged. The usual
// pattern is to open a store in an inner scope, change it, let it close, then open the file again
// as the next start of the game would. Helpers build bad files from raw bytes or plain SQL and
// imitate a full disk for the life of a guard object. The fixture supplies a fresh folder and a
// log recorder, which tests clear after preparing a case so that they count just the warnings of
// the store under test.
Entry intEntry(std::string key, int v) { return Entry{std::move(key), true, v, {}}; }
Entry strEntry(std::string key, std::string v) { return Entry{std::move(key), false, 0, std::move(v)}; }

// ---- helpers --------------------------------------------------------------------------------

using test::LogCapture;

// Opens at the end of the file so that the position gives the size, then goes back and reads it in
// one go. A missing file gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(std::mt19937& rng, std::size_t n) {
    // The distribution works on int because the standard does not allow char types there; the cast
    // brings the number back to a byte.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    // The generator is passed by reference, so calls in a row give different bytes while a fixed
    // seed repeats the whole run.
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

// What a later start of the game finds in the file.
std::vector<Entry> readAll(const fs::path& file) { return SettingsStore(file).entries(); }

// Runs SQL on a file with a plain SQLite connection, to build files the store did not write.
void rawSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before SQLite's buffer is freed, and the result is checked after the
    // connection is closed, so a failing statement does not leave the file open. ASSERT returns
    // from this helper alone; the calling test goes on.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// What a separate reader of the file sees for `key`: nullopt when the row is absent.
std::optional<std::string> rawLookup(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    // Read-only mode keeps the reader from creating the file it is asked about. A file that cannot
    // be opened or has no such table also ends as nullopt.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Whichever column is filled comes back, and it is read as text, so the number 5 is
        // returned as "5".
        if (sqlite3_prepare_v2(db, "SELECT coalesce(int_value, text_value) FROM settings WHERE key = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            // The length is given explicitly so that a key with a zero byte inside is not cut
            // short.
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // Closing is unconditional because SQLite can hand out a connection even when opening failed.
    sqlite3_close(db);
    return out;
}

// Imitates a full disk: no file of this process may grow while the guard lives. RLIMIT_FSIZE
// binds root too, unlike file permissions.
class DiskFull {
public:
    DiskFull() {
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write fails with an error instead, which is what the store has to cope with.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        // Just the soft limit is lowered. The hard limit stays as it was, so the destructor is
        // allowed to raise the soft one again.
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~DiskFull() {
        // Undone in reverse order: the limit goes first, so no write can hit it once the old
        // signal handler is back.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would put the old limit back when it dies, while the first guard is still meant to
    // hold.
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;
    // Tests assert this first, since without the limit the writes would succeed and the test would
    // prove nothing.
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

fs::path makeTempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, and the counter separates
    // folders within one program. Removing the path first clears what an earlier process with the
    // same id may have left.
    const fs::path dir =
        fs::temp_directory_path() / ("spa-settings-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Gives the owner full rights again before deleting, because some tests take them away and the
    // folder could not be emptied. Rights are added to a folder while the iterator stands on it,
    // before the next increment goes inside. Errors go into ec so that cleaning up does not throw.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    fs::path file() const { return dir / kSettingsFileName; }

    // Names of the main moved-aside files next to the settings file.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        // A moved file is called something like settings.db.corrupt- plus an ending. Its log files
        // share that start, so they are filtered out and one move counts as one.
        const std::string prefix = std::string(kSettingsFileName) + ".corrupt-";
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.starts_with(prefix) && !companion) out.push_back(e.path());
        }
        return out;
    }

    // A real settings file, closed cleanly, big enough to span many pages.
    std::string realDatabaseBytes(int keys = 300) {
        {
            SettingsStore s(file());
            for (int i = 0; i < keys; ++i) s.setString("item" + std::to_string(i), std::string(200, 'a' + i % 26));
        }
        std::string bytes = readBytes(file());
        fs::remove(file());
        return bytes;
    }

    LogCapture log;
    // A new fixture object is made for each test, so this runs anew and no test sees the files of
    // another.
    fs::path dir = makeTempDir();
};

// ---- behaviour ------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, ChangesSurviveARestart) {
    // Each case plays some changes and lists the entries expected afterwards. The list has to be
    // in byte order of the keys, where capitals come before small letters: "NextScene" stands
    // before "empty view".
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> play;
        std::vector<Entry> expected;
    };
    const std::vector<Case> cases = {
        {"ints",
         [](SettingsStore& s) {
             s.setInt("ASMR", 5);
             s.setInt("CoinCounter", 0);
             // The two ends of the int range show that no value is narrowed or given a second
             // meaning on its way to the file and back.
             s.setInt("min", INT_MIN);
             s.setInt("max", INT_MAX);
             s.setInt("neg", -7);
         },
         {intEntry("ASMR", 5), intEntry("CoinCounter", 0), intEntry("max", INT_MAX), intEntry("min", INT_MIN),
          intEntry("neg", -7)}},
        {"strings",
         [](SettingsStore& s) {
             s.setString("NextScene", "FacialSPA");
             s.setString("sceneName", "");
             // A default string_view has a null data pointer. Handed on to SQLite as it is, that
             // would be stored as NULL and not as empty text, so it has to read back as "".
             s.setString("empty view", std::string_view{});
         },
         {strEntry("NextScene", "FacialSPA"), strEntry("empty view", ""), strEntry("sceneName", "")}},
        {"int replaced by string",
         [](SettingsStore& s) {
             s.setInt("k", 3);
             // The old number must go when text takes over the key. A row with both columns filled
             // is treated as unreadable, as the test of malformed rows shows.
             s.setString("k", "3");
         },
         {strEntry("k", "3")}},
        {"string replaced by int",
         [](SettingsStore& s) {
             s.setString("k", "x");
             s.setInt("k", 0);
         },
         {intEntry("k", 0)}},
        {"overwrite same kind",
         [](SettingsStore& s) {
             s.setInt("Hair", 1);
             s.setInt("Hair", 5);
             s.setString("NextScene", "HairSPA");
             s.setString("NextScene", "HandSPA");
         },
         {intEntry("Hair", 5), strEntry("NextScene", "HandSPA")}},
        {"delete one",
         [](SettingsStore& s) {
             s.setInt("a", 1);
             s.setString("b", "2");
             s.deleteKey("a");
             // Deleting a key that is absent must do nothing, and in particular must not log a
             // warning.
             s.deleteKey("never-written");
         },
         {strEntry("b", "2")}},
        {"same value written again after delete",
         [](SettingsStore& s) {
             s.setInt("a", 1);
             s.deleteKey("a");
             // The value is the same as before the delete, so a store that skips unchanged values
             // has to have forgotten the deleted one, or this write would be lost.
             s.setInt("a", 1);
             s.setString("b", "x");
             s.deleteKey("b");
             s.setString("b", "x");
         },
         {intEntry("a", 1), strEntry("b", "x")}},
        {"delete all, then write",
         [](SettingsStore& s) {
             s.setInt("a", 1);
             s.setString("b", "2");
             s.deleteAll();
             s.setInt("c", 3);
         },
         {intEntry("c", 3)}},
        {"writes after save",
         [](SettingsStore& s) {
             s.setInt("Sound", 1);
             s.save();
             // Saving does not end the session: changes made after it must reach the file as well,
             // without a second save.
             s.setInt("Sound", 0);
             s.setInt("Music", 1);
         },
         {intEntry("Music", 1), intEntry("Sound", 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stores of the case before are closed by now, so the file can go and this case starts
        // from nothing.
        fs::remove(file());
        {
            SettingsStore s(file());
            ASSERT_TRUE(s.isPersistent());
            c.play(s);
            // Checked in the running store and again after reopening, so a difference between
            // memory and file shows which side is wrong.
            EXPECT_EQ(s.entries(), c.expected);
        }
        SettingsStore reopened(file());
        EXPECT_TRUE(reopened.isPersistent());
        EXPECT_EQ(reopened.entries(), c.expected);
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(SettingsStoreTest, AKeyHoldsOneKindAndAbsentKeysReadAsDefaults) {
    // Without a path the store works from memory. The loop puts both kinds through the same steps,
    // since game code must not notice a difference.
    SettingsStore memory;
    SettingsStore onDisk(file());
    for (SettingsStore* s : {&memory, &onDisk}) {
        SCOPED_TRACE(s->isPersistent() ? "file" : "memory");
        EXPECT_EQ(s->getInt("Foot"), 0);
        EXPECT_EQ(s->getInt("Foot", 7), 7);
        EXPECT_EQ(s->getString("NextScene"), "");
        EXPECT_EQ(s->getString("NextScene", "none"), "none");
        EXPECT_FALSE(s->hasKey("Foot"));

        s->setString("Foot", "12");
        EXPECT_TRUE(s->hasKey("Foot"));
        EXPECT_EQ(s->getInt("Foot", 7), 7);  // no conversion from text
        EXPECT_EQ(s->getString("Foot"), "12");

        s->setInt("Foot", 5);
        EXPECT_EQ(s->getInt("Foot", 7), 5);
        // The default coming back shows that the earlier text "12" is gone and that the number is
        // not turned into text either.
        EXPECT_EQ(s->getString("Foot", "d"), "d");

        s->deleteKey("Foot");
        EXPECT_FALSE(s->hasKey("Foot"));
        EXPECT_EQ(s->getInt("Foot", 7), 7);
    }
    EXPECT_TRUE(onDisk.isPersistent());
    EXPECT_FALSE(memory.isPersistent());
    EXPECT_TRUE(memory.path().empty());
}

TEST_F(SettingsStoreTest, KeysAreCaseSensitive) {
    {
        SettingsStore s(file());
        s.setInt("Foot", 5);
        s.setInt("foot", 1);
        s.setInt("RemoveAds", 0);
        s.setInt("removeads", 1);
        // Asked in the running store here and again after reopening, because the lookup in memory
        // and the key comparison in the database could differ.
        EXPECT_FALSE(s.hasKey("FOOT"));
    }
    SettingsStore s(file());
    EXPECT_EQ(s.getInt("Foot"), 5);
    EXPECT_EQ(s.getInt("foot"), 1);
    // The default of -1 tells an absent key from one that holds 0.
    EXPECT_EQ(s.getInt("FOOT", -1), -1);
    EXPECT_EQ(s.getInt("RemoveAds"), 0);
    EXPECT_EQ(s.getInt("removeads"), 1);
    s.deleteKey("foot");
    EXPECT_EQ(s.getInt("Foot"), 5);
    EXPECT_FALSE(s.hasKey("foot"));
}

TEST_F(SettingsStoreTest, OddKeysAndValuesRoundTrip) {
    // The strings try quoting, formatting marks, text outside ASCII, emptiness, line breaks, outer
    // spaces, bytes that are not UTF-8 and sheer length. The one with a zero byte gets its length
    // of 10 spelled out, as the constructor would otherwise stop after "nul".
    const std::vector<std::string> odd = {
        "'); DROP TABLE settings; --",
        "\" OR 1=1 --",
        "a;b;c",
        "it's",
        "%s%n{}{0}",
        "ネイルサロン 💅 Ünïcødé",
        "",
        std::string("nul\0inside", 10),
        "line\nbreak\ttab",
        "  spaced  ",
        "\xff\xfe not utf-8",
        std::string(20000, 'x'),
    };
    {
        SettingsStore s(file());
        // Written before the odd strings, so it would be missing later if one of them had run as
        // SQL and dropped the table.
        s.setInt("sentinel", 42);
        for (std::size_t i = 0; i < odd.size(); ++i) {
            s.setInt(odd[i], static_cast<int>(i));             // as a key
            s.setString("value" + std::to_string(i), odd[i]);  // as a value
            s.setString("both" + odd[i], odd[i]);              // as both
        }
        EXPECT_TRUE(s.isPersistent());
    }
    SettingsStore s(file());
    EXPECT_EQ(s.getInt("sentinel"), 42);
    for (std::size_t i = 0; i < odd.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.getInt(odd[i], -1), static_cast<int>(i));
        EXPECT_EQ(s.getString("value" + std::to_string(i), "absent"), odd[i]);
        EXPECT_EQ(s.getString("both" + odd[i], "absent"), odd[i]);
    }
    // One sentinel plus three rows for each of the 12 strings makes 37. A lower number would mean
    // that two keys had been merged or cut to the same text.
    EXPECT_EQ(s.entries().size(), 1 + 3 * odd.size());
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(SettingsStoreTest, EveryWriteIsCommittedWithoutSave) {
    SettingsStore s(file());
    s.setInt("Facial", 5);
    s.setString("NextScene", "FacialSPA");
    // The store is still open and save was not called, so a second connection can see the value
    // just because the write was committed at once.
    EXPECT_EQ(rawLookup(file(), "Facial"), "5");
    EXPECT_EQ(rawLookup(file(), "NextScene"), "FacialSPA");
    s.deleteKey("Facial");
    EXPECT_EQ(rawLookup(file(), "Facial"), std::nullopt);
    s.deleteAll();
    EXPECT_EQ(rawLookup(file(), "NextScene"), std::nullopt);
}

TEST_F(SettingsStoreTest, SaveFoldsTheLogIntoTheFile) {
    SettingsStore s(file());
    for (int i = 0; i < 50; ++i) s.setInt("k" + std::to_string(i), i);
    // += adds to the file name itself, giving settings.db-wal, where / would make a path below it.
    const fs::path wal = fs::path(file()) += "-wal";
    ASSERT_TRUE(fs::exists(wal));
    // Without this check the size of 0 after saving could also mean that nothing had gone through
    // the log.
    ASSERT_GT(fs::file_size(wal), 0u);
    s.save();
    // The log file stays in place while the store is open, but emptied: its content has been moved
    // into the main file.
    EXPECT_EQ(fs::file_size(wal), 0u);
    EXPECT_TRUE(s.isPersistent());
    EXPECT_EQ(rawLookup(file(), "k49"), "49");
}

// ---- bad files ------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, BadFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The fixed seed makes the random cases the same in each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    const std::vector<Case> cases = {
        {"garbage", [&] { writeBytes(file(), randomBytes(rng, 8192)); }},
        {"short text file", [this] { writeBytes(file(), "Sound=1\nMusic=0\n"); }},
        {"sqlite header then garbage",
         [&] { writeBytes(file(), std::string("SQLite format 3\0", 16) + randomBytes(rng, 4080)); }},
        {"truncated real file",
         [this] {
             const std::string bytes = realDatabaseBytes();
             // Keeps two fifths of the file, so the start is intact while later pages are missing.
             writeBytes(file(), bytes.substr(0, bytes.size() * 2 / 5));
         }},
        {"database of something else",
         [this] {
             // A sound database without a settings table. It belongs to something else, so it must
             // be kept and not have a table added to it.
             rawSql(file(), "CREATE TABLE players(name TEXT, score INTEGER); INSERT INTO players VALUES('a', 1);");
         }},
        {"settings table of another shape",
         [this] {
             rawSql(file(), "CREATE TABLE settings(name TEXT, value INTEGER); INSERT INTO settings VALUES('a', 1);");
         }},
        {"settings table without a unique key",
         [this] {
             // The columns are right, but without a unique key the same name could stand in two
             // rows and a new value would not replace the old.
             rawSql(file(),
                    "CREATE TABLE settings(key TEXT, int_value INTEGER, text_value TEXT);"
                    "INSERT INTO settings VALUES('a', 1, NULL);");
         }},
        {"unknown layout version",
         [this] {
             {
                 SettingsStore s(file());
                 s.setInt("a", 1);
             }
             // The layout is the store's own; just the version number is one it does not know. The
             // file from version 1 in the malformed rows test is accepted.
             rawSql(file(), "PRAGMA user_version = 99;");
         }},
        {"directory in its place",
         [this] {
             // The folder holds a file so that the test can tell a folder moved as a whole from
             // one that was emptied or made again.
             fs::create_directory(file());
             writeBytes(file() / "keep.txt", "player's photo");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder is emptied, because a file set aside by the case before would spoil the
        // count below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        // Both are read before the store opens, since afterwards the same path leads to the fresh
        // database.
        const bool wasDir = fs::is_directory(file());
        const std::string original = wasDir ? readBytes(file() / "keep.txt") : readBytes(file());
        // Some cases use a store or the database while preparing, so the log is cleared to count
        // what the opening alone reports.
        log.clear();

        {
            SettingsStore s(file());
            EXPECT_TRUE(s.isPersistent());
            EXPECT_TRUE(s.entries().empty());
            // The replacement has to be usable at once; the reopened store below looks for this
            // entry.
            s.setInt("ASMR", 5);
        }

        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        const std::vector<fs::path> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // The one warning has to name both the place where the bad file went and the place it came
        // from, on a single line, so that the player can find the old data.
        EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(file().string()), std::string::npos) << warnings[0];
        EXPECT_EQ(warnings[0].find('\n'), std::string::npos);
        const std::string kept = wasDir ? readBytes(aside[0] / "keep.txt") : readBytes(aside[0]);
        // Compared through a plain bool so that a failure prints two sizes and not thousands of
        // raw bytes.
        EXPECT_TRUE(kept == original) << "kept " << kept.size() << " bytes of " << original.size();

        log.clear();
        SettingsStore reopened(file());
        EXPECT_TRUE(reopened.isPersistent());
        EXPECT_EQ(reopened.entries(), std::vector<Entry>{intEntry("ASMR", 5)});
        // The next start finds a good file, so it must neither warn nor move anything again.
        EXPECT_TRUE(log.warnings().empty());
    }
}

// A log left next to a bad file goes aside with it: next to the fresh, empty file SQLite
// would delete it, and it may hold the player's last changes.
TEST_F(SettingsStoreTest, LeftoverLogGoesAsideWithTheBadFile) {
    const fs::path wal = fs::path(file()) += "-wal";
    std::string walBytes;
    {
        SettingsStore s(file());
        for (int i = 0; i < 20; ++i) s.setInt("old" + std::to_string(i), i);
        // Read while the store is open, because SQLite removes the log when the last connection
        // closes.
        walBytes = readBytes(wal);
    }
    ASSERT_FALSE(walBytes.empty());
    fs::remove(file());
    // A folder takes the place of the database while the saved log is put back beside it, which is
    // the state a damaged installation could be in.
    fs::create_directory(file());
    writeBytes(wal, walBytes);
    log.clear();

    SettingsStore s(file());
    EXPECT_TRUE(s.isPersistent());
    EXPECT_TRUE(s.entries().empty());
    EXPECT_EQ(log.warnings().size(), 1u);
    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The log must carry the new name of the file it belongs to, with -wal at the end, and its
    // bytes must be unchanged.
    EXPECT_TRUE(readBytes(fs::path(aside[0]) += "-wal") == walBytes);
}

TEST_F(SettingsStoreTest, MalformedRowsAreSkippedAndTheRestKept) {
    // Two of the seven rows are good. The other five have both columns filled, neither filled, a
    // number beyond int (1099511627776 is 2 to the power 40), a fraction, and a key made of raw
    // bytes.
    rawSql(file(),
           "CREATE TABLE settings(key TEXT NOT NULL PRIMARY KEY, int_value INTEGER, text_value TEXT);"
           "PRAGMA user_version = 1;"
           "INSERT INTO settings VALUES ('ok', 5, NULL), ('s', NULL, 'fine'),"
           " ('both', 1, 'x'), ('neither', NULL, NULL), ('huge', 1099511627776, NULL),"
           " ('real', 1.5, NULL), (X'00ff', 1, NULL);");
    {
        SettingsStore s(file());
        EXPECT_TRUE(s.isPersistent());
        EXPECT_EQ(s.entries(), (std::vector<Entry>{intEntry("ok", 5), strEntry("s", "fine")}));
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("5 unreadable"), std::string::npos) << warnings[0];
        // Writing to or deleting a skipped key must reach its row in the file even though the
        // store did not list it. That leaves huge, real and the raw-byte key, hence the 3 expected
        // on the next start.
        s.setInt("both", 2);
        s.deleteKey("neither");
    }
    log.clear();
    SettingsStore s(file());
    EXPECT_EQ(s.getInt("both"), 2);
    // Bad rows alone are no reason to move the file aside, since the good settings in it are still
    // in use.
    EXPECT_TRUE(asideFiles().empty());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("3 unreadable"), std::string::npos) << log.warnings()[0];
}

// ---- places that cannot be written ----------------------------------------------------------

struct UnwritablePlace {
    const char* name;
    std::function<std::optional<fs::path>(const fs::path& dir)> make;  // settings path; nullopt: skip
};

void PrintTo(const UnwritablePlace& place, std::ostream* os) { *os << place.name; }

class UnwritablePlaceTest : public SettingsStoreTest, public ::testing::WithParamInterface<UnwritablePlace> {};

TEST_P(UnwritablePlaceTest, StoreRunsFromMemoryAndSaysSoOnce) {
    const std::optional<fs::path> made = GetParam().make(dir);
    // Skipping leaves the test here. A maker returns nullopt when the user running the test can
    // write in the place after all.
    if (!made) GTEST_SKIP() << "this place is writable for this user";
    const fs::path path = *made;
    // Lists the paths below the test folder together with the contents of regular files, so a
    // changed file is noticed as well as a new or moved one. It has to be taken after the place is
    // made and before the store opens.
    const auto before = [&] {
        std::vector<std::pair<std::string, std::string>> listing;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            listing.emplace_back(e.path().string(), e.is_regular_file() ? readBytes(e.path()) : "");
        return listing;
    };
    const auto listingBefore = before();

    SettingsStore s(path);
    EXPECT_FALSE(s.isPersistent());
    // These changes and the save fail to reach a file, yet they must behave as usual in memory and
    // must not bring further warnings.
    s.setInt("Foot", 5);
    s.setString("NextScene", "FootSPA");
    s.setInt("Foot", 6);
    s.deleteKey("NextScene");
    s.setString("sceneName", "FakeLoading");
    s.save();
    EXPECT_EQ(s.getInt("Foot"), 6);
    EXPECT_FALSE(s.hasKey("NextScene"));
    EXPECT_EQ(s.entries(), (std::vector<Entry>{intEntry("Foot", 6), strEntry("sceneName", "FakeLoading")}));

    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("will not be saved"), std::string::npos) << warnings[0];
    EXPECT_EQ(before(), listingBefore);  // nothing moved, nothing created
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnwritablePlaceTest,
    ::testing::Values(UnwritablePlace{"ParentIsARegularFile",
                                      [](const fs::path& dir) -> std::optional<fs::path> {
                                          writeBytes(dir / "plain", "not a folder");
                                          return dir / "plain" / kSettingsFileName;
                                      }},
                      UnwritablePlace{"MissingFolder",
                                      [](const fs::path& dir) -> std::optional<fs::path> {
                                          // Opening does not create a missing folder; that is the
                                          // job of ensureDir. A folder that vanishes during play
                                          // is another matter and is tested further down.
                                          return dir / "missing" / kSettingsFileName;
                                      }},
                      UnwritablePlace{"InsideProc",
                                      [](const fs::path&) -> std::optional<fs::path> {
                                          return fs::path("/proc/spagame-test") / kSettingsFileName;
                                      }},
                      UnwritablePlace{"EmptyPath",
                                      [](const fs::path&) -> std::optional<fs::path> { return fs::path(); }},
                      UnwritablePlace{"ReadOnlyFolder",
                                      [](const fs::path& dir) -> std::optional<fs::path> {
                                          const fs::path ro = dir / "ro";
                                          fs::create_directory(ro);
                                          fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
                                          // A user such as root may write in spite of the
                                          // permission bits, so the real access is asked for and
                                          // not the mode that was just set.
                                          if (access(ro.c_str(), W_OK) == 0) return std::nullopt;
                                          return ro / kSettingsFileName;
                                      }}),
    [](const ::testing::TestParamInfo<UnwritablePlace>& row) { return std::string(row.param.name); });

TEST_F(SettingsStoreTest, WriteFailureKeepsReadsWorkingAndTheFileConsistent) {
    {
        SettingsStore s(file());
        s.setInt("ASMR", 5);
        s.setString("NextScene", "FacialSPA");
        s.save();  // an empty log, so the next write has to grow a file
        {
            DiskFull full;
            ASSERT_TRUE(full.active());
            // The one write made while files cannot grow. The guard ends right after it, so the
            // checks below run with normal limits.
            s.setInt("Facial", 5);
        }
        EXPECT_FALSE(s.isPersistent());
        // The value whose write failed is still there for the rest of the session, next to those
        // loaded or written before.
        EXPECT_EQ(s.getInt("Facial"), 5);
        EXPECT_EQ(s.getInt("ASMR"), 5);
        EXPECT_EQ(s.getString("NextScene"), "FacialSPA");

        // The disk has room again, but the store stays in memory and does not warn again.
        s.setInt("BackSpa", 5);
        s.setString("NextScene", "BackSPA");
        s.deleteKey("ASMR");
        s.save();
        EXPECT_EQ(s.entries(), (std::vector<Entry>{intEntry("BackSpa", 5), intEntry("Facial", 5),
                                                   strEntry("NextScene", "BackSPA")}));
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file().string()), std::string::npos) << warnings[0];
    }
    log.clear();
    SettingsStore s(file());
    EXPECT_TRUE(s.isPersistent());
    // The file holds exactly what was there before the failure: no Facial or BackSpa, and ASMR
    // still present although it was deleted in memory.
    EXPECT_EQ(s.entries(), (std::vector<Entry>{intEntry("ASMR", 5), strEntry("NextScene", "FacialSPA")}));
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(SettingsStoreTest, FullDiskAtOpenStillShowsSavedSettings) {
    {
        SettingsStore s(file());
        s.setInt("Hands", 5);
        s.setString("NextScene", "HandSPA");
    }
    const std::string bytes = readBytes(file());
    log.clear();
    {
        // The optional lets the store be opened while the disk is full and still be there after
        // the guard has ended.
        std::optional<SettingsStore> s;
        {
            DiskFull full;
            ASSERT_TRUE(full.active());
            s.emplace(file());
        }
        EXPECT_FALSE(s->isPersistent());
        EXPECT_EQ(s->entries(), (std::vector<Entry>{intEntry("Hands", 5), strEntry("NextScene", "HandSPA")}));
        // The change is made with room on the disk again, and the comparison of bytes at the end
        // shows that it stayed in memory.
        s->setInt("Hands", 0);
        EXPECT_EQ(s->getInt("Hands"), 0);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find("loaded 2 saved settings"), std::string::npos) << log.warnings()[0];
        // The problem is writing, and the player is told that, not that the file is unreadable.
        EXPECT_NE(log.warnings()[0].find("could not be written"), std::string::npos) << log.warnings()[0];
        EXPECT_EQ(log.warnings()[0].find("could not be read"), std::string::npos) << log.warnings()[0];
    }
    // Compared after the store is gone, so writes made on closing would be noticed as well.
    EXPECT_EQ(readBytes(file()), bytes);
    EXPECT_TRUE(asideFiles().empty());
}

// The player (or a cleaner) deletes the data folder while the game runs. SQLite alone would
// keep writing into the unlinked file and lose everything at exit, silently.
TEST_F(SettingsStoreTest, AFileDeletedWhileRunningIsStartedAgainWithTheSessionsSettings) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> remove;
    };
    const Case cases[] = {
        {"the file", [](const fs::path& d) { fs::remove(d / kSettingsFileName); }},
        {"the whole folder", [](const fs::path& d) { fs::remove_all(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder inside the test folder, so that the second case can delete the whole data
        // folder without taking the fixture's own away.
        const fs::path folder = dir / "data";
        fs::create_directories(folder);
        const fs::path f = folder / kSettingsFileName;
        log.clear();
        {
            SettingsStore s(f);
            s.setInt("ASMR", 5);
            s.setString("NextScene", "FacialSPA");
            c.remove(folder);
            s.setInt("Facial", 5);  // the first write after the loss notices it
            // A second write goes to the new file. It must neither be lost nor make the store
            // start again and warn once more.
            s.setInt("BackSpa", 5);
            EXPECT_TRUE(s.isPersistent());
        }
        ASSERT_EQ(log.count({"was removed while the game ran", "started it again"}), 1) << log.text();
        EXPECT_EQ(log.warnings().size(), 1u) << log.text();
        // ASMR and NextScene were written before the file vanished, so they can be here just
        // because the store put its whole content from memory into the new file.
        EXPECT_EQ(readAll(f), (std::vector<Entry>{intEntry("ASMR", 5), intEntry("BackSpa", 5), intEntry("Facial", 5),
                                                  strEntry("NextScene", "FacialSPA")}));
        fs::remove_all(folder);
    }
}

TEST_F(SettingsStoreTest, SaveAfterTheFileWasDeletedWritesItAgain) {
    SettingsStore s(file());
    s.setInt("Hair", 5);
    fs::remove(file());
    // Nothing is written between the deletion and this call, so save itself has to notice that the
    // file is gone.
    s.save();
    EXPECT_EQ(readAll(file()), (std::vector<Entry>{intEntry("Hair", 5)}));
}

TEST_F(SettingsStoreTest, WriteProtectedFileIsLeftAloneAndStillRead) {
    {
        SettingsStore s(file());
        s.setInt("Hair", 5);
    }
    fs::permissions(file(), fs::perms::owner_read);
    // Checked after the mode is set, since for root the bits do not prevent writing and the test
    // would have nothing to show.
    if (access(file().c_str(), W_OK) == 0) GTEST_SKIP() << "write protection does not bind this user";
    const std::string bytes = readBytes(file());
    log.clear();
    {
        SettingsStore s(file());
        EXPECT_FALSE(s.isPersistent());
        EXPECT_EQ(s.getInt("Hair"), 5);
        s.setInt("Hair", 1);
        EXPECT_EQ(s.getInt("Hair"), 1);
        EXPECT_EQ(log.warnings().size(), 1u);
    }
    // The change to Hair stayed in memory, so the protected file must be the same to the byte, and
    // it must not have been moved aside.
    EXPECT_EQ(readBytes(file()), bytes);
    EXPECT_TRUE(asideFiles().empty());
}

// ---- robustness -----------------------------------------------------------------------------

// Opens the store on two hundred seeded random files: pure noise, a real file with bytes
// flipped, a real file cut short. Each time the store must come up working, say at most one
// thing about opening, and never touch anything but its own file.
TEST_F(SettingsStoreTest, AnyBytesOpenToAWorkingStore) {
    const std::string real = realDatabaseBytes(40);
    std::mt19937 rng(1234567);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string blob;
        switch (kind(rng)) {
            case 0:
                // A size of 0 is among the choices, so an empty file is tried as well.
                blob = randomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 6000)(rng));
                break;
            case 1: {
                blob = real;
                // One to eight single bits are turned over in random bytes, so most of the file
                // stays valid and the damage can sit deep inside.
                const int flips = std::uniform_int_distribution<int>(1, 8)(rng);
                for (int f = 0; f < flips; ++f)
                    blob[std::uniform_int_distribution<std::size_t>(0, blob.size() - 1)(rng)] ^=
                        static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(rng));
                break;
            }
            case 2:
                // The cut can fall anywhere from nothing at all to the complete file, so an
                // undamaged database can come up too.
                blob = real.substr(0, std::uniform_int_distribution<std::size_t>(0, real.size())(rng));
                break;
            default:
                blob = std::string("SQLite format 3\0", 16) + randomBytes(rng, 1000);
                break;
        }
        // Removes files set aside in the round before. The store of that round is closed already,
        // as it lived inside the loop body.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        writeBytes(file(), blob);
        log.clear();

        SettingsStore s(file());
        EXPECT_LE(log.warnings().size(), 1u);
        // Whatever was rescued must agree with itself: a listed key must also be found when asked
        // for.
        for (const Entry& e : s.entries()) EXPECT_EQ(s.hasKey(e.key), true);
        s.setInt("fuzz", round);
        s.setString("fuzz-text", "ok");
        EXPECT_EQ(s.getInt("fuzz"), round);
        EXPECT_EQ(s.getString("fuzz-text"), "ok");
        // A second warning is allowed here, because damage that opening did not notice can still
        // make the first write fail.
        EXPECT_LE(log.warnings().size(), 2u);
        // Ends at the first failing round, so the trace names that round and the output is not
        // flooded by those after it.
        if (::testing::Test::HasFailure()) break;
    }
}

// ---- data folder ----------------------------------------------------------------------------

// Sets or clears an environment variable for the life of the object.
class SettingsEnv {
public:
    SettingsEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because the pointer from getenv may no longer
        // hold after the variable is changed. An unset variable leaves previous_ empty, which the
        // destructor takes as the order to unset it again.
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~SettingsEnv() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, at a moment when another guard may still
    // rely on the new one.
    SettingsEnv(const SettingsEnv&) = delete;
    SettingsEnv& operator=(const SettingsEnv&) = delete;

private:
    // Just the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(SettingsDataDir, FollowsXdgThenHomeThenTemp) {
    const fs::path temp = fs::temp_directory_path() / "spagame";
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // An empty or relative XDG_DATA_HOME is passed over in favour of HOME, and a HOME of that kind
    // in favour of the temporary folder. The folder name is added in all three places.
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/kid", "/data/xdg/spagame"},
        {nullptr, "/home/kid", "/home/kid/.local/share/spagame"},
        {"", "/home/kid", "/home/kid/.local/share/spagame"},
        {"relative/xdg", "/home/kid", "/home/kid/.local/share/spagame"},
        {nullptr, nullptr, temp},
        {nullptr, "", temp},
        {nullptr, "relative-home", temp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        // Both guards end with the loop body, so the next case starts from the real environment
        // and not from the values of this one.
        SettingsEnv xdg("XDG_DATA_HOME", c.xdg);
        SettingsEnv home("HOME", c.home);
        EXPECT_EQ(defaultDataDir(), c.expected);
    }
    EXPECT_EQ(fs::path("/d") / kSettingsFileName, fs::path("/d/settings.db"));
}

TEST_F(SettingsStoreTest, EnsureDirCreatesFoldersAndReportsWhyNot) {
    std::string error;
    EXPECT_TRUE(ensureDir(dir / "a" / "b", &error));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    // Asking for a folder that exists counts as success, so it can be called at each start.
    EXPECT_TRUE(ensureDir(dir / "a" / "b", &error));  // already there

    writeBytes(dir / "plain", "x");
    // Three ways to fail: a regular file stands where the folder should be, a regular file stands
    // in the middle of the path, and there is no path at all. The error is cleared before each so
    // that an old message cannot pass for a new one.
    for (const fs::path& bad : {dir / "plain", dir / "plain" / "sub", fs::path()}) {
        SCOPED_TRACE(bad.string());
        error.clear();
        EXPECT_FALSE(ensureDir(bad, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ensureDir(dir / "plain" / "sub"));  // error pointer is optional
}

}  // namespace
}  // namespace spa
