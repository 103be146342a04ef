// Tests for the prefs store: typed values, persistence, killed writers and damaged files.
#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/log.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Reads bytes unchanged, embedded NULs included. A file that cannot be opened gives an empty
// string, which ReadRecord turns into -1 through its size check.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream closes on return, so the bytes are there for whoever opens
// the path next.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An empty fragment is found in every text, so ErrorLogged("") asks whether any error was captured
// since the last clear. The TornPages case uses the same effect to accept whatever reason is
// logged.
bool ErrorLogged(const std::string& fragment) {
    for (const LogLine& line : Log::Captured())
        if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Runs SQL against a file directly, to build stores the game itself would never write.
void RawSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves just this helper. The caller carries on unless it wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as DamagedFile does.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // SQLite allocates the message, so SQLite has to free it; after a successful exec it is null,
    // which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Gives each test its own directory and store path, and a log with no earlier lines in it, so
// tests can run in parallel processes and count errors and set-aside files from zero.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their suite name, as in prefs/DamagedFile, and an
        // unreplaced slash would turn into an extra directory level.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::path(::testing::TempDir()) / ("quill-prefs-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // One level that does not exist yet, so every Open also has to create it.
        path_ = (dir_ / "save" / "prefs.sqlite").string();
        Log::SetQuiet(true);
        // Captured lines belong to Log, not to the fixture, so errors provoked by an earlier test
        // in this process would otherwise satisfy or break ErrorLogged here.
        Log::ClearCaptured();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        Log::SetQuiet(false);
    }

    // The error string starts out non-empty, so the second check proves that a successful Open
    // clears it. Failures here do not stop the test and the result can be null, so callers assert
    // on the pointer before using it.
    std::unique_ptr<Prefs> OpenOk() {
        std::string error = "untouched";
        auto prefs = Prefs::Open(path_, &error);
        EXPECT_NE(prefs, nullptr) << error;
        EXPECT_EQ(error, "");
        return prefs;
    }

    // Every set-aside file under the test directory, companions included.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(entry.path());
        // Directory iteration has no fixed order. Sorting puts a main file ahead of its own "-shm"
        // and "-wal" companions and lets two listings be compared directly.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir_;
    std::string path_;
};
// Suites are named so that `ctest -R prefs` finds them.
using prefs = PrefsTest;

TEST_F(prefs, TypesAreKeptApartAndReadersGetTheirDefaults) {
    // Inside the test bodies this variable hides the suite alias of the same name.
    auto prefs = Prefs::OpenInMemory();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->Path(), "");

    EXPECT_FALSE(prefs->HasKey("missing"));
    EXPECT_EQ(prefs->GetInt("missing"), 0);
    EXPECT_EQ(prefs->GetInt("missing", 7), 7);
    EXPECT_EQ(prefs->GetString("missing"), "");
    EXPECT_EQ(prefs->GetString("missing", "dflt"), "dflt");

    prefs->SetInt("volume", 0);
    prefs->SetString("zero", "0");
    EXPECT_TRUE(prefs->HasKey("volume"));
    // A stored 0 has to win over the default 5; a store that treated zero as absent would return
    // 5.
    EXPECT_EQ(prefs->GetInt("volume", 5), 0);
    EXPECT_EQ(prefs->GetString("volume", "dflt"), "dflt");  // no conversion from int
    EXPECT_EQ(prefs->GetInt("zero", 9), 9);                 // nor from a numeric string
    EXPECT_EQ(prefs->GetString("zero"), "0");

    // Writing the other type replaces the value.
    prefs->SetString("volume", "loud");
    EXPECT_EQ(prefs->GetInt("volume", -1), -1);
    EXPECT_EQ(prefs->GetString("volume"), "loud");

    // Keys are case-sensitive.
    prefs->SetInt("Level", 1);
    prefs->SetInt("level", 2);
    EXPECT_EQ(prefs->GetInt("Level"), 1);
    EXPECT_EQ(prefs->GetInt("level"), 2);
    EXPECT_FALSE(prefs->HasKey("LEVEL"));

    prefs->DeleteKey("Level");
    EXPECT_FALSE(prefs->HasKey("Level"));
    EXPECT_EQ(prefs->GetInt("Level", 3), 3);
    EXPECT_TRUE(prefs->HasKey("level"));

    prefs->DeleteAll();
    for (const char* key : {"volume", "zero", "level"}) EXPECT_FALSE(prefs->HasKey(key)) << key;
}

