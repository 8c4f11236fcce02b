#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "sys/clock.h"

namespace sys {

// One run loop per thread that waits on anything: posted tasks, clock timers and file-descriptor
// sources. A blocking call (a request) turns its thread's loop with runOnce() while it waits, so
// timers fire and taps arrive meanwhile.
class RunLoop {
public:
    using Task = std::function<void()>;
    using Id = std::uint64_t;
    enum : short { kRead = 1, kWrite = 4 };  // same bits as POLLIN / POLLOUT

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the calling thread, made on first use.
    static RunLoop& current();
    // The main thread's loop. The thread that calls makeCurrentMain() becomes the main thread.
    static RunLoop& main();
    static void makeCurrentMain();
    static bool isMainThread();

    // Thread-safe: queue a task for this loop and wake it.
    void post(Task task);

    // Timers run on this loop's thread when the clock reaches their time. interval > 0 repeats
    // (a repeating timer that fell behind fires once and goes on from now, it does not catch up).
    // Timers due at the same time fire in the order they were added; a timer added while timers
    // fire waits for the next turn of the loop. Thread-safe.
    Id addTimer(Clock::Duration delay, Task task, Clock::Duration interval = Clock::Duration::zero());
    // A one-shot timer on real (steady) time whatever clock is installed: for I/O machinery such as
    // libcurl's own time-outs, which must keep going while a test holds the manual clock still.
    // When timers of both kinds are due in one pass, the real-time ones fire first.
    Id addRealTimer(Clock::Duration delay, Task task);
    void cancelTimer(Id id);
    bool hasTimer(Id id) const;
    // Time of the earliest pending timer, if any.
    std::optional<Clock::TimePoint> nextTimerTime() const;

    // File-descriptor sources (libcurl's sockets). events: kRead | kWrite; a source with no events
    // is not polled at all (not even for errors) until updateSource gives it some.
    Id addSource(int fd, short events, std::function<void(short revents)> handler);
    void updateSource(Id id, short events);
    void removeSource(Id id);

    // Runs what is ready; waits up to maxWait for something to become ready when nothing is.
    // Returns true if anything ran.
    bool runOnce(Clock::Duration maxWait = Clock::Duration::zero());
    // Runs until stop() is called. A stop() made while the loop is not running ends the next run().
    void run();
    void stop();
    // Runs until pred() is true or realTimeout passes; returns pred().
    bool runUntil(const std::function<bool()>& pred, Clock::Duration realTimeout);
    // Runs everything ready now (posted tasks, due timers) until nothing more is ready.
    void drain();
    // True when a posted task waits or a timer is due.
    bool hasReadyWork() const;
    // Drops every pending posted task and timer (sources stay): a test's leftovers must not reach the next.
    void clearForTests();
    // Nesting depth of runOnce() calls currently on the stack (0 when the loop is idle at top level).
    int depth() const { return depth_; }

private:
    RunLoop();
    struct Timer {
        Clock::TimePoint when;
        Clock::Duration interval;
        Task task;
        bool real = false;  // on steady time rather than the installed clock
    };
    struct Source {
        int fd;
        short events;
        std::shared_ptr<std::function<void(short)>> handler;
    };
    bool runPosted();
    bool runDueTimers();
    void insertTimerLocked(Id id, Timer timer);
    void eraseTimerLocked(std::map<Id, Timer>::iterator it);
    bool pollSources(Clock::Duration wait);
    void wakeFromOtherThread();
    static Clock::TimePoint realNow();

    int wakeFd_ = -1;
    std::thread::id owner_;
    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::map<Id, Timer> timers_;
    // The timers of each kind ordered by due time (ties in the order added), so a turn looks only
    // at the front however many are pending.
    std::set<std::pair<Clock::TimePoint, Id>> clockQueue_, realQueue_;
    std::map<Id, Source> sources_;
    Id nextId_ = 1;
    std::atomic<bool> stopped_{false};
    int depth_ = 0;
};

// Posts to the main loop without waiting.
void performOnMain(RunLoop::Task task);
// Runs now when already on the main thread, else posts.
void runOnMain(RunLoop::Task task);

// Threads the process can wait for (background loads). Each has a run loop of its own on demand.
void spawnThread(std::function<void()> body);
// Waits until every spawned thread has finished, turning the caller's loop meanwhile.
void joinSpawnedThreads();
int runningSpawnedThreads();

}  // namespace sys
