// Persistent player settings and progress: int and string values under string keys, kept in SQLite.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace quill {

// Reads are served from memory; writes land in memory at once and reach the file only on
// Save()/Flush() (or destruction), all pending writes in one transaction. A Save that has
// returned survives the process being killed or the device losing power.
// Single-threaded: one Prefs per file per process.
class Prefs {
public:
    // Opens or creates the store at `path`, creating parent directories. A file that is not
    // a usable store is logged, renamed aside and replaced by an empty one. Returns null,
    // with `error` naming the path and the reason, only if the file cannot be opened or
    // created at all.
    static std::unique_ptr<Prefs> Open(const std::string& path, std::string* error);
    // A store with no file behind it, for tests and for running without storage; Save does
    // nothing.
    static std::unique_ptr<Prefs> OpenInMemory();
    // <user data dir>/quillomar/prefs.sqlite.
    static std::string DefaultPath();

    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // A key holds one value of one type; asking for the other type gives the default.
    int GetInt(const std::string& key, int def = 0) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Commits every pending write; durable when it returns. On failure the writes stay
    // pending and the next Save retries them.
    void Save();
    // Same as Save; the app calls it on a timer and at exit.
    void Flush() { Save(); }

    // The file behind the store; empty for an in-memory one.
    const std::string& Path() const { return path_; }

private:
    using Value = std::variant<int, std::string>;
    struct Statements;

    // Ready: `db` is open and `values` loaded. Unusable: the file is not a good store and may
    // be set aside. Failed: it cannot be opened at all. `why` says what went wrong.
    enum class Connection { Ready, Unusable, Failed };
    static Connection Connect(const std::string& path, sqlite3** db,
                              std::map<std::string, Value>* values, std::string* why);
    static std::unique_ptr<Prefs> Start(sqlite3* db, std::string path,
                                        std::map<std::string, Value> values, std::string* error);

    Prefs(sqlite3* db, std::string path, std::map<std::string, Value> values);
    bool Commit(std::string* error);
    void Put(const std::string& key, Value value);

    sqlite3* db_ = nullptr;  // null for an in-memory store
    std::string path_;
    int lock_ = -1;          // our shared flock on the file (see LockShared)
    std::unique_ptr<Statements> stmts_;
    std::map<std::string, Value> values_;
    // Writes since the last successful Save: the latest value per key, nullopt for a delete.
    // `wipe_` means DeleteAll was called, so the table is cleared before these are applied.
    std::map<std::string, std::optional<Value>> pending_;
    bool wipe_ = false;
    // Saves fail repeatedly when the disk is full; report the first failure, not every retry.
    bool save_failing_ = false;
};

}  // namespace quill
