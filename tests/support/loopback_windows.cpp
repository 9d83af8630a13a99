// loopback.h on Windows: the free port, and a listener that takes
// connections and never answers (a silent server). The rest of the listeners
// and the scripted hostile server are written for POSIX sockets, and so are
// the tests that use them (tests/update/CMakeLists.txt).
#include "tests/support/loopback.h"

#include <winsock2.h>

#include <stdexcept>
#include <string>

namespace loopback {

namespace {

void start_winsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("loopback: WSAStartup failed");
}

} // namespace

unsigned unused_port() {
    start_winsock();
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

// A socket handle is a kernel handle, small enough for the int that fd()
// gives on every system.
Listener::Listener(int backlog, unsigned port) {
    start_winsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        throw std::runtime_error("loopback: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    int length = sizeof address;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(socket, backlog) != 0) {
        closesocket(socket);
        throw std::runtime_error("loopback: cannot listen on 127.0.0.1");
    }
    fd_ = static_cast<int>(socket);
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
    closesocket(static_cast<SOCKET>(fd_));
}

} // namespace loopback
