/*
 * Plays the server side of the MySQL client/server protocol on a local socket, far enough to
 * answer a client's update query. Listener owns the listening socket, and Connection wraps one
 * accepted socket: received bytes collect in pending_, and framer_ splits them into packets. The
 * wire functions build packets, each a 3-byte little-endian body length and a sequence byte
 * followed by the body. answer_up_to_rows runs the handshake through the result header and returns
 * the next sequence number, which flood_rows and send_big_note then continue. ScriptedServer runs
 * one script against the first client on a background thread and shares a stopping_ flag with it.
 */
#include "tests/support/loopback.h"

#include "tests/support/loopback_socket.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace loopback {

namespace wire {
// Declared here because length_encoded, in the anonymous namespace, uses it before its definition
// in wire.
std::string length_prefix(std::size_t size);
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `wait` for `socket` to be readable (or writable); false when
// nothing came.
bool wait_for(Socket socket, bool write, std::chrono::milliseconds wait) {
    // A single watch. A failed socket also counts as ready, so the caller goes on to the send or
    // receive call that reports the error.
    update::net::Watch watch;
    watch.socket = socket;
    watch.read = !write;
    watch.write = write;
    return update::net::poll({&watch, 1}, wait) &&
           (watch.readable || watch.writable || watch.failed);
}

// Rounds up and clamps at zero, so 0.4 ms left gives a 1 ms wait and a passed deadline gives a
// poll that does not wait.
std::chrono::milliseconds milliseconds_until(Clock::time_point until) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()),
                    std::chrono::milliseconds(0));
}

std::string length_encoded(std::string_view text) {
    return wire::length_prefix(text.size()) + std::string(text);
}

} // namespace

// Binding to port 0 lets the system choose a port, which is read back before the socket is closed.
unsigned unused_port() {
    unsigned port = 0;
    Socket socket = sys::bound_socket(0, port);
    update::net::close(socket);
    return port;
}

