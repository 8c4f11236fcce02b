// The database layer: write transactions of one pool take turns in the process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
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

}  // namespace
}  // namespace tobrin::server::testing
