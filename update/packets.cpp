#include "update/packets.h"

#include <algorithm>
#include <utility>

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

std::string CapabilityFilter::pass(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i < bytes.size() && !done_; ++i)
        take(bytes[i], out);
    out.append(bytes.substr(i));
    return out;
}

// A greeting's body: protocol version 10, the server's version text
// (zero-terminated), a connection id (4 bytes), the scramble's first part (8)
// and a filler byte, then the capabilities' lower two bytes, the character
// set (1), the status (2) and the capabilities' upper two bytes. A log-in's
// body begins with all four bytes of the capabilities, if they include
// CLIENT_PROTOCOL_41 (bit 9, in the second byte); an older client's has two.
void CapabilityFilter::take(char byte, std::string& out) {
    constexpr std::size_t header = 4;
    const std::size_t at = offset_++;
    if (at < 3)
        length_ |= std::size_t{static_cast<unsigned char>(byte)} << (8 * at);
    const bool last = at + 1 >= header + length_ && at >= header - 1;
    if (at >= header && editing_) {
        if (first_ == FirstPacket::greeting) {
            if (at == header && byte != '\x0a') {
                editing_ = false;
            } else if (!places_known_ && at > header && byte == '\0') {
                lower_ = at + 1 + 4 + 8 + 1;
                upper_ = lower_ + 2 + 1 + 2;
                places_known_ = true;
            } else if (places_known_ && (at == lower_ || at == lower_ + 1)) {
                byte = edited(at - lower_, byte);
            } else if (places_known_ && (at == upper_ || at == upper_ + 1)) {
                byte = edited(2 + at - upper_, byte);
            }
        } else if (at == header) {
            held_ = byte; // its kind shows in the next byte
            byte = '\0';
        } else if (at == header + 1) {
            constexpr unsigned char protocol_41 = 0x02;
            editing_ = (static_cast<unsigned char>(byte) & protocol_41) != 0;
            if (editing_) {
                held_[0] = edited(0, held_[0]);
                byte = edited(1, byte);
            }
            out += held_;
            held_.clear();
        } else if (at < header + 4) {
            byte = edited(at - header, byte);
        }
    }
    if (at != header || first_ != FirstPacket::login || !editing_)
        out += byte;
    if (last) {
        out += held_; // a log-in of one byte
        held_.clear();
        done_ = true;
    }
}

char CapabilityFilter::edited(std::size_t capability_byte, char byte) const {
    const auto mask = static_cast<unsigned char>(withdrawn_ >> (8 * capability_byte));
    return static_cast<char>(static_cast<unsigned char>(byte) & static_cast<unsigned char>(~mask));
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
