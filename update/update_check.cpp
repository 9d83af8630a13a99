#include "update/update_check.h"

#include "update/bounds.h"
#include "update/server.h"
#include "update/session.h"

#ifndef QUORVEX_UPDATE_HOST
#error "QUORVEX_UPDATE_HOST must be defined by the build"
#endif

namespace update {

Endpoint fixed_endpoint() {
    return Endpoint{QUORVEX_UPDATE_HOST, server::port};
}

Latest fetch_latest(const Endpoint& endpoint) {
    AnswerReader reader;
    if (!read_update_table(endpoint, std::chrono::steady_clock::now() + check_deadline, byte_budget,
                           reader))
        return {};
    return reader.latest();
}

} // namespace update
