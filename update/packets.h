// The MySQL protocol's packets, as they pass between the client library and
// the update server: each is a 3-byte little-endian body length, a sequence
// number and the body. Works on bytes alone, whatever carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace update {

// The protocol's goodbye (COM_QUIT): a packet of one byte, sequence 0.
inline constexpr std::string_view goodbye_packet{"\x01\x00\x00\x00\x01", 5};

// Finds the packets in a stream that arrives in pieces of any size.
class PacketFramer {
public:
    // Keeps at most `kept_bytes` of each packet's body: as much as its reader
    // needs, so that a huge packet costs no memory.
    explicit PacketFramer(std::size_t kept_bytes = std::numeric_limits<std::size_t>::max())
        : kept_bytes_(kept_bytes) {}

    // Takes bytes from the front of `bytes`, up to the end of the packet
    // under way at most, and returns how many it took. When they end a
    // packet, complete() is true until the next call.
    std::size_t feed(std::string_view bytes);

    // Feeds all of `bytes`, for a reader that only follows where packets end.
    void skip(std::string_view bytes);

    // The last call ended a packet: its sequence number, its length and the
    // first kept_bytes of its body.
    bool complete() const { return complete_; }
    std::uint8_t sequence() const { return sequence_; }
    std::size_t length() const { return length_; }
    std::string_view body() const { return body_; }

    // No packet is under way: the next byte begins a new one.
    bool between_packets() const { return header_bytes_ == 0 && left_ == 0; }

private:
    std::size_t kept_bytes_;
    std::size_t header_bytes_ = 0; // of the packet under way
    std::size_t length_ = 0;
    std::size_t left_ = 0; // of its body
    std::uint8_t sequence_ = 0;
    std::string body_;
    bool complete_ = false;
};

// The capability by which a server offers to take connection attributes:
// the client library would then tell it its process id, version, system and
// platform.
inline constexpr std::uint32_t connect_attributes_capability = std::uint32_t{1} << 20;

// The first packet of a stream whose capabilities a CapabilityFilter edits.
enum class FirstPacket {
    greeting, // the server's, protocol 10: the capabilities it offers
    login,    // the client's answer, protocol 4.1: the capabilities it claims
};

// Passes a stream on, taking `withdrawn` out of the capabilities that its
// first packet names; everything else goes on as it came. Nothing is held
// back but, in a log-in, its first byte until the second has shown what kind
// of log-in it is: a server that sends its greeting a byte at a time still
// reaches the client a byte at a time. A first packet of another shape (an
// error, say) goes on as it is.
class CapabilityFilter {
public:
    CapabilityFilter(FirstPacket first, std::uint32_t withdrawn)
        : first_(first), withdrawn_(withdrawn) {}

    // The bytes that may go on now, in order.
    std::string pass(std::string_view bytes);

private:
    void take(char byte, std::string& out);
    char edited(std::size_t capability_byte, char byte) const;

    FirstPacket first_;
    std::uint32_t withdrawn_;
    std::size_t offset_ = 0; // in the first packet, its header included
    std::size_t length_ = 0; // of the first packet's body
    std::size_t lower_ = 0;  // where the capabilities' bytes are, once known
    std::size_t upper_ = 0;
    bool places_known_ = false;
    bool editing_ = true;
    bool done_ = false;
    std::string held_;
};

// Follows the server's packets until the log-in has succeeded. The server may
// ask the client to switch to another authentication plugin (a packet that
// begins with 0xFE and names the plugin); only `allowed_plugin` is accepted.
class LoginWatch {
public:
    explicit LoginWatch(std::string_view allowed_plugin) : allowed_plugin_(allowed_plugin) {}

    // False once the server has asked for any other plugin; from then on the
    // conversation must end.
    bool feed(std::string_view bytes);

    // The server has accepted the log-in; later packets are not looked at.
    bool logged_in() const { return done_; }

private:
    // Enough for a switch request naming any plugin the client would take.
    static constexpr std::size_t kept_bytes = 512;

    bool acceptable(std::string_view body);

    std::string_view allowed_plugin_;
    PacketFramer framer_{kept_bytes};
    unsigned packets_ = 0;
    bool done_ = false;
};

} // namespace update
