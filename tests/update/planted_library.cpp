// A library planted where the program must not load it from: loading it
// creates the file that QUORVEX_PLANTED_MARK names, so a test can tell.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void leave_mark() {
    if (const char* mark = std::getenv("QUORVEX_PLANTED_MARK")) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace
