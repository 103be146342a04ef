// The world's store and its periodic flush.
#include "engine/prefs/game_prefs.h"

#include "engine/app/startup.h"
#include "engine/app/summary.h"

namespace quill {

PrefsStore::PrefsStore(World& world) : world_(world), prefs_(Prefs::OpenInMemory()) {}
PrefsStore::~PrefsStore() = default;

bool PrefsStore::OpenFile(const std::string& path, std::string& error) {
    std::unique_ptr<Prefs> p = Prefs::Open(path, &error);
    if (!p) return false;
    prefs_ = std::move(p);
    return true;
}

void PrefsStore::EndOfFrame() {
    if (world_.time.unscaledTime - lastFlush_ < 1.0) return;
    lastFlush_ = world_.time.unscaledTime;
    prefs_->Flush();
}

namespace {
const bool kRegistered [[maybe_unused]] = [] {
    AddStartupStep([](World& world, const AppOptions& options, std::string& error) {
        const std::string path = options.prefsPath.empty() ? Prefs::DefaultPath() : options.prefsPath;
        return world.GetSystem<PrefsStore>().OpenFile(path, error);
    });
    AddShutdownStep([](World& world) {
        if (PrefsStore* s = world.FindSystem<PrefsStore>()) s->prefs().Flush();
    });
    AddSummaryProvider([](World& world, Json& summary) {
        if (PrefsStore* s = world.FindSystem<PrefsStore>()) summary["store"] = s->prefs().Path();
    });
    return true;
}();
}  // namespace

}  // namespace quill
