#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tobrin::server {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One SQLite connection with its prepared statements kept for reuse. Connections of one pool
// share a writer lock: their write transactions take turns in the process, so none polls
// SQLite's busy handler waiting for another.
class Db {
public:
    explicit Db(const std::filesystem::path& file, std::mutex* writer = nullptr);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql);
    sqlite3* handle() const { return db_; }
    std::int64_t last_id() const;
    int changes() const;
    sqlite3_stmt* cached(const char* sql);
    std::mutex* writer() const { return writer_; }

private:
    sqlite3* db_ = nullptr;
    std::mutex* writer_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// A cached statement in use: bound on creation, reset when it goes.
class Stmt {
public:
    Stmt(Db& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::int64_t v);
    Stmt& bind(int i, std::string_view v);
    Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
    Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    // Binds 1..n in order.
    template <typename... Args>
    Stmt& with(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step();  // true: a row is ready
    void run();   // steps to the end, expecting no row
    std::int64_t integer(int col) const;
    std::string text(int col) const;
    bool null(int col) const;

private:
    Db& db_;
    sqlite3_stmt* st_;
};

// Exclusive write transaction (BEGIN IMMEDIATE) under the connection's writer lock; rolls back
// unless committed. Inside a transaction already open on the connection (a pool's shared write, see
// DbPool::write) it is a savepoint of that one: committing keeps its changes for that transaction's
// commit, and otherwise only its own changes are undone.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    void commit();

private:
    Db& db_;
    std::unique_lock<std::mutex> writer_;
    bool nested_ = false;
    bool open_ = true;
};

// Connections for the worker threads; a lease hands one back when it goes. The pool copies the
// log back into the database (the WAL checkpoint, which waits for the disk) on a thread of its
// own, so no writer waits for it while holding the writer lock.
class DbPool {
public:
    explicit DbPool(std::filesystem::path file) : file_(std::move(file)) {}
    ~DbPool();
    DbPool(const DbPool&) = delete;
    DbPool& operator=(const DbPool&) = delete;

    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<Db> db) : pool_(&pool), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Db& operator*() const { return *db_; }
        Db* operator->() const { return db_.get(); }

    private:
        DbPool* pool_;
        std::unique_ptr<Db> db_;
    };

    Lease acquire();

    // Writes that arrive together share one transaction on the pool's writer connection: one commit
    // (and one set of file locks) for all of them, and a page cache that no other connection's
    // write makes stale. When nobody is writing, the caller's thread writes at once (its write and
    // any that came meanwhile); otherwise the write waits for the pool's writer thread, and this
    // returns. `work` runs inside the shared transaction (its own Transaction is a savepoint of it);
    // then `done` is called, with true once the transaction holding the work's changes is committed,
    // false when they were undone (the work threw, or the commit failed). When a shared transaction
    // fails as a whole, each of its works runs again alone: a work may run more than once, and only
    // its last run counts. `done` must not block.
    using Work = std::function<void(Db&)>;
    using Done = std::function<void(bool committed)>;
    void write(Work work, Done done);

private:
    // A connection of this pool's file; the log it fills is copied back on the checkpoint thread.
    std::unique_ptr<Db> open();

    struct Write {
        Work work;
        Done done;
        bool failed = false;
    };
    void writes();
    void write_next(std::unique_lock<std::mutex>& lock);
    void write_batch(std::vector<Write>& batch);
    bool write_together(Write* first, std::size_t count);
    // Writes taken into one transaction at most: a long one holds its first callers back.
    static constexpr std::size_t kMaxBatch = 256;
    std::mutex write_mu_;
    std::condition_variable write_cv_;
    std::vector<Write> write_queue_;
    bool writing_ = false;  // a thread is running writes on write_db_
    bool write_stop_ = false;
    std::unique_ptr<Db> write_db_;
    std::thread write_thread_;

    std::filesystem::path file_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Db>> idle_;
    std::mutex writer_;

    // Pages in the log past which a checkpoint is due (SQLite's own default).
    static constexpr int kCheckpointPages = 1000;
    // Pages in the log past which a checkpoint holds the writers back for a moment so that the log
    // starts again (that pause is the price of a short log, so it is paid only now and then).
    static constexpr int kRestartPages = 4 * kCheckpointPages;
    static int on_commit(void* pool, sqlite3*, const char*, int pages);
    void checkpoints();
    std::mutex checkpoint_mu_;
    std::condition_variable checkpoint_cv_;
    bool checkpoint_due_ = false, checkpoint_stop_ = false;
    std::thread checkpointer_;
};

}  // namespace tobrin::server
