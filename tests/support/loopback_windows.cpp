// loopback.h on Windows: the free port alone. The listeners and the scripted
// hostile server are written for POSIX sockets, and so are the tests that
// use them (tests/update/CMakeLists.txt).
#include "tests/support/loopback.h"

#include <winsock2.h>

#include <stdexcept>
#include <string>

namespace loopback {

unsigned unused_port() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("loopback: WSAStartup failed");
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        throw std::runtime_error("loopback: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const bool bound =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    closesocket(socket);
    if (!bound)
        throw std::runtime_error("loopback: cannot bind 127.0.0.1");
    return ntohs(address.sin_port);
}

} // namespace loopback
