// The process's peak resident memory, from /proc/self (Linux).
#pragma once

#include <cstddef>

namespace peak_memory {

// Starts a new peak at what is resident now (writes 5 to clear_refs).
// False when the system does not allow it.
bool reset();

// The peak since start or the last reset, in KiB (VmHWM); 0 if unknown.
std::size_t kib();

} // namespace peak_memory
