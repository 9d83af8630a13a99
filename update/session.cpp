#include "update/session.h"

#include "update/client_api.h"
#include "update/client_library.h"
#include "update/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

namespace update {

namespace {

using Clock = std::chrono::steady_clock;

// Each single wait of the client library (connect, read, write), in seconds.
constexpr unsigned io_timeout_seconds = 3;
// Once the session has failed every wait is answered "timed out" at once and
// the library fails the call at its next wait. This bounds how often that is
// repeated before the call is given up as stuck.
constexpr int max_forced_timeouts = 64;
// What is taken from the server in one go. The library consumes it and waits
// for more, which hands control back to the session.
constexpr std::size_t chunk_bytes = 16 * 1024;
// The library's requests waiting for the server to take them.
constexpr std::size_t max_pending_to_server = 64 * 1024;
// Where the library finds the session's private listener.
constexpr const char* listener_host = "127.0.0.1";
// A path under which no file can exist: the library looks for plugins there.
constexpr const char* no_plugin_directory = "/dev/null";
// The protocol's goodbye (COM_QUIT): a packet of one byte, sequence 0.
constexpr std::string_view goodbye_packet{"\x01\x00\x00\x00\x01", 5};

// Follows the library's packets to the server, so that the session's own
// goodbye is only ever put between two of them.
class PacketEnds {
public:
    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            if (left_ > 0) {
                const std::size_t n = std::min(left_, bytes.size());
                left_ -= n;
                bytes.remove_prefix(n);
                continue;
            }
            length_ |= std::size_t{static_cast<unsigned char>(bytes.front())}
                       << (8 * header_bytes_);
            bytes.remove_prefix(1);
            if (++header_bytes_ == 4) {
                left_ = length_ & 0xFFFFFF; // the fourth byte is the sequence number
                length_ = 0;
                header_bytes_ = 0;
            }
        }
    }
    bool between_packets() const { return header_bytes_ == 0 && left_ == 0; }

private:
    std::size_t header_bytes_ = 0;
    std::size_t length_ = 0;
    std::size_t left_ = 0;
};

// Watches the server's packets until the login has succeeded. The server may
// ask the client to switch to another authentication plugin (a packet that
// begins with 0xFE and names the plugin); only the one plugin is accepted.
class LoginWatch {
public:
    // False once the server has asked for anything else.
    bool feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (done_)
                return true;
            if (header_.size() < 4) {
                header_.push_back(c);
                if (header_.size() == 4) {
                    left_ = static_cast<unsigned char>(header_[0]) |
                            static_cast<unsigned char>(header_[1]) << 8 |
                            static_cast<unsigned char>(header_[2]) << 16;
                    body_.clear();
                    if (left_ == 0 && !end_of_packet())
                        return false;
                }
                continue;
            }
            if (body_.size() < kept_bytes)
                body_.push_back(c);
            if (--left_ == 0 && !end_of_packet())
                return false;
        }
        return true;
    }

private:
    // Enough for a switch request naming any plugin the client would take.
    static constexpr std::size_t kept_bytes = 512;

    bool end_of_packet() {
        header_.clear();
        const bool greeting = packets_++ == 0;
        if (greeting || body_.empty())
            return true;
        switch (static_cast<unsigned char>(body_[0])) {
        case 0x00: // logged in
            done_ = true;
            return true;
        case 0xFE: { // switch to the plugin named next, zero-terminated
            const std::size_t end = body_.find('\0', 1);
            return end != std::string::npos &&
                   std::string_view(body_).substr(1, end - 1) == server::auth_plugin;
        }
        default:
            return true;
        }
    }

    std::string header_;
    std::string body_;
    std::size_t left_ = 0;
    unsigned packets_ = 0;
    bool done_ = false;
};

