// The part of the MariaDB Connector/C that the session uses, handed over by
// the client module (client_module.cpp). The program does not link the
// library: the module, which does, is loaded only once the update server has
// answered (client_library.h), so a start-up without a server never pays for
// the library and its TLS stack.
#pragma once

#include <mysql.h>

#include <cstddef>

namespace update {

struct ClientApi {
    // sizeof(ClientApi) as the module was built: a module of another build
    // with another table is not used.
    std::size_t size;
    decltype(&mysql_init) init;
    decltype(&mysql_options) options;
    decltype(&mysql_real_connect_start) real_connect_start;
    decltype(&mysql_real_connect_cont) real_connect_cont;
    decltype(&mysql_send_query_start) send_query_start;
    decltype(&mysql_send_query_cont) send_query_cont;
    decltype(&mysql_read_query_result_start) read_query_result_start;
    decltype(&mysql_read_query_result_cont) read_query_result_cont;
    decltype(&mysql_errno) error_number;
    decltype(&mysql_use_result) use_result;
    decltype(&mysql_num_fields) num_fields;
    decltype(&mysql_fetch_fields) fetch_fields;
    decltype(&mysql_fetch_row_start) fetch_row_start;
    decltype(&mysql_fetch_row_cont) fetch_row_cont;
    decltype(&mysql_fetch_lengths) fetch_lengths;
    decltype(&mysql_free_result_start) free_result_start;
    decltype(&mysql_free_result_cont) free_result_cont;
    decltype(&mysql_free_result) free_result;
    decltype(&mysql_close) close;
    decltype(&mysql_get_socket) get_socket;
    decltype(&mysql_get_timeout_value_ms) get_timeout_value_ms;
};

// The name under which the module exports its table.
inline constexpr const char* client_api_symbol = "quorvex_client_api";

} // namespace update

// The module exports its table and nothing else: on Windows by dllexport (a
// DLL that marks one symbol so exports no other), elsewhere by visibility.
#ifdef _WIN32
#define QUORVEX_CLIENT_API_EXPORT __declspec(dllexport)
#else
#define QUORVEX_CLIENT_API_EXPORT [[gnu::visibility("default")]]
#endif

extern "C" {
QUORVEX_CLIENT_API_EXPORT extern const update::ClientApi quorvex_client_api;
}
