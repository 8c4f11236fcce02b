#include "sys/clock.h"

#include <atomic>
#include <vector>

namespace sys {

namespace {
std::mutex gClockMutex;  // held by install() only
std::shared_ptr<Clock> gClock = std::make_shared<RealClock>();
// Read on every timer and animation without a lock: what gClock holds.
std::atomic<Clock*> gCurrent{gClock.get()};
// current() hands out plain references; a replaced clock stays alive so none of them dangles.
std::vector<std::shared_ptr<Clock>> gRetiredClocks;
}  // namespace

Clock& Clock::current() { return *gCurrent.load(std::memory_order_acquire); }

void Clock::install(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(gClockMutex);
    gRetiredClocks.push_back(gClock);
    gClock = clock ? std::move(clock) : std::make_shared<RealClock>();
    gCurrent.store(gClock.get(), std::memory_order_release);
}

Clock::TimePoint RealClock::now() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

double RealClock::unixTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double unixStart) : unixStart_(unixStart) {}

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return TimePoint(elapsed_);
}

double ManualClock::unixTime() const {
    std::lock_guard lock(mutex_);
    return unixStart_ + toSeconds(elapsed_);
}

void ManualClock::advance(Duration d) {
    std::lock_guard lock(mutex_);
    elapsed_ += d;
}

}  // namespace sys