// The connection, driven through the library's non-blocking interface. The
// session makes the TCP connection to the server itself; only once the
// server has answered is the client library loaded, and it then talks to a
// private listener of the session's on 127.0.0.1. The session holds both
// connections and moves bytes between them only while it waits for the
// library. So the server sees one connection, and no call of the library
// can run past the deadline or read more than the session passed on.
class Session {
public:
    Session(Clock::time_point deadline, std::size_t budget, const ListenerProbe& probe)
        : deadline_(deadline), budget_left_(budget), probe_(probe) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { close(); }

    bool connect(const Endpoint& endpoint) {
        // Without a usable client module the server is not even connected to.
        if (client_module_path().empty() || !connect_to_server(endpoint))
            return false;
        api_ = client_api();
        if (api_ == nullptr || !open_listener())
            return false;
        if (probe_)
            probe_(listener_port_);
        mysql_ = api_->init(nullptr);
        if (mysql_ == nullptr || !configure())
            return false;
        const std::string user(server::user);
        const std::string password(server::password);
        const std::string database(server::database);
        MYSQL* connected = nullptr;
        const int status = api_->real_connect_start(
            &connected, mysql_, listener_host, user.c_str(), password.c_str(), database.c_str(),
            listener_port_, /*unix_socket=*/nullptr, /*client_flag=*/0);
        // A call that ends without waiting has failed: it cannot have met
        // the server's greeting, which only the session passes on.
        library_fd_ = status == 0 ? -1 : api_->get_socket(mysql_);
        if (library_fd_ < 0) {
            cut();
            if (status == 0)
                return false;
        }
        drive(status,
              [&](int events) { return api_->real_connect_cont(&connected, mysql_, events); });
        return connected != nullptr && !failed_;
    }

    // Sends both statements back to back, so that the server answers them in
    // one round trip, then reads the first one's outcome, which is not
    // examined. The second one's result is left for read_rows. False once the
    // session has failed.
    bool ask(std::string_view first, std::string_view second) {
        for (const std::string_view statement : {first, second}) {
            if (failed_)
                return false;
            int ignored = 0;
            const int status =
                api_->send_query_start(&ignored, mysql_, statement.data(), statement.size());
            drive(status,
                  [&](int events) { return api_->send_query_cont(&ignored, mysql_, events); });
        }
        if (failed_)
            return false;
        my_bool ignored = 0;
        const int status = api_->read_query_result_start(&ignored, mysql_);
        drive(status,
              [&](int events) { return api_->read_query_result_cont(&ignored, mysql_, events); });
        return !failed_;
    }

    // The result of the second statement, one row at a time; true once every
    // row has been read in time.
    bool read_rows(AnswerReader& reader) {
        if (failed_)
            return false;
        my_bool error = 0;
        const int status = api_->read_query_result_start(&error, mysql_);
        drive(status,
              [&](int events) { return api_->read_query_result_cont(&error, mysql_, events); });
        if (failed_ || error != 0)
            return false;
        // Only a new command clears the connection's error, so a failed SET
        // NAMES, answered after the SELECT went out, leaves its error here.
        const unsigned earlier_error = api_->error_number(mysql_);
        MYSQL_RES* result = api_->use_result(mysql_);
        if (result == nullptr)
            return false;
        const unsigned count = api_->num_fields(result);
        const MYSQL_FIELD* fields = api_->fetch_fields(result);
        bool complete = fields != nullptr;
        if (complete) {
            std::vector<std::string_view> names;
            for (unsigned i = 0; i < count; ++i)
                names.emplace_back(fields[i].name, fields[i].name_length);
            reader.columns(names);
        }
        std::vector<Value> values(count);
        while (complete) {
            MYSQL_ROW row = nullptr;
            const int status = api_->fetch_row_start(&row, result);
            drive(status, [&](int events) { return api_->fetch_row_cont(&row, result, events); });
            if (failed_ || row == nullptr) {
                // The end of the rows, unless the library has met a
                // failure since.
                complete = !failed_ && api_->error_number(mysql_) == earlier_error;
                break;
            }
            const unsigned long* lengths = api_->fetch_lengths(result);
            if (lengths == nullptr) {
                complete = false;
                break;
            }
            for (unsigned i = 0; i < count; ++i) {
                values[i] = row[i] == nullptr ? Value() : Value(std::in_place, row[i], lengths[i]);
            }
            reader.row(values);
        }
        // Rows left unread are read and dropped here, under the same bounds.
        if (!stuck_) {
            const int status = api_->free_result_start(result);
            drive(status, [&](int events) { return api_->free_result_cont(result, events); });
        }
        if (stuck_)
            api_->free_result(result); // the connection is cut: nothing left to read
        return complete && !failed_ && Clock::now() < deadline_;
    }

