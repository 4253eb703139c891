// The game's one persistent state: named integers and strings (mode unlocks, sound switches,
// item unlocks) kept in a small SQLite file in the player's data folder.
//
// Why it is shaped so:
// - Reads come from an in-memory copy loaded when the store opens. Game code reads keys every
//   frame and from every scene; that must cost a map lookup, and must keep working if the disk
//   goes away under us.
// - Every write goes to the copy and, at once, to the file (WAL, autocommit, prepared
//   statements kept for the life of the store), so a crash or a pulled battery loses at most
//   the last moments of play, never a half-written file.
// - Bad outside state never stops the game. A file that is not ours or not readable is moved
//   aside (kept, never deleted) and the store starts fresh; a place that cannot be written
//   turns the store into a memory-only one for the session. Each case says so in exactly one
//   warning on the default logger. Nothing here throws.
// - A store is used from the main thread only; it does no locking of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spa {

// File name of the settings database inside the data folder.
inline constexpr std::string_view kSettingsFileName = "settings.db";

// The player's data folder: $XDG_DATA_HOME/spagame, else $HOME/.local/share/spagame, else a
// "spagame" folder in the system temp folder. Relative values of the variables are ignored, as
// the XDG rules ask. The folder is not created here: see ensureDir().
std::filesystem::path defaultDataDir();

// Creates `dir` and its parents if needed. True when `dir` is a directory afterwards; otherwise
// false, with the reason in *error when error is given. Never throws.
bool ensureDir(const std::filesystem::path& dir, std::string* error = nullptr);

class SettingsStore {
public:
    // One stored key, for debug dumps and the automation driver.
    struct Entry {
        std::string key;
        bool isInt = false;
        int intValue = 0;         // meaningful when isInt
        std::string stringValue;  // meaningful when !isInt
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A memory-only store: starts empty, forgets everything when destroyed. isPersistent() is
    // false. Used by tests and by tools that must not touch the player's file.
    SettingsStore();

    // Opens (or creates) the database at `file`. Never throws: a bad file is moved aside to
    // "<file>.corrupt-<UTC time>" and a fresh one started; if the place cannot be written the
    // store runs from memory (after loading what it can still read). Either way one warning.
    explicit SettingsStore(const std::filesystem::path& file);

    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    // A moved-from store may only be destroyed or assigned to.

    // Absent keys, and keys holding the other kind, read as `def`.
    int getInt(std::string_view key, int def = 0) const;
    std::string getString(std::string_view key, std::string_view def = {}) const;

    // A key holds one kind at a time: writing replaces whatever it held.
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes are already committed; this folds the write-ahead log into the main file and
    // syncs it, for moments the game wants on disk for sure (sound switches, quitting).
    void save();

    // True while writes reach the file. False for a memory-only store and from the first
    // failure to open or write the file on.
    bool isPersistent() const;

    // Where the store lives (empty for a memory-only store).
    const std::filesystem::path& path() const;

    // Every key, sorted by key bytes.
    std::vector<Entry> entries() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace spa
