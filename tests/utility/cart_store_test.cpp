// The local cart store against a private Documents folder: each operation's answer, what it logs,
// and the files it leaves open or removes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "code/utility/database/ZEZSqlite.h"
#include "utility/utility_fixture.h"

namespace {

namespace fs = std::filesystem;
using Json = ZEZSqlite::Json;

// How many descriptors of this process lead to the file (also after it was removed).
int openDescriptors(const fs::path& file) {
    // Each entry of /proc/self/fd is a link to the file it has open, and Linux adds " (deleted)"
    // to that link once the file is unlinked, so a handle kept on a removed file still counts. If
    // the folder cannot be read, ec leaves the loop empty and the answer is 0.
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor that closes between the listing and the read leaves an empty target, which
        // matches no file.
        std::error_code lec;
        auto target = fs::read_symlink(entry.path(), lec).string();
        if (target == file.string() || target == file.string() + " (deleted)") ++n;
    }
    return n;
}

// Turns every store answer into one Json so the steps compare alike: a bool becomes true or false,
// and a query that answered nothing becomes Json(), which the steps below write as nullptr.
Json answer(bool b) { return b; }
Json answer(const std::optional<Json>& j) { return j ? *j : Json(); }

class CartStore : public utiltest::DataFolderTest {
protected:
    // Both cart files sit in the fixture's Documents folder, each under its own name.
    fs::path mallFile() const { return documents() / "database.mall"; }
    fs::path saleFile() const { return documents() / "database.sale"; }
};

