/*
 * Implements the cart store over the SQLite C API. Each cart is a Cart record that binds one
 * process-wide handle to its file, its SQL and its log formats, so every public method is a
 * one-line call into a shared helper with kMall or kSale. The helpers open the handle, run, and
 * close it again, so a handle stays non-null between calls only after createMallDatabase or
 * createSaleDatabase. Updates with parameters go through executeBound, which prepares a single
 * statement, binds the JSON array and steps it to completion.
 */
#include "code/utility/database/ZEZSqlite.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "code/utility/UExtend/CPPString.h"
#include "sys/log.h"
#include "sys/paths.h"

namespace {

using Json = ZEZSqlite::Json;

// Process-wide handles, empty until a file is opened.
sqlite3* mallDatabase = nullptr;
sqlite3* saleDatabase = nullptr;

// What differs between the two carts.
struct Cart {
    // A reference to the global handle, so open and close on a const Cart still change the handle
    // the module holds.
    sqlite3*& handle;
    const char* file;
    const char* idKey;
    const char* createSQL;
    const char* dropSQL;
    const char* selectAllSQL;
    const char* selectByIdSQL;
    const char* createFail;
    const char* deleteFail;
    const char* updateFail;
};

const Cart kMall{mallDatabase,
                 "database.mall",
                 "mallId",
                 "create table if not exists mall_cart(mallId integer primary key,mallName text);",
                 "drop table if exists mall_cart;",
                 "SELECT * FROM mall_cart",
                 "SELECT * FROM mall_cart where mallId=?",
                 "create mall_cart fail error:%s",
                 "deleteTable mall_cart fail error:%s",
                 "updateData mall_cart fail error:%s"};

const Cart kSale{saleDatabase,
                 "database.sale",
                 "saleId",
                 "create table if not exists sale_cart(saleId integer primary key,mallName text);",
                 "drop table if exists sale_cart;",
                 "SELECT * FROM sale_cart",
                 "SELECT * FROM sale_cart where saleId=?",
                 "create sale_cart fail error:%s",
                 "deleteTable sale_cart fail error:%s",
                 "updateData sale_mart fail error:%s"};

std::filesystem::path pathOf(const Cart& cart) { return sys::documentsDir() / cart.file; }

// Setting the handle to null after closing makes a second close, or the close at the start of
// open, a no-op.
void close(const Cart& cart) {
    if (!cart.handle) return;
    sqlite3_close(cart.handle);
    cart.handle = nullptr;
}

bool open(const Cart& cart) {
    // A handle left open by an earlier open is closed, not leaked.
    close(cart);
    // sqlite3_open can return a handle even when it fails, so closing it here leaves the handle
    // null on every failure path.
    if (sqlite3_open(pathOf(cart).c_str(), &cart.handle) != SQLITE_OK) {
        close(cart);
        return false;
    }
    return true;
}

void logFailure(const char* format, const char* error) {
    sys::warningLogf(format, error ? error : "");
}

// Opens, runs the SQL text through sqlite3_exec (which runs several statements in turn), logs a
// failure, and closes whatever the result.
bool execute(const Cart& cart, const char* sql, const char* failFormat) {
    if (!open(cart)) return false;
    char* error = nullptr;
    bool ok = sqlite3_exec(cart.handle, sql, nullptr, nullptr, &error) == SQLITE_OK;
    // sqlite3_exec may leave error null, so the connection's own message is used instead.
    if (!ok) logFailure(failFormat, error ? error : sqlite3_errmsg(cart.handle));
    sqlite3_free(error);
    close(cart);
    return ok;
}

// True when SQL text holds a statement (not only blanks and comments).
bool holdsStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // A prepare error counts as holding a statement, so trailing text that does not parse is
    // refused rather than ignored. A null statement with SQLITE_OK means only blanks or comments
    // were left.
    bool holds = rc != SQLITE_OK || stmt;
    sqlite3_finalize(stmt);
    return holds;
}

// Binds the values in order; the error text when one does not fit.
std::optional<std::string> bind(sqlite3_stmt* stmt, const Json& params) {
    // Null stands for no values, so a statement without parameters may be given null or an empty
    // array. Example: two "?" with [1] gives "1 values for 2 parameters".
    if (!params.is_array() && !params.is_null()) return "the values are not a list";
    const int count = sqlite3_bind_parameter_count(stmt);
    const int given = params.is_array() ? static_cast<int>(params.size()) : 0;
    if (count != given)
        return std::to_string(given) + " values for " + std::to_string(count) + " parameters";
    for (int i = 0; i < given; ++i) {
        const Json& v = params[static_cast<size_t>(i)];
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (v.is_null()) {
            rc = sqlite3_bind_null(stmt, at);
        } else if (v.is_boolean()) {
            rc = sqlite3_bind_int64(stmt, at, v.get<bool>() ? 1 : 0);
        } else if (v.is_number_integer() && !v.is_number_unsigned()) {
            rc = sqlite3_bind_int64(stmt, at, v.get<std::int64_t>());
        } else if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // Example: 18446744073709551615 exceeds INT64_MAX and is refused rather than wrapping
            // to -1.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return "value " + std::to_string(at) + " is too large";
            rc = sqlite3_bind_int64(stmt, at, static_cast<std::int64_t>(u));
        } else if (v.is_number_float()) {
            rc = sqlite3_bind_double(stmt, at, v.get<double>());
        } else if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the JSON string need not outlive
            // the statement.
            rc = sqlite3_bind_text64(stmt, at, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            return "value " + std::to_string(at) + " is neither null, a number nor a text";
        }
        if (rc != SQLITE_OK) return std::string(sqlite3_errstr(rc));
    }
    return std::nullopt;
}

