// loopback_socket.h over Winsock 2, started by the update check's own
// sockets (update::net::start).
#include "tests/support/loopback_socket.h"

#include <winsock2.h>
// after winsock2.h
#include <iphlpapi.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace loopback::sys {

namespace {

SOCKET handle(Socket socket) {
    return static_cast<SOCKET>(socket);
}

sockaddr_in loopback_address(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

} // namespace

// Without SO_REUSEADDR, which on Windows would let the socket take a port
// another one holds.
Socket bound_socket(unsigned port, unsigned& bound_port) {
    // Winsock must be started before any other Winsock call; update::net::start() does that here.
    if (!update::net::start())
        throw std::runtime_error("loopback: WSAStartup failed");
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the handle out of child processes, the Windows counterpart
    // of SOCK_CLOEXEC.
    const SOCKET socket =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        throw std::runtime_error("loopback: socket failed");
    sockaddr_in address = loopback_address(port);
    int length = sizeof address;
    // getsockname reads back the port actually bound, which is the one the system picked when
    // `port` is 0. If either call fails, the socket is closed before the throw.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(socket);
        throw std::runtime_error("loopback: cannot bind 127.0.0.1:" + std::to_string(port));
    }
    bound_port = ntohs(address.sin_port);
    // The SOCKET handle is stored in the update check's Socket type.
    return static_cast<Socket>(socket);
}

bool listen(Socket socket, int backlog) {
    return ::listen(handle(socket), backlog) == 0;
}

Socket accept(Socket listener) {
    const SOCKET socket = ::accept(handle(listener), nullptr, nullptr);
    if (socket == INVALID_SOCKET)
        return update::net::no_socket;
    // Winsock's setsockopt takes its value as a char pointer, so the BOOL is passed through a
    // cast; a failure is ignored.
    const BOOL yes = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    return static_cast<Socket>(socket);
}

bool connect(Socket socket, unsigned port) {
    const sockaddr_in address = loopback_address(port);
    return ::connect(handle(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
           0;
}

bool connection_pending_to(unsigned port) {
    // The buffer starts at the size of a bare table. When that is too small, GetTcpTable answers
    // ERROR_INSUFFICIENT_BUFFER and writes the size it needs into `size`. The loop then grows the
    // buffer and asks again, which also copes with the table growing between two calls.
    std::vector<unsigned char> buffer(sizeof(MIB_TCPTABLE));
    ULONG size = static_cast<ULONG>(buffer.size());
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    while (result == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        // FALSE asks for the rows unsorted; their order does not matter to the search.
        result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE);
    }
    if (result != NO_ERROR)
        throw std::runtime_error("loopback: GetTcpTable failed: " + std::to_string(result));
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW& row = table->table[i];
        // dwRemoteAddr is in network byte order, so it is compared with htonl(INADDR_LOOPBACK).
        // The port sits in the low 16 bits of dwRemotePort, also in network order, so for port
        // 8080 ntohs gives back 8080.
        if (row.dwState == MIB_TCP_STATE_SYN_SENT && row.dwRemoteAddr == htonl(INADDR_LOOPBACK) &&
            ntohs(static_cast<u_short>(row.dwRemotePort)) == port)
            return true;
    }
    return false;
}

} // namespace loopback::sys