// A whole life of the two carts, step by step: each step's answer and the log line it writes.
TEST_F(CartStore, OperationsAnswerAndLogStepByStep) {
    // Bound as a parameter, the quote, semicolon and comment marks are stored as plain text, and
    // the step after the insert reads them back unchanged.
    const std::string tricky = "O'Brien's; drop table mall_cart; --";
    // 3000000000 is above 2147483647, so a 32-bit bind or read would change it. The insert and the
    // read by that id check that all 64 bits survive.
    const std::int64_t big = 3000000000;  // past 2^31
    struct Step {
        const char* name;
        std::function<Json()> run;
        Json expected;
        // Matched with contains, so only part of the logged line needs to be given.
        const char* logs;  // a line the step writes, or nullptr for none
    };
    // The steps share one file and build on each other in this order. Row 3 from the early insert
    // is what the UNIQUE failure hits, and the count of 5 is rows 3, 4, 5, 6 and big.
    const Step steps[] = {
        {"a fresh device: no table, an empty list", [] { return answer(ZEZSqlite::queryMallData()); },
         Json::array(), nullptr},
        {"no table: no row by id", [] { return answer(ZEZSqlite::queryMallDataWithSaleId(3)); }, nullptr, nullptr},
        {"create the table", [] { return answer(ZEZSqlite::createMallTable()); }, true, nullptr},
        {"create it again", [] { return answer(ZEZSqlite::createMallTable()); }, true, nullptr},
        {"insert 3 abc", [] { return answer(ZEZSqlite::updateMallDataWithSQL("insert into mall_cart values(3,'abc')")); },
         true, nullptr},
        {"row 3", [] { return answer(ZEZSqlite::queryMallDataWithSaleId(3)); }, {{"mallId", 3}, {"mallName", "abc"}},
         nullptr},
        {"row 4 is not there", [] { return answer(ZEZSqlite::queryMallDataWithSaleId(4)); }, nullptr, nullptr},
        {"a syntax error", [] { return answer(ZEZSqlite::updateMallDataWithSQL("insert into mall_cart values(")); },
         false, "updateData mall_cart fail error:incomplete input"},
        {"a name with a quote and a semicolon, bound",
         [&] {
             // [&] captures tricky by reference, which holds because the loop below runs the steps
             // while this function is still live.
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams(
                 "insert into mall_cart(mallId, mallName) values(?, ?)", Json::array({4, tricky})));
         },
         true, nullptr},
        {"read back unchanged", [] { return answer(ZEZSqlite::queryMallDataWithSaleId(4)); },
         {{"mallId", 4}, {"mallName", tricky}}, nullptr},
        {"an id past 2^31",
         [&] {
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams("insert into mall_cart values(?, ?)",
                                                                      Json::array({big, "big"})));
         },
         true, nullptr},
        {"read back whole", [&] { return answer(ZEZSqlite::queryMallDataWithSaleId(big)); },
         {{"mallId", big}, {"mallName", "big"}}, nullptr},
        {"a NULL name and one that is not UTF-8",
         [] {
             // Both inserts are accepted; in the full listing the NULL name and the X'C3FF' bytes
             // both come back as "".
             return Json::array({ZEZSqlite::updateMallDataWithSQL_andParams("insert into mall_cart values(?, ?)",
                                                                            Json::array({5, nullptr})),
                                 ZEZSqlite::updateMallDataWithSQL("insert into mall_cart values(6, X'C3FF')")});
         },
         {true, true}, nullptr},
        {"every row, in id order", [] { return answer(ZEZSqlite::queryMallData()); },
         {{{"mallId", 3}, {"mallName", "abc"}},
          {{"mallId", 4}, {"mallName", tricky}},
          {{"mallId", 5}, {"mallName", ""}},
          {{"mallId", 6}, {"mallName", ""}},
          {{"mallId", big}, {"mallName", "big"}}},
         nullptr},
        {"fewer values than parameters",
         [] {
             // One value for two ? marks is refused, and the log line gives both counts.
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams("insert into mall_cart values(?, ?)",
                                                                      Json::array({7})));
         },
         false, "updateData mall_cart fail error:1 values for 2 parameters"},
        {"a second statement beside bound values",
         [] {
             // Bound values with two statements are refused as a whole, so the drop never runs and
             // the table still counts 5 rows later.
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams(
                 "delete from mall_cart where mallId=?; drop table mall_cart", Json::array({3})));
         },
         false, "updateData mall_cart fail error:more than one statement"},
        {"a value that is no column value",
         [] {
             // A JSON object binds as no column type; the error counts values from 1, so the
             // object is value 2.
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams("insert into mall_cart values(?, ?)",
                                                                      Json::array({7, Json::object()})));
         },
         false, "updateData mall_cart fail error:value 2 is neither null, a number nor a text"},
        {"a bound statement that fails",
         [] {
             // Id 3 is already stored by the earlier insert, so the statement itself fails and
             // SQLite's message is logged.
             return answer(ZEZSqlite::updateMallDataWithSQL_andParams("insert into mall_cart values(?, ?)",
                                                                      Json::array({3, "again"})));
         },
         false, "updateData mall_cart fail error:UNIQUE constraint failed: mall_cart.mallId"},
        {"nothing of that was written", [] { return Json(ZEZSqlite::queryMallData()->size()); }, 5, nullptr},
        {"the sale cart has its own file and keys",
         [] {
             return Json::array({ZEZSqlite::createSaleTable(),
                                 ZEZSqlite::updateSaleDataWithSQL("insert into sale_cart values(9,'sold')"),
                                 answer(ZEZSqlite::querySaleDatawithSaleId(9))});
         },
         {true, true, {{"saleId", 9}, {"mallName", "sold"}}}, nullptr},
        {"the sale cart's own failure line", [] { return answer(ZEZSqlite::updateSaleDataWithSQL("nonsense")); },
         false, "updateData sale_mart fail error:near \"nonsense\": syntax error"},
        {"drop the sale table", [] { return answer(ZEZSqlite::deleteSaleTable()); }, true, nullptr},
        {"no sale table now, the mall table untouched",
         [] { return Json::array({answer(ZEZSqlite::querySaleData()), ZEZSqlite::queryMallData()->size()}); },
         {Json::array(), 5}, nullptr},
        {"drop the mall table", [] { return answer(ZEZSqlite::deleteMallTable()); }, true, nullptr},
        {"and it is gone", [] { return answer(ZEZSqlite::queryMallData()); }, Json::array(), nullptr},
    };
    // The log is cleared before each step so the checks below see only that step's lines.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        log->clear();
        EXPECT_EQ(s.run(), s.expected);
        if (s.logs) {
            EXPECT_TRUE(log->contains(s.logs)) << (log->lines().empty() ? "<nothing logged>" : log->lines().back());
        } else {
            // The gtest message is only built when the check fails, so front() is called only when
            // a stray line exists.
            EXPECT_TRUE(log->lines().empty()) << log->lines().front();
        }
        // Every operation closes its file again.
        EXPECT_EQ(openDescriptors(mallFile()), 0);
        EXPECT_EQ(openDescriptors(saleFile()), 0);
    }
    // Dropping both tables leaves both files in place.
    EXPECT_TRUE(fs::exists(mallFile()));
    EXPECT_TRUE(fs::exists(saleFile()));
}

