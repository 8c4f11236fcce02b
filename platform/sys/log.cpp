/*
 * Sends each logged line to every live LogCapture, to stderr when its level reaches the log_level
 * threshold, and to the log_file setting's file at any level. Captures register their heap State
 * in a set guarded by gLogMutex. log() holds that mutex and then each capture's own, so a capture
 * is never freed while a line is being added to it. The printf-style calls format into a string
 * first and then go through log().
 */
#include "sys/log.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include "sys/settings.h"

namespace sys {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {
std::mutex gLogMutex;
std::set<LogCapture::State*>& captures() {
    static std::set<LogCapture::State*> s;
    return s;
}
}  // namespace

namespace {
// The least level that reaches stderr; none for "off".
std::optional<LogLevel> stderrThreshold() {
    const std::string level = Settings::shared().getString("log_level", "warning");
    if (level == "off" || level == "none") return std::nullopt;
    if (level == "debug" || level == "all") return LogLevel::Debug;
    if (level == "error") return LogLevel::Error;
    // Any other text, the default included, lets warnings and errors through.
    return LogLevel::Warning;
}

std::string formatted(const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    // The first pass only measures and uses up ap, hence the copy for the second. For "%d" with 42
    // it returns 2; the buffer is 3 so there is room for the terminating zero, and it is then
    // trimmed to 2. An error or an empty result gives "".
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string s;
    if (n > 0) {
        s.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(s.data(), s.size(), fmt, ap2);
        s.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return s;
}
}  // namespace

void log(LogLevel level, std::string_view line) {
    const auto threshold = stderrThreshold();
    const bool toStderr = threshold && level >= *threshold;
    // Settings are read before gLogMutex is taken, so the log lock is not held while they are
    // looked up.
    std::string file = Settings::shared().getString("log_file");
    std::lock_guard lock(gLogMutex);
    for (auto* c : captures()) {
        std::lock_guard cl(c->mutex);
        c->lines.emplace_back(line);
    }
    if (toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (!file.empty()) {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        if (out) out << line << '\n';
    }
}

void debugLog(std::string_view line) { log(LogLevel::Debug, line); }
void warningLog(std::string_view line) { log(LogLevel::Warning, line); }
void errorLog(std::string_view line) { log(LogLevel::Error, line); }

void debugLogf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatted(fmt, ap);
    va_end(ap);
    log(LogLevel::Debug, s);
}

void warningLogf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatted(fmt, ap);
    va_end(ap);
    log(LogLevel::Warning, s);
}

void errorLogf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = formatted(fmt, ap);
    va_end(ap);
    log(LogLevel::Error, s);
}

LogCapture::LogCapture() : state_(new State) {
    std::lock_guard lock(gLogMutex);
    captures().insert(state_);
}

LogCapture::~LogCapture() {
    {
        std::lock_guard lock(gLogMutex);
        // Unregistered first, under the lock log() holds, so no line is added to the state while
        // it is deleted.
        captures().erase(state_);
    }
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    for (auto& l : state_->lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace sys
