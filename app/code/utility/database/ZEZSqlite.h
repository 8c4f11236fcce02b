#pragma once
// The local cart store: two lists kept in SQLite files under Documents, a mall cart (table
// mall_cart in "database.mall") and a sale cart (table sale_cart in "database.sale"), each row an
// integer id and a name. Every operation opens its file, runs, and closes it again, except
// createMallDatabase / createSaleDatabase, which leave the file open until the next operation on it.
//
// Rows read back as {"mallId" (or "saleId"): integer, "mallName": text}; a name that is NULL or not
// UTF-8 reads as "". There is no lock: run the operations one after the other on one thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class ZEZSqlite {
public:
    using Json = nlohmann::ordered_json;

    // Opens the file (SQLite creates it), closing the handle first if it is open. True when open.
    static bool createMallDatabase();
    static bool createSaleDatabase();
    // Closes the handle if it is open, then removes the file. False when there was none to remove.
    static bool deleteMallDatabase();
    static bool deleteSaleDatabase();

    // "create table if not exists ..." / "drop table if exists ...". True when the statement ran.
    static bool createMallTable();
    static bool createSaleTable();
    static bool deleteMallTable();
    static bool deleteSaleTable();

    // Runs the SQL text as it stands: for constant SQL only, never with a value put into the text.
    static bool updateMallDataWithSQL(const std::string& sql);
    static bool updateSaleDataWithSQL(const std::string& sql);
    // Runs one statement whose "?" parameters take the values of the array in order (null, a
    // boolean, an integer, a real number or a text). False when the statement fails, when there
    // is more than one statement, or when the values do not fit the parameters.
    static bool updateMallDataWithSQL_andParams(const std::string& sql, const Json& params);
    static bool updateSaleDataWithSQL_andParams(const std::string& sql, const Json& params);

    // Every row (an empty list when there is no table); nothing when the file cannot be opened.
    static std::optional<Json> queryMallData();
    static std::optional<Json> querySaleData();
    // The row with that id, or nothing.
    static std::optional<Json> queryMallDataWithSaleId(std::int64_t mallId);
    static std::optional<Json> querySaleDatawithSaleId(std::int64_t saleId);
};
