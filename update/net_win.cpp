// The sockets of the update check on Windows (update/net.h), over Winsock 2.
#include "update/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace update::net {

namespace {

SOCKET handle(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// A TCP socket that does not block and is not handed down to child processes.
Socket new_tcp_socket() {
    if (!start())
        return no_socket;
    const SOCKET socket =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return no_socket;
    u_long yes = 1;
    if (ioctlsocket(socket, static_cast<long>(FIONBIO), &yes) != 0) {
        closesocket(socket);
        return no_socket;
    }
    return static_cast<Socket>(socket);
}

void no_delay(Socket socket) {
    const BOOL yes = TRUE;
    setsockopt(handle(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

bool interrupted_or_busy() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

int byte_count(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// Both ends of a TCP connection on this machine, as the system names them.
bool own_address(SOCKET socket, sockaddr_in& address) {
    int length = sizeof address;
    return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           length == sizeof address && address.sin_family == AF_INET;
}

bool peer_address(SOCKET socket, sockaddr_in& address) {
    int length = sizeof address;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           length == sizeof address && address.sin_family == AF_INET;
}

bool same(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

} // namespace

// Winsock is started once for the process and left running: the client
// library starts it for itself as well.
bool start() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

Socket start_connect(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(endpoint.port));
    if (endpoint.port > 0xFFFF || inet_pton(AF_INET, endpoint.host.c_str(), &address.sin_addr) != 1)
        return no_socket;
    Socket socket = new_tcp_socket();
    if (socket == no_socket)
        return no_socket;
    no_delay(socket);
    if (connect(handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        close(socket);
    return socket;
}

bool connected(Socket socket) {
    int error = 0;
    int length = sizeof error;
    return getsockopt(handle(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                      &length) == 0 &&
           error == 0;
}

long receive(Socket socket, char* buffer, std::size_t size) {
    const int got = recv(handle(socket), buffer, byte_count(size), 0);
    if (got >= 0)
        return got;
    return interrupted_or_busy() ? would_block : broken;
}

long send(Socket socket, std::string_view bytes) {
    // Windows raises no signal for a peer that has gone.
    const int sent = ::send(handle(socket), bytes.data(), byte_count(bytes.size()), 0);
    if (sent > 0)
        return sent;
    return sent < 0 && !interrupted_or_busy() ? broken : would_block;
}

void shutdown_sending(Socket socket) {
    shutdown(handle(socket), SD_SEND);
}

void close(Socket& socket) {
    if (socket != no_socket)
        closesocket(handle(socket));
    socket = no_socket;
}

bool poll(std::span<Watch> watches, std::chrono::milliseconds wait) {
    // WSAPoll takes no socket it should leave out: only the watched ones go
    // in, and `index` leads back to them.
    std::vector<WSAPOLLFD> fds;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < watches.size(); ++i) {
        Watch& w = watches[i];
        w.readable = w.writable = w.urgent_ready = w.failed = false;
        if (w.socket == no_socket)
            continue;
        // Winsock refuses POLLPRI: urgent data counts as readable (POLLRDBAND).
        const short events = static_cast<short>(
            (w.read ? POLLRDNORM : 0) | (w.write ? POLLWRNORM : 0) | (w.urgent ? POLLRDBAND : 0));
        fds.push_back({handle(w.socket), events, 0});
        index.push_back(i);
    }
    const auto timeout = static_cast<INT>(std::clamp<long long>(wait.count(), 0, 60'000));
    if (fds.empty()) {
        Sleep(static_cast<DWORD>(timeout));
        return true;
    }
    const int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout);
    if (ready == SOCKET_ERROR)
        return WSAGetLastError() == WSAEINTR;
    for (std::size_t k = 0; k < fds.size() && ready > 0; ++k) {
        Watch& w = watches[index[k]];
        const short got = fds[k].revents;
        w.readable = (got & POLLRDNORM) != 0;
        w.writable = (got & POLLWRNORM) != 0;
        w.urgent_ready = (got & POLLRDBAND) != 0;
        w.failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

// A TCP listener on loopback, at a port the system picks. Windows has no
// local socket with the peer's credentials in a folder only this user may
// enter, so it is kept as tight as TCP allows: no other program may bind
// the same port (SO_EXCLUSIVEADDRUSE), whoever waits on it before the library
// connects is refused, only the one connection whose other end is the
// library's own socket is taken (see accept_from), and the listener is
// closed as soon as that one is taken.
bool PrivateListener::open() {
    socket_ = new_tcp_socket();
    if (socket_ == no_socket)
        return false;
    const BOOL yes = TRUE;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (setsockopt(handle(socket_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&yes), sizeof yes) != 0 ||
        bind(handle(socket_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(handle(socket_), 4) != 0 || !own_address(handle(socket_), address))
        return false;
    address_ = {{}, "127.0.0.1", ntohs(address.sin_port)};
    return true;
}

void PrivateListener::refuse_waiting() {
    while (socket_ != no_socket) {
        const SOCKET socket = accept(handle(socket_), nullptr, nullptr);
        if (socket == INVALID_SOCKET)
            return;
        closesocket(socket);
    }
}

// The library's connection is the one whose peer is the library's own
// socket: its address and port, which the system gave that socket when the
// library began to connect, and which no other socket on the machine can
// have for a connection to this listener at the same time (TCP tells
// connections apart by both ends). The library's socket must lead to this
// listener. Other peers are refused.
bool PrivateListener::accept_from(Socket library, Socket& accepted) {
    sockaddr_in own{};
    sockaddr_in listener{};
    if (!own_address(handle(library), own) || !own_address(handle(socket_), listener))
        return false;
    // Until its connection is made, the library's socket names no peer yet.
    sockaddr_in library_peer{};
    if (peer_address(handle(library), library_peer) && !same(library_peer, listener))
        return false;
    while (socket_ != no_socket) {
        sockaddr_in peer{};
        int length = sizeof peer;
        const SOCKET socket = accept(handle(socket_), reinterpret_cast<sockaddr*>(&peer), &length);
        if (socket == INVALID_SOCKET)
            return true; // no one (else) yet
        if (length == sizeof peer && peer.sin_family == AF_INET && same(peer, own)) {
            no_delay(static_cast<Socket>(socket));
            accepted = static_cast<Socket>(socket);
            close(); // no one else gets in
            return true;
        }
        closesocket(socket);
    }
    return true;
}

void PrivateListener::close() {
    net::close(socket_);
}

} // namespace update::net
