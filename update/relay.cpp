#include "update/relay.h"

#include <algorithm>
#include <array>

namespace update {

namespace {

// What is taken from the server in one go. The library consumes it and waits
// for more, which hands control back to the relay.
constexpr std::size_t chunk_bytes = 16 * 1024;
// The library's requests waiting for the server to take them.
constexpr std::size_t max_pending_to_server = 64 * 1024;

std::chrono::milliseconds until(Relay::Clock::time_point then) {
    return std::chrono::ceil<std::chrono::milliseconds>(then - Relay::Clock::now());
}

} // namespace

bool Relay::connect(const Endpoint& server) {
    server_ = net::start_connect(server);
    if (server_ == net::no_socket)
        return false;
    for (;;) {
        const auto left = until(deadline_);
        if (left.count() <= 0)
            return false;
        std::array<net::Watch, 1> watch{};
        watch[0].socket = server_;
        watch[0].write = true;
        if (!net::poll(watch, left))
            return false;
        if (watch[0].writable || watch[0].failed)
            break;
    }
    server_connected_ = net::connected(server_);
    return server_connected_;
}

int Relay::wait(const Wait& wait) {
    const auto library_until = Clock::now() + wait.timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (!failed_ && (Clock::now() >= deadline_ || wait.library == net::no_socket))
            cut();
        if (failed_)
            return timed_out;
        if (client_ == net::no_socket)
            accept_library(wait.library);
        exchange();
        if (failed_)
            continue;

        std::array<net::Watch, 4> watches{};
        net::Watch& library = watches[0];
        library.socket = wait.library;
        library.read = wait.read;
        library.write = wait.write;
        library.urgent = wait.urgent;
        watches[1].socket = server_;
        watches[1].write = !to_server_.empty();
        watches[1].read = !server_done_ && to_client_.empty();
        watches[2].socket = client_;
        watches[2].read = true;
        watches[2].write = !to_client_.empty();
        watches[3].socket = client_ == net::no_socket ? listener_.socket() : net::no_socket;
        watches[3].read = true;

        const auto now = Clock::now();
        if (wait.timeout && now >= library_until)
            return timed_out;
        if (!net::poll(watches,
                       until(wait.timeout ? std::min(deadline_, library_until) : deadline_))) {
            cut(); // cannot wait: give up as at the deadline
            continue;
        }
        int events = 0;
        if (library.readable || (library.failed && wait.read))
            events |= readable;
        if (library.writable || (library.failed && wait.write))
            events |= writable;
        if (library.urgent_ready || (library.failed && wait.urgent))
            events |= urgent;
        if (events != 0)
            return events;
    }
}

// Takes the library's connection off the private listener, and only that.
void Relay::accept_library(net::Socket library) {
    if (!listener_.accept_from(library, client_))
        cut();
}

// Whatever can move now without waiting.
void Relay::exchange() {
    read_from_library(!server_done_);
    if (server_done_)
        return flush_to_client();
    if (!to_server_.empty()) {
        const long sent = net::send(server_, to_server_);
        if (sent > 0)
            to_server_.erase(0, static_cast<std::size_t>(sent));
        else if (sent == net::broken)
            server_gone();
    }
    if (to_client_.empty() && !server_done_)
        take_from_server();
    flush_to_client();
}

// The server's answer, a chunk at a time, within the budget and the log-in's
// rules; the library gets it only once it has taken the chunk before.
void Relay::take_from_server() {
    std::array<char, chunk_bytes> buffer{};
    const long got = net::receive(server_, buffer.data(), buffer.size());
    if (got == net::would_block)
        return;
    if (got <= 0)
        return server_gone();
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (bytes.size() > budget_left_ || !login_.feed(bytes))
        return cut();
    budget_left_ -= bytes.size();
    to_client_ = greeting_.pass(bytes);
}

// The library's requests, up to what may wait for the server; dropped
// unless `keep`.
void Relay::read_from_library(bool keep) {
    std::array<char, chunk_bytes> buffer{};
    while (client_ != net::no_socket && to_server_.size() < max_pending_to_server) {
        const long got = net::receive(client_, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        if (!keep)
            continue;
        const std::string bytes =
            login_claims_.pass(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        to_server_packets_.skip(bytes);
        to_server_.append(bytes);
    }
}

// The server's bytes reach the library once its connection is accepted.
void Relay::flush_to_client() {
    if (client_ == net::no_socket)
        return;
    if (!to_client_.empty()) {
        const long sent = net::send(client_, to_client_);
        if (sent > 0)
            to_client_.erase(0, static_cast<std::size_t>(sent));
    }
    if (server_done_ && to_client_.empty() && !client_shut_) {
        // The library reads the end of the connection after the last byte.
        net::shutdown_sending(client_);
        client_shut_ = true;
    }
}

// The end of the server's side, however it came (closed, reset, refused or
// unreachable), reaches the library at once, after what the server sent
// before it: the library never waits out its own time-out for it.
void Relay::server_gone() {
    server_done_ = true;
    net::close(server_);
    to_server_.clear();
    flush_to_client();
}

void Relay::cut() {
    failed_ = true;
    say_goodbye();
    net::close(client_);
    net::close(server_);
    to_client_.clear();
    to_server_.clear();
    listener_.close();
}

// Hands the server COM_QUIT, after whatever the library has asked for, in one
// write that does not wait: what does not fit into the socket now is
// dropped. Only between two of the library's packets, since the server
// would otherwise read the goodbye as part of one.
void Relay::say_goodbye() {
    if (server_ == net::no_socket || !server_connected_ || server_done_)
        return;
    read_from_library(true);
    if (!to_server_packets_.between_packets())
        return;
    to_server_ += goodbye_packet;
    net::send(server_, to_server_);
    to_server_.clear();
}

} // namespace update
