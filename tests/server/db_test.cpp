// The database layer: write transactions of one pool take turns in the process, and writes handed to
// the pool share transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db.h"

namespace tobrin::server::testing {
namespace {

namespace fs = std::filesystem;

// A database file of its own in a fresh folder, removed afterwards.
class DbPoolTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    const fs::path dir_ = fs::temp_directory_path() / ("tobrin-db-test-" + std::to_string(std::random_device{}()));
};

// With SQLite's busy time-out off, two writers that met inside SQLite would fail at once ("database
// is locked"): none does, because each waits for the writer lock before it begins.
TEST_F(DbPoolTest, WritersTakeTurnsWithoutSQLiteRetrying) {
    constexpr int kThreads = 8, kEach = 200;
    {
        DbPool pool(dir_ / "t.db");
        {
            auto db = pool.acquire();
            db->exec("CREATE TABLE n(v INTEGER NOT NULL)");
            db->exec("INSERT INTO n VALUES(0)");
        }
        std::atomic<int> failures{0};
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&] {
                auto db = pool.acquire();
                sqlite3_busy_timeout(db->handle(), 0);
                for (int i = 0; i < kEach; ++i) {
                    try {
                        Transaction tx(*db);
                        Stmt(*db, "UPDATE n SET v = v + 1").run();
                        tx.commit();
                    } catch (const DbError&) {
                        ++failures;
                    }
                }
            });
        for (auto& w : writers) w.join();
        EXPECT_EQ(failures.load(), 0);
        auto db = pool.acquire();
        Stmt st(*db, "SELECT v FROM n");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), kThreads * kEach);
    }
}

