#include "sys/runloop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <vector>

#include "sys/log.h"

namespace sys {

namespace {
thread_local std::unique_ptr<RunLoop> tCurrent;
std::atomic<RunLoop*> gMain{nullptr};
std::atomic<std::thread::id> gMainThread{};

std::mutex gThreadsMutex;
std::condition_variable gThreadsDone;
int gRunningThreads = 0;
}  // namespace

RunLoop::RunLoop() : owner_(std::this_thread::get_id()) { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

RunLoop::~RunLoop() {
    RunLoop* self = this;
    gMain.compare_exchange_strong(self, nullptr);
    if (wakeFd_ >= 0) close(wakeFd_);
}

RunLoop& RunLoop::current() {
    if (!tCurrent) tCurrent.reset(new RunLoop());
    return *tCurrent;
}

void RunLoop::makeCurrentMain() {
    gMain.store(&current());
    gMainThread.store(std::this_thread::get_id());
}

RunLoop& RunLoop::main() {
    RunLoop* m = gMain.load();
    if (m) return *m;
    // Nobody declared a main thread: the first thread to ask becomes it (once, even when two race).
    RunLoop* mine = &current();
    RunLoop* expected = nullptr;
    if (gMain.compare_exchange_strong(expected, mine)) {
        gMainThread.store(std::this_thread::get_id());
        return *mine;
    }
    return *expected;
}

bool RunLoop::isMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

Clock::TimePoint RunLoop::realNow() {
    return std::chrono::time_point_cast<Clock::Duration>(std::chrono::steady_clock::now());
}

void RunLoop::wakeFromOtherThread() {
    // A loop asleep in poll() computed its wait before this change; wake it so it looks again.
    if (std::this_thread::get_id() == owner_) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    // The loop's own thread is not in poll(): it looks at the posted tasks before it sleeps.
    wakeFromOtherThread();
}

RunLoop::Id RunLoop::addTimer(Clock::Duration delay, Task task, Clock::Duration interval) {
    Id id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        insertTimerLocked(id, Timer{Clock::current().now() + delay, interval, std::move(task), false});
    }
    wakeFromOtherThread();
    return id;
}

RunLoop::Id RunLoop::addRealTimer(Clock::Duration delay, Task task) {
    Id id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        insertTimerLocked(id, Timer{realNow() + delay, Clock::Duration::zero(), std::move(task), true});
    }
    wakeFromOtherThread();
    return id;
}

void RunLoop::insertTimerLocked(Id id, Timer timer) {
    (timer.real ? realQueue_ : clockQueue_).insert({timer.when, id});
    timers_[id] = std::move(timer);
}

void RunLoop::eraseTimerLocked(std::map<Id, Timer>::iterator it) {
    (it->second.real ? realQueue_ : clockQueue_).erase({it->second.when, it->first});
    timers_.erase(it);
}

void RunLoop::cancelTimer(Id id) {
    std::lock_guard lock(mutex_);
    if (auto it = timers_.find(id); it != timers_.end()) eraseTimerLocked(it);
}

bool RunLoop::hasTimer(Id id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

std::optional<Clock::TimePoint> RunLoop::nextTimerTime() const {
    std::lock_guard lock(mutex_);
    if (clockQueue_.empty()) return std::nullopt;
    return clockQueue_.begin()->first;
}

RunLoop::Id RunLoop::addSource(int fd, short events, std::function<void(short)> handler) {
    Id id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        sources_[id] = Source{fd, events, std::make_shared<std::function<void(short)>>(std::move(handler))};
    }
    wakeFromOtherThread();
    return id;
}

void RunLoop::updateSource(Id id, short events) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = sources_.find(id); it != sources_.end()) it->second.events = events;
    }
    wakeFromOtherThread();
}

void RunLoop::removeSource(Id id) {
    std::lock_guard lock(mutex_);
    sources_.erase(id);
}

bool RunLoop::runPosted() {
    // One task at a time from the front of the queue: a task that turns the loop again (a blocking
    // request) lets the tasks queued behind it run in order, instead of holding them back while
    // later ones jump ahead. Tasks posted meanwhile wait for the next turn.
    size_t budget;
    {
        std::lock_guard lock(mutex_);
        budget = posted_.size();
    }
    bool ran = false;
    while (budget-- > 0) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) break;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
        ran = true;
    }
    return ran;
}

bool RunLoop::runDueTimers() {
    bool ran = false;
    Id firstNew;
    {
        std::lock_guard lock(mutex_);
        firstNew = nextId_;
    }
    // Fire due timers one at a time, earliest first (ties in the order added); a timer may add or
    // cancel others. Real-time timers (I/O) go before clock timers.
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            auto now = Clock::current().now();
            auto rnow = realNow();
            // The earliest due timer of a queue that was there when this pass began.
            auto firstDue = [&](const std::set<std::pair<Clock::TimePoint, Id>>& queue, Clock::TimePoint limit) {
                for (auto& [when, id] : queue) {
                    if (when > limit) break;
                    if (id < firstNew) return timers_.find(id);
                }
                return timers_.end();
            };
            auto due = firstDue(realQueue_, rnow);
            if (due == timers_.end()) due = firstDue(clockQueue_, now);
            if (due == timers_.end()) break;
            if (due->second.interval > Clock::Duration::zero()) {
                task = due->second.task;
                Timer next = due->second;
                next.when += next.interval;
                if (next.when <= now) next.when = now + next.interval;
                Id id = due->first;
                eraseTimerLocked(due);
                insertTimerLocked(id, std::move(next));
            } else {
                task = std::move(due->second.task);
                eraseTimerLocked(due);
            }
        }
        task();
        ran = true;
    }
    return ran;
}

