// The sockets of the update check on a POSIX system (update/net.h).
#include "update/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace update::net {

namespace {

// Narrows the Socket back to the int descriptor it was made from; no_socket stays -1, which poll
// then skips.
int fd(Socket socket) {
    return static_cast<int>(socket);
}

// Turns off Nagle's batching, so each whole request goes out at once; a failing setsockopt is
// ignored.
void no_delay(int socket) {
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// EINTR counts with EAGAIN, so receive and send report would_block, a retry, rather than broken.
bool interrupted_or_busy() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

} // namespace

bool start() {
    return true;
}

Socket start_connect(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(endpoint.port));
    // The port is checked before it is used, so a value such as 70000 is refused rather than
    // wrapping to 4464 through the uint16 cast above.
    if (endpoint.port > 0xFFFF ||
        ::inet_pton(AF_INET, endpoint.host.c_str(), &address.sin_addr) != 1)
        return no_socket;
    Socket socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket == no_socket)
        return no_socket;
    no_delay(fd(socket));
    // A non-blocking connect normally fails with EINPROGRESS, and the caller waits for writability
    // and then asks connected(). Any other error closes the socket, which sets it to no_socket, so
    // the return below reports failure.
    if (::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
        close(socket);
    return socket;
}

// SO_ERROR holds the outcome of the pending connect, for example ECONNREFUSED; zero means the
// connection was made.
bool connected(Socket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

long receive(Socket socket, char* buffer, std::size_t size) {
    const ssize_t got = ::recv(fd(socket), buffer, size, MSG_DONTWAIT);
    // A result of 0 is passed on as is, which is `ended`.
    if (got >= 0)
        return got;
    return interrupted_or_busy() ? would_block : broken;
}

long send(Socket socket, std::string_view bytes) {
    const ssize_t sent =
        ::send(fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0)
        return sent;
    // An empty `bytes` gives would_block, never 0, since only counts above zero are returned as
    // moved.
    return sent < 0 && !interrupted_or_busy() ? broken : would_block;
}

void shutdown_sending(Socket socket) {
    ::shutdown(fd(socket), SHUT_WR);
}

void close(Socket& socket) {
    if (socket != no_socket)
        ::close(fd(socket));
    socket = no_socket;
}

bool poll(std::span<Watch> watches, std::chrono::milliseconds wait) {
    std::vector<pollfd> fds(watches.size());
    for (std::size_t i = 0; i < watches.size(); ++i) {
        const Watch& w = watches[i];
        fds[i].fd = fd(w.socket); // a negative descriptor is left out
        fds[i].events = static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0) |
                                           (w.urgent ? POLLPRI : 0));
    }
    // A negative timeout would make poll wait forever, so the wait is clamped to between 0 and one
    // minute, which also keeps the int cast from overflowing.
    const auto timeout = static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    // After EINTR, ready is -1, so the loop below reads every revents as 0: the wait is reported
    // as done with nothing ready.
    const bool waited = ready >= 0 || errno == EINTR;
    for (std::size_t i = 0; i < watches.size(); ++i) {
        Watch& w = watches[i];
        const short got = ready > 0 ? fds[i].revents : 0;
        w.readable = (got & POLLIN) != 0;
        w.writable = (got & POLLOUT) != 0;
        w.urgent_ready = (got & POLLPRI) != 0;
        w.failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return waited;
}

// A local socket in a fresh folder under /tmp that only this user may enter
// (mkdtemp makes it so): no other user can reach it, let alone crowd it. The
// folder's name is the system's random pick; /tmp lets no one else remove or
// replace it.
bool PrivateListener::open() {
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700.
    std::string folder = "/tmp/quorvex-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    folder_ = folder;
    const std::string path = folder + "/listener";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating null must fit sun_path. folder_ is already set, so close()
    // still removes the folder on this failure.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ == no_socket ||
        ::bind(fd(socket_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // Recorded right after bind and before listen, so that a failing listen still has close()
    // unlink the socket file.
    path_ = path;
    if (::listen(fd(socket_), 4) != 0)
        return false;
    address_ = {path, {}, 0};
    return true;
}

void PrivateListener::refuse_waiting() {
    while (socket_ != no_socket) {
        // Each pending connection is closed, until accept4 fails, normally with EAGAIN once the
        // non-blocking queue is empty.
        const int socket = ::accept4(fd(socket_), nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            return;
        ::close(socket);
    }
}

// The library's connection comes from this process (the kernel vouches for
// the peer's process and user, SO_PEERCRED), after refuse_waiting.
bool PrivateListener::accept_from(Socket library, Socket& accepted) {
    sockaddr_un own{};
    socklen_t own_length = sizeof own;
    // This only checks that the library's socket is a local one; the peer is matched below by its
    // credentials, not by its address.
    if (::getsockname(fd(library), reinterpret_cast<sockaddr*>(&own), &own_length) != 0 ||
        own.sun_family != AF_UNIX)
        return false;
    while (socket_ != no_socket) {
        const int socket = ::accept4(fd(socket_), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
            return true; // no one (else) yet
        ucred peer{};
        socklen_t length = sizeof peer;
        // Another process, even one of the same user, is closed, and the loop takes the next
        // waiting connection.
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            length == sizeof peer && peer.pid == ::getpid() && peer.uid == ::geteuid()) {
            accepted = socket;
            close(); // and its name and folder are gone at once
            return true;
        }
        ::close(socket);
    }
    return true;
}

void PrivateListener::close() {
    // Qualified because the member close() would otherwise hide it. The socket file is unlinked
    // before rmdir, which removes only an empty folder.
    net::close(socket_);
    if (!path_.empty())
        ::unlink(path_.c_str());
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
}

} // namespace update::net
