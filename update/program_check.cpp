/*
 * Fixes where the update check connects and how far it may go: the host comes from the build, the
 * port from server.h.
 */
#include "update/bounds.h"
#include "update/server.h"
#include "update/update_check.h"

#ifndef QUORVEX_UPDATE_HOST
#error "QUORVEX_UPDATE_HOST must be defined by the build"
#endif

namespace update {

Endpoint fixed_endpoint() {
    return Endpoint{QUORVEX_UPDATE_HOST, server::port};
}

Bounds program_bounds() {
    return Bounds{check_deadline, byte_budget};
}

// Forwards to the two-argument overload with program_bounds(), so a caller gives only the
// endpoint.
Latest fetch_latest(const Endpoint& endpoint) {
    return fetch_latest(endpoint, program_bounds());
}

} // namespace update
