#pragma once
// The debug log: free-form lines to stderr (unless log_level is "off") and, when the setting
// log_file names one, appended to that file. There is deliberately no call that takes a secret:
// callers pass only texts that may be shown.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

void debugLog(std::string_view line);
// printf-style.
void debugLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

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