// Under steady writes the log is still copied back whole now and then and starts again from its
// beginning, so it stays small instead of growing with every write (and every read searching it).
TEST_F(DbPoolTest, TheLogStaysBoundedUnderSteadyWrites) {
    constexpr int kThreads = 4, kEach = 8000;
    {
        DbPool pool(dir_ / "t.db");
        {
            auto db = pool.acquire();
            db->exec("CREATE TABLE account(points INTEGER NOT NULL)");
            db->exec("INSERT INTO account VALUES(0)");
            db->exec("CREATE TABLE entries(id INTEGER PRIMARY KEY, points INTEGER NOT NULL, what TEXT NOT NULL)");
            db->exec("CREATE INDEX entries_points ON entries(points, id)");
        }
        std::atomic<bool> writing{true};
        // A reader that keeps reading, as requests do between the writes.
        std::thread reader([&] {
            auto db = pool.acquire();
            while (writing) {
                {
                    Stmt st(*db, "SELECT points FROM account");
                    st.step();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&] {
                auto db = pool.acquire();
                for (int i = 0; i < kEach; ++i) {
                    Transaction tx(*db);
                    // As a draw writes: the balance, and a record in a table and its index.
                    Stmt(*db, "UPDATE account SET points = points + 1").run();
                    Stmt(*db, "INSERT INTO entries(points, what) VALUES(?, 'a draw of the wheel')").with(i).run();
                    tx.commit();
                }
            });
        for (auto& w : writers) w.join();
        writing = false;
        reader.join();
        // 32,000 writes of three pages or so: some 400 MiB when the log never starts again, 20 to 50
        // when it does.
        EXPECT_LT(fs::file_size(dir_ / "t.db-wal"), 128u << 20);
    }
}

// Writes handed to a pool while its writer is busy, and the outcome each is told.
class SharedWritesTest : public DbPoolTest {
protected:
    void SetUp() override {
        DbPoolTest::SetUp();
        pool_ = std::make_unique<DbPool>(dir_ / "t.db");
        pool_->acquire()->exec("CREATE TABLE rows(what TEXT NOT NULL)");
    }
    void TearDown() override {
        pool_.reset();
        DbPoolTest::TearDown();
    }

    static void insert(Db& db, const char* what) { Stmt(db, "INSERT INTO rows(what) VALUES(?)").with(what).run(); }

    // Holds a first write (on a thread of its own, which then writes it at once), counting the
    // commits from then on, until release(): what is handed over meanwhile waits, and is taken
    // together.
    void hold_writer() {
        holder_ = std::thread([this] { hold(); });
        inside_.get_future().wait();
    }
    void release() {
        gate_.set_value();
        holder_.join();
    }
    void hold() {
        pool_->write(
            [this](Db& db) {
                auto count = [](void* n) {
                    ++*static_cast<std::atomic<int>*>(n);
                    return 0;  // go on with the commit
                };
                sqlite3_commit_hook(db.handle(), count, &commits_);
                inside_.set_value();
                gate_.get_future().wait();
            },
            [](bool) {});
    }

    std::future<bool> write(DbPool::Work work) {
        auto outcome = std::make_shared<std::promise<bool>>();
        auto future = outcome->get_future();
        pool_->write(std::move(work), [outcome](bool committed) { outcome->set_value(committed); });
        return future;
    }

    std::map<std::string, int> rows() {
        std::map<std::string, int> seen;
        auto db = pool_->acquire();
        Stmt st(*db, "SELECT what FROM rows");
        while (st.step()) ++seen[st.text(0)];
        return seen;
    }

    std::unique_ptr<DbPool> pool_;
    std::atomic<int> commits_{0};
    std::promise<void> inside_, gate_;
    std::thread holder_;
};

// Writes waiting together are one transaction; one that fails has only its own changes undone, and a
// Transaction inside a write is a savepoint of the shared one.
TEST_F(SharedWritesTest, WritesWaitingTogetherShareOneCommit) {
    hold_writer();
    auto a = write([](Db& db) { insert(db, "a"); });
    auto b = write([](Db& db) {
        insert(db, "b");
        throw std::runtime_error("b fails");
    });
    auto c = write([](Db& db) {
        insert(db, "c");
        Transaction tx(db);
        insert(db, "c, never committed");
    });
    auto d = write([](Db& db) {
        Transaction tx(db);
        insert(db, "d");
        tx.commit();
    });
    release();
    EXPECT_TRUE(a.get());
    EXPECT_FALSE(b.get());
    EXPECT_TRUE(c.get());
    EXPECT_TRUE(d.get());
    EXPECT_EQ(commits_.load(), 2);  // the held write's, then the four together
    EXPECT_EQ(rows(), (std::map<std::string, int>{{"a", 1}, {"c", 1}, {"d", 1}}));
}

// When SQLite ends the shared transaction itself (as it does on some errors), every write in it runs
// again alone: each of the others is committed once, the one that broke it is told it failed.
TEST_F(SharedWritesTest, AFailedSharedTransactionIsWrittenAgainOneByOne) {
    hold_writer();
    auto a = write([](Db& db) { insert(db, "a"); });
    auto broken = write([](Db& db) {
        insert(db, "broken");
        db.exec("ROLLBACK");
    });
    auto e = write([](Db& db) { insert(db, "e"); });
    release();
    EXPECT_TRUE(a.get());
    EXPECT_FALSE(broken.get());
    EXPECT_TRUE(e.get());
    EXPECT_EQ(rows(), (std::map<std::string, int>{{"a", 1}, {"e", 1}}));
}

// Many threads handing over writes at once: each is committed exactly once.
TEST_F(SharedWritesTest, EveryWriteFromManyThreadsIsCommittedOnce) {
    constexpr int kThreads = 8, kEach = 100;
    std::atomic<int> committed{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string what = std::to_string(t) + "." + std::to_string(i);
                if (write([&what](Db& db) { insert(db, what.c_str()); }).get()) ++committed;
            }
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(committed.load(), kThreads * kEach);
    auto seen = rows();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
    for (auto& [what, n] : seen) EXPECT_EQ(n, 1) << what;
}

}  // namespace
}  // namespace tobrin::server::testing
