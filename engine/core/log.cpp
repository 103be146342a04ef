// Levelled log lines to stderr and to the capture buffer.
#include "engine/core/log.h"

#include <cstdio>
#include <set>
#include <utility>

namespace quill {
namespace {

// Keeps one process-wide log state that the static Log functions share. Write captures each line,
// then prints it unless quiet; Once passes a line on to Write only when its level and text are
// new. Clearing the capture and forgetting the once-only messages are separate steps.
struct LogState {
    std::vector<LogLine> captured;
    std::set<std::pair<int, std::string>> once;
    bool quiet = false;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    // With 10001 lines held, the oldest 5000 go and the new one makes 5002, so references into
    // Captured() don't survive a Write.
    LogState& s = State();
    // Unbounded capture would grow forever in a long game; keep the recent part.
    if (s.captured.size() > 10000) s.captured.erase(s.captured.begin(), s.captured.begin() + 5000);
    s.captured.push_back({level, std::string(text)});
    if (!s.quiet) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), int(text.size()), text.data());
}

void Log::Once(LogLevel level, std::string_view text) {
    // emplace reports true only for a new pair, so the same text at two levels is written twice.
    if (State().once.emplace(int(level), std::string(text)).second) Write(level, text);
}

const std::vector<LogLine>& Log::Captured() { return State().captured; }
void Log::ClearCaptured() { State().captured.clear(); }
bool Log::Contains(std::string_view fragment) {
    for (const LogLine& line : State().captured)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}
void Log::SetQuiet(bool quiet) { State().quiet = quiet; }
void Log::ResetOnce() { State().once.clear(); }

}  // namespace quill
