// One conversation with the update server over the MariaDB Connector/C:
// log in, send the two statements, read the answer a row at a time. The
// session makes only the library's calls; every byte between the library
// and the server passes through a relay (update/relay.h), which keeps hold
// of time, volume and the log-in.
#pragma once

#include "update/answer.h"
#include "update/endpoint.h"
#include "update/net.h"

#include <chrono>
#include <cstddef>
#include <functional>

namespace update {

// Called with the private listener's address once it is open, before the
// client library connects to it; for tests that play a stranger there.
using ListenerProbe = std::function<void(const net::ListenerAddress&)>;

// Logs in as the update account, sends the two statements back to back and
// hands the second one's column names and then each row, in the order received, to reader.
// True only when the whole result was read before `deadline` and within
// `budget` bytes from the server; reader may then have seen some rows, which
// the caller must not use. Returns by the deadline plus a few milliseconds
// whatever the server does: each wait of the client library, and each call
// of it while the server keeps sending, is bounded by the deadline; a
// connection that is refused, reset or unreachable ends it as soon as the
// network says so. Before returning, in every outcome, the server is handed
// the protocol's goodbye (without waiting for it to take it) and the
// connection is closed.
//
// Only one connection reaches the server. The client library is loaded only
// once the server has answered on TCP, and it talks to the server through a
// private listener (update/net.h) that no other user can reach and that
// takes no connection but the library's own. The library's log-in tells the
// server nothing about the client: the greeting it sees offers no connection
// attributes.
//
// The login answers mysql_native_password only: a request to switch to any
// other authentication ends the session at once, before the client library
// sees it, and the library loads no plugin file.
bool read_update_table(const Endpoint& endpoint, std::chrono::steady_clock::time_point deadline,
                       std::size_t budget, AnswerReader& reader, const ListenerProbe& probe = {});

} // namespace update