// Random edits, saves and reopens, checked against a plain map after every step. Reopening
// without a Save relies on the destructor flushing what is pending.
TEST_F(prefs, EditsSurviveSavesAndReopensLikeAPlainMap) {
    using Value = std::variant<int, std::string>;
    // With just five keys, 1500 steps keep hitting the same ones, so overwrites, type changes and
    // deletes of existing keys are common.
    const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
    const std::vector<int> ints = {0, -1, 1, INT_MIN, INT_MAX, 123456};
    // The s suffix keeps the text after the embedded NUL, which a plain literal would lose on
    // conversion. The 70000-byte string is longer than a 16-bit length can express (65535).
    const std::vector<std::string> strings = {"", "x", "snow\0storm"s, "ночь 🌙", std::string(70000, 'q')};
    std::mt19937 rng(1234);
    // Taking a remainder of the fixed-seed generator gives the same sequence with every standard
    // library, which the std distributions do not promise, so a failing step number can be
    // reproduced.
    auto pick = [&](const auto& pool) { return pool[rng() % pool.size()]; };

    std::map<std::string, Value> model;
    auto prefs = OpenOk();
    ASSERT_NE(prefs, nullptr);
    int reopens = 0;
    for (int step = 0; step < 1500; ++step) {
        const std::string key = pick(keys);
        // The thresholds split 0..99 into 35 set-int, 35 set-string, 15 delete, 3 delete-all, 7
        // save and 5 reopen. About 75 of the 1500 steps should therefore reopen the store, well
        // above the 20 demanded at the end.
        const unsigned op = rng() % 100;
        if (op < 35) {
            const int v = pick(ints);
            prefs->SetInt(key, v);
            model[key] = v;
        } else if (op < 70) {
            const std::string v = pick(strings);
            prefs->SetString(key, v);
            model[key] = v;
        } else if (op < 85) {
            prefs->DeleteKey(key);
            model.erase(key);
        } else if (op < 88) {
            prefs->DeleteAll();
            model.clear();
        } else if (op < 95) {
            prefs->Save();
        } else {
            // The old store must be destroyed before the new one opens. Assigning directly would
            // call OpenOk first, and the new store would read the file before the pending edits
            // were flushed.
            prefs.reset();
            prefs = OpenOk();
            ASSERT_NE(prefs, nullptr);
            ++reopens;
        }
        // All keys are compared, not just the edited one, so an edit that spills over to another
        // key is caught at the step that caused it. The defaults 42 and "none" are in neither
        // pool, so a default cannot pass for a stored value.
        for (const std::string& k : keys) {
            auto it = model.find(k);
            const int* i = it == model.end() ? nullptr : std::get_if<int>(&it->second);
            const std::string* s = it == model.end() ? nullptr : std::get_if<std::string>(&it->second);
            ASSERT_EQ(prefs->HasKey(k), it != model.end()) << "step " << step << " key " << k;
            ASSERT_EQ(prefs->GetInt(k, 42), i ? *i : 42) << "step " << step << " key " << k;
            ASSERT_EQ(prefs->GetString(k, "none"), s ? *s : "none") << "step " << step << " key " << k;
        }
    }
    EXPECT_GT(reopens, 20);
    EXPECT_FALSE(ErrorLogged(""));
}

TEST_F(prefs, DestructorWritesWhatWasNotSaved) {
    auto writer = OpenOk();
    ASSERT_NE(writer, nullptr);
    writer->SetInt("checkpoint", 4);
    writer->SetString("weapon", "flare gun");
    writer->Save();
    // One overwrite and one delete are left pending, since the destructor has to carry out both
    // kinds of edit.
    writer->SetInt("checkpoint", 5);
    writer->DeleteKey("weapon");
    {
        // Nothing unsaved has reached the file yet.
        auto peek = OpenOk();
        ASSERT_NE(peek, nullptr);
        EXPECT_EQ(peek->GetInt("checkpoint"), 4);
        EXPECT_EQ(peek->GetString("weapon"), "flare gun");
    }
    // Destroying the writer is the step under test: no Save comes between the last edits and the
    // reader.
    writer.reset();
    auto reader = OpenOk();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetInt("checkpoint"), 5);
    EXPECT_FALSE(reader->HasKey("weapon"));
}

