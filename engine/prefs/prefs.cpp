// The prefs store: an in-memory map in front of one SQLite table, written in batches.
#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace quill {
namespace fs = std::filesystem;

namespace {

constexpr int kKindInt = 1;
constexpr int kKindString = 2;

// IF NOT EXISTS: another process starting on the same new store may create it first.
// STRICT plus the checks let the integrity check catch a row we could never have written.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK(kind IN (1, 2)),"
    " ival INTEGER CHECK(ival BETWEEN -2147483648 AND 2147483647),"
    " sval TEXT,"
    " CHECK((kind = 1) = (ival IS NOT NULL) AND (kind = 2) = (sval IS NOT NULL))"
    ") STRICT";

struct Column {
    const char* name;
    const char* type;
    int pk;
};
constexpr Column kColumns[] = {
    {"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ival", "INTEGER", 0}, {"sval", "TEXT", 0}};

class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&& o) noexcept : s_(std::exchange(o.s_, nullptr)), rc_(o.rc_) {}
    Stmt& operator=(Stmt&& o) noexcept {
        std::swap(s_, o.s_);
        rc_ = o.rc_;
        return *this;
    }

    bool ok() const { return s_ != nullptr; }
    int prepare_rc() const { return rc_; }
    sqlite3_stmt* get() const { return s_; }

    void BindText(int i, const std::string& text) {
        sqlite3_bind_text64(s_, i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    void BindInt(int i, sqlite3_int64 v) { sqlite3_bind_int64(s_, i, v); }
    void BindNull(int i) { sqlite3_bind_null(s_, i); }
    int Step() { return sqlite3_step(s_); }
    // Runs a statement that returns no rows and readies it for the next use.
    int Run() {
        int rc = sqlite3_step(s_);
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        return rc == SQLITE_ROW ? SQLITE_DONE : rc;
    }
    std::string Text(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, i))) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string Describe(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    if (int err = sqlite3_system_errno(db)) text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

// Runs one statement with no outside input and reads its first column from the first row.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
    Stmt s(db, sql);
    if (!s.ok()) return s.prepare_rc();
    int rc = s.Step();
    if (rc == SQLITE_ROW) {
        *out = s.Text(0);
        return SQLITE_OK;
    }
    out->clear();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Every process with the store open holds a shared flock on it (apart from SQLite's own
// locks), so one that finds the file damaged sets it aside only when nobody else has it.
// The descriptor is for the inode at path at the moment of locking; -1 when there is none.
int LockShared(const std::string& path) {
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat locked{}, now{};
        if (::flock(fd, LOCK_SH) == 0 && ::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &now) == 0 &&
            locked.st_dev == now.st_dev && locked.st_ino == now.st_ino)
            return fd;
        ::close(fd);  // set aside while we waited: lock the file now at path
    }
    return -1;
}

