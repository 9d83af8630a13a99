// The first-paint hooks' last step, and the whole of empty_program: writes
// "painted" on standard output, which startup_bench waits for, and ends the
// process on the spot (no destructors, no exit handlers, no DLL or library
// clean-up), so that nothing after the first frame is measured.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bench {

[[noreturn]] inline void report_painted() {
    static const char line[] = "painted\n";
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0); // not reached
#else
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, line, sizeof line - 1);
    _exit(0);
#endif
}

} // namespace bench
