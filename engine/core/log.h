// The engine's log: levelled lines to stderr, a once-only form for fixed messages, and a
// capture that tests read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Writes a fixed message the first time it is asked for; later calls with the same
    // level and text are dropped (the "reported once" messages of missing references).
    static void Once(LogLevel level, std::string_view text);

    // Lines written since the last ClearCaptured(); always kept, so tests can look.
    static const std::vector<LogLine>& Captured();
    static void ClearCaptured();
    static bool Contains(std::string_view fragment);

    // Quiet mode keeps lines out of stderr (benchmarks); they are still captured.
    static void SetQuiet(bool quiet);
    // Forget which once-only messages were written (a new world starts clean).
    static void ResetOnce();
};

}  // namespace quill
