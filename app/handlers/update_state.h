// Program-wide values: the program's own version and the two texts the
// update check read (UTF-8).
#pragma once

#include <string>

namespace quorvex {

struct ProgramValues {
    double version = 0.0;
    std::string notice_text;
    std::string update_address;
};
ProgramValues& program_values();

} // namespace quorvex
