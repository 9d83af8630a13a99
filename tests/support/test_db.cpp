/*
 * Reaches the tests' MariaDB server through the C client library. Root sessions carry the setup
 * statements: over the Unix socket on Linux, and over TCP with a stored admin password on Windows.
 * Every helper opens a fresh root connection per call, and Connection closes it, so no session
 * outlives a call. Port, socket and password are read from the fixture directory each time.
 * AccountConnection logs in over TCP as the program's account and keeps error numbers instead of
 * throwing.
 */
#include "test_db.h"

#include "update/server.h"

#include <mysql.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#ifndef QUORVEX_TEST_DB_DIR
#error "QUORVEX_TEST_DB_DIR must be defined by the build"
#endif
#ifndef QUORVEX_UPDATE_SERVER_SQL
#error "QUORVEX_UPDATE_SERVER_SQL must be defined by the build"
#endif

namespace testdb {

namespace {

// Builds the message from the fixed prefix and what. When a handle is given, it adds the client's
// last error on that handle; pass nullptr when no handle exists yet.
[[noreturn]] void fail(std::string_view what, MYSQL* mysql) {
    std::string message = "test database: ";
    message += what;
    if (mysql != nullptr) {
        message += ": ";
        message += mysql_error(mysql);
    }
    throw std::runtime_error(message);
}

#ifndef _WIN32
// Prefers the path in the file "socket" of the fixture directory. A missing file or an empty first
// line falls back to "sock" in that directory.
std::string socket_path() {
    std::ifstream in(directory() + "/socket");
    std::string path;
    if (!std::getline(in, path) || path.empty())
        return directory() + "/sock";
    return path;
}
#endif

// Lets unique_ptr call mysql_close, so a connection closes on every exit path, the throws from
// fail() included.
struct Closer {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};
using Connection = std::unique_ptr<MYSQL, Closer>;

#ifdef _WIN32
// Windows reaches no Unix socket: the administrator over TCP, with the
// password the server's start left for the tests' user alone.
Connection connect_root() {
    Connection mysql(mysql_init(nullptr));
    if (!mysql)
        fail("mysql_init failed", nullptr);
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    std::ifstream in(directory() + "/admin-password");
    std::string password;
    if (!std::getline(in, password) || password.empty())
        fail("no admin-password in " + directory() +
                 " (run the tests through ctest, whose fixture update_db starts the server)",
             nullptr);
    if (mysql_real_connect(mysql.get(), "127.0.0.1", "tests_admin", password.c_str(), nullptr,
                           port(), nullptr, CLIENT_MULTI_STATEMENTS) == nullptr)
        fail("cannot log in as tests_admin over TCP", mysql.get());
    return mysql;
}
#else
// A root session over the private socket, UTF-8, several statements a query.
Connection connect_root() {
    Connection mysql(mysql_init(nullptr));
    if (!mysql)
        fail("mysql_init failed", nullptr);
    const unsigned protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_options(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const std::string socket = socket_path();
    // CLIENT_MULTI_STATEMENTS is what lets exec() send a whole SQL file as one query.
    if (mysql_real_connect(mysql.get(), "localhost", "root", nullptr, nullptr, 0, socket.c_str(),
                           CLIENT_MULTI_STATEMENTS) == nullptr) {
        fail("cannot log in as root at " + socket +
                 " (run the tests through ctest, whose fixture update_db starts the server)",
             mysql.get());
    }
    return mysql;
}
#endif

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("test database: cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as a hexadecimal literal, so any byte, quotes and backslashes included, goes in
// unchanged. For example, the bytes 0x41 0xFF give X'41FF', and no value gives NULL.
std::string literal(const Value& value) {
    if (!value)
        return "NULL";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "X'";
    for (const unsigned char c : *value) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 0xF]);
    }
    text.push_back('\'');
    return text;
}

} // namespace

std::string directory() {
    return QUORVEX_TEST_DB_DIR;
}

unsigned port() {
    const std::string path = directory() + "/port";
    std::ifstream in(path);
    unsigned value = 0;
    // Zero, a value above 65535, or text that is not a number all count as no port.
    if (!(in >> value) || value == 0 || value > 65535) {
        throw std::runtime_error(
            "test database: no port in " + path +
            " (run the tests through ctest, whose fixture update_db starts the server)");
    }
    return value;
}