// True when no other process holds the store: our shared lock becomes exclusive.
bool LockAlone(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void Unlock(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Renames the store and its -wal/-shm companions to a fresh ".corrupt-<time>" name, so the
// player's old data stays on disk for anyone who wants to recover it.
bool SetAside(const std::string& path, std::string* aside, std::string* error) {
    const std::string base = path + ".corrupt-" + Timestamp();
    *aside = base;
    for (int n = 2; Exists(*aside) || Exists(*aside + "-wal") || Exists(*aside + "-shm"); ++n)
        *aside = base + "-" + std::to_string(n);
    // Main file first: if a companion then fails to move we stop, rather than start a new
    // store beside an old WAL that SQLite would replay into it.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (*suffix && !Exists(from)) continue;
        std::error_code ec;
        fs::rename(from, *aside + suffix, ec);
        if (ec) {
            *error = "cannot rename '" + from + "' to '" + *aside + suffix + "': " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

struct Prefs::Statements {
    Stmt begin, commit, rollback, upsert, erase, wipe;
};

Prefs::Connection Prefs::Connect(const std::string& path, sqlite3** out,
                                 std::map<std::string, Value>* values, std::string* why) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    bool damaged = false;
    // An SQLite error: damage means the file may be set aside, anything else means not now.
    auto error = [&](int code) {
        damaged = IsDamage(code);
        *why = Describe(db);
        return false;
    };
    auto unusable = [&](std::string reason) {
        damaged = true;
        *why = std::move(reason);
        return false;
    };
    // Statements must be finalised before the handle closes, so all work happens in here.
    auto work = [&]() -> bool {
        if (rc != SQLITE_OK) return error(rc);
        // SQLite quietly falls back to read-only when it may not write; we would then fail
        // on every Save, so treat it as not openable.
        if (sqlite3_db_readonly(db, "main") == 1) {
            *why = "the file is not writable";
            return false;
        }
        sqlite3_busy_timeout(db, 2000);

        std::string verdict;
        rc = QueryText(db, "PRAGMA integrity_check", &verdict);
        if (rc != SQLITE_OK) return error(rc);
        if (verdict != "ok") {
            for (char& c : verdict)
                if (c == '\n') c = ' ';
            return unusable("integrity check failed: " + verdict);
        }

        bool has_kv = false, has_other = false;
        {
            Stmt s(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
            while ((rc = s.Step()) == SQLITE_ROW) {
                if (s.Text(0) == "kv")
                    has_kv = true;
                else
                    has_other = true;
            }
            if (rc != SQLITE_DONE) return error(rc);
        }
        if (!has_kv && has_other) return unusable("it holds other tables but no kv table");
        if (has_kv) {
            Stmt s(db, "SELECT name, type, pk FROM pragma_table_info('kv') ORDER BY cid");
            size_t n = 0;
            bool same = true;
            while ((rc = s.Step()) == SQLITE_ROW) {
                same = same && n < std::size(kColumns) && s.Text(0) == kColumns[n].name &&
                       s.Text(1) == kColumns[n].type &&
                       sqlite3_column_int(s.get(), 2) == kColumns[n].pk;
                ++n;
            }
            if (rc != SQLITE_DONE) return error(rc);
            if (!same || n != std::size(kColumns)) return unusable("table kv has the wrong columns");
        }

        if (has_kv) {
            Stmt s(db, "SELECT key, kind, ival, sval FROM kv");
            while ((rc = s.Step()) == SQLITE_ROW) {
                const int kind = sqlite3_column_int(s.get(), 1);
                const bool is_int = sqlite3_column_type(s.get(), 2) == SQLITE_INTEGER;
                const bool is_text = sqlite3_column_type(s.get(), 3) == SQLITE_TEXT;
                const sqlite3_int64 ival = sqlite3_column_int64(s.get(), 2);
                if (kind == kKindInt && is_int && ival >= INT_MIN && ival <= INT_MAX)
                    (*values)[s.Text(0)] = int(ival);
                else if (kind == kKindString && is_text)
                    (*values)[s.Text(0)] = s.Text(3);
                else
                    return unusable("key '" + s.Text(0) + "' holds a value of unknown shape");
            }
            if (rc != SQLITE_DONE) return error(rc);
        }

        // Only now that the file is known to be ours do we write to it.
        std::string mode;
        // Switching to WAL needs the file to itself: a second process starting at the same
        // moment holds it briefly, and SQLite does not wait for that on its own.
        for (int tries = 0; (rc = QueryText(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK; ++tries) {
            if (((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) || tries >= 200) return error(rc);
            usleep(10000);
        }
        if (mode != "wal")
            Log::Warning("prefs: '" + path + "' cannot use WAL (journal mode is " + mode +
                         "); saves stay durable but slower");
        // FULL makes a returned COMMIT survive power loss, not just a killed process.
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)))
            return error(rc);
        if (!has_kv && (rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr)))
            return error(rc);
        return true;
    };

    if (work()) {
        *out = db;
        return Connection::Ready;
    }
    if (why->empty()) why->assign("out of memory");
    if (db) {
        // Closing the last connection would checkpoint the WAL into the main file; a file we
        // are about to set aside is left exactly as we found it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    values->clear();
    return damaged ? Connection::Unusable : Connection::Failed;
}

std::unique_ptr<Prefs> Prefs::Open(const std::string& path, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    error->clear();
    auto fail = [&](const std::string& reason) {
        *error = "prefs: cannot open '" + path + "': " + reason;
        return nullptr;
    };
    if (path.empty()) return fail("no path given");

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) return fail("cannot create directory '" + parent.string() + "': " + ec.message());
    }
    if (fs::is_directory(path, ec)) return fail("it is a directory");

    const bool existed = Exists(path);
    int lock = LockShared(path);
    sqlite3* db = nullptr;
    std::map<std::string, Value> values;
    std::string why;
    Connection c = Connect(path, &db, &values, &why);
    if (lock < 0 && c != Connection::Failed) lock = LockShared(path);
    if (c == Connection::Unusable) {
        if (!LockAlone(lock)) {
            const std::string held = lock < 0 ? "it cannot be locked" : "another process has it open";
            Unlock(lock);
            Log::Error("prefs: '" + path + "' is unusable (" + why + ") but " + held + "; left as it is");
            return fail(why + "; " + held + ", so it was not set aside");
        }
        std::string aside, move_error;
        const bool moved = SetAside(path, &aside, &move_error);
        Unlock(lock);
        if (!moved) {
            Log::Error("prefs: '" + path + "' is unusable (" + why + ") and could not be set aside: " +
                       move_error);
            return fail(why + "; " + move_error);
        }
        Log::Error("prefs: '" + path + "' is unusable (" + why + "); moved it to '" + aside +
                   "' and started empty prefs");
        why.clear();
        lock = -1;
        c = Connect(path, &db, &values, &why);
        if (c != Connection::Failed) lock = LockShared(path);
    }
    if (c != Connection::Ready) {
        // A store we could not create leaves nothing behind; an empty file another process
        // just made, and holds, stays.
        std::error_code ec;
        if (!existed && (lock >= 0 || (lock = LockShared(path)) >= 0) && LockAlone(lock) && fs::file_size(path, ec) == 0 && !ec)
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
        Unlock(lock);
        return fail(why);
    }
    auto prefs = Start(db, path, std::move(values), error);
    if (!prefs) {
        Unlock(lock);
        return nullptr;
    }
    prefs->lock_ = lock;
    return prefs;
}

std::unique_ptr<Prefs> Prefs::OpenInMemory() {
    return std::unique_ptr<Prefs>(new Prefs(nullptr, "", {}));
}

std::unique_ptr<Prefs> Prefs::Start(sqlite3* db, std::string path,
                                    std::map<std::string, Value> values, std::string* error) {
    std::unique_ptr<Prefs> prefs(new Prefs(db, std::move(path), std::move(values)));
    Statements& s = *prefs->stmts_;
    s.begin = Stmt(db, "BEGIN IMMEDIATE");
    s.commit = Stmt(db, "COMMIT");
    s.rollback = Stmt(db, "ROLLBACK");
    s.upsert = Stmt(db, "INSERT OR REPLACE INTO kv(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4)");
    s.erase = Stmt(db, "DELETE FROM kv WHERE key = ?1");
    s.wipe = Stmt(db, "DELETE FROM kv");
    for (const Stmt* st : {&s.begin, &s.commit, &s.rollback, &s.upsert, &s.erase, &s.wipe}) {
        if (!st->ok()) {
            *error = "prefs: cannot prepare statements for '" + prefs->path_ + "': " + Describe(db);
            return nullptr;
        }
    }
    return prefs;
}

Prefs::Prefs(sqlite3* db, std::string path, std::map<std::string, Value> values)
    : db_(db), path_(std::move(path)), stmts_(std::make_unique<Statements>()),
      values_(std::move(values)) {}

Prefs::~Prefs() {
    Save();
    stmts_.reset();
    sqlite3_close(db_);
    Unlock(lock_);
}

std::string Prefs::DefaultPath() {
    fs::path base;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string from_passwd;
        if (!home || !*home) {
            std::vector<char> buffer(16384);
            passwd entry{}, *found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
                from_passwd = found->pw_dir;
            home = from_passwd.c_str();
        }
        base = fs::path(home) / ".local" / "share";
    }
    return (base / "quillomar" / "prefs.sqlite").string();
}

int Prefs::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

bool Prefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void Prefs::SetInt(const std::string& key, int value) { Put(key, value); }
void Prefs::SetString(const std::string& key, const std::string& value) { Put(key, value); }

void Prefs::Put(const std::string& key, Value value) {
    values_[key] = value;
    pending_[key] = std::move(value);
}

void Prefs::DeleteKey(const std::string& key) {
    values_.erase(key);
    // After a wipe the row is already gone from the table's point of view.
    if (wipe_)
        pending_.erase(key);
    else
        pending_[key] = std::nullopt;
}

void Prefs::DeleteAll() {
    values_.clear();
    pending_.clear();
    wipe_ = true;
}

void Prefs::Save() {
    if (!db_ || (pending_.empty() && !wipe_)) return;
    std::string error;
    if (!Commit(&error)) {
        if (!save_failing_) Log::Error("prefs: cannot save to '" + path_ + "': " + error + "; will retry");
        save_failing_ = true;
        return;
    }
    pending_.clear();
    wipe_ = false;
    if (save_failing_) Log::Info("prefs: saving to '" + path_ + "' works again");
    save_failing_ = false;
}

bool Prefs::Commit(std::string* error) {
    Statements& s = *stmts_;
    auto apply = [&]() -> bool {
        if (s.begin.Run() != SQLITE_DONE) return false;
        if (wipe_ && s.wipe.Run() != SQLITE_DONE) return false;
        for (const auto& [key, value] : pending_) {
            Stmt& st = value ? s.upsert : s.erase;
            st.BindText(1, key);
            if (value) {
                if (const int* i = std::get_if<int>(&*value)) {
                    st.BindInt(2, kKindInt);
                    st.BindInt(3, *i);
                    st.BindNull(4);
                } else {
                    st.BindInt(2, kKindString);
                    st.BindNull(3);
                    st.BindText(4, std::get<std::string>(*value));
                }
            }
            if (st.Run() != SQLITE_DONE) return false;
        }
        return s.commit.Run() == SQLITE_DONE;
    };
    if (apply()) return true;
    *error = Describe(db_);
    if (!sqlite3_get_autocommit(db_)) s.rollback.Run();
    return false;
}

}  // namespace quill
