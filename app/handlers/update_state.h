// What the update check works with, program-wide: the program's own version,
// set at start-up and compared with the server's, and the two texts the check
// read (UTF-8), released by the end routine.
#pragma once

#include <string>

namespace quorvex {

struct UpdateState {
    double version = 0.0;
    std::string notice_text;
    std::string update_address;
};
UpdateState& update_state();

} // namespace quorvex
