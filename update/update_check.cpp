/*
 * Runs one update check, taking the reader's latest values only when read_update_table reports the
 * whole answer arrived within bounds; otherwise Latest{}.
 */
#include "update/update_check.h"

#include "update/session.h"

namespace update {

Latest fetch_latest(const Endpoint& endpoint, const Bounds& bounds) {
    AnswerReader reader;
    // The deadline is fixed once from the call's time, so connecting, log-in and reading all share
    // one limit.
    if (!read_update_table(endpoint, std::chrono::steady_clock::now() + bounds.deadline,
                           bounds.byte_budget, reader))
        return {};
    return reader.latest();
}

} // namespace update