bool RunLoop::pollSources(Clock::Duration wait) {
    // A turn of the loop while a request waits polls a socket or two: those fit on the stack, so a
    // turn allocates nothing. (Not members: a handler may turn the loop again inside this one.)
    constexpr size_t kOnStack = 8;
    std::array<pollfd, kOnStack> fdsOnStack;
    std::array<Id, kOnStack> idsOnStack;
    std::vector<pollfd> fdsOnHeap;
    std::vector<Id> idsOnHeap;
    pollfd* fds = fdsOnStack.data();
    Id* ids = idsOnStack.data();
    size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        if (sources_.size() + 1 > kOnStack) {
            fdsOnHeap.resize(sources_.size() + 1);
            idsOnHeap.resize(sources_.size() + 1);
            fds = fdsOnHeap.data();
            ids = idsOnHeap.data();
        }
        fds[count] = {wakeFd_, POLLIN, 0};
        ids[count++] = 0;
        for (auto& [id, s] : sources_) {
            if (s.events == 0) continue;  // kept for later, asking for nothing now
            fds[count] = {s.fd, s.events, 0};
            ids[count++] = id;
        }
    }
    auto ms64 = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    int ms = static_cast<int>(std::clamp<long long>(ms64, 0, INT_MAX));
    if (wait > Clock::Duration::zero() && ms == 0) ms = 1;
    int n = ::poll(fds, count, ms);
    if (n <= 0) return false;
    bool ran = false;
    if (fds[0].revents) {
        std::uint64_t v;
        while (read(wakeFd_, &v, sizeof v) > 0) {
        }
    }
    for (size_t i = 1; i < count; ++i) {
        if (!fds[i].revents) continue;
        std::shared_ptr<std::function<void(short)>> h;
        {
            std::lock_guard lock(mutex_);
            auto it = sources_.find(ids[i]);
            if (it == sources_.end()) continue;
            h = it->second.handler;
        }
        (*h)(fds[i].revents);
        ran = true;
    }
    return ran;
}

bool RunLoop::hasReadyWork() const {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) return true;
    if (!realQueue_.empty() && realQueue_.begin()->first <= realNow()) return true;
    return !clockQueue_.empty() && clockQueue_.begin()->first <= Clock::current().now();
}

bool RunLoop::runOnce(Clock::Duration maxWait) {
    ++depth_;
    bool ran = runPosted();
    ran |= runDueTimers();
    Clock::Duration wait = Clock::Duration::zero();
    if (!ran && !hasReadyWork()) {
        wait = maxWait;
        bool manual = Clock::current().isManual();
        auto now = Clock::current().now();
        auto rnow = realNow();
        std::lock_guard lock(mutex_);
        if (!realQueue_.empty()) wait = std::min(wait, std::max(Clock::Duration::zero(), realQueue_.begin()->first - rnow));
        // A manual clock only moves when told: no point sleeping for it.
        if (!manual && !clockQueue_.empty())
            wait = std::min(wait, std::max(Clock::Duration::zero(), clockQueue_.begin()->first - now));
    }
    ran |= pollSources(wait);
    ran |= runPosted();
    --depth_;
    return ran;
}

void RunLoop::run() {
    while (!stopped_.exchange(false)) runOnce(std::chrono::milliseconds(100));
}

void RunLoop::stop() {
    stopped_ = true;
    post([] {});
}

bool RunLoop::runUntil(const std::function<bool()>& pred, Clock::Duration realTimeout) {
    auto deadline = std::chrono::steady_clock::now() + realTimeout;
    while (!pred()) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= Clock::Duration::zero()) return pred();
        runOnce(std::min<Clock::Duration>(left, std::chrono::milliseconds(20)));
    }
    return true;
}

void RunLoop::clearForTests() {
    std::deque<Task> posted;
    std::map<Id, Timer> timers;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        clockQueue_.clear();
        realQueue_.clear();
    }
    // Destroyed outside the lock: a task's captures may touch the loop when they go.
}

void RunLoop::drain() {
    while (hasReadyWork()) runOnce();
}

void performOnMain(RunLoop::Task task) { RunLoop::main().post(std::move(task)); }

void runOnMain(RunLoop::Task task) {
    if (RunLoop::isMainThread())
        task();
    else
        performOnMain(std::move(task));
}

void spawnThread(std::function<void()> body) {
    {
        std::lock_guard lock(gThreadsMutex);
        ++gRunningThreads;
    }
    std::thread([body = std::move(body)] {
        // An exception leaving a thread ends the process; a background load that fails is logged
        // and dropped instead, and the thread still reports done. (Not its message: that can quote
        // a reply.)
        try {
            body();
        } catch (...) {
            debugLog("a background task failed and was dropped");
        }
        // Drop this thread's loop before reporting done, so nothing of it outlives the wait.
        tCurrent.reset();
        std::lock_guard lock(gThreadsMutex);
        --gRunningThreads;
        gThreadsDone.notify_all();
        if (RunLoop* m = gMain.load()) m->post([] {});
    }).detach();
}

int runningSpawnedThreads() {
    std::lock_guard lock(gThreadsMutex);
    return gRunningThreads;
}

void joinSpawnedThreads() {
    auto& loop = RunLoop::current();
    while (runningSpawnedThreads() > 0) loop.runOnce(std::chrono::milliseconds(5));
}

}  // namespace sys
