// The update server's setup script creates what the program looks for.
#include "update/server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#ifndef QUORVEX_UPDATE_SERVER_SQL
#error "QUORVEX_UPDATE_SERVER_SQL must be defined by the build"
#endif

namespace {

using namespace update;

// The script is read as plain text and each expected piece is looked for as an exact substring, so
// a change in spacing, case or line breaks fails the test just as a missing statement would.
TEST(UpdateServerScript, AgreesWithTheProgram) {
    std::ifstream in(QUORVEX_UPDATE_SERVER_SQL);
    // The path goes into the failure message, so an unopened script names the file that was looked
    // for.
    ASSERT_TRUE(in) << QUORVEX_UPDATE_SERVER_SQL;
    // The extra parentheses keep this a variable definition and not a function declaration.
    const std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string database(server::database);
    const std::string table(server::table);
    const std::string user(server::user);
    // Each column entry starts with four spaces and ends with a space, so a name that is only the
    // front of a longer column name does not match.
    for (const std::string& expected : std::initializer_list<std::string>{
             "CREATE DATABASE IF NOT EXISTS " + database + "\n",
             "CREATE TABLE IF NOT EXISTS " + database + "." + table + " (",
             "CREATE USER IF NOT EXISTS '" + user + "'@'%'",
             "IDENTIFIED VIA " + std::string(server::auth_plugin) + " USING PASSWORD('" +
                 std::string(server::password) + "')",
             "GRANT SELECT ON " + database + "." + table + " TO '" + user + "'@'%'",
             std::string("    mark "),
             "    " + std::string(server::version_column) + " ",
             "    " + std::string(server::note_column) + " ",
             "    " + std::string(server::address_column) + " ",
         }) {
        // EXPECT rather than ASSERT lets the loop go on, so a single run lists every missing
        // piece.
        EXPECT_NE(sql.find(expected), std::string::npos) << "missing: " << expected;
    }
}

} // namespace
