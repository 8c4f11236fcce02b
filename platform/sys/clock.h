#pragma once
#include <chrono>
#include <memory>
#include <mutex>

namespace sys {

// All time in the program comes from one clock. Tests install a ManualClock and advance it, so a
// 60-second window takes no real time.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    virtual ~Clock() = default;
    // Monotonic time used by timers and animations.
    virtual TimePoint now() const = 0;
    // Wall time in seconds since the Unix epoch (dates shown to the user, "last updated").
    virtual double unixTime() const = 0;
    // True when time moves only when told to (the run loop then never sleeps waiting for a timer).
    virtual bool isManual() const { return false; }

    static Clock& current();
    // nullptr restores the real clock. Install before making timers: a pending timer keeps the
    // time base of the clock it was made with. A replaced clock stays alive (references to it
    // from current() never dangle).
    static void install(std::shared_ptr<Clock> clock);
};

class RealClock : public Clock {
public:
    TimePoint now() const override;
    double unixTime() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(double unixStart = 1'700'000'000.0);
    TimePoint now() const override;
    double unixTime() const override;
    bool isManual() const override { return true; }
    void advance(Duration d);
    void advanceSeconds(double s) { advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s))); }

private:
    mutable std::mutex mutex_;
    Duration elapsed_{0};
    double unixStart_;
};

inline double toSeconds(Clock::Duration d) { return std::chrono::duration<double>(d).count(); }
inline Clock::Duration seconds(double s) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

}  // namespace sys
