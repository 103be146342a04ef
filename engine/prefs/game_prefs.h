// The game's saved progress: the world's store, reached through static calls. A world
// without an opened file keeps its values in memory (tests, benchmarks).
#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"

namespace quill {

class PrefsStore : public WorldSystem {
public:
    explicit PrefsStore(World& world);
    ~PrefsStore() override;
    // Replaces the store with the file at path; false with error when it cannot be opened.
    bool OpenFile(const std::string& path, std::string& error);
    Prefs& prefs() { return *prefs_; }
    // Unsaved writes reach the file about once a second of real time.
    void EndOfFrame() override;

private:
    World& world_;
    std::unique_ptr<Prefs> prefs_;
    double lastFlush_ = 0;
};

// The game's store at path (the user's data directory when empty); false with error.
bool OpenGameStore(World& world, const std::string& path, std::string& error);
void FlushGameStore(World& world);
// "store": the file the run used.
void WriteStoreSummary(World& world, Json& summary);

class GamePrefs {
public:
    static int GetInt(const std::string& key, int def = 0) { return Store().GetInt(key, def); }
    static std::string GetString(const std::string& key, const std::string& def = "") { return Store().GetString(key, def); }
    static void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    // Flushes at once.
    static void Save() { Store().Save(); }
    static Prefs& Store() { return World::current().GetSystem<PrefsStore>().prefs(); }
};

}  // namespace quill
