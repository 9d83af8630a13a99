// loopback_socket.h over POSIX sockets.
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace loopback::sys {

namespace {

// On POSIX a Socket holds a plain file descriptor, so narrowing it to int loses nothing.
int fd(Socket socket) {
    return static_cast<int>(socket);
}

sockaddr_in loopback_address(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

} // namespace

Socket bound_socket(unsigned port, unsigned& bound_port) {
    // SOCK_CLOEXEC sets close-on-exec in the same call that makes the socket, so the socket never
    // stays open in a program started by exec.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("loopback: socket failed");
    // SO_REUSEADDR lets a port that was just released be bound again while old connections on it
    // linger in TIME_WAIT; a failure here is ignored.
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback_address(port);
    socklen_t length = sizeof address;
    // getsockname reads back the port actually bound, which differs from `port` when it is 0. If
    // either call fails, the socket is closed before the throw, so nothing leaks.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket);
        throw std::runtime_error("loopback: cannot bind 127.0.0.1:" + std::to_string(port));
    }
    bound_port = ntohs(address.sin_port);
    return socket;
}

bool listen(Socket socket, int backlog) {
    return ::listen(fd(socket), backlog) == 0;
}

Socket accept(Socket listener) {
    // accept4 sets close-on-exec on the new socket in the same call; any failure gives no_socket.
    const int socket = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return update::net::no_socket;
    // TCP_NODELAY sends each small write at once instead of waiting to merge it with the next one;
    // a failure is ignored.
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return socket;
}

bool connect(Socket socket, unsigned port) {
    const sockaddr_in address = loopback_address(port);
    return ::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// /proc/net/tcp: a line per IPv4 socket, "sl local rem st ...", with
// addresses as hexadecimal "ADDRESS:PORT" (the address in the kernel's byte
// order) and the state in hexadecimal, 02 for SYN-SENT.
bool connection_pending_to(unsigned port) {
    std::ifstream table("/proc/net/tcp");
    if (!table)
        throw std::runtime_error("loopback: cannot read /proc/net/tcp");
    // width() applies only to the next value written, so it is set once for the address and again
    // for the port. On a little-endian machine htonl(INADDR_LOOPBACK) prints as 0100007F, and port
    // 8080 prints as 1F90, so the text sought is "0100007F:1F90".
    std::ostringstream wanted;
    wanted << std::hex << std::uppercase;
    wanted.width(8);
    wanted.fill('0');
    wanted << htonl(INADDR_LOOPBACK) << ':';
    wanted.width(4);
    wanted << port;
    std::string line;
    std::getline(table, line); // the column heads
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        // Only the remote column and the state are compared, so any local socket in SYN-SENT
        // towards that port counts.
        if (fields >> slot >> local >> remote >> state && remote == wanted.str() && state == "02")
            return true;
    }
    return false;
}

} // namespace loopback::sys
