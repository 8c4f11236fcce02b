/*
 * Exercises sys::RunLoop on the test thread. The tests check that a post from another thread wakes
 * the loop, that clock timers fire by due time and then by add order, and that a repeating timer
 * which fell behind fires once. Nested runOnce calls keep queued tasks in order, real timers run
 * on steady time ahead of clock timers, and file-descriptor sources report readiness. Clock timers
 * are driven by advancing the fixture's clock and then calling drain(). The last tests cover
 * handing work from spawnThread to the main loop and logging a background task that throws.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sys/log.h"
#include "sys/runloop.h"
#include "test_env.h"

using namespace std::chrono_literals;
using sys::RunLoop;

namespace {

class RunLoopTest : public testenv::SysTest {
protected:
    // Bound on the test thread, so every callback the tests expect on this loop must run on the
    // thread that calls drain, runOnce or runUntil.
    RunLoop& loop = RunLoop::current();
    // Labels appended by callbacks and compared whole, so both missing and misordered firings show
    // up.
    std::vector<std::string> order;
};

TEST_F(RunLoopTest, TaskPostedFromAnotherThreadWakesTheLoopAndRunsOnIt) {
    std::thread::id ranOn;
    bool done = false;
    // Only the post happens on the other thread; ranOn proves the task itself ran on the loop
    // thread.
    std::thread other([&] { loop.post([&] { ranOn = std::this_thread::get_id(); done = true; }); });
    // A long wait: the post must wake the poll, not the time-out.
    EXPECT_TRUE(loop.runUntil([&] { return done; }, 30s));
    // Joined after runUntil, because the post may land at any point while the loop is waiting.
    other.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, TimersFireInTimeOrderThenInOrderAdded) {
    loop.addTimer(sys::seconds(2), [&] { order.push_back("2s"); });
    loop.addTimer(sys::seconds(1), [&] { order.push_back("1s-a"); });
    loop.addTimer(sys::seconds(1), [&] { order.push_back("1s-b"); });
    loop.addTimer(sys::seconds(3), [&] { order.push_back("3s"); });
    // Worked through: at 0.5s nothing is due. At 2.5s the two 1s timers fire in add order, then
    // the 2s one. The 3s timer waits until 3.5s.
    clock->advanceSeconds(0.5);
    loop.drain();
    EXPECT_TRUE(order.empty());
    clock->advanceSeconds(2);
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"1s-a", "1s-b", "2s"}));
    clock->advanceSeconds(1);
    loop.drain();
    EXPECT_EQ(order.back(), "3s");
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalUntilCancelledFromItsOwnCallback) {
    int fired = 0;
    RunLoop::Id id = 0;
    // The callback reads id by reference. id is assigned before the first drain, so the third
    // firing cancels this very timer.
    id = loop.addTimer(sys::seconds(1), [&] {
        if (++fired == 3) loop.cancelTimer(id);
    }, sys::seconds(1));
    // Five one-second ticks: firings at 1s, 2s and 3s, then silence at 4s and 5s once the timer is
    // cancelled.
    for (int i = 0; i < 5; ++i) {
        clock->advanceSeconds(1);
        loop.drain();
    }
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(loop.hasTimer(id));
}

TEST_F(RunLoopTest, RepeatingTimerThatFellBehindFiresOnceNotOncePerMissedInterval) {
    int fired = 0;
    auto id = loop.addTimer(sys::seconds(1), [&] { ++fired; }, sys::seconds(1));
    // Ten intervals pass in one jump, yet one drain gives a single firing, and the next firing
    // comes one interval later.
    clock->advanceSeconds(10);
    loop.drain();
    EXPECT_EQ(fired, 1);
    clock->advanceSeconds(1);
    loop.drain();
    EXPECT_EQ(fired, 2);
    // Cancelled so the repeating timer does not outlive the local fired it captures.
    loop.cancelTimer(id);
}

TEST_F(RunLoopTest, TimerCancelledByAnEarlierDueTimerDoesNotFire) {
    RunLoop::Id second = 0;
    // Both timers are due at the same instant. first runs first by add order and cancels second in
    // the same pass, which must then be skipped.
    loop.addTimer(sys::seconds(1), [&] { order.push_back("first"); loop.cancelTimer(second); });
    second = loop.addTimer(sys::seconds(1), [&] { order.push_back("second"); });
    clock->advanceSeconds(1);
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
}

TEST_F(RunLoopTest, ZeroDelayTimerAddedWhileFiringWaitsForTheNextTurn) {
    loop.addTimer(sys::seconds(0), [&] {
        order.push_back("outer");
        loop.addTimer(sys::seconds(0), [&] { order.push_back("inner"); });
    });
    // The first runOnce is expected to return true and fire only outer. The zero-delay timer added
    // during that pass is left for the next runOnce.
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(order, (std::vector<std::string>{"outer"}));
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(RunLoopTest, NestedRunOnceKeepsPostedTasksInOrder) {
    // A task that waits (like a blocking request) turns the loop; the tasks queued behind it must
    // run in their order, and before tasks posted later.
    loop.post([&] {
        order.push_back("A");
        loop.post([&] { order.push_back("D"); });
        // The test expects a depth of 1 inside a task run from the top-level drain.
        EXPECT_EQ(loop.depth(), 1);
        loop.runOnce();  // nested: B and C were queued before D and run first
        order.push_back("A-end");
    });
    loop.post([&] { order.push_back("B"); });
    loop.post([&] { order.push_back("C"); });
    loop.drain();
    // Trace: A runs and queues D behind B and C. The nested turn runs B, C and then D, and only
    // then does A finish.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D", "A-end"}));
}

TEST_F(RunLoopTest, NestedRunOnceFiresTimersWhileTheOuterTaskWaits) {
    bool timerFired = false;
    loop.addTimer(sys::seconds(1), [&] { timerFired = true; });
    loop.post([&] {
        // The clock moves inside the task, so the 1s timer becomes due while the outer task is
        // still running and must fire from the nested runUntil.
        clock->advanceSeconds(1);
        EXPECT_TRUE(loop.runUntil([&] { return timerFired; }, 30s));
    });
    loop.drain();
    EXPECT_TRUE(timerFired);
}

TEST_F(RunLoopTest, ManualClockTimerNeverFiresWithoutAdvancingAndNeverMakesTheLoopSleep) {
    bool fired = false;
    loop.addTimer(sys::seconds(60), [&] { fired = true; });
    auto start = std::chrono::steady_clock::now();
    // The manual clock never moves on its own, so a 60s timer must not make runOnce(0ms) sleep
    // toward it. The 1s bound checks that it returned promptly.
    loop.runOnce(0ms);
    EXPECT_FALSE(fired);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // 59.999s leaves the timer 1ms short; the 1ms step below makes it exactly due.
    clock->advanceSeconds(59.999);
    loop.drain();
    EXPECT_FALSE(fired);
    clock->advance(std::chrono::milliseconds(1));
    loop.drain();
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, RealTimerRunsOnSteadyTimeWhileTheManualClockStandsStill) {
    bool fired = false;
    // Measured on steady time, so this timer fires although the fixture's clock is never advanced.
    loop.addRealTimer(1ms, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 30s));
}

TEST_F(RunLoopTest, RealTimersDueInTheSamePassFireBeforeClockTimers) {
    // Added clock first, real second: the kind decides, not the order added.
    loop.addTimer(sys::seconds(1), [&] { order.push_back("clock-1s"); });
    loop.addTimer(sys::seconds(0), [&] { order.push_back("clock-0s"); });
    loop.addRealTimer(0ms, [&] { order.push_back("real-a"); });
    loop.addRealTimer(0ms, [&] { order.push_back("real-b"); });
    clock->advanceSeconds(1);
    EXPECT_TRUE(loop.runOnce());
    // Both real timers come first. Within each kind, real-a precedes real-b by add order, and
    // clock-0s precedes clock-1s by due time.
    EXPECT_EQ(order, (std::vector<std::string>{"real-a", "real-b", "clock-0s", "clock-1s"}));
}

TEST_F(RunLoopTest, TimerAddedFromAnotherThreadRunsOnTheLoopThread) {
    std::thread::id ranOn;
    bool done = false;
    // The other thread is joined before the loop runs, so the timer is already registered when
    // runUntil starts.
    std::thread other([&] { loop.addTimer(sys::seconds(0), [&] { ranOn = std::this_thread::get_id(); done = true; }); });
    other.join();
    EXPECT_TRUE(loop.runUntil([&] { return done; }, 30s));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, StopBeforeRunEndsTheNextRun) {
    // A stop() issued before run() is kept, so the first run returns at once. The second run
    // processes the posted task, which stops it again.
    loop.stop();
    loop.run();  // returns at once instead of hanging
    int ran = 0;
    loop.post([&] { ++ran; loop.stop(); });
    loop.run();
    EXPECT_EQ(ran, 1);
}

TEST_F(RunLoopTest, FileDescriptorSourceReportsReadiness) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    // The handler reads the pipe itself; the revents argument goes unused here.
    auto id = loop.addSource(fds[0], RunLoop::kRead, [&](short revents) {
        char buf[16];
        auto n = read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    });
    std::thread writer([&] { [[maybe_unused]] auto n = write(fds[1], "hi", 2); });
    EXPECT_TRUE(loop.runUntil([&] { return got == "hi"; }, 30s));
    writer.join();
    loop.removeSource(id);
    close(fds[0]);
    close(fds[1]);
}

// However many sources wait, each one that becomes ready is reported to its own handler (a few
// are polled from the stack, more from the heap).
TEST_F(RunLoopTest, EverySourceIsReportedHoweverManyWait) {
    // Each count runs a full cycle: register pipes, write, read back, then remove and close
    // everything before the next count.
    for (int count : {1, 7, 8, 20}) {
        SCOPED_TRACE(count);
        std::vector<std::array<int, 2>> pipes(static_cast<size_t>(count));
        std::vector<std::string> got(pipes.size());
        std::vector<RunLoop::Id> ids;
        for (size_t i = 0; i < pipes.size(); ++i) {
            ASSERT_EQ(pipe(pipes[i].data()), 0);
            // i is captured by value, so each handler reads its own pipe and fills its own slot in
            // got.
            ids.push_back(loop.addSource(pipes[i][0], RunLoop::kRead, [&, i](short) {
                char buf[16];
                auto n = read(pipes[i][0], buf, sizeof buf);
                if (n > 0) got[i].append(buf, static_cast<size_t>(n));
            }));
        }
        std::thread writer([&] {
            for (size_t i = 0; i < pipes.size(); ++i) {
                // Distinct text per pipe, so a handler wired to the wrong pipe would fail the
                // check below.
                const std::string text = "p" + std::to_string(i);
                [[maybe_unused]] auto n = write(pipes[i][1], text.data(), text.size());
            }
        });
        EXPECT_TRUE(loop.runUntil(
            [&] {
                for (size_t i = 0; i < got.size(); ++i)
                    if (got[i] != "p" + std::to_string(i)) return false;
                return true;
            },
            30s));
        writer.join();
        for (auto id : ids) loop.removeSource(id);
        for (auto& p : pipes) {
            close(p[0]);
            close(p[1]);
        }
    }
}

TEST_F(RunLoopTest, SpawnedThreadHandsItsResultToTheMainLoop) {
    // Marks the test thread as main, so isMainThread() is true here and false inside spawned
    // threads.
    RunLoop::makeCurrentMain();
    ASSERT_TRUE(RunLoop::isMainThread());
    std::atomic<bool> onMain{false};
    bool delivered = false;
    sys::spawnThread([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        sys::runOnMain([&] { onMain = RunLoop::isMainThread(); delivered = true; });
    });
    // Joining waits for the worker; its runOnMain task is then run by the drain below, on this
    // thread.
    sys::joinSpawnedThreads();
    loop.drain();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(onMain);
    // The running count falls back to zero once the spawned thread has finished.
    EXPECT_EQ(sys::runningSpawnedThreads(), 0);
}

// A background task that throws ends neither the process nor the count of running threads; what
// it threw is logged as a failure, without its message (which can quote a reply).
TEST_F(RunLoopTest, ASpawnedThreadThatThrowsIsLoggedAndDropped) {
    RunLoop::makeCurrentMain();
    sys::LogCapture log;
    // One std::exception and one non-exception value are thrown, and each must yield exactly one
    // failure line.
    sys::spawnThread([] { throw std::runtime_error("secret reply text"); });
    sys::spawnThread([] { throw 42; });
    sys::joinSpawnedThreads();
    EXPECT_EQ(sys::runningSpawnedThreads(), 0);
    int failures = 0;
    for (const auto& line : log.lines()) {
        failures += line.find("background task failed") != std::string::npos;
        // No captured line may contain any part of the thrown message.
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    EXPECT_EQ(failures, 2);
}

}  // namespace
