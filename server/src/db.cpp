#include "db.h"

#include <sqlite3.h>

namespace tobrin::server {

Db::Db(const std::filesystem::path& file, std::mutex* writer) : writer_(writer) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open database: " + msg);
    }
    // Writers of this process take turns under the writer lock; the time-out only covers another
    // process holding the database (a backup, the sqlite3 shell).
    sqlite3_busy_timeout(db_, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
}

Db::~Db() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
}

void Db::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

std::int64_t Db::last_id() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }

// Keyed by the address of the SQL literal: every statement is a constant in the code.
sqlite3_stmt* Db::cached(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db_));
    cache_.emplace(sql, st);
    return st;
}

Stmt::Stmt(Db& db, const char* sql) : db_(db), st_(db.cached(sql)) {}

Stmt::~Stmt() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

Stmt& Stmt::bind(int i, std::int64_t v) {
    if (sqlite3_bind_int64(st_, i, v) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_.handle()));
    return *this;
}

Stmt& Stmt::bind(int i, std::string_view v) {
    if (sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db_.handle()));
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(sqlite3_errmsg(db_.handle()));
}

void Stmt::run() {
    while (step()) {
    }
}

std::int64_t Stmt::integer(int col) const { return sqlite3_column_int64(st_, col); }

std::string Stmt::text(int col) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

bool Stmt::null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

Transaction::Transaction(Db& db) : db_(db) {
    if (!sqlite3_get_autocommit(db_.handle())) {
        // The connection's own transaction is open, and whoever opened it holds the writer lock.
        nested_ = true;
        Stmt(db_, "SAVEPOINT tx").run();
        return;
    }
    if (db_.writer()) writer_ = std::unique_lock(*db_.writer());
    Stmt(db_, "BEGIN IMMEDIATE").run();
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        if (!nested_) {
            Stmt(db_, "ROLLBACK").run();
        } else if (!sqlite3_get_autocommit(db_.handle())) {
            Stmt(db_, "ROLLBACK TO tx").run();
            Stmt(db_, "RELEASE tx").run();
        }
    } catch (const DbError&) {
    }
}

void Transaction::commit() {
    Stmt(db_, nested_ ? "RELEASE tx" : "COMMIT").run();
    open_ = false;
    if (writer_.owns_lock()) writer_.unlock();
}

DbPool::Lease::~Lease() {
    if (!db_) return;
    std::lock_guard lock(pool_->mu_);
    pool_->idle_.push_back(std::move(db_));
}

DbPool::Lease DbPool::acquire() {
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    return Lease(*this, open());
}

std::unique_ptr<Db> DbPool::open() {
    auto db = std::make_unique<Db>(file_, &writer_);
    // In place of SQLite's checkpoint at commit (this replaces it): the commit only says one is due.
    sqlite3_wal_hook(db->handle(), &DbPool::on_commit, this);
    {
        std::lock_guard lock(checkpoint_mu_);
        if (!checkpointer_.joinable() && !checkpoint_stop_) checkpointer_ = std::thread([this] { checkpoints(); });
    }
    return db;
}

void DbPool::write(Work work, Done done) {
    std::unique_lock lock(write_mu_);
    write_queue_.push_back(Write{std::move(work), std::move(done)});
    if (!writing_ && !write_stop_) {
        // Nobody is writing: this caller writes what waits (its own write, and any that came
        // meanwhile) at once, sparing two hand-overs between threads.
        write_next(lock);
        if (write_queue_.empty()) return;
    }
    // Someone is writing: the writer thread takes this one once they are done.
    if (!write_thread_.joinable()) write_thread_ = std::thread([this] { writes(); });
    lock.unlock();
    write_cv_.notify_one();
}

