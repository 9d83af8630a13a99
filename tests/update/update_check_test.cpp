// fetch_latest against the tests' own MariaDB server holding the update
// table.
#include "update/update_check.h"

#include "tests/support/loopback.h"
#include "tests/support/print_by_name.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

using testdb::Row;
using update::Latest;
using namespace std::string_literals;

// The version the rows are compared with: the table's edge cases lie around it.
constexpr double kComparedVersion = 1.01;

// 有新版本 in GB2312.
const std::string kNewVersionGb = "\xD3\xD0\xD0\xC2\xB0\xE6\xB1\xBE";

// ----------------------------------------------------- fetch_latest, real server

update::Endpoint test_server() {
    return {"127.0.0.1", testdb::port()};
}

// Every test starts from the standard table and leaves it so.
class UpdateTable : public ::testing::Test {
protected:
    void SetUp() override { testdb::restore_standard(); }
    void TearDown() override { testdb::restore_standard(); }
};

Row row(const char* ver, const char* note = "note", const char* address = "http://example.com/a") {
    return Row{1, ver ? testdb::Value(ver) : std::nullopt,
               note ? testdb::Value(note) : std::nullopt,
               address ? testdb::Value(address) : std::nullopt};
}

struct TableCase {
    const char* name;
    std::vector<Row> rows;
    Latest expected;
    bool newer; // than kComparedVersion
};
class StandardTable : public UpdateTable, public ::testing::WithParamInterface<TableCase> {};

