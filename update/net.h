// The sockets of the update check, over the system's own interface, written
// once for each kind of system (net_posix.cpp, net_win.cpp); the relay and the
// session use nothing else of them.
#pragma once

#include "update/endpoint.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace update::net {

// A socket of the system's: a file descriptor, or a Windows SOCKET, which is
// as wide as a pointer. The client library's mysql_get_socket gives the same
// kind.
using Socket = std::intptr_t;
inline constexpr Socket no_socket = -1;

// Makes the system's sockets ready for this process (Winsock, started once
// and left running; nothing to do on a POSIX system). False when they cannot
// be. Every call below that makes a socket does it first.
bool start();

// Begins a TCP connection to the endpoint (a numeric IPv4 address) without
// waiting. The socket does not block and sends each write at once (whole
// requests are written at a time). no_socket when it cannot even begin.
Socket start_connect(const Endpoint& endpoint);

// Whether a connection begun by start_connect, once writable, was made.
bool connected(Socket socket);

// What receive and send did, when they moved no bytes.
inline constexpr long ended = 0;        // receive: the peer closed its side
inline constexpr long would_block = -1; // nothing can move now
inline constexpr long broken = -2;      // reset, refused, unreachable or otherwise failed

// Bytes moved (> 0), or one of the above. Neither waits; send raises no
// signal when the peer has gone.
long receive(Socket socket, char* buffer, std::size_t size);
long send(Socket socket, std::string_view bytes);

// No more bytes go out; the peer reads the end after what was sent.
void shutdown_sending(Socket socket);

// Closes the socket, if any, and forgets it.
void close(Socket& socket);

// One socket to wait on; no_socket is left out.
struct Watch {
    Socket socket = no_socket;
    bool read = false;
    bool write = false;
    bool urgent = false;
    // What happened.
    bool readable = false;
    bool writable = false;
    bool urgent_ready = false;
    bool failed = false; // an error or a hang-up
};

// Waits up to `wait` for any of the watched events. False when waiting itself
// failed; an interrupted wait returns true with nothing ready.
bool poll(std::span<Watch> watches, std::chrono::milliseconds wait);

// Where the client library connects to reach the private listener: a local
// (Unix) socket's path, or else a numeric address and a TCP port.
struct ListenerAddress {
    std::string local_socket;
    std::string host;
    unsigned port = 0;
};

// A listener that only the client library of this process is to reach, for
// exactly one connection. On a POSIX system a local (Unix) socket, in a
// folder of its own that only this user may enter; both are removed as soon
// as the library's connection is taken, and in any case when the listener
// closes. On Windows a TCP port on 127.0.0.1 that no other program may bind,
// closed as soon as the library's connection is taken (net_win.cpp).
class PrivateListener {
public:
    PrivateListener() = default;
    ~PrivateListener() { close(); }
    PrivateListener(const PrivateListener&) = delete;
    PrivateListener& operator=(const PrivateListener&) = delete;

    // Opens it; false when it cannot.
    bool open();
    const ListenerAddress& address() const { return address_; }
    // To wait on while it is open; no_socket once it is closed.
    Socket socket() const { return socket_; }

    // Refuses every connection that is waiting: called just before the
    // library connects, none of them can be its.
    void refuse_waiting();

    // Takes the connection whose other end is `library`, the library's own
    // socket, into `accepted`, and closes the listener. Every other peer is
    // refused. `accepted` stays no_socket while the library's connection has
    // not come. False when the library's socket cannot be told from a
    // stranger's.
    bool accept_from(Socket library, Socket& accepted);

    void close();

private:
    Socket socket_ = no_socket;
    ListenerAddress address_;
    std::string path_;   // the socket's name in the file system, while it has one (POSIX)
    std::string folder_; // its folder, likewise
};

} // namespace update::net