// Writes the next batch of the queue, with write_mu_ held by `lock` on the way in and out (but
// not while writing).
void DbPool::write_next(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    std::vector<Write> batch;
    if (write_queue_.size() <= kMaxBatch) {
        batch.swap(write_queue_);
    } else {
        auto end = write_queue_.begin() + static_cast<std::ptrdiff_t>(kMaxBatch);
        batch.assign(std::make_move_iterator(write_queue_.begin()), std::make_move_iterator(end));
        write_queue_.erase(write_queue_.begin(), end);
    }
    lock.unlock();
    write_batch(batch);
    lock.lock();
    writing_ = false;
}

void DbPool::writes() {
    std::unique_lock lock(write_mu_);
    for (;;) {
        write_cv_.wait(lock, [this] { return !writing_ && (!write_queue_.empty() || write_stop_); });
        // Stopping still writes what was handed over.
        if (write_queue_.empty()) return;
        write_next(lock);
    }
}

void DbPool::write_batch(std::vector<Write>& batch) {
    try {
        if (!write_db_) write_db_ = open();
        if (!write_together(batch.data(), batch.size())) {
            if (batch.size() == 1) {
                batch.front().failed = true;
            } else {
                // One failure undid the others' changes too: each gets a transaction of its own.
                for (Write& w : batch)
                    if (!write_together(&w, 1)) w.failed = true;
            }
        }
    } catch (const DbError&) {
        for (Write& w : batch) w.failed = true;  // no connection to write with
    }
    for (Write& w : batch) {
        try {
            w.done(!w.failed);
        } catch (...) {
            // The writer thread serves every other caller: one caller's fault ends only its own call.
        }
    }
}

// True when the transaction holding the works' changes committed; a work that threw is marked
// failed, with its own changes undone.
bool DbPool::write_together(Write* first, std::size_t count) {
    Db& db = *write_db_;
    try {
        Transaction shared(db);
        for (Write* w = first; w != first + count; ++w) {
            w->failed = false;
            try {
                Transaction own(db);  // a savepoint of the shared one
                w->work(db);
                own.commit();
            } catch (...) {
                w->failed = true;
            }
            // Some errors end the whole transaction in SQLite, not only the work's own part.
            if (sqlite3_get_autocommit(db.handle())) return false;
        }
        shared.commit();
        return true;
    } catch (const DbError&) {
        return false;  // it could not begin or commit; whatever it held is rolled back
    }
}

int DbPool::on_commit(void* pool, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) {
        auto* self = static_cast<DbPool*>(pool);
        {
            std::lock_guard lock(self->checkpoint_mu_);
            self->checkpoint_due_ = true;
        }
        self->checkpoint_cv_.notify_one();
    }
    return SQLITE_OK;
}

void DbPool::checkpoints() {
    std::unique_ptr<Db> db;
    std::unique_lock lock(checkpoint_mu_);
    for (;;) {
        checkpoint_cv_.wait(lock, [this] { return checkpoint_due_ || checkpoint_stop_; });
        if (checkpoint_stop_) return;
        checkpoint_due_ = false;
        lock.unlock();
        try {
            if (!db) db = std::make_unique<Db>(file_);
            // Passive: copies what no reader still needs, and neither waits for nor holds up a writer.
            int logged = 0, copied = 0;
            sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
            // Under steady writes that pass never catches up with the end of the log, and the log
            // only starts again from its beginning once all of it is copied: it would grow without
            // end, and every read would search it. So once it is long, the few pages written
            // meanwhile are copied with the writers held back; the next write starts the log afresh.
            if (logged >= kRestartPages) {
                std::lock_guard writers(writer_);
                sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
        } catch (const DbError&) {
            // Tried again at the next commit that finds the log long.
        }
        lock.lock();
    }
}

DbPool::~DbPool() {
    {
        std::lock_guard lock(write_mu_);
        write_stop_ = true;
    }
    write_cv_.notify_one();
    if (write_thread_.joinable()) write_thread_.join();
    write_db_.reset();
    {
        std::lock_guard lock(checkpoint_mu_);
        checkpoint_stop_ = true;
    }
    checkpoint_cv_.notify_one();
    if (checkpointer_.joinable()) checkpointer_.join();
}

}  // namespace tobrin::server