// The open operation leaves its file open; opening again, removing the file or any other operation
// closes the earlier handle first, so nothing is left open behind the store's back.
TEST_F(CartStore, OpenReopenAndRemove) {
    // With no file present, removal answers false.
    EXPECT_FALSE(ZEZSqlite::deleteMallDatabase()) << "there is no file yet";
    ASSERT_TRUE(ZEZSqlite::createMallDatabase());
    EXPECT_TRUE(fs::exists(mallFile()));
    // The open call keeps one handle. The second call still shows one, so it closed the first
    // before opening again.
    EXPECT_EQ(openDescriptors(mallFile()), 1);
    ASSERT_TRUE(ZEZSqlite::createMallDatabase()) << "reopened without a close";
    EXPECT_EQ(openDescriptors(mallFile()), 1);

    ASSERT_TRUE(ZEZSqlite::createMallTable());
    // A table operation closes the handle that the open call left behind.
    EXPECT_EQ(openDescriptors(mallFile()), 0);
    ASSERT_TRUE(ZEZSqlite::updateMallDataWithSQL("insert into mall_cart values(1,'kept')"));

    // Removed while open: the handle goes with the file.
    ASSERT_TRUE(ZEZSqlite::createMallDatabase());
    // Removing while open also closes the handle, so no " (deleted)" descriptor is left over.
    EXPECT_TRUE(ZEZSqlite::deleteMallDatabase());
    EXPECT_FALSE(fs::exists(mallFile()));
    EXPECT_EQ(openDescriptors(mallFile()), 0);
    EXPECT_FALSE(ZEZSqlite::deleteMallDatabase()) << "already removed";
    // A new, empty file in its place.
    EXPECT_EQ(answer(ZEZSqlite::queryMallData()), Json::array());
    EXPECT_TRUE(fs::exists(mallFile()));

    // The sale file is another file with another handle.
    ASSERT_TRUE(ZEZSqlite::createSaleDatabase());
    EXPECT_EQ(openDescriptors(saleFile()), 1);
    EXPECT_TRUE(ZEZSqlite::deleteSaleDatabase());
    EXPECT_EQ(openDescriptors(saleFile()), 0);
    // None of the calls in this test writes a log line.
    EXPECT_TRUE(log->lines().empty());
}

// A file that opens but holds no database: the table statements fail, answer NO and log their
// own line with SQLite's text; the other cart's file is not touched.
TEST_F(CartStore, TableStatementsThatFailLogTheirLine) {
    struct Case {
        const char* name;
        bool mall;
        std::function<bool()> run;
        const char* logs;
    };
    const Case cases[] = {
        {"create the mall table", true, [] { return ZEZSqlite::createMallTable(); },
         "create mall_cart fail error:file is not a database"},
        {"drop the mall table", true, [] { return ZEZSqlite::deleteMallTable(); },
         "deleteTable mall_cart fail error:file is not a database"},
        {"create the sale table", false, [] { return ZEZSqlite::createSaleTable(); },
         "create sale_cart fail error:file is not a database"},
        {"drop the sale table", false, [] { return ZEZSqlite::deleteSaleTable(); },
         "deleteTable sale_cart fail error:file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes 4096 bytes of 'x' over the whole file, so SQLite can open it but finds
        // no database header.
        fs::create_directories(documents());
        {
            // trunc drops any earlier content, and the inner block closes the stream before the
            // store opens the file.
            std::ofstream out(c.mall ? mallFile() : saleFile(), std::ios::binary | std::ios::trunc);
            out << std::string(4096, 'x');
        }
        log->clear();
        EXPECT_FALSE(c.run());
        // Exactly one line: the failing statement's own, with nothing from opening the file.
        ASSERT_EQ(log->lines().size(), 1u);
        EXPECT_TRUE(log->contains(c.logs)) << log->lines().front();
        EXPECT_EQ(openDescriptors(mallFile()), 0);
        EXPECT_EQ(openDescriptors(saleFile()), 0);
        // The other cart works as ever.
        EXPECT_TRUE(c.mall ? ZEZSqlite::createSaleTable() : ZEZSqlite::createMallTable());
        // Removing the bad file matters for later cases: the sale cases call createMallTable, and
        // that only works because the bad mall file is already gone.
        fs::remove(c.mall ? mallFile() : saleFile());
    }
}

// A file that cannot be opened: statements answer NO, queries nothing, and nothing is logged.
TEST_F(CartStore, FileThatCannotBeOpened) {
    // With a folder at the file's path, opening fails outright. Unlike the not-a-database case,
    // every call answers false or nullopt and nothing is logged.
    fs::create_directories(mallFile());  // a folder where the file should be
    EXPECT_FALSE(ZEZSqlite::createMallDatabase());
    EXPECT_FALSE(ZEZSqlite::createMallTable());
    EXPECT_FALSE(ZEZSqlite::deleteMallTable());
    EXPECT_FALSE(ZEZSqlite::updateMallDataWithSQL("create table t(x)"));
    EXPECT_FALSE(ZEZSqlite::updateMallDataWithSQL_andParams("insert into t values(?)", Json::array({1})));
    EXPECT_EQ(ZEZSqlite::queryMallData(), std::nullopt);
    EXPECT_EQ(ZEZSqlite::queryMallDataWithSaleId(1), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
    // The sale cart does not share the trouble.
    EXPECT_TRUE(ZEZSqlite::createSaleTable());
}

}  // namespace
