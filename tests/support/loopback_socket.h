// The few socket calls of the tests' loopback servers that the update check
// has no use for, written once for each kind of system
// (loopback_socket_posix.cpp, loopback_socket_windows.cpp). Sending,
// receiving, waiting and closing are the update check's own (update/net.h).
#pragma once

#include "update/net.h"

namespace loopback::sys {

using update::net::Socket;

// A TCP socket bound to 127.0.0.1 at `port` (0: one the system picks), not
// handed down to child processes; its port goes into `bound_port`. Throws
// std::runtime_error when it cannot be made.
Socket bound_socket(unsigned port, unsigned& bound_port);

bool listen(Socket socket, int backlog);

// The connection waiting on `listener`, which sends every packet at once
// (TCP_NODELAY), as a MariaDB server's does; no_socket when none.
Socket accept(Socket listener);

// Connects `socket` to 127.0.0.1 at `port`, waiting until it is made.
bool connect(Socket socket, unsigned port);

// True while a socket of this machine is asking 127.0.0.1 at `port` for a
// connection that has had no answer yet (TCP's SYN-SENT), as the system's
// own table of connections lists it.
bool connection_pending_to(unsigned port);

} // namespace loopback::sys