// Each branch either sets error or leaves it empty. On every path the statement is finalized, a
// failure is logged once under the cart's update format, and the file is closed.
bool executeBound(const Cart& cart, const std::string& sql, const Json& params) {
    if (!open(cart)) return false;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    std::optional<std::string> error;
    if (sqlite3_prepare_v2(cart.handle, sql.c_str(), -1, &stmt, &tail) != SQLITE_OK) {
        error = sqlite3_errmsg(cart.handle);
    } else if (!stmt) {
        error = "no statement";
    } else if (holdsStatement(cart.handle, tail)) {
        error = "more than one statement";
    } else if (!(error = bind(stmt, params))) {
        int rc;
        // Any rows the statement returns are stepped past and discarded; only the final code
        // decides success.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(cart.handle);
    }
    sqlite3_finalize(stmt);
    if (error) logFailure(cart.updateFail, error->c_str());
    close(cart);
    return !error;
}

// The row under the statement: the id as an integer, the name as text ("" for NULL or non-UTF-8).
Json rowOf(const Cart& cart, sqlite3_stmt* stmt) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    std::string name;
    // The length comes from sqlite3_column_bytes, called after sqlite3_column_text as SQLite
    // requires, so the text is taken whole rather than cut at a NUL.
    if (text) name = stringWithCppString(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 1)))).value_or("");
    return Json{{cart.idKey, static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0))}, {"mallName", std::move(name)}};
}

// Runs a query (with the id bound when given) and hands each row to `each`. False when the file
// cannot be opened; a statement that cannot be prepared yields no row.
template <class Each>
bool query(const Cart& cart, const char* sql, std::optional<std::int64_t> id, Each each) {
    if (!open(cart)) return false;
    sqlite3_stmt* stmt = nullptr;
    // When an id is given it fills the single "?" of the by-id SQL. A failed prepare or bind skips
    // the loop but still returns true.
    if (sqlite3_prepare_v2(cart.handle, sql, -1, &stmt, nullptr) == SQLITE_OK && stmt &&
        (!id || sqlite3_bind_int64(stmt, 1, *id) == SQLITE_OK)) {
        while (sqlite3_step(stmt) == SQLITE_ROW) each(rowOf(cart, stmt));
    }
    sqlite3_finalize(stmt);
    close(cart);
    return true;
}

std::optional<Json> queryAll(const Cart& cart) {
    Json list = Json::array();
    // Example: a file with no table fails to prepare, and so gives an empty list rather than
    // nothing.
    if (!query(cart, cart.selectAllSQL, std::nullopt, [&](Json row) { list.push_back(std::move(row)); }))
        return std::nullopt;
    return list;
}

std::optional<Json> queryById(const Cart& cart, std::int64_t id) {
    std::optional<Json> last;
    // The result of open is ignored: a file that cannot be opened and a missing id both give
    // nothing. The last row seen is the one kept.
    query(cart, cart.selectByIdSQL, id, [&](Json row) { last = std::move(row); });
    return last;
}

// The handle is closed before the file is removed. filesystem::remove returns false both when the
// file was absent and on an error, which ec keeps from throwing.
bool removeFile(const Cart& cart) {
    close(cart);
    std::error_code ec;
    return std::filesystem::remove(pathOf(cart), ec);
}

}  // namespace

bool ZEZSqlite::createMallDatabase() { return open(kMall); }
bool ZEZSqlite::createSaleDatabase() { return open(kSale); }
bool ZEZSqlite::deleteMallDatabase() { return removeFile(kMall); }
bool ZEZSqlite::deleteSaleDatabase() { return removeFile(kSale); }

bool ZEZSqlite::createMallTable() { return execute(kMall, kMall.createSQL, kMall.createFail); }
bool ZEZSqlite::createSaleTable() { return execute(kSale, kSale.createSQL, kSale.createFail); }
bool ZEZSqlite::deleteMallTable() { return execute(kMall, kMall.dropSQL, kMall.deleteFail); }
bool ZEZSqlite::deleteSaleTable() { return execute(kSale, kSale.dropSQL, kSale.deleteFail); }

bool ZEZSqlite::updateMallDataWithSQL(const std::string& sql) { return execute(kMall, sql.c_str(), kMall.updateFail); }
bool ZEZSqlite::updateSaleDataWithSQL(const std::string& sql) { return execute(kSale, sql.c_str(), kSale.updateFail); }
bool ZEZSqlite::updateMallDataWithSQL_andParams(const std::string& sql, const Json& params) {
    return executeBound(kMall, sql, params);
}
bool ZEZSqlite::updateSaleDataWithSQL_andParams(const std::string& sql, const Json& params) {
    return executeBound(kSale, sql, params);
}

std::optional<ZEZSqlite::Json> ZEZSqlite::queryMallData() { return queryAll(kMall); }
std::optional<ZEZSqlite::Json> ZEZSqlite::querySaleData() { return queryAll(kSale); }
std::optional<ZEZSqlite::Json> ZEZSqlite::queryMallDataWithSaleId(std::int64_t mallId) { return queryById(kMall, mallId); }
std::optional<ZEZSqlite::Json> ZEZSqlite::querySaleDatawithSaleId(std::int64_t saleId) { return queryById(kSale, saleId); }
