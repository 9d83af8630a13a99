// The process's peak resident memory, and the files it has loaded: from
// /proc/self on Linux (peak_memory.cpp), from the system's own counters and
// module list on Windows (peak_memory_windows.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace peak_memory {

// Starts a new peak at what is resident now (Linux: writes 5 to clear_refs).
// False when the system does not allow it: Windows keeps one peak for the
// whole life of the process.
bool reset();

// Whether reset() can work on this kind of system at all.
#ifdef _WIN32
inline constexpr bool resettable = false;
#else
inline constexpr bool resettable = true;
#endif

// The peak since start or the last reset, in KiB (VmHWM; on Windows the peak
// working set); 0 if unknown.
std::size_t kib();

// True when a file whose path holds `part` is loaded into this process
// (mapped, on Windows a loaded module); paths are written with '/'.
bool loaded(std::string_view part);

} // namespace peak_memory