TEST_F(prefs, KeysAreStoredLiterally) {
    // Each entry serves as a key and, under the same key with "/s" added, as a string value, so
    // quoting, NULs, the empty string and length are tested in both roles.
    const std::vector<std::string> keys = {
        "it's",
        "say \"boo\"",
        "x'); DROP TABLE kv; --",
        "a; DELETE FROM kv",
        "100% _wild*",
        "тьма",
        "🔦 battery",
        "tab\tand\nnewline",
        "nul\0inside"s,
        "",
        std::string(5000, 'k'),
    };
    {
        auto prefs = OpenOk();
        ASSERT_NE(prefs, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) {
            // The offset gives values 100 to 110, each different, so two keys merged into one
            // would show up as a wrong number.
            prefs->SetInt(keys[i], int(i) + 100);
            prefs->SetString(keys[i] + "/s", keys[i]);
        }
        prefs->Save();
    }
    auto prefs = OpenOk();
    ASSERT_NE(prefs, nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(prefs->GetInt(keys[i], -1), int(i) + 100) << i;
        EXPECT_EQ(prefs->GetString(keys[i] + "/s"), keys[i]) << i;
    }
    // The embedded NUL is part of the key, not its end.
    EXPECT_FALSE(prefs->HasKey("nul"));
    // If the key were pasted into SQL text, its quote would end the literal right after the x.
    EXPECT_FALSE(prefs->HasKey("x'"));
}

// One way to spoil a store. The test creates the parent directory first, so make has just the
// files at path, and any companions, to write.
struct Damage {
    // Becomes the last part of the generated test name, so it must be unique and made of
    // characters gtest allows there.
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;  // expected in the logged error
};
// gtest finds this by argument lookup when it prints a parameter; without it the output would be a
// raw byte dump of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

// Snapshots the damaged files, opens the store over them, then checks that the old bytes moved to
// a new name and that the replacement store works and lasts.
TEST_P(DamagedFile, IsSetAsideAndAFreshStoreStarts) {
    fs::create_directories(fs::path(path_).parent_path());
    // An ASSERT that fails inside make leaves just the lambda; this wrapper turns it into a stop
    // for the whole test.
    ASSERT_NO_FATAL_FAILURE(GetParam().make(path_));
    // The copy has to be taken before Open, because afterwards the original path holds the fresh
    // store.
    std::map<std::string, std::string> before;  // suffix -> bytes
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(path_ + suffix)) before[suffix] = ReadFile(path_ + suffix);
    ASSERT_TRUE(before.count(""));

    {
        auto prefs = OpenOk();
        ASSERT_NE(prefs, nullptr);
        EXPECT_FALSE(prefs->HasKey("stale"));
        EXPECT_TRUE(ErrorLogged(path_)) << "the error names the file";
        EXPECT_TRUE(ErrorLogged(GetParam().reason));
        // There is no Save here: the value reaches the file when the block ends, and the reopen
        // below looks for it.
        prefs->SetInt("fresh", 1);
    }

    // Opening may have added an index (-shm) or empty log (-wal) beside the old file; those
    // move with it. What was there before must be intact under the new name.
    const std::vector<fs::path> aside = AsideFiles();
    ASSERT_FALSE(aside.empty());
    const std::string main = aside.front().string();  // companions sort after it
    EXPECT_EQ(fs::path(main).parent_path(), fs::path(path_).parent_path());
    // Searching backwards from position 0 is a starts-with test. Each file must be the main name
    // plus a suffix, so that SQLite would still pair the log with its database.
    for (const fs::path& p : aside) EXPECT_EQ(p.string().rfind(main, 0), 0u) << p;
    for (const auto& [suffix, bytes] : before) {
        ASSERT_TRUE(fs::exists(main + suffix)) << main + suffix;
        EXPECT_EQ(ReadFile(main + suffix), bytes) << "old file changed: " << main + suffix;
    }

    // Drops the error logged by the first open, so the check below speaks for the second open
    // alone, which must log none and set nothing further aside.
    Log::ClearCaptured();
    auto again = OpenOk();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInt("fresh"), 1);
    EXPECT_FALSE(ErrorLogged(""));
    EXPECT_EQ(AsideFiles(), aside);
}

