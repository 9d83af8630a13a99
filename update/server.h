// The update server's facts in one place: where the program looks for it,
// the account it logs in with, the table it reads and the two statements it
// sends. db/update-server.sql creates the same database, table and account.
#pragma once

#include <string_view>

namespace update::server {

inline constexpr unsigned port = 3306;
inline constexpr std::string_view user = "corvalin_1";
inline constexpr std::string_view password = "Xe530468";
inline constexpr std::string_view database = "corvalin_1"; // the same text as the user
inline constexpr std::string_view table = "calcvideo";

// The only authentication the program answers.
inline constexpr std::string_view auth_plugin = "mysql_native_password";

// Sent in this order on the one connection.
inline constexpr std::string_view set_names = "SET NAMES GB2312";
inline constexpr std::string_view select_latest = "SELECT * FROM calcvideo where `mark`=1";

// The columns the program reads; others are ignored.
inline constexpr std::string_view version_column = "ver";
inline constexpr std::string_view note_column = "note";
inline constexpr std::string_view address_column = "upaddress";

} // namespace update::server
