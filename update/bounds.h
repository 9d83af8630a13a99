// The update check's bounds as the program runs it: what the check may cost
// start-up, whatever the server does. The figures are in update/bounds.cpp,
// part of the program's own check (quorvex_update_check, update/CMakeLists.txt),
// so that changing one recompiles that file alone and relinks only what runs
// the program's check; everything else passes update::Bounds of its own.
#pragma once

#include <chrono>
#include <cstddef>

namespace update {

// The most the check accepts from the server, all packets together. A real
// answer takes a few hundred bytes.
extern const std::size_t byte_budget;

// How long the whole check may hold up start-up, from its start: connect,
// log-in, both statements and the answer.
extern const std::chrono::milliseconds check_deadline;

} // namespace update