TEST_P(StandardTable, LastMarkedRowWins) {
    const TableCase& c = GetParam();
    testdb::insert_rows(c.rows);
    const Latest latest = update::fetch_latest(test_server());
    EXPECT_DOUBLE_EQ(latest.version, c.expected.version);
    EXPECT_EQ(latest.note, c.expected.note);
    EXPECT_EQ(latest.address, c.expected.address);
    EXPECT_EQ(update::is_newer(kComparedVersion, latest.version), c.newer);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StandardTable,
    ::testing::Values(
        TableCase{"Newer", {row("1.02", "new", "http://x/1")}, {1.02, "new", "http://x/1"}, true},
        TableCase{"Equal", {row("1.01")}, {1.01, "note", "http://example.com/a"}, false},
        TableCase{"JustPastTolerance",
                  {row("1.0100001")},
                  {1.0100001, "note", "http://example.com/a"},
                  true},
        TableCase{"JustInsideTolerance",
                  {row("1.01000009")},
                  {1.01000009, "note", "http://example.com/a"},
                  false},
        TableCase{"Older", {row("0.9")}, {0.9, "note", "http://example.com/a"}, false},
        TableCase{"NewerThenOlder",
                  {row("1.05", "n1", "a1"), row("1.0", "n2", "a2")},
                  {1.0, "n2", "a2"},
                  false},
        TableCase{"OlderThenNewer",
                  {row("1.0", "n1", "a1"), row("1.05", "n2", "a2")},
                  {1.05, "n2", "a2"},
                  true},
        TableCase{"VersionWithTrailingText",
                  {row(" 1.2beta")},
                  {1.2, "note", "http://example.com/a"},
                  true},
        TableCase{"VersionNotANumber", {row("beta")}, {0.0, "note", "http://example.com/a"}, false},
        // A NULL in the last row wins over an earlier row's value.
        TableCase{"NullVersionLast",
                  {row("1.05"), row(nullptr)},
                  {0.0, "note", "http://example.com/a"},
                  false},
        TableCase{"NullNote", {row("1.02", nullptr)}, {1.02, "", "http://example.com/a"}, true},
        TableCase{"NullAddress", {row("1.02", "note", nullptr)}, {1.02, "note", ""}, true},
        TableCase{"NulByteEndsNote", {Row{1, "1.02", "ab\0cd"s, "x"}}, {1.02, "ab", "x"}, true},
        TableCase{"UnmarkedRowsIgnored",
                  {row("0.5", "kept", "k"), Row{0, "9.9", "no", "no"}, Row{2, "9.9", "no", "no"}},
                  {0.5, "kept", "k"},
                  false},
        TableCase{"NoMarkedRow", {Row{0, "9.9", "no", "no"}}, {}, false},
        TableCase{"Empty", {}, {}, false}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Tables that differ from the standard one, or an account that does not work.
struct VariantCase {
    const char* name;
    const char* sql; // run in corvalin_1 after the standard table is restored
    Latest expected;
};
class ChangedTable : public UpdateTable, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(ChangedTable, ReadsWhatIsThere) {
    const VariantCase& c = GetParam();
    testdb::exec("USE corvalin_1;\n"s + c.sql);
    const Latest latest = update::fetch_latest(test_server());
    EXPECT_DOUBLE_EQ(latest.version, c.expected.version);
    EXPECT_EQ(latest.note, c.expected.note);
    EXPECT_EQ(latest.address, c.expected.address);
}

constexpr const char* kNewerRow =
    "INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, '1.02', 'note', 'addr');";

INSTANTIATE_TEST_SUITE_P(
    Variants, ChangedTable,
    ::testing::Values(
        VariantCase{"NoVerColumn",
                    "ALTER TABLE calcvideo DROP COLUMN ver;"
                    "INSERT INTO calcvideo (mark, note, upaddress) VALUES (1, 'note', 'addr');",
                    {0.0, "note", "addr"}},
        VariantCase{"NoNoteColumn",
                    "ALTER TABLE calcvideo DROP COLUMN note;"
                    "INSERT INTO calcvideo (mark, ver, upaddress) VALUES (1, '1.02', 'addr');",
                    {1.02, "", "addr"}},
        VariantCase{"NoAddressColumn",
                    "ALTER TABLE calcvideo DROP COLUMN upaddress;"
                    "INSERT INTO calcvideo (mark, ver, note) VALUES (1, '1.02', 'note');",
                    {1.02, "note", ""}},
        // Column names are matched byte for byte, case included.
        VariantCase{"UpperCaseVer",
                    "ALTER TABLE calcvideo CHANGE ver VER VARCHAR(32);"
                    "INSERT INTO calcvideo (mark, VER, note, upaddress) VALUES (1, '1.02', 'note', "
                    "'addr');",
                    {0.0, "note", "addr"}},
        VariantCase{
            "NumericVerColumn",
            "ALTER TABLE calcvideo MODIFY ver DECIMAL(6,4);"
            "INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, 1.02, 'note', 'addr');",
            {1.02, "note", "addr"}},
        VariantCase{"NoMarkColumn",
                    "ALTER TABLE calcvideo DROP COLUMN mark;"
                    "INSERT INTO calcvideo (ver, note, upaddress) VALUES ('1.02', 'note', 'addr');",
                    {}},
        VariantCase{"NoTable", "DROP TABLE calcvideo;", {}},
        VariantCase{
            "WrongPassword",
            "INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, '1.02', 'note', 'addr');"
            "ALTER USER 'corvalin_1'@'%' IDENTIFIED BY 'not-the-password';"
            "ALTER USER 'corvalin_1'@'localhost' IDENTIFIED BY 'not-the-password';",
            {}},
        VariantCase{
            "NoSelectRight",
            "INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, '1.02', 'note', 'addr');"
            "REVOKE SELECT ON corvalin_1.calcvideo FROM 'corvalin_1'@'%';"
            "REVOKE SELECT ON corvalin_1.calcvideo FROM 'corvalin_1'@'localhost';",
            {}},
        // Bytes that are no GB2312, in a binary column the server passes on as they are.
        VariantCase{"InvalidGb2312InBinaryColumn",
                    "ALTER TABLE calcvideo MODIFY note VARBINARY(255);"
                    "INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, '1.02', "
                    "X'FF80D3', 'addr');",
                    {1.02, "\xFF\x80\xD3", "addr"}}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateTable, Gb2312NoteArrivesAsGb2312AndDecodes) {
    // Stored from UTF-8 texts; the server hands them out in GB2312.
    testdb::exec("INSERT INTO corvalin_1.calcvideo (mark, ver, note, upaddress) "
                 "VALUES (1, '1.02', '有新版本（点击下载）', 'http://example.com/下载')");
    const Latest latest = update::fetch_latest(test_server());
    EXPECT_EQ(latest.note.substr(0, kNewVersionGb.size()), kNewVersionGb);
    EXPECT_EQ(update::gb2312_to_utf8(latest.note), "有新版本（点击下载）");
    EXPECT_EQ(update::gb2312_to_utf8(latest.address), "http://example.com/下载");
}

// The server's answer counts against the check's byte budget: half a
// megabyte of note is read whole, a note past the budget gives nothing.
TEST_F(UpdateTable, NoteUpToTheByteBudget) {
    testdb::exec("USE corvalin_1;"
                 "ALTER TABLE calcvideo MODIFY note MEDIUMTEXT;"
                 "INSERT INTO calcvideo (mark, ver, note, upaddress) "
                 "VALUES (1, '1.02', CONCAT(REPEAT('有', 262143), 'end'), 'addr')");
    const Latest latest = update::fetch_latest(test_server());
    EXPECT_DOUBLE_EQ(latest.version, 1.02);
    ASSERT_EQ(latest.note.size(), 262143u * 2 + 3);
    EXPECT_EQ(latest.note.substr(0, 2), "\xD3\xD0");
    EXPECT_EQ(latest.note.substr(latest.note.size() - 3), "end");
    EXPECT_EQ(latest.address, "addr");

    testdb::exec("UPDATE corvalin_1.calcvideo SET note = REPEAT('有', 524288)");
    EXPECT_EQ(update::fetch_latest(test_server()), Latest{});
}

TEST_F(UpdateTable, TenThousandMarkedRows) {
    testdb::exec("USE corvalin_1;" // seq_1_to_10000 lives in the current database
                 "INSERT INTO calcvideo (mark, ver, note, upaddress) "
                 "SELECT 1, CONCAT('1.', seq), CONCAT('note ', seq), CONCAT('addr ', seq) FROM "
                 "seq_1_to_10000");
    const Latest latest = update::fetch_latest(test_server());
    EXPECT_DOUBLE_EQ(latest.version, 1.1); // "1.10000"
    EXPECT_EQ(latest.note, "note 10000");
    EXPECT_EQ(latest.address, "addr 10000");
}

std::string aborted_clients() {
    return testdb::query("SHOW GLOBAL STATUS LIKE 'Aborted_clients'").at(0).at(1).value();
}

// The check closes its connection with the protocol's goodbye: the server
// counts no aborted client (and logs no "Aborted connection" warning).
TEST_F(UpdateTable, ConnectionIsClosedWithAGoodbye) {
    testdb::reset_rows({row("1.02")});
    const std::string aborted_before = aborted_clients();
    ASSERT_DOUBLE_EQ(update::fetch_latest(test_server()).version, 1.02);
    // The server notices the end a moment later; a connection kept open
    // would stay listed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string count;
    do {
        count =
            *testdb::query(
                 "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'corvalin_1'")
                 .at(0)
                 .at(0);
        if (count == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    EXPECT_EQ(count, "0");
    EXPECT_EQ(aborted_clients(), aborted_before);
}

long connections() {
    return std::stol(testdb::query("SHOW GLOBAL STATUS LIKE 'Connections'").at(0).at(1).value());
}

// The check opens one connection to the server, however the client library
// is brought in. Each testdb::query counts one more: its own.
TEST_F(UpdateTable, OneConnectionReachesTheServer) {
    testdb::reset_rows({row("1.02")});
    const long before = connections();
    ASSERT_DOUBLE_EQ(update::fetch_latest(test_server()).version, 1.02);
    EXPECT_EQ(connections() - before, 2);
}

TEST(FetchLatest, NothingListeningOnThePort) {
    EXPECT_EQ(update::fetch_latest({"127.0.0.1", loopback::unused_port()}), Latest{});
}

// ------------------------------------------- the account's server-side limits

// The account's password is in every copy of the program, so anyone may hold
// it. Its limits (db/update-server.sql) keep one holder from taking the
// server from everyone else.
constexpr int kAccountConnections = 20;
constexpr unsigned kUserLimitReached = 1226; // ER_USER_LIMIT_REACHED
constexpr unsigned kStatementTimeout = 1969; // ER_STATEMENT_TIMEOUT
constexpr unsigned kServerGone = 2006;       // CR_SERVER_GONE_ERROR
constexpr unsigned kLostConnection = 2013;   // CR_SERVER_LOST

// Twenty connections at a time, and not one more; the program's check gets
// its row while the others hold all but one, and the administrator logs in
// whatever the account holds.
TEST_F(UpdateTable, AccountHoldsAtMostTwentyConnections) {
    testdb::reset_rows({row("1.02")});
    std::vector<std::unique_ptr<testdb::AccountConnection>> held;
    for (int i = 0; i + 1 < kAccountConnections; ++i) {
        held.push_back(std::make_unique<testdb::AccountConnection>());
        ASSERT_EQ(held.back()->error(), 0U) << "connection " << i + 1;
    }
    EXPECT_DOUBLE_EQ(update::fetch_latest(test_server()).version, 1.02)
        << "the check did not get its row with " << held.size() << " connections held";

    held.push_back(std::make_unique<testdb::AccountConnection>());
    ASSERT_EQ(held.back()->error(), 0U) << "connection " << held.size();
    testdb::AccountConnection one_too_many;
    EXPECT_EQ(one_too_many.error(), kUserLimitReached);
    EXPECT_NO_THROW(testdb::exec("SELECT 1")); // the administrator is not locked out

    // The limit is on connections held, not on connections made: once one
    // is let go, the next check gets its row again.
    held.pop_back();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    double version = 0.0;
    while ((version = update::fetch_latest(test_server()).version) == 0.0 &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_DOUBLE_EQ(version, 1.02);
}

// A long statement of the account is stopped by the server after 1 s.
TEST_F(UpdateTable, AccountsLongStatementsAreStopped) {
    testdb::AccountConnection connection;
    ASSERT_EQ(connection.error(), 0U);
    EXPECT_EQ(connection.run("SELECT SLEEP(20)"), kStatementTimeout);
    EXPECT_EQ(connection.run("SELECT 1"), 0U); // the connection itself lives on
}

// A release goes through even while a holder of the account keeps the row
// locked in an open transaction: the release of README's server set-up
// locks the account, ends its connections, updates and unlocks.
TEST_F(UpdateTable, ReleaseGoesThroughAHeldLock) {
    testdb::reset_rows({row("1.02")});
    testdb::AccountConnection holder;
    ASSERT_EQ(holder.error(), 0U);
    ASSERT_EQ(holder.run("SET SESSION max_statement_time = 0"), 0U);
    ASSERT_EQ(holder.run("START TRANSACTION"), 0U);
    ASSERT_EQ(holder.run("SELECT id FROM calcvideo FOR UPDATE"), 0U);
    // A plain update waits for the lock, here for at most 1 s, and fails.
    EXPECT_ANY_THROW(testdb::exec("SET SESSION innodb_lock_wait_timeout = 1;"
                                  "UPDATE corvalin_1.calcvideo SET ver = '1.03'"));
    EXPECT_NO_THROW(testdb::exec("SET SESSION innodb_lock_wait_timeout = 5;"
                                 "ALTER USER 'corvalin_1'@'%', 'corvalin_1'@'localhost' "
                                 "ACCOUNT LOCK;"
                                 "KILL USER corvalin_1;"
                                 "UPDATE corvalin_1.calcvideo SET ver = '1.03';"
                                 "ALTER USER 'corvalin_1'@'%', 'corvalin_1'@'localhost' "
                                 "ACCOUNT UNLOCK"));
    const unsigned ended = holder.run("SELECT 1");
    EXPECT_TRUE(ended == kServerGone || ended == kLostConnection) << ended;
    EXPECT_DOUBLE_EQ(update::fetch_latest(test_server()).version, 1.03);
}

} // namespace
