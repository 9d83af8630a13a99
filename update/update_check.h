// The update check: one query at start-up asks the update server's table
// for the newest version, its notice line and its download address.
// Qt-free; talks MySQL protocol through the MariaDB Connector/C. This is the
// update library's interface to the rest of the program; the program's
// bounds are in update/bounds.h, the conversation in update/session.h.
#pragma once

#include "update/answer.h"
#include "update/endpoint.h"
#include "update/gb2312.h"
#include "update/version.h"

#include <chrono>
#include <cstddef>

namespace update {

// What one check may cost, whatever the server does.
struct Bounds {
    // From the call: connect, log-in, both statements and the answer.
    std::chrono::milliseconds deadline{};
    // The most taken from the server, all packets together.
    std::size_t byte_budget = 0;
};

// Connects to the endpoint as the update account, reads every row with
// mark = 1 and keeps the values of the last one. Never fails loudly: any
// failure gives Latest{}, and so does an answer that is not complete within
// bounds.deadline from the call or that takes more than bounds.byte_budget
// bytes. Returns by the deadline plus a few milliseconds whatever the server
// does (silent, unreachable, trickling or flooding); the connection is closed
// with the protocol's goodbye before returning.
Latest fetch_latest(const Endpoint& endpoint, const Bounds& bounds);

// The program's own check, linked only by what runs it (quorvex_update_check):
// the update server fixed into the program when it was configured
// (QUORVEX_UPDATE_HOST), at the update server's port; the program's bounds,
// update::check_deadline and update::byte_budget (update/bounds.h); and the
// check against an endpoint within them.
Endpoint fixed_endpoint();
Bounds program_bounds();
Latest fetch_latest(const Endpoint& endpoint);

} // namespace update