void exec(std::string_view sql) {
    Connection mysql = connect_root();
    if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0)
        fail("statement failed", mysql.get());
    // Each result of a multi-statement query must be read before the connection takes another
    // query. A null result with no fields is a statement without rows, not a failure.
    // mysql_next_result gives 0 for another result, -1 for none, and above 0 when a later
    // statement failed.
    for (;;) {
        MYSQL_RES* result = mysql_store_result(mysql.get());
        if (result != nullptr)
            mysql_free_result(result);
        else if (mysql_field_count(mysql.get()) != 0)
            fail("reading a result failed", mysql.get());
        const int next = mysql_next_result(mysql.get());
        if (next > 0)
            fail("statement failed", mysql.get());
        if (next < 0)
            break;
    }
}

std::vector<std::vector<Value>> query(std::string_view sql) {
    Connection mysql = connect_root();
    if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0)
        fail("query failed", mysql.get());
    // A statement without rows gives no result set, which counts as a failure here.
    MYSQL_RES* result = mysql_store_result(mysql.get());
    if (result == nullptr)
        fail("query gave no result", mysql.get());
    std::vector<std::vector<Value>> rows;
    const unsigned fields = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // Lengths let values hold zero bytes; a null pointer in the row means SQL NULL.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        auto& out = rows.emplace_back();
        for (unsigned i = 0; i < fields; ++i) {
            if (row[i] == nullptr)
                out.emplace_back(std::nullopt);
            else
                out.emplace_back(std::string(row[i], lengths[i]));
        }
    }
    mysql_free_result(result);
    return rows;
}

void restore_standard() {
    // Drops the database first, so the script recreates everything whatever a test changed; both
    // run as one multi-statement query.
    exec("DROP DATABASE IF EXISTS " + std::string(update::server::database) + ";\n" +
         read_file(QUORVEX_UPDATE_SERVER_SQL));
}

void insert_rows(const std::vector<Row>& rows) {
    if (rows.empty())
        return;
    std::ostringstream sql;
    sql << "INSERT INTO " << update::server::database << '.' << update::server::table
        << " (mark, ver, note, upaddress) VALUES ";
    const char* separator = "";
    for (const Row& row : rows) {
        // mark is written as a plain number and the other columns as hex literals: Row{2, "1.0"}
        // gives (2, X'312E30', NULL, NULL).
        sql << separator << '(' << row.mark << ", " << literal(row.ver) << ", " << literal(row.note)
            << ", " << literal(row.upaddress) << ')';
        separator = ", ";
    }
    exec(sql.str());
}

void reset_rows(const std::vector<Row>& rows) {
    restore_standard();
    insert_rows(rows);
}

AccountConnection::AccountConnection() {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql == nullptr)
        fail("mysql_init failed", nullptr);
    // Stored before connecting, so the destructor closes the handle even when login fails.
    mysql_ = mysql;
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const unsigned timeout = 10;
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    const std::string user(update::server::user);
    const std::string password(update::server::password);
    const std::string database(update::server::database);
    // A failed login is kept as its error number instead of throwing, so a test can check a
    // refusal through error().
    if (mysql_real_connect(mysql, "127.0.0.1", user.c_str(), password.c_str(), database.c_str(),
                           port(), nullptr, 0) == nullptr)
        error_ = mysql_errno(mysql);
}

AccountConnection::~AccountConnection() {
    mysql_close(static_cast<MYSQL*>(mysql_));
}

unsigned AccountConnection::run(std::string_view sql) {
    auto* mysql = static_cast<MYSQL*>(mysql_);
    // A connection that never logged in gives its login error for every statement.
    if (error_ != 0)
        return error_;
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        return mysql_errno(mysql);
    // Reads and frees any result so the next statement can run; mysql_errno then tells whether
    // that read failed, and is 0 otherwise.
    if (MYSQL_RES* result = mysql_store_result(mysql))
        mysql_free_result(result);
    return mysql_errno(mysql);
}

} // namespace testdb
