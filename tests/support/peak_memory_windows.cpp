// peak_memory.h on Windows: the process's counters and its loaded modules
// (psapi).
#include "tests/support/peak_memory.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace peak_memory {

bool reset() {
    return false;
}

std::size_t kib() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // Bytes to KiB, rounded down.
    return counters.PeakWorkingSetSize / 1024;
}

bool loaded(std::string_view part) {
    std::string wanted(part);
    // Both the wanted part and each module path use '/', so a part written with '/' matches
    // Windows paths.
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    HANDLE process = GetCurrentProcess(); // a pseudo handle, never closed
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    // EnumProcessModules reports in needed the bytes the whole list takes; while that exceeds the
    // buffer, the buffer grows to fit and the call repeats.
    for (;;) {
        const auto bytes = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModules(process, modules.data(), bytes, &needed))
            return false;
        if (needed <= bytes)
            break;
        modules.resize(needed / sizeof(HMODULE));
    }
    // Shrinks to the modules actually returned, so unused slots of the first 256 are not scanned.
    modules.resize(needed / sizeof(HMODULE));
    for (const HMODULE module : modules) {
        char path[MAX_PATH * 2] = {};
        const DWORD length = GetModuleFileNameA(module, path, sizeof path);
        std::string name(path, length);
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace peak_memory
