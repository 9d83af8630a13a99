// The update check: one query at start-up asks the update server's table
// for the newest version, its notice line and its download address.
// Qt-free; talks MySQL protocol through the MariaDB Connector/C. This is the
// update library's interface to the rest of the program; its bounds are in
// update/bounds.h, the conversation in update/session.h.
#pragma once

#include "update/answer.h"
#include "update/endpoint.h"
#include "update/gb2312.h"
#include "update/version.h"

namespace update {

// The update server fixed into the program when it was configured
// (QUORVEX_UPDATE_HOST), at the update server's port.
Endpoint fixed_endpoint();

// Connects to the endpoint as the update account, reads every row with
// mark = 1 and keeps the values of the last one. Never fails loudly: any
// failure gives Latest{}, and so does an answer that is not complete within
// check_deadline from the call or that takes more than byte_budget bytes
// (update/bounds.h). Returns by the deadline plus a few milliseconds whatever
// the server does (silent, unreachable, trickling or flooding); the
// connection is closed with the protocol's goodbye before returning.
Latest fetch_latest(const Endpoint& endpoint);

} // namespace update
