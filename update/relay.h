// The bytes between the client library and the update server. The relay
// makes the TCP connection to the server itself, and the library connects to
// a private listener of the relay's instead; the relay moves bytes between
// the two only while the library waits. So the server sees one connection,
// and the relay keeps hold of time, volume and the log-in: nothing reaches
// the library after the deadline, past the byte budget, or after the server
// asked for another authentication than the one allowed. However it ends,
// the server is handed the protocol's goodbye between two of the library's
// packets.
#pragma once

#include "update/endpoint.h"
#include "update/net.h"
#include "update/packets.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace update {

class Relay {
public:
    using Clock = std::chrono::steady_clock;

    // What the library waits for, in its non-blocking interface.
    struct Wait {
        net::Socket library = net::no_socket; // the library's own socket
        bool read = false;
        bool write = false;
        bool urgent = false;
        std::optional<std::chrono::milliseconds> timeout; // the library's own
    };
    // What wait() found, as bits.
    enum Event : int { readable = 1, writable = 2, urgent = 4, timed_out = 8 };

    Relay(Clock::time_point deadline, std::size_t budget, std::string_view auth_plugin)
        : deadline_(deadline), budget_left_(budget), login_(auth_plugin) {}
    ~Relay() { cut(); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Connects to the server, without waiting past the deadline; true once
    // the server has answered. A refusal, reset or unreachable host ends it
    // as soon as the network says so.
    bool connect(const Endpoint& server);

    // Opens the private listener for the library's connection.
    bool open_listener() { return listener_.open(); }
    const net::ListenerAddress& listener_address() const { return listener_.address(); }
    // Whoever is waiting on the listener before the library connects is no
    // library: refused.
    void refuse_strangers() { listener_.refuse_waiting(); }

    // Moves bytes between the library and the server until the library can
    // go on with what it waits for, its own time-out passes, or the relay
    // fails; says what happened (Event bits). Once the relay has failed,
    // every wait is answered timed_out at once.
    int wait(const Wait& wait);

    // Ends the conversation: the server gets the protocol's goodbye, the
    // library finds its connection closed, and nothing more is taken from
    // the server.
    void cut();

    // Past the deadline, over the budget, a refused log-in, or cut off.
    bool failed() const { return failed_; }
    bool in_time() const { return !failed_ && Clock::now() < deadline_; }

private:
    void accept_library(net::Socket library);
    void exchange();
    void take_from_server();
    void flush_to_client();
    void server_gone();
    void say_goodbye();
    void read_from_library(bool keep);

    Clock::time_point deadline_;
    std::size_t budget_left_; // bytes the server may still send
    LoginWatch login_;
    // The greeting reaches the library without the offer to take connection
    // attributes, and the library's log-in reaches the server without the
    // claim to send them (the library makes it whatever the server offers).
    CapabilityFilter greeting_{FirstPacket::greeting, connect_attributes_capability};
    CapabilityFilter login_claims_{FirstPacket::login, connect_attributes_capability};
    PacketFramer to_server_packets_{0};
    net::PrivateListener listener_;
    net::Socket server_ = net::no_socket;
    net::Socket client_ = net::no_socket; // the relay's end of the library's connection
    bool server_connected_ = false;
    bool server_done_ = false; // the server closed or failed its side
    bool client_shut_ = false;
    std::string to_client_;
    std::string to_server_;
    bool failed_ = false;
};

} // namespace update
