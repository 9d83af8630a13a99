// TCP on 127.0.0.1 for the tests: listeners with a port of their own, a port
// nothing listens on, and a scripted MySQL wire-protocol server that plays a
// hostile update server. Qt-free; every failure to set up throws
// std::runtime_error.
#pragma once

#include "update/net.h"
#include "update/packets.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loopback {

// A socket of the system's, as the update check holds one.
using Socket = update::net::Socket;

// A port on 127.0.0.1 that was free a moment ago: bound, never listened on,
// released.
unsigned unused_port();

// Waits up to `wait` until a socket of this machine is asking 127.0.0.1 at
// `port` for a connection that has had no answer yet; false when none did.
bool connection_pending_within(unsigned port, std::chrono::milliseconds wait);

// A listening socket on 127.0.0.1, port 0 for one the system picks.
class Listener {
public:
    explicit Listener(int backlog = 4, unsigned port = 0);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    unsigned port() const { return port_; }

    // The next connection, or update::net::no_socket (-1) when none came
    // within `wait`.
    Socket accept(std::chrono::milliseconds wait);

    // Fills the accept queue with a connection nobody accepts: with a backlog
    // of 0, further connection requests then get no answer.
    void fill_backlog();

private:
    Socket socket_ = update::net::no_socket;
    Socket filler_ = update::net::no_socket;
    unsigned port_ = 0;
};

// One accepted connection, as the server sees it.
class Connection {
public:
    explicit Connection(Socket socket) : socket_(socket) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends everything; false once the client has gone.
    bool send(std::string_view bytes);

    // Sends `count` copies of `byte` without holding them all in memory.
    bool send_repeated(char byte, std::size_t count);

    // The body of the client's next packet, or nothing when the client closed
    // or sent none within `wait`.
    std::optional<std::string> read_packet(std::chrono::milliseconds wait);

    // True once the client has said goodbye (COM_QUIT) within `wait`; the
    // packets before it are dropped.
    bool goodbye_within(std::chrono::milliseconds wait);

    // True once the client has closed its side within `wait`; what it sends
    // meanwhile is dropped.
    bool closed_within(std::chrono::milliseconds wait);

private:
    bool fill(std::size_t wanted, std::chrono::steady_clock::time_point until);

    Socket socket_;
    std::string pending_;
    update::PacketFramer framer_; // the client's packets, bodies kept whole
    bool closed_ = false;
};

// The wire protocol's pieces, as a server sends them.
namespace wire {
// A packet: 3-byte length, sequence number, body.
std::string packet(std::uint8_t sequence, std::string_view body);
// A protocol-10 greeting offering mysql_native_password (sequence 0).
std::string greeting();
std::string ok(std::uint8_t sequence);
std::string eof(std::uint8_t sequence);
// A request to switch to the plugin, with a 20-byte scramble.
std::string auth_switch(std::uint8_t sequence, std::string_view plugin);
// A column definition of a text column.
std::string column(std::uint8_t sequence, std::string_view name);
// A result set's header: the column count, a definition of each column and
// the end of the definitions, sequence numbers from 1. The result's rows go
// on from sequence number columns.size() + 3.
std::string result_header(const std::vector<std::string>& columns);
// The body of the client's COM_QUERY packet for `statement`.
std::string query(std::string_view statement);
// A server error packet, as for a refused log-in.
std::string error(std::uint8_t sequence, std::uint16_t code, std::string_view message);
// The length prefix of a value of `size` bytes in a row.
std::string length_prefix(std::size_t size);
// A text row; std::nullopt is NULL.
std::string row(std::uint8_t sequence, const std::vector<std::optional<std::string>>& values);
} // namespace wire

// A server on its own thread: accepts one client and runs the script on the
// connection. The destructor asks the script to stop (stopping()) and waits.
class ScriptedServer {
public:
    using Script = std::function<void(Connection&, const std::atomic<bool>& stopping)>;
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    unsigned port() const { return listener_.port(); }

    // True once the script has ended within `wait`.
    bool finished_within(std::chrono::milliseconds wait);

private:
    Listener listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// The log-in and the two statements of the update check, answered as a
// MariaDB server would: greeting, OK for the log-in, OK for SET NAMES, then
// the SELECT is read and its result-set header sent for the given columns.
// Returns the sequence number of the next packet, or nothing when the client
// went away. The client's log-in packet goes into `login`, if given.
std::optional<std::uint8_t> answer_up_to_rows(Connection& connection,
                                              const std::vector<std::string>& columns,
                                              std::string* login = nullptr);

// The update table's columns, as the update server reports them.
const std::vector<std::string>& update_columns();

// After answer_up_to_rows: rows of version 1.00 in batches, `pause` between
// batches (0: as fast as the client takes them), until `quiet_from`; nothing
// from then until `late_from`; from then until `until`, rows of version 9.99
// with the same pause. Ends with the end of the result, or when the client
// goes away or `stopping` is set. Returns how many rows of version 9.99 the
// system took to send.
std::size_t flood_rows(Connection& connection, std::uint8_t sequence,
                       const std::atomic<bool>& stopping, std::chrono::microseconds pause,
                       std::chrono::steady_clock::time_point quiet_from,
                       std::chrono::steady_clock::time_point late_from,
                       std::chrono::steady_clock::time_point until);

// After answer_up_to_rows: one row whose note is `note_bytes` bytes of 'x',
// sent in pieces, then the end of the result.
void send_big_note(Connection& connection, std::uint8_t sequence, std::size_t note_bytes,
                   int rows = 1);

} // namespace loopback
