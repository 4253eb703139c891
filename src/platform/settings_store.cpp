// Settings store on SQLite: one table, one row per key, an in-memory copy for reads.
//
// Why it is shaped so:
// - Table `settings(key, int_value, text_value)`: exactly one of the two values is set, which
//   is how a key holds one kind at a time. PRAGMA user_version marks our layout.
// - Opening runs a quick integrity check and prepares every statement up front. That is what
//   tells a foreign or damaged file from ours: SQLITE_NOTADB / SQLITE_CORRUPT, a failed check,
//   or statements that do not fit the table mean "bad file" and it is moved aside with its
//   -wal/-shm/-journal companions (next to a fresh, empty file SQLite would simply delete a
//   leftover log, and it may hold the player's last changes). All of these checks only read,
//   so what goes aside is byte for byte what was there.
// - Every other failure (no permission, read-only place, full disk, locked by another copy of
//   the game) means "cannot use this place": the file is left exactly as it is and the store
//   runs from memory, seeded with whatever can still be read from it.
// - WAL with synchronous=NORMAL: a commit is an append to the log with no fsync, which keeps a
//   write around ten microseconds; a crash cannot corrupt the file, and save()
//   (checkpoint + sync) is there for moments that must reach the disk.
// - After the first failed write the store stops touching the file, so the file keeps the last
//   consistent state instead of a random subset of later writes.
// - Every open path logs at most one warning; the write path at most one more.
#include "platform/settings_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace spa {

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
// Another copy of the game on the same folder holds the file's lock only for the moment of a
// commit, but a copy that is starting up (integrity check, switching to WAL, creating the table)
// can hold it for a good part of a second on a slow disk: wait seconds, not milliseconds.
constexpr int kBusyTimeoutMs = 5000;
// After the wait runs out a write is tried this many more times before the store gives up on
// the file (and says so).
constexpr int kBusyRetries = 2;

// IMMEDIATE takes the write lock before looking, and IF NOT EXISTS makes it a no-op for the
// second of two copies starting at once on a fresh folder: creating the table is atomic.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS settings ("
    "  key TEXT NOT NULL PRIMARY KEY,"
    "  int_value INTEGER,"
    "  text_value TEXT,"
    "  CHECK ((int_value IS NULL) <> (text_value IS NULL))"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// SQLite answers "busy" at once, without its busy handler, where waiting could deadlock two
// connections (switching a file to WAL while another copy opens it is one such moment). Those
// steps are simply tried again for as long as a write would wait.
template <class Step> int retryWhileBusy(Step step) {
    int rc = step();
    for (int waited = 0; isBusyCode(rc) && waited < kBusyTimeoutMs; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = step();
    }
    return rc;
}
constexpr const char* kSelectAll = "SELECT key, int_value, text_value FROM settings";
constexpr const char* kUpsertInt =
    "INSERT INTO settings (key, int_value, text_value) VALUES (?1, ?2, NULL) "
    "ON CONFLICT (key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL";
constexpr const char* kUpsertText =
    "INSERT INTO settings (key, int_value, text_value) VALUES (?1, NULL, ?2) "
    "ON CONFLICT (key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value";
constexpr const char* kDeleteOne = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

using Value = std::variant<int, std::string>;
using Cache = std::map<std::string, Value, std::less<>>;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Declared so that the statements are finalised before the database is closed.
struct Connection {
    DbPtr db;
    StmtPtr upsertInt, upsertText, deleteOne, deleteAll;

    void close() {
        upsertInt.reset();
        upsertText.reset();
        deleteOne.reset();
        deleteAll.reset();
        db.reset();
    }
};

enum class Fault { None, BadFile, CannotUse };

struct Attempt {
    Fault fault = Fault::None;
    std::string reason;  // what went wrong, for the one warning
    Connection conn;
    Cache cache;
    int skippedRows = 0;
};

bool isBadFileCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string errorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (text.empty()) text = sqlite3_errstr(rc);
    return text;
}

// Log lines stay single lines whatever a file name or an SQLite message holds.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

void warnOneLine(const std::string& message) { spdlog::warn("{}", oneLine(message)); }

