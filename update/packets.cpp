#include "update/packets.h"

#include <algorithm>

namespace update {

std::size_t PacketFramer::feed(std::string_view bytes) {
    if (complete_) {
        complete_ = false;
        body_.clear();
    }
    std::size_t taken = 0;
    while (taken < bytes.size() && header_bytes_ < 4) {
        const auto byte = static_cast<unsigned char>(bytes[taken++]);
        if (header_bytes_ == 0)
            length_ = 0;
        if (header_bytes_ < 3)
            length_ |= std::size_t{byte} << (8 * header_bytes_);
        else
            sequence_ = byte;
        if (++header_bytes_ == 4)
            left_ = length_;
    }
    if (header_bytes_ < 4)
        return taken;
    const std::size_t n = std::min(left_, bytes.size() - taken);
    if (body_.size() < kept_bytes_)
        body_.append(bytes.substr(taken, std::min(n, kept_bytes_ - body_.size())));
    taken += n;
    left_ -= n;
    if (left_ == 0) {
        complete_ = true;
        header_bytes_ = 0;
    }
    return taken;
}

void PacketFramer::skip(std::string_view bytes) {
    while (!bytes.empty())
        bytes.remove_prefix(feed(bytes));
}

bool LoginWatch::feed(std::string_view bytes) {
    while (!bytes.empty() && !done_) {
        bytes.remove_prefix(framer_.feed(bytes));
        if (framer_.complete() && !acceptable(framer_.body()))
            return false;
    }
    return true;
}

bool LoginWatch::acceptable(std::string_view body) {
    const bool greeting = packets_++ == 0;
    if (greeting || body.empty())
        return true;
    switch (static_cast<unsigned char>(body[0])) {
    case 0x00: // logged in
        done_ = true;
        return true;
    case 0xFE: { // switch to the plugin named next, zero-terminated
        const std::size_t end = body.find('\0', 1);
        return end != std::string_view::npos && body.substr(1, end - 1) == allowed_plugin_;
    }
    default:
        return true;
    }
}

} // namespace update