// The same size and seed give the same bytes on each run; each byte is the low eight bits of one
// generator result.
std::string Garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
}

// The prefix puts prefs into the test names, as in prefs/DamagedFile, which keeps these cases
// within reach of the same ctest filter.
INSTANTIATE_TEST_SUITE_P(
    prefs, DamagedFile,
    ::testing::Values(
        Damage{"GarbageWithWal",
               [](const std::string& path) {
                   WriteFile(path, Garbage(8192, 1));
                   WriteFile(path + "-wal", Garbage(4096, 2));
               },
               "not a database"},
        Damage{"OtherProgramsDatabase",
               [](const std::string& path) { RawSql(path, "CREATE TABLE scores(name TEXT, points INT)"); },
               "no kv table"},
        Damage{"WrongColumns",
               [](const std::string& path) {
                   // The table has the expected name but other columns, so looking for the name
                   // alone would let this file through.
                   RawSql(path, "CREATE TABLE kv(key TEXT PRIMARY KEY, value BLOB);"
                                "INSERT INTO kv VALUES('stale', x'01')");
               },
               "wrong columns"},
        Damage{"RowBreaksConstraints",
               [](const std::string& path) {
                   // Prefs itself builds the schema, so that the row added afterwards is the sole
                   // thing wrong with the file.
                   auto prefs = Prefs::Open(path, nullptr);
                   ASSERT_NE(prefs, nullptr);
                   prefs->SetInt("stale", 1);
                   prefs.reset();
                   // CHECK constraints are switched off for this connection alone, which lets the
                   // bad row in. A later integrity check on another connection evaluates them
                   // again and reports the row.
                   RawSql(path, "PRAGMA ignore_check_constraints=ON;"
                                "INSERT INTO kv VALUES('odd', 7, 1, 'both')");
               },
               "integrity check failed"},
        Damage{"TornPages",
               [](const std::string& path) {
                   auto prefs = Prefs::Open(path, nullptr);
                   ASSERT_NE(prefs, nullptr);
                   // 400 values of 300 bytes make 120000 bytes, about 29 pages of 4096, which
                   // clears the 16-page minimum asserted below.
                   for (int i = 0; i < 400; ++i)
                       prefs->SetString("stale" + std::to_string(i), std::string(300, 'z'));
                   // The store has to be flushed and closed before the file is read, or the pages
                   // would be missing from the copy that gets edited.
                   prefs.reset();
                   std::string bytes = ReadFile(path);
                   ASSERT_GT(bytes.size(), 16u * 4096);
                   // Overwrites bytes 32768 to 36863 and leaves the first page alone, so the file
                   // still begins like a proper database and the damage lies further in.
                   bytes.replace(8 * 4096, 4096, Garbage(4096, 3));
                   WriteFile(path, bytes);
               },
               ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(prefs, UnopenablePathGivesNullAndNamesPathAndReason) {
    const fs::path blocker = dir_ / "blocker";
    // A regular file stands where a parent directory is needed, so creating the directory must
    // fail.
    WriteFile(blocker, "not a directory");
    fs::create_directories(dir_ / "taken.sqlite");
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {(blocker / "prefs.sqlite").string(), "cannot create directory"},
        {(dir_ / "taken.sqlite").string(), "is a directory"},
        {"", "no path"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Prefs::Open(c.path, &error), nullptr) << c.path;
        // The path is searched for with its quotes, so the empty path must still show up in the
        // message as ''.
        EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A refused path must be left as it was: the blocking file keeps its contents and nothing is
    // renamed.
    EXPECT_EQ(ReadFile(blocker), "not a directory");
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(prefs, DefaultPathFollowsTheUserDataDirectory) {
    // Restores an environment variable at the end of the test, since the environment is shared by
    // the whole process. The optional separates unset from set but empty, and the value is copied
    // because a later setenv may invalidate what getenv returned.
    struct Env {
        const char* name;
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    struct Case {
        const char* xdg;  // null: unset
        const char* expected;
    };
    // An absolute directory is used as given, while unset, empty and relative values all fall back
    // to .local/share under HOME.
    const Case cases[] = {
        {"/data/me", "/data/me/quillomar/prefs.sqlite"},
        {nullptr, "/home/me/.local/share/quillomar/prefs.sqlite"},
        {"", "/home/me/.local/share/quillomar/prefs.sqlite"},
        {"relative/dir", "/home/me/.local/share/quillomar/prefs.sqlite"},
    };
    setenv("HOME", "/home/me", 1);
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(Prefs::DefaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

// A writer that saves as fast as it can, is killed at random moments, and is checked
// against what it had recorded as saved.
constexpr int kSlots = 24;

// Length and letter both follow from n, so a blob from another save is recognisable: Blob(27) is
// 2027 bytes of 'b', Blob(28) is 2028 bytes of 'c'.
std::string Blob(int n) { return std::string(2000 + n % 3000, char('a' + n % 26)); }

// Body of the forked writer. It leaves through _exit, so neither the destructor's flush nor the
// parent's test machinery runs in the child, and the codes 2, 3 and 4 tell the parent which step
// ended it.
[[noreturn]] void RunWriter(const std::string& path, const std::string& record) {
    // Has the kernel kill the writer if the test process dies first, so that no orphan keeps
    // writing.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A backstop for a kill that does not come; it is longer than the 20 seconds the parent may
    // wait for a first save.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto prefs = Prefs::Open(path, nullptr);
    // Opened without O_CREAT, so the test must have written the record before it forks.
    const int fd = open(record.c_str(), O_WRONLY);
    if (!prefs || fd < 0) _exit(2);
    // Continues from the stored counter, so numbers keep rising across rounds and a lost save
    // shows up as a step back.
    for (int n = prefs->GetInt("counter") + 1; std::chrono::steady_clock::now() < give_up; ++n) {
        prefs->SetInt("counter", n);
        prefs->SetString("label", "save " + std::to_string(n));
        // Every value in a save derives from the same n, so a save that landed in part would leave
        // values that disagree.
        for (int k = 0; k < kSlots; ++k) prefs->SetInt("slot" + std::to_string(k), n);
        prefs->SetString("blob", Blob(n));
        // Save must return before the count is recorded. In the other order, a kill between the
        // two would leave a record ahead of the store and look like a lost save.
        prefs->Save();
        // One small pwrite cannot be torn by a kill; it is either the old or the new count.
        const std::int64_t saved = n;
        if (pwrite(fd, &saved, sizeof saved, 0) != sizeof saved) _exit(3);
    }
    _exit(4);
}

// The last counter a writer recorded as saved; -1 when the record is not readable.
std::int64_t ReadRecord(const std::string& record) {
    const std::string bytes = ReadFile(record);
    // A missing or short record gives -1, which is below every baseline, so the waiting loop
    // treats it as no save yet.
    if (bytes.size() != sizeof(std::int64_t)) return -1;
    std::int64_t n = 0;
    std::memcpy(&n, bytes.data(), sizeof n);
    return n;
}

// Processes started together on a store that does not exist yet: each must open it.
TEST_F(prefs, ProcessesStartingTogetherOnANewStoreAllStart) {
    constexpr int kProcesses = 4;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(fs::path(path_).parent_path());
        // The pipe is a starting gate: no byte is ever written, and the children block in read
        // until its last write end is closed.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A child that kept its own copy of the write end would hold the pipe open and
                // wait for itself forever.
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
                std::string error;
                auto p = Prefs::Open(path_, &error);
                if (!p) {
                    std::fprintf(stderr, "child %d: %s\n", i, error.c_str());
                    _exit(1);
                }
                p->SetInt("child" + std::to_string(i), i);
                p->Save();
                // Skips the destructor, so what the parent finds later got there through Save.
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        // Closes the last write end, which releases all the children at once.
        close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed to start on the new store";
        }
        auto prefs = OpenOk();
        ASSERT_NE(prefs, nullptr);
        // Each child wrote a different key, so finding all four shows that no process replaced the
        // store or the saves of another.
        for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(prefs->GetInt("child" + std::to_string(i), -1), i);
    }
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(prefs, DamagedStoreIsNotSetAsideWhileAnotherHolderHasItOpen) {
    auto holder = OpenOk();  // its lock is what another process's would be
    ASSERT_NE(holder, nullptr);
    // Changes the file through a separate connection while the holder stays open. The result is a
    // valid database without a kv table, so damage is detected but the file is in use.
    RawSql(path_, "DROP TABLE kv; CREATE TABLE scores(name TEXT, points INT)");
    std::string error;
    EXPECT_EQ(Prefs::Open(path_, &error), nullptr);
    EXPECT_NE(error.find("no kv table; another process has it open, so it was not set aside"), std::string::npos) << error;
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(fs::exists(path_));
    holder.reset();
    auto fresh = OpenOk();  // alone now: set aside and started empty
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(AsideFiles().empty());
}

TEST_F(prefs, StoreThatCannotBeCreatedLeavesNoFile) {
    fs::create_directories(fs::path(path_).parent_path());
    // The file size limit applies to a whole process and a lowered hard limit cannot normally be
    // raised again, so it is set in a child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // No file may grow: SQLite creates the empty file, then cannot write its first page.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so Open gets to handle it.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        std::string error;
        _exit(Prefs::Open(path_, &error) == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the store opened without room to write";
    // A leftover empty file would be met by the next start, so the failed Open has to remove what
    // it created, companions included.
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(path_ + suffix)) << suffix;
}

TEST_F(prefs, KilledWriterNeverLosesOrTearsASave) {
    fs::create_directories(fs::path(path_).parent_path());
    const std::string record = (dir_ / "last-saved").string();
    auto write_record = [&](std::int64_t n) {
        WriteFile(record, std::string(reinterpret_cast<const char*>(&n), sizeof n));
    };
    // The writer needs this file to exist, and 0 stands for nothing saved yet.
    write_record(0);

    std::mt19937 rng(99);
    std::int64_t baseline = 0;  // the counter in the store when this round's writer starts
    int kills_mid_run = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // RunWriter does not return, so the rest of the loop runs in the parent alone.
        if (pid == 0) RunWriter(path_, record);
        // Every other round waits for the writer's first save, so a loaded machine that is
        // slow to schedule it still sees kills in the middle of a run.
        if (round % 2 == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (ReadRecord(record) <= baseline && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Death by signal proves the kill ended the writer; a normal exit would mean that its
        // setup or recording failed, or that it ran out of time.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited on its own with " << WEXITSTATUS(status);

        const std::int64_t recorded = ReadRecord(record);
        ASSERT_GE(recorded, baseline);
        // Counts rounds in which at least one save was recorded before the kill.
        if (recorded > baseline) ++kills_mid_run;

        SCOPED_TRACE("round " + std::to_string(round) + ", recorded " + std::to_string(recorded));
        auto prefs = OpenOk();
        ASSERT_NE(prefs, nullptr);
        EXPECT_FALSE(ErrorLogged("")) << Log::Captured().back().text;
        const int counter = prefs->GetInt("counter");
        // The save in flight at the kill may or may not have landed; nothing older is lost,
        // and nothing reaches the file before its Save.
        EXPECT_GE(counter, recorded);
        // If 7 is recorded, the store holds 7 when the kill came before save 8 was committed, and
        // 8 when it came between that commit and the pwrite. A 9 would mean that edits got in
        // without a Save.
        EXPECT_LE(counter, recorded + 1);
        // At 0 no save has landed yet, so there are no other values to compare.
        if (counter > 0) {
            EXPECT_EQ(prefs->GetString("label"), "save " + std::to_string(counter));
            EXPECT_EQ(prefs->GetString("blob"), Blob(counter));
            for (int k = 0; k < kSlots; ++k)
                ASSERT_EQ(prefs->GetInt("slot" + std::to_string(k), -1), counter) << "slot " << k;
        }
        // A save that landed unrecorded is still saved; the next writer continues from it.
        baseline = counter;
        // Raises the record to the store's counter. Left at 7 with a baseline of 8, it would fail
        // the next round's recorded >= baseline check if that writer died before recording
        // anything.
        write_record(baseline);
    }
    EXPECT_TRUE(AsideFiles().empty());
    // Otherwise the kills all landed before the first save and proved nothing.
    EXPECT_GE(kills_mid_run, 4);
    // The counter carries on across rounds, so this asks for an average of at least one save per
    // round.
    EXPECT_GE(baseline, 12);
}

}  // namespace
}  // namespace quill
