// The client module: the one part of the program linked against the MariaDB
// Connector/C (Debian's shared libmariadb3). It only hands the library's
// functions to the session, which loads it with dlopen when it needs them.
#include "update/client_api.h"

const update::ClientApi quorvex_client_api{
    sizeof(update::ClientApi),
    &mysql_init,
    &mysql_options,
    &mysql_real_connect_start,
    &mysql_real_connect_cont,
    &mysql_send_query_start,
    &mysql_send_query_cont,
    &mysql_read_query_result_start,
    &mysql_read_query_result_cont,
    &mysql_errno,
    &mysql_use_result,
    &mysql_num_fields,
    &mysql_fetch_fields,
    &mysql_fetch_row_start,
    &mysql_fetch_row_cont,
    &mysql_fetch_lengths,
    &mysql_free_result_start,
    &mysql_free_result_cont,
    &mysql_free_result,
    &mysql_close,
    &mysql_get_socket,
    &mysql_get_timeout_value_ms,
};
