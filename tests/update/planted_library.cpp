// A library planted where the program must not load it from: loading it
// creates the file that QUORVEX_PLANTED_MARK names, so a test can tell.
#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void leave_mark() {
    if (const char* mark = std::getenv("QUORVEX_PLANTED_MARK")) {
        if (std::FILE* file = std::fopen(mark, "w"))
            std::fclose(file);
    }
}

} // namespace
