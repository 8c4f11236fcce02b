#pragma once
// The log: free-form lines, each of a level, to stderr when the setting log_level lets that level
// through ("debug": all, "warning", the default: warnings and errors, "error", "off": none) and, when
// the setting log_file names one, appended to that file whatever their level. There is deliberately
// no call that takes a secret: callers pass only texts that may be shown.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

enum class LogLevel { Debug, Warning, Error };

// What happens along the way, for a developer following it.
void debugLog(std::string_view line);
// Something failed that the application goes on without (a wall not shown, a file not written).
void warningLog(std::string_view line);
// Something failed that loses data or stops a part of the application.
void errorLog(std::string_view line);
void log(LogLevel level, std::string_view line);
// printf-style.
void debugLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warningLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void errorLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Collects every line logged while it lives (all threads), for tests. Nestable.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;  // any line containing text
    void clear();

    struct State;

private:
    State* state_;
};

}  // namespace sys
