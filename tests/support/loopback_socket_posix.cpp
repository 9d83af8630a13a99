// loopback_socket.h over POSIX sockets.
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace loopback::sys {

namespace {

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
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("loopback: socket failed");
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback_address(port);
    socklen_t length = sizeof address;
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
    const int socket = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return update::net::no_socket;
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return socket;
}

bool connect(Socket socket, unsigned port) {
    const sockaddr_in address = loopback_address(port);
    return ::connect(fd(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

} // namespace loopback::sys
