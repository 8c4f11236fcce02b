#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tobrin::server {

// All time the server looks at comes from here, so tests can move the day on.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970.
    virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now() const override {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start) : t_(start) {}
    std::int64_t now() const override { return t_.load(); }
    void set(std::int64_t t) { t_.store(t); }
    void advance(std::int64_t seconds) { t_.fetch_add(seconds); }

private:
    std::atomic<std::int64_t> t_;
};

}  // namespace tobrin::server