// sqlite3_bind_text treats a null pointer as SQL NULL; an empty key or value must stay text.
int bindText(sqlite3_stmt* st, int index, std::string_view text) {
    const char* data = text.data() ? text.data() : "";
    return sqlite3_bind_text64(st, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* st, int col) {
    const auto* p = sqlite3_column_text(st, col);
    const int n = sqlite3_column_bytes(st, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

// Runs a statement that yields at most one row and hands back the first column as text.
int querySingleTextOnce(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        out = columnText(st.get(), 0);
        return SQLITE_OK;
    }
    out.clear();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int querySingleText(sqlite3* db, const char* sql, std::string& out) {
    return retryWhileBusy([&] { return querySingleTextOnce(db, sql, out); });
}

int querySingleInt(sqlite3* db, const char* sql, long long& out) {
    std::string text;
    const int rc = querySingleText(db, sql, text);
    if (rc == SQLITE_OK) out = std::strtoll(text.c_str(), nullptr, 10);
    return rc;
}

// Reads every row into `cache`. Rows that do not hold exactly one well-typed value (a file
// edited by hand, or by some other tool) are skipped and counted rather than guessed at.
int loadRows(sqlite3* db, Cache& cache, int& skipped) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const int keyType = sqlite3_column_type(st.get(), 0);
        const int intType = sqlite3_column_type(st.get(), 1);
        const int textType = sqlite3_column_type(st.get(), 2);
        if (keyType != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        std::string key = columnText(st.get(), 0);
        if (intType == SQLITE_INTEGER && textType == SQLITE_NULL) {
            const sqlite3_int64 v = sqlite3_column_int64(st.get(), 1);
            if (v < INT_MIN || v > INT_MAX) {
                ++skipped;
                continue;
            }
            cache.insert_or_assign(std::move(key), Value(static_cast<int>(v)));
        } else if (intType == SQLITE_NULL && textType == SQLITE_TEXT) {
            cache.insert_or_assign(std::move(key), Value(columnText(st.get(), 2)));
        } else {
            ++skipped;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Sorts an SQLite failure into "the file is bad" or "this place cannot be used".
void fail(Attempt& a, int rc, std::string what) {
    const bool bad = isBadFileCode(rc);
    // Reading an existing file still creates its -wal and -shm companions, so a full disk shows
    // up in steps that only mean to read: say what the problem is, not which step met it.
    if ((rc & 0xff) == SQLITE_FULL) what = "could not be written (the disk is full)";
    else if (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMSIZE ||
             rc == SQLITE_IOERR_TRUNCATE || rc == SQLITE_IOERR_FSYNC)
        what = "could not be written";
    a.fault = bad ? Fault::BadFile : Fault::CannotUse;
    a.reason = (bad ? std::string("is damaged or not a settings file") : std::move(what)) + " (" +
               errorText(a.conn.db.get(), rc) + ")";
}

bool prepare(Attempt& a, const char* sql, StmtPtr& out) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(a.conn.db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xff) == SQLITE_ERROR) {
        a.fault = Fault::BadFile;
        a.reason = "has a settings table of another shape (" + errorText(a.conn.db.get(), rc) + ")";
    } else {
        fail(a, rc, "could not be read");
    }
    return false;
}

bool usableFileName(const fs::path& file) {
    const fs::path name = file.filename();
    return !name.empty() && name != "." && name != "..";
}

// Opens `file` for reading and writing, creating our table in a new or empty database.
Attempt openReadWrite(const fs::path& file) {
    Attempt a;
    if (!usableFileName(file)) {
        a.fault = Fault::CannotUse;
        a.reason = "is not a file name";
        return a;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        a.fault = Fault::BadFile;
        a.reason = fs::is_directory(st) ? "is a directory, not a settings file" : "is not a regular file";
        return a;
    }
    // An absolute name keeps SQLite from reading ":memory:" or "file:" into a relative path.
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(absolute.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    a.conn.db.reset(raw);
    if (rc != SQLITE_OK) {
        fail(a, rc, "could not be opened");
        return a;
    }
    sqlite3* db = a.conn.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite quietly opens a write-protected file read-only; that is a place we cannot use.
    if (sqlite3_db_readonly(db, "main") == 1) {
        a.fault = Fault::CannotUse;
        a.reason = "is write-protected";
        return a;
    }

    std::string check;
    rc = querySingleText(db, "PRAGMA quick_check(1)", check);
    if (rc != SQLITE_OK) {
        fail(a, rc, "could not be read");
        return a;
    }
    if (check != "ok") {
        a.fault = Fault::BadFile;
        a.reason = "is damaged (" + check + ")";
        return a;
    }

    long long version = 0, objects = 0, ourTable = 0;
    if ((rc = querySingleInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = querySingleInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK ||
        (rc = querySingleInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'",
                             ourTable)) != SQLITE_OK) {
        fail(a, rc, "could not be read");
        return a;
    }
    if (ourTable == 0 && objects > 0) {
        a.fault = Fault::BadFile;
        a.reason = "is a database of something else (no settings table)";
        return a;
    }
    if (version != 0 && version != kSchemaVersion) {
        a.fault = Fault::BadFile;
        a.reason = "has an unknown layout version " + std::to_string(version);
        return a;
    }

    const auto prepareAndLoad = [&]() -> bool {
        if (!prepare(a, kUpsertInt, a.conn.upsertInt) || !prepare(a, kUpsertText, a.conn.upsertText) ||
            !prepare(a, kDeleteOne, a.conn.deleteOne) || !prepare(a, kDeleteAll, a.conn.deleteAll))
            return false;
        const int loaded = retryWhileBusy([&] {
            a.cache.clear();
            a.skippedRows = 0;
            return loadRows(db, a.cache, a.skippedRows);
        });
        if (loaded == SQLITE_OK) return true;
        if ((loaded & 0xff) == SQLITE_ERROR) {
            a.fault = Fault::BadFile;
            a.reason = "has a settings table of another shape (" + errorText(db, loaded) + ")";
        } else {
            fail(a, loaded, "could not be read");
        }
        a.cache.clear();
        return false;
    };
    // Everything that tells a foreign file from ours only reads, so a file that goes aside
    // keeps exactly the bytes it had.
    if (ourTable != 0 && !prepareAndLoad()) return a;

    std::string mode;
    if ((rc = querySingleText(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK) {
        fail(a, rc, "could not be opened for writing");
        return a;
    }
    if (mode != "wal") spdlog::debug("settings: '{}' runs in journal mode '{}'", file.string(), mode);
    if ((rc = retryWhileBusy([&] { return sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr); })) !=
        SQLITE_OK) {
        fail(a, rc, "could not be set up");
        return a;
    }

    if (ourTable == 0) {
        rc = retryWhileBusy([&] {
            const int created = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
            if (created != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return created;
        });
        if (rc != SQLITE_OK) {
            fail(a, rc, "could not be written");
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return a;
        }
        prepareAndLoad();
    }
    return a;
}

std::string uriEscape(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

// Best effort for a place we cannot write: what the player had is still worth showing. Either
// everything loads or nothing does.
Cache loadReadOnly(const fs::path& file, int& skipped) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;
    // A plain read-only open needs the -shm file of a WAL database; "immutable" reads the main
    // file alone (a cleanly closed store has everything there).
    const std::string plain = absolute.string();
    const std::string immutable = uriEscape(plain) + "?immutable=1";
    const std::pair<const char*, int> tries[] = {
        {plain.c_str(), SQLITE_OPEN_READONLY},
        {immutable.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : tries) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name, &raw, flags, nullptr);
        DbPtr db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        Cache cache;
        int rowsSkipped = 0;
        if (loadRows(db.get(), cache, rowsSkipped) == SQLITE_OK) {
            skipped = rowsSkipped;
            return cache;
        }
    }
    return {};
}

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

// Renames a bad file (and SQLite's companion files) to "<name>.corrupt-<UTC time>", never
// over an existing name. Returns the new name of the main file.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const std::string base = ".corrupt-" + utcStamp();
    std::error_code ec;
    fs::path target;
    for (int n = 1;; ++n) {
        target = withSuffix(file, n == 1 ? base : base + "-" + std::to_string(n));
        const bool taken = fs::exists(fs::symlink_status(target, ec)) ||
                           fs::exists(fs::symlink_status(withSuffix(target, "-wal"), ec));
        if (!taken) break;
        if (n == 1000) {
            error = "no free name next to it";
            return std::nullopt;
        }
    }
    fs::rename(file, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const std::string_view companion : {"-wal", "-shm", "-journal"}) {
        const fs::path from = withSuffix(file, companion);
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, withSuffix(target, companion), ec);
        if (ec) {
            error = "moved the file, but not its " + std::string(companion) + " file: " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

std::string skippedNote(int skipped) {
    if (skipped == 0) return {};
    return "; ignored " + std::to_string(skipped) + " unreadable " + (skipped == 1 ? "entry" : "entries");
}

}  // namespace

struct SettingsStore::Impl {
    fs::path file;
    Cache cache;
    Connection conn;
    bool persistent = false;
    struct stat identity {};  // the file as opened: device and inode

    Impl() = default;
    explicit Impl(const fs::path& f) : file(f) { open(); }

    void adopt(Attempt& a) {
        conn = std::move(a.conn);
        cache = std::move(a.cache);
        persistent = true;
        rememberIdentity();
    }

    void open() {
        const std::string name = "'" + file.string() + "'";
        Attempt first = openReadWrite(file);
        if (first.fault == Fault::None) {
            adopt(first);
            if (first.skippedRows > 0)
                warnOneLine("settings: " + name + skippedNote(first.skippedRows).substr(1) +
                            " (left in the file, replaced when written again)");
            return;
        }
        first.conn.close();  // before the file is moved

        if (first.fault == Fault::CannotUse) {
            int skipped = 0;
            cache = loadReadOnly(file, skipped);
            std::string kept;
            if (!cache.empty()) kept = "; loaded " + std::to_string(cache.size()) + " saved settings from it read-only";
            warnOneLine("settings: " + name + " " + first.reason + "; settings will not be saved this session" + kept +
                        skippedNote(skipped));
            return;
        }

        std::string moveError;
        const std::optional<fs::path> aside = moveAside(file, moveError);
        if (!aside) {
            warnOneLine("settings: " + name + " " + first.reason + " and could not be moved aside (" + moveError +
                        "); starting with default settings that will not be saved this session");
            return;
        }
        Attempt fresh = openReadWrite(file);
        if (fresh.fault == Fault::None) {
            adopt(fresh);
            warnOneLine("settings: " + name + " " + first.reason + "; moved it to '" + aside->string() +
                        "' and started a new settings file with default settings");
            return;
        }
        warnOneLine("settings: " + name + " " + first.reason + "; moved it to '" + aside->string() +
                    "', but a new file could not be started there: " + fresh.reason +
                    "; default settings will not be saved this session");
    }

    // Runs one prepared write. A file that is busy (another copy of the game committing) is
    // waited for; any other failure ends writing to the file for this store.
    template <class Bind>
    void write(StmtPtr Connection::*which, Bind bind) {
        if (!persistent) return;
        if (!stillOnDisk() && !rewriteFile()) return;
        sqlite3_stmt* st = (conn.*which).get();
        int rc = SQLITE_OK;
        for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
            rc = bind(st);
            if (rc == SQLITE_OK) rc = sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (!isBusyCode(rc)) break;
        }
        if (rc != SQLITE_DONE) dropToMemory(rc);
    }

    // The file (or its whole folder) can be deleted under a running game; SQLite would go on
    // writing into the unlinked file and every later change would vanish at exit. One stat per
    // write (a microsecond) notices it.
    bool stillOnDisk() const {
        struct stat now {};
        return ::stat(file.c_str(), &now) == 0 && now.st_dev == identity.st_dev && now.st_ino == identity.st_ino;
    }

    void rememberIdentity() {
        if (::stat(file.c_str(), &identity) != 0) identity = {};
    }

    // Starts the file again where it was and writes every setting of this session into it, so
    // nothing the player did is lost. False (after one warning) when that place cannot be used.
    bool rewriteFile() {
        const std::string name = "'" + file.string() + "'";
        conn.close();
        persistent = false;
        std::string dirError;
        const fs::path parent = file.parent_path();
        if (!parent.empty() && !ensureDir(parent, &dirError)) {
            warnOneLine("settings: " + name + " was removed while the game ran and its folder cannot be made again (" +
                        dirError + "); changes from now on will last only until the game closes");
            return false;
        }
        Attempt fresh = openReadWrite(file);
        if (fresh.fault != Fault::None) {
            warnOneLine("settings: " + name + " was removed while the game ran and cannot be started again (" +
                        fresh.reason + "); changes from now on will last only until the game closes");
            return false;
        }
        Cache session = std::move(cache);
        adopt(fresh);  // what the new file holds (nothing, unless another copy wrote it meanwhile)
        for (auto& [key, value] : session) cache.insert_or_assign(key, value);
        rememberIdentity();
        sqlite3* db = conn.db.get();
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (auto it = cache.begin(); rc == SQLITE_OK && it != cache.end(); ++it) {
            sqlite3_stmt* st = std::holds_alternative<int>(it->second) ? conn.upsertInt.get() : conn.upsertText.get();
            rc = bindText(st, 1, it->first);
            if (rc == SQLITE_OK)
                rc = std::holds_alternative<int>(it->second) ? sqlite3_bind_int64(st, 2, std::get<int>(it->second))
                                                              : bindText(st, 2, std::get<std::string>(it->second));
            if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            dropToMemory(rc);
            return false;
        }
        warnOneLine("settings: " + name + " was removed while the game ran; started it again with the " +
                    std::to_string(cache.size()) + " settings of this session");
        return true;
    }

    void dropToMemory(int rc) {
        warnOneLine("settings: could not write to '" + file.string() + "' (" + errorText(conn.db.get(), rc) +
                    "); changes from now on will last only until the game closes");
        persistent = false;
        conn.close();
    }

    const Value* find(std::string_view key) const {
        const auto it = cache.find(key);
        return it == cache.end() ? nullptr : &it->second;
    }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}
SettingsStore::SettingsStore(const fs::path& file) : impl_(std::make_unique<Impl>(file)) {}
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

int SettingsStore::getInt(std::string_view key, int def) const {
    const Value* v = impl_->find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
    const Value* v = impl_->find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(def);
}

void SettingsStore::setInt(std::string_view key, int value) {
    const auto it = impl_->cache.find(key);
    if (it != impl_->cache.end()) {
        if (const int* old = std::get_if<int>(&it->second); old && *old == value) return;
        it->second = value;
    } else {
        impl_->cache.emplace(std::string(key), value);
    }
    impl_->write(&Connection::upsertInt, [&](sqlite3_stmt* st) {
        const int rc = bindText(st, 1, key);
        return rc != SQLITE_OK ? rc : sqlite3_bind_int64(st, 2, value);
    });
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    const auto it = impl_->cache.find(key);
    if (it != impl_->cache.end()) {
        if (const std::string* old = std::get_if<std::string>(&it->second); old && *old == value) return;
        it->second = std::string(value);
    } else {
        impl_->cache.emplace(std::string(key), std::string(value));
    }
    impl_->write(&Connection::upsertText, [&](sqlite3_stmt* st) {
        const int rc = bindText(st, 1, key);
        return rc != SQLITE_OK ? rc : bindText(st, 2, value);
    });
}

bool SettingsStore::hasKey(std::string_view key) const { return impl_->find(key) != nullptr; }

void SettingsStore::deleteKey(std::string_view key) {
    if (const auto it = impl_->cache.find(key); it != impl_->cache.end()) impl_->cache.erase(it);
    // Also clears a row that was skipped as unreadable when the store opened.
    impl_->write(&Connection::deleteOne, [&](sqlite3_stmt* st) { return bindText(st, 1, key); });
}

void SettingsStore::deleteAll() {
    impl_->cache.clear();
    impl_->write(&Connection::deleteAll, [](sqlite3_stmt*) { return SQLITE_OK; });
}

void SettingsStore::save() {
    if (!impl_->persistent) return;
    if (!impl_->stillOnDisk() && !impl_->rewriteFile()) return;
    const int rc =
        sqlite3_wal_checkpoint_v2(impl_->conn.db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Busy means another copy of the game is reading; the log is folded in on a later save.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        spdlog::debug("settings: save of '{}' postponed, the file is in use", impl_->file.string());
        return;
    }
    if (rc != SQLITE_OK) impl_->dropToMemory(rc);
}

bool SettingsStore::isPersistent() const { return impl_->persistent; }

const fs::path& SettingsStore::path() const { return impl_->file; }

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
    std::vector<Entry> out;
    out.reserve(impl_->cache.size());
    for (const auto& [key, value] : impl_->cache) {
        Entry e;
        e.key = key;
        if (const int* i = std::get_if<int>(&value)) {
            e.isInt = true;
            e.intValue = *i;
        } else {
            e.stringValue = std::get<std::string>(value);
        }
        out.push_back(std::move(e));
    }
    return out;
}

fs::path defaultDataDir() {
    const auto absoluteEnv = [](const char* name) -> std::optional<fs::path> {
        const char* v = std::getenv(name);
        if (!v || !*v) return std::nullopt;
        fs::path p(v);
        if (!p.is_absolute()) return std::nullopt;
        return p;
    };
    if (auto xdg = absoluteEnv("XDG_DATA_HOME")) return *xdg / "spagame";
    if (auto home = absoluteEnv("HOME")) return *home / ".local" / "share" / "spagame";
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || tmp.empty()) tmp = "/tmp";
    return tmp / "spagame";
}

bool ensureDir(const fs::path& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "empty folder name";
        return false;
    }
    std::error_code made, probe;
    fs::create_directories(dir, made);
    if (fs::is_directory(dir, probe)) return true;  // also when another process made it meanwhile
    if (error) *error = made ? made.message() : "exists but is not a folder";
    return false;
}

}  // namespace spa
