// Where the update table lives.
#pragma once

#include <string>

namespace update {

// A numeric IPv4 address and a TCP port.
struct Endpoint {
    std::string host;
    unsigned port = 3306;
};

} // namespace update