    // Says goodbye to the server without waiting for anything and lets go of
    // the connection.
    void close() {
        cut();
        if (mysql_ != nullptr) {
            // The library's connection now leads nowhere: its own goodbye
            // fails at once instead of waiting, even when a call is still
            // suspended inside it.
            api_->close(mysql_);
            mysql_ = nullptr;
        }
    }

private:
    bool configure() {
        const unsigned timeout = io_timeout_seconds;
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        const unsigned no_local_files = 0;
        const std::size_t max_packet = budget_left_;
        const std::string allowed(server::auth_plugin);
        // mysql_init reads no option files (that needs MYSQL_READ_DEFAULT_*),
        // and connecting with an explicit host, port, user and password takes
        // nothing from the environment. Neither TLS nor compression is asked
        // for. The server may not read local files through LOAD DATA LOCAL.
        // Plugins are looked for where none can be, never in a directory the
        // environment names.
        return api_->options(mysql_, MYSQL_OPT_NONBLOCK, nullptr) == 0 &&
               api_->options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_READ_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &timeout) == 0 &&
               api_->options(mysql_, MYSQL_OPT_PROTOCOL, &protocol) == 0 &&
               api_->options(mysql_, MYSQL_OPT_LOCAL_INFILE, &no_local_files) == 0 &&
               api_->options(mysql_, MYSQL_OPT_MAX_ALLOWED_PACKET, &max_packet) == 0 &&
               api_->options(mysql_, MYSQL_PLUGIN_DIR, no_plugin_directory) == 0 &&
               api_->options(mysql_, MARIADB_OPT_RESTRICTED_AUTH, allowed.c_str()) == 0;
    }

    // Connects to the server, without waiting past the deadline; true once
    // the server has answered. A refusal, reset or unreachable host ends it
    // as soon as the network says so.
    bool connect_to_server(const Endpoint& endpoint) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(endpoint.port));
        if (endpoint.port > 0xFFFF ||
            ::inet_pton(AF_INET, endpoint.host.c_str(), &address.sin_addr) != 1)
            return false;
        net_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (net_fd_ < 0)
            return false;
        // The session sends whole requests at a time, so none of them should
        // wait for the server's acknowledgement.
        no_delay(net_fd_);
        if (::connect(net_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS)
            return false;
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd pfd{net_fd_, POLLOUT, 0};
            const int ready =
                ::poll(&pfd, 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0)
                break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(net_fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
        net_connected_ = true;
        return true;
    }

    // The private listener the library connects to: 127.0.0.1, a port the
    // system picks.
    bool open_listener() {
        listener_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener_fd_ < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0 ||
            ::listen(listener_fd_, 4) != 0 ||
            ::getsockname(listener_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        listener_port_ = ntohs(address.sin_port);
        return true;
    }

    // Takes the library's connection off the private listener, and only that:
    // a peer whose address and port are not those of the library's own socket
    // is refused with a reset. Then the listener is closed.
    void accept_library() {
        sockaddr_in own{};
        socklen_t own_length = sizeof own;
        if (::getsockname(library_fd_, reinterpret_cast<sockaddr*>(&own), &own_length) != 0 ||
            own_length != sizeof own || own.sin_family != AF_INET) {
            cut();
            return;
        }
        for (;;) {
            sockaddr_in peer{};
            socklen_t peer_length = sizeof peer;
            const int fd = ::accept4(listener_fd_, reinterpret_cast<sockaddr*>(&peer), &peer_length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return; // no one (else) yet
            if (peer_length == sizeof peer && peer.sin_family == AF_INET &&
                peer.sin_port == own.sin_port && peer.sin_addr.s_addr == own.sin_addr.s_addr) {
                relay_fd_ = fd;
                no_delay(relay_fd_);
                close_fd(listener_fd_);
                return;
            }
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
    }

    static void no_delay(int fd) {
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }

    // Runs a started non-blocking call to its end. `resume` continues the call
    // with the events that occurred and returns what it waits for next (0: done).
    template <typename Resume> void drive(int status, Resume&& resume) {
        int forced = 0;
        while (status != 0) {
            const int events = wait(status);
            if (failed_ && ++forced > max_forced_timeouts) {
                stuck_ = true;
                return;
            }
            status = resume(events);
        }
    }

    // Moves bytes between the library and the server until the library can
    // go on with what it waits for (status), its own time-out passes, or the
    // session fails; says what happened.
    int wait(int status) {
        const bool library_timeout = (status & MYSQL_WAIT_TIMEOUT) != 0;
        const auto library_until =
            Clock::now() +
            std::chrono::milliseconds(library_timeout ? api_->get_timeout_value_ms(mysql_) : 0);
        for (;;) {
            if (!failed_ && Clock::now() >= deadline_)
                cut();
            if (failed_)
                return MYSQL_WAIT_TIMEOUT;
            if (relay_fd_ < 0)
                accept_library();
            exchange();
            if (failed_)
                continue;

            pollfd fds[4]{};
            fds[0].fd = library_fd_;
            if (status & MYSQL_WAIT_READ)
                fds[0].events |= POLLIN;
            if (status & MYSQL_WAIT_WRITE)
                fds[0].events |= POLLOUT;
            if (status & MYSQL_WAIT_EXCEPT)
                fds[0].events |= POLLPRI;
            fds[1].fd = net_fd_;
            if (!to_server_.empty())
                fds[1].events |= POLLOUT;
            if (!server_done_ && to_client_.empty())
                fds[1].events |= POLLIN;
            fds[2].fd = relay_fd_;
            fds[2].events = POLLIN;
            if (!to_client_.empty())
                fds[2].events |= POLLOUT;
            fds[3].fd = relay_fd_ < 0 ? listener_fd_ : -1;
            fds[3].events = POLLIN;

            const auto now = Clock::now();
            if (library_timeout && now >= library_until)
                return MYSQL_WAIT_TIMEOUT;
            const auto until = library_timeout ? std::min(deadline_, library_until) : deadline_;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            const int ready =
                ::poll(fds, 4, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
            if (ready < 0 && errno != EINTR) {
                cut(); // cannot wait: give up as at the deadline
                continue;
            }
            const short library = fds[0].revents;
            int events = 0;
            if (library & POLLIN)
                events |= MYSQL_WAIT_READ;
            if (library & POLLOUT)
                events |= MYSQL_WAIT_WRITE;
            if (library & POLLPRI)
                events |= MYSQL_WAIT_EXCEPT;
            if (library & (POLLERR | POLLHUP | POLLNVAL))
                events |= status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
            if (events != 0)
                return events;
        }
    }

    // Whatever can move now without waiting.
    void exchange() {
        char buffer[chunk_bytes];
        // The library's requests, on to the server.
        while (relay_fd_ >= 0 && to_server_.size() < max_pending_to_server) {
            const ssize_t got = ::recv(relay_fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            if (!server_done_)
                pass_to_server(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        if (server_done_)
            return flush_to_client();
        if (!to_server_.empty()) {
            const ssize_t sent =
                ::send(net_fd_, to_server_.data(), to_server_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
                to_server_.erase(0, static_cast<std::size_t>(sent));
            else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                server_gone();
        }
        // The server's answer, a chunk at a time, on to the library.
        if (to_client_.empty() && !server_done_) {
            const ssize_t got = ::recv(net_fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                const auto size = static_cast<std::size_t>(got);
                if (size > budget_left_ || !login_.feed(std::string_view(buffer, size))) {
                    cut();
                    return;
                }
                budget_left_ -= size;
                to_client_.assign(buffer, size);
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                server_gone();
            }
        }
        flush_to_client();
    }

    // The server's bytes reach the library once its connection is accepted.
    void flush_to_client() {
        if (relay_fd_ < 0)
            return;
        if (!to_client_.empty()) {
            const ssize_t sent = ::send(relay_fd_, to_client_.data(), to_client_.size(),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
                to_client_.erase(0, static_cast<std::size_t>(sent));
        }
        if (server_done_ && to_client_.empty() && !relay_shut_) {
            // The library reads the end of the connection after the last byte.
            ::shutdown(relay_fd_, SHUT_WR);
            relay_shut_ = true;
        }
    }

    // The end of the server's side, however it came (closed, reset, refused
    // or unreachable), reaches the library at once, after what the server
    // sent before it: the library never waits out its own time-out for it.
    void server_gone() {
        server_done_ = true;
        close_fd(net_fd_);
        to_server_.clear();
        flush_to_client();
    }

    // Ends the conversation: the server gets the protocol's goodbye, the
    // library finds its connection closed, and nothing more is taken from
    // the server.
    void cut() {
        failed_ = true;
        say_goodbye();
        close_fd(listener_fd_);
        close_fd(relay_fd_);
        close_fd(net_fd_);
        to_client_.clear();
        to_server_.clear();
    }

    // Hands the server COM_QUIT, after whatever the library has asked for, in
    // one write that does not wait: what does not fit into the socket now is
    // dropped. Only between two of the library's packets, since the server
    // would otherwise read the goodbye as part of one.
    void say_goodbye() {
        if (net_fd_ < 0 || !net_connected_ || server_done_)
            return;
        char buffer[chunk_bytes];
        while (relay_fd_ >= 0 && to_server_.size() < max_pending_to_server) {
            const ssize_t got = ::recv(relay_fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0)
                break;
            pass_to_server(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        if (!to_server_packets_.between_packets())
            return;
        to_server_ += goodbye_packet;
        ::send(net_fd_, to_server_.data(), to_server_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        to_server_.clear();
    }

    void pass_to_server(std::string_view bytes) {
        to_server_packets_.feed(bytes);
        to_server_.append(bytes);
    }

    static void close_fd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    const ClientApi* api_ = nullptr;
    MYSQL* mysql_ = nullptr;
    Clock::time_point deadline_;
    std::size_t budget_left_; // bytes the server may still send
    const ListenerProbe& probe_;
    LoginWatch login_;
    PacketEnds to_server_packets_;
    int listener_fd_ = -1; // the private listener, until the library's connection is taken
    unsigned listener_port_ = 0;
    int library_fd_ = -1; // the library's own socket
    int relay_fd_ = -1;   // the session's end of the library's connection
    int net_fd_ = -1;     // the TCP connection to the server
    bool net_connected_ = false;
    bool server_done_ = false; // the server closed or failed its side
    bool relay_shut_ = false;
    std::string to_client_;
    std::string to_server_;
    bool failed_ = false; // past the deadline, over budget, a refused login, or cut off
    bool stuck_ = false;  // a call did not finish even when told it timed out
};

} // namespace

bool read_update_table(const Endpoint& endpoint, Clock::time_point deadline, std::size_t budget,
                       AnswerReader& reader, const ListenerProbe& probe) {
    Session session(deadline, budget, probe);
    // Every way out closes the session, which says goodbye to the server.
    return session.connect(endpoint) && session.ask(server::set_names, server::select_latest) &&
           session.read_rows(reader);
}

} // namespace update
