// The world's store and its periodic flush.
#include "engine/prefs/game_prefs.h"

#include <nlohmann/json.hpp>

namespace quill {

// Starts with an in-memory store, so prefs_ can be used before OpenFile succeeds.
PrefsStore::PrefsStore(World& world) : world_(world), prefs_(Prefs::OpenInMemory()) {}
PrefsStore::~PrefsStore() = default;

bool PrefsStore::OpenFile(const std::string& path, std::string& error) {
    std::unique_ptr<Prefs> p = Prefs::Open(path, &error);
    // A failed open leaves the current store in place, with error passed to Prefs::Open for the
    // reason.
    if (!p) return false;
    prefs_ = std::move(p);
    return true;
}

void PrefsStore::EndOfFrame() {
    // Unscaled time keeps the flushes at least one second apart whatever the game's time scale.
    if (world_.time.unscaledTime - lastFlush_ < 1.0) return;
    lastFlush_ = world_.time.unscaledTime;
    prefs_->Flush();
}

bool OpenGameStore(World& world, const std::string& path, std::string& error) {
    return world.GetSystem<PrefsStore>().OpenFile(path.empty() ? Prefs::DefaultPath() : path, error);
}

void FlushGameStore(World& world) {
    // A world that has no PrefsStore has nothing to flush.
    if (PrefsStore* s = world.FindSystem<PrefsStore>()) s->prefs().Flush();
}

void WriteStoreSummary(World& world, Json& summary) {
    if (PrefsStore* s = world.FindSystem<PrefsStore>()) summary["store"] = s->prefs().Path();
}

}  // namespace quill
