// Texts of the advertising values, and the main-thread queue.
#include "engine/ads/ad_types.h"

#include "engine/ads/main_thread_queue.h"

namespace quill {

// Gives advertising values their text form for logs, maps stored banner codes, and lets other
// threads hand actions over to the thread that calls Run.
AdPosition AdPositionFromCode(int code) {
    return code >= 0 && code <= 6 ? AdPosition(code) : AdPosition::Bottom;
}

std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}

std::string ResponseInfo::ToString() const {
    return "{ Response ID: " + responseId + ", Adapter: " + adapter + " }";
}

const char* AppStateName(AppState state) { return state == AppState::Background ? "Background" : "Foreground"; }

std::string FormError::ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

void MainThreadQueue::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

size_t MainThreadQueue::Run() {
    // The list is swapped out under the lock and run without it, so an action may call Post itself
    // without deadlocking; what it posts waits for the next Run.
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        now.swap(actions_);
    }
    for (auto& action : now) action();
    return now.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace quill
