/*
 * Reads the kernel's per-process records under /proc/self: peak resident memory from status, and
 * loaded files from maps.
 */
#include "tests/support/peak_memory.h"

#include <fstream>
#include <string>

namespace peak_memory {

bool reset() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

std::size_t kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // stoul skips the spaces after the six-character tag and stops at the unit, so "VmHWM:
        // 2048 kB" gives 2048.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6));
    }
    return 0;
}

bool loaded(std::string_view part) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace peak_memory
