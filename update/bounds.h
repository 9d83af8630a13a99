// The update check's bounds: what it may cost start-up, whatever the server
// does. Kept apart from the check's interface so that changing a figure
// rebuilds only the check and the tests that pin it.
#pragma once

#include <chrono>
#include <cstddef>

namespace update {

// The most the check accepts from the server, all packets together. A real
// answer takes a few hundred bytes.
inline constexpr std::size_t byte_budget = std::size_t{1} << 20;

// How long the whole check may hold up start-up, from its start: connect,
// log-in, both statements and the answer.
inline constexpr std::chrono::milliseconds check_deadline{5000};

} // namespace update