bool connection_pending_within(unsigned port, std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    // Checks every 5 ms until a connection to `port` is pending or the wait is over.
    while (!sys::connection_pending_to(port)) {
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Listener::Listener(int backlog, unsigned port) {
    // port_ receives the port actually bound, which matters when `port` is 0.
    socket_ = sys::bound_socket(port, port_);
    if (!sys::listen(socket_, backlog)) {
        // A constructor that throws runs no destructor, so the socket is closed here.
        update::net::close(socket_);
        throw std::runtime_error("loopback: cannot listen");
    }
}

Listener::~Listener() {
    update::net::close(filler_);
    update::net::close(socket_);
}

Socket Listener::accept(std::chrono::milliseconds wait) {
    // Waits until the listening socket is readable, meaning a connection is pending, so accept
    // does not block; gives no_socket on timeout.
    if (!wait_for(socket_, false, wait))
        return update::net::no_socket;
    return sys::accept(socket_);
}

void Listener::fill_backlog() {
    unsigned filler_port = 0;
    // Connects a socket of its own to the listener and never accepts it, so it takes a backlog
    // slot until the destructor closes filler_.
    filler_ = sys::bound_socket(0, filler_port);
    if (!sys::connect(filler_, port_))
        throw std::runtime_error("loopback: cannot fill the backlog");
}

Connection::~Connection() {
    update::net::close(socket_);
}

// The socket may not block (an accepted one does on Windows when its
// listener does not): a full send buffer is waited out.
bool Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const long sent = update::net::send(socket_, bytes);
        if (sent == update::net::would_block) {
            // The result of the wait is ignored: the loop tries the send again either way.
            wait_for(socket_, true, std::chrono::milliseconds(1000));
            continue;
        }
        // Zero, or any error other than would_block, ends the send as failed.
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool Connection::send_repeated(char byte, std::size_t count) {
    // One 64 KiB block is sent over and over. For example, 16,000,000 bytes is 244 full blocks and
    // then 9,216 bytes.
    const std::string block(64 * 1024, byte);
    while (count > 0) {
        const std::size_t n = std::min(count, block.size());
        if (!send(std::string_view(block).substr(0, n)))
            return false;
        count -= n;
    }
    return true;
}

// Reads until `wanted` bytes are buffered, the peer closes, or `until` passes. Once closed_ is set
// it stays set, and later calls return at once with whatever is buffered.
bool Connection::fill(std::size_t wanted, Clock::time_point until) {
    while (pending_.size() < wanted && !closed_) {
        if (!wait_for(socket_, false, milliseconds_until(until)))
            return false;
        char buffer[4096];
        const long got = update::net::receive(socket_, buffer, sizeof buffer);
        if (got == update::net::would_block)
            continue;
        // A receive of zero (orderly close) or an error marks the connection closed.
        if (got <= 0)
            closed_ = true;
        else
            pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return pending_.size() >= wanted;
}

std::optional<std::string> Connection::read_packet(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    for (;;) {
        // feed returns how many bytes it used, and they are erased from pending_. When no packet
        // is complete, at least one more byte is read, all within the one deadline.
        pending_.erase(0, framer_.feed(pending_));
        if (framer_.complete())
            return std::string(framer_.body());
        if (!fill(1, until))
            return std::nullopt;
    }
}

bool Connection::goodbye_within(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    // An expired deadline gives a negative wait, which fill clamps to zero.
    while (const auto body =
               read_packet(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()))) {
        // A body of the single byte 0x01 is the protocol's quit command.
        if (*body == "\x01")
            return true;
    }
    return false;
}

bool Connection::closed_within(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (!closed_ && Clock::now() < until) {
        // Incoming bytes are discarded: only the closing matters here.
        pending_.clear();
        fill(1, until);
    }
    return closed_;
}

namespace wire {

// Writes a length-encoded integer: below 251 one byte, below 65,536 0xFC and two little-endian
// bytes, otherwise 0xFD and three. For example, 300 gives FC 2C 01, and 16,000,000 still fits in
// three bytes.
std::string length_prefix(std::size_t size) {
    std::string out;
    if (size < 251) {
        out += static_cast<char>(size);
    } else if (size < (1u << 16)) {
        out += '\xFC';
        out += static_cast<char>(size & 0xFF);
        out += static_cast<char>((size >> 8) & 0xFF);
    } else {
        out += '\xFD';
        out += static_cast<char>(size & 0xFF);
        out += static_cast<char>((size >> 8) & 0xFF);
        out += static_cast<char>((size >> 16) & 0xFF);
    }
    return out;
}

std::string packet(std::uint8_t sequence, std::string_view body) {
    std::string out;
    out += static_cast<char>(body.size() & 0xFF);
    out += static_cast<char>((body.size() >> 8) & 0xFF);
    out += static_cast<char>((body.size() >> 16) & 0xFF);
    out += static_cast<char>(sequence);
    return out + std::string(body);
}

// The first byte is protocol version 10. The two scramble parts together make 20 bytes, and the
// length byte 0x15 counts the terminator as well.
std::string greeting() {
    std::string body;
    body += '\x0a';
    body += std::string("5.5.5-10.11.0-MariaDB") + '\0';
    body += std::string("\x01\x00\x00\x00", 4); // connection id
    body += "abcdefgh";                         // scramble, first part
    body += '\0';                               // filler
    body += "\xFF\xF7";                         // capabilities, low
    body += '\x21';                             // character set
    body += std::string("\x02\x00", 2);         // status
    body += "\xFF\x81";                         // capabilities, high
    body += '\x15';                             // scramble length
    body += std::string(10, '\0');              // reserved
    body += std::string("ijklmnopqrst") + '\0'; // scramble, second part
    body += std::string("mysql_native_password") + '\0';
    return packet(0, body);
}

std::string ok(std::uint8_t sequence) {
    // An OK packet: header 0x00, then zero affected rows, zero insert id, status 0x0002 and zero
    // warnings.
    return packet(sequence, std::string("\x00\x00\x00\x02\x00\x00\x00", 7));
}

std::string eof(std::uint8_t sequence) {
    // An EOF packet: 0xFE, zero warnings, status 0x0002.
    return packet(sequence, std::string("\xFE\x00\x00\x02\x00", 5));
}

std::string auth_switch(std::uint8_t sequence, std::string_view plugin) {
    // Piece by piece: GCC 12 at -O3 takes `"..." + std::string` for an
    // overlapping copy (-Wrestrict, a false alarm; app/design/check.cpp).
    std::string body = "\xFE";
    // The plugin name and the 20-byte scramble are each NUL-terminated, so an empty name gives FE
    // 00 at the start.
    body += plugin;
    body += '\0';
    body += "abcdefghijklmnopqrst";
    body += '\0';
    return packet(sequence, body);
}

std::string column(std::uint8_t sequence, std::string_view name) {
    // Catalog, schema, table, original table, name and original name, each length-encoded.
    std::string body = length_encoded("def") + length_encoded("corvalin_1") +
                       length_encoded("calcvideo") + length_encoded("calcvideo") +
                       length_encoded(name) + length_encoded(name);
    // The length of the fixed block that follows: 2 + 4 + 1 + 5 = 12 bytes.
    body += '\x0c';
    body += std::string("\x1c\x00", 2);             // character set: gb2312
    body += std::string("\xFF\xFF\xFF\x00", 4);     // column length
    body += '\xFD';                                 // VARCHAR
    body += std::string("\x00\x00\x00\x00\x00", 5); // flags, decimals, filler
    return packet(sequence, body);
}

std::string result_header(const std::vector<std::string>& columns) {
    // Sequence 1 follows the client's query, which is sequence 0.
    std::uint8_t sequence = 1;
    std::string header =
        wire::packet(sequence++, std::string(1, static_cast<char>(columns.size())));
    for (const auto& name : columns)
        header += wire::column(sequence++, name);
    // With five columns, the count is packet 1, the columns are packets 2 to 6, and this EOF is
    // packet 7.
    return header + wire::eof(sequence);
}

std::string query(std::string_view statement) {
    // 0x03 is the query command.
    return '\x03' + std::string(statement);
}

std::string error(std::uint8_t sequence, std::uint16_t code, std::string_view message) {
    // An error packet: 0xFF, the code low byte first, then '#' and the SQL state.
    std::string body = "\xFF";
    body += static_cast<char>(code & 0xFF);
    body += static_cast<char>(code >> 8);
    body += "#28000";
    return packet(sequence, body + std::string(message));
}

std::string row(std::uint8_t sequence, const std::vector<std::optional<std::string>>& values) {
    std::string body;
    for (const auto& value : values)
        body += value ? length_encoded(*value) : std::string("\xFB");
    return packet(sequence, body);
}

} // namespace wire

ScriptedServer::ScriptedServer(Script script) {
    thread_ = std::thread([this, script = std::move(script)] {
        Socket socket = update::net::no_socket;
        // Accepts in 20 ms slices so that a stop request is seen without a client.
        while (!stopping_ && socket == update::net::no_socket)
            socket = listener_.accept(std::chrono::milliseconds(20));
        if (socket != update::net::no_socket) {
            Connection connection(socket);
            script(connection, stopping_);
        }
        // Set even when no client came, so finished_within also reports a script that never ran.
        finished_ = true;
    });
}

ScriptedServer::~ScriptedServer() {
    // The script gets stopping_ and must return for the join to finish.
    stopping_ = true;
    thread_.join();
}

bool ScriptedServer::finished_within(std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    // Polls every 10 ms.
    while (!finished_ && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return finished_;
}

std::optional<std::uint8_t> answer_up_to_rows(Connection& connection,
                                              const std::vector<std::string>& columns,
                                              std::string* login) {
    using namespace std::chrono_literals;
    // The greeting is sequence 0, the client's login is 1 and the OK is 2. Each new command then
    // starts again at 0, so its OK is 1.
    if (!connection.send(wire::greeting()))
        return std::nullopt;
    const std::optional<std::string> response = connection.read_packet(3s);
    if (!response || !connection.send(wire::ok(2)))
        return std::nullopt;
    if (login != nullptr)
        *login = *response;
    if (!connection.read_packet(3s) || !connection.send(wire::ok(1))) // SET NAMES
        return std::nullopt;
    if (!connection.read_packet(3s) || // the SELECT
        !connection.send(wire::result_header(columns)))
        return std::nullopt;
    // Rows follow the EOF of the result header. With five columns that EOF is 7, so 8 is returned.
    return static_cast<std::uint8_t>(columns.size() + 3);
}

const std::vector<std::string>& update_columns() {
    static const std::vector<std::string> columns = {"id", "mark", "ver", "note", "upaddress"};
    return columns;
}

std::size_t flood_rows(Connection& connection, std::uint8_t sequence,
                       const std::atomic<bool>& stopping, std::chrono::microseconds pause,
                       Clock::time_point quiet_from, Clock::time_point late_from,
                       Clock::time_point until) {
    // Early rows claim version 1.00 and late rows 9.99. Only the late rows are counted.
    const std::vector<std::optional<std::string>> early = {"1", "1", "1.00", "note",
                                                           "http://example.com/"};
    const std::vector<std::optional<std::string>> late = {"1", "1", "9.99", "note",
                                                          "http://example.com/"};
    constexpr std::size_t kBatch = 64;
    std::string batch;
    // The batch is built once with sequence 0. Every row in it has the same length, so row i's
    // sequence byte sits at i * row_size + 3, just after its length.
    for (std::size_t i = 0; i < kBatch; ++i)
        batch += wire::row(0, early);
    const std::size_t row_size = batch.size() / kBatch;
    std::size_t late_sent = 0;
    // Time decides what is sent. Before quiet_from, batches of 64 early rows. Until late_from,
    // nothing. After that, one late row per pass. At `until`, or when stopping, the EOF.
    for (;;) {
        const auto now = Clock::now();
        if (stopping || now >= until)
            break;
        if (now >= late_from) {
            if (!connection.send(wire::row(sequence++, late)))
                return late_sent; // the client went away
            ++late_sent;
        } else if (now >= quiet_from) {
            std::this_thread::sleep_until(late_from);
            continue;
        } else {
            for (std::size_t i = 0; i < kBatch; ++i)
                batch[i * row_size + 3] = static_cast<char>(sequence++);
            if (!connection.send(batch))
                return late_sent;
        }
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    // The EOF goes out even after a stop request, and its result is ignored.
    connection.send(wire::eof(sequence));
    return late_sent;
}

void send_big_note(Connection& connection, std::uint8_t sequence, std::size_t note_bytes,
                   int rows) {
    const std::string before_note = std::string("\x01"
                                                "1\x01"
                                                "1\x04"
                                                "9.99") +
                                    wire::length_prefix(note_bytes);
    const std::string after_note = wire::length_prefix(9) + "http://x/";
    // For a 16,000,000-byte note: 9 + 4 prefix bytes before it and 10 after it give 16,000,023,
    // which is below the 3-byte limit of 16,777,215.
    const std::size_t size = before_note.size() + note_bytes + after_note.size();
    for (int i = 0; i < rows; ++i) {
        const std::string header{
            static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
            static_cast<char>((size >> 16) & 0xFF), static_cast<char>(sequence++)};
        if (!connection.send(header + before_note) || !connection.send_repeated('x', note_bytes) ||
            !connection.send(after_note))
            return;
    }
    // Sent only when every row went out, because a failed send returns early.
    connection.send(wire::eof(sequence));
}

} // namespace loopback
