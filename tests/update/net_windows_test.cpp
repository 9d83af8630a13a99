// Windows: the private listener of the update check (update/net_win.cpp), a
// TCP port on 127.0.0.1, with the tests' MariaDB server: it takes only the
// client library's own connection. The check against misbehaving servers
// (a refusal after the connection was under way, a server that drips or
// floods) is hostile_server_test.cpp, on every system.
#include "update/bounds.h"
#include "update/net.h"
#include "update/session.h"
#include "update/update_check.h"

#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const update::Latest kNewer{1.02, "note", "http://example.com/new"};

// Winsock for the test's own sockets.
class Winsock : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};
const auto* const kWinsock = ::testing::AddGlobalTestEnvironment(new Winsock);

class Socket {
public:
    Socket() : s_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    explicit Socket(SOCKET s) : s_(s) {}
    ~Socket() { reset(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }
    void reset() {
        if (s_ != INVALID_SOCKET)
            closesocket(s_);
        s_ = INVALID_SOCKET;
    }

private:
    SOCKET s_;
};

sockaddr_in loopback(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

bool connect_to(const Socket& s, unsigned port) {
    const sockaddr_in address = loopback(port);
    return ::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// What arrives on `s` within `wait`: a byte (its value), 0 for an orderly
// end, -1 for a reset, -2 for nothing at all.
int next_byte(const Socket& s, std::chrono::milliseconds wait) {
    WSAPOLLFD pfd{s.get(), POLLRDNORM, 0};
    if (WSAPoll(&pfd, 1, static_cast<INT>(wait.count())) != 1)
        return -2;
    char byte = 0;
    const int got = ::recv(s.get(), &byte, 1, 0);
    return got == 1 ? static_cast<unsigned char>(byte) : got == 0 ? 0 : -1;
}

class WithNewerRow : public ::testing::Test {
protected:
    void SetUp() override { testdb::reset_rows({{1, "1.02", "note", "http://example.com/new"}}); }
    void TearDown() override { testdb::restore_standard(); }
};

// Another socket that connects to the private listener first (on Windows a
// TCP port on loopback, which anyone on the machine may reach) is refused:
// it is answered nothing, and what it sends never reaches the library, which
// still reads the real server's answer.
TEST_F(WithNewerRow, AStrangerOnThePrivateListenerIsRefused) {
    std::optional<Socket> stranger;
    bool probed = false;
    const update::ListenerProbe probe = [&](const update::net::ListenerAddress& address) {
        probed = true;
        EXPECT_TRUE(address.local_socket.empty());
        EXPECT_EQ(address.host, "127.0.0.1");
        stranger.emplace();
        if (connect_to(*stranger, address.port))
            ::send(stranger->get(), "\x05\x00\x00\x00garbage", 11, 0);
    };
    update::AnswerReader reader;
    const bool complete = update::read_update_table({"127.0.0.1", testdb::port()},
                                                    Clock::now() + update::check_deadline,
                                                    update::byte_budget, reader, probe);

    ASSERT_TRUE(probed) << "the session opened no private listener";
    EXPECT_TRUE(complete);
    EXPECT_EQ(reader.latest(), kNewer);
    const int got = next_byte(*stranger, 3s);
    EXPECT_NE(got, -2) << "the stranger's connection was left open";
    EXPECT_LE(got, 0) << "the stranger was answered";
}

// The listener tells the library's connection from another one by the
// library's own socket: of two connections waiting, it takes the one whose
// other end is that socket, whichever came first, and refuses the other.
TEST(PrivateListener, TakesTheConnectionOfTheGivenSocketOnly) {
    update::net::PrivateListener listener;
    ASSERT_TRUE(listener.open());
    const unsigned port = listener.address().port;
    ASSERT_NE(port, 0U);
    Socket stranger;
    ASSERT_TRUE(connect_to(stranger, port));
    Socket own;
    update::net::Socket accepted = update::net::no_socket;
    // Before the library's socket has connected, nothing is taken.
    sockaddr_in unbound = loopback(0);
    ASSERT_EQ(::bind(own.get(), reinterpret_cast<const sockaddr*>(&unbound), sizeof unbound), 0);
    EXPECT_TRUE(listener.accept_from(static_cast<update::net::Socket>(own.get()), accepted));
    EXPECT_EQ(accepted, update::net::no_socket);
    ASSERT_TRUE(connect_to(own, port));
    for (int i = 0; i < 100 && accepted == update::net::no_socket; ++i) {
        ASSERT_TRUE(listener.accept_from(static_cast<update::net::Socket>(own.get()), accepted));
        if (accepted == update::net::no_socket)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(accepted, update::net::no_socket) << "the library's connection was not taken";
    EXPECT_EQ(listener.socket(), update::net::no_socket) << "the listener stayed open";
    EXPECT_EQ(update::net::send(accepted, "x"), 1);

    EXPECT_EQ(next_byte(own, 3s), 'x');
    const int to_stranger = next_byte(stranger, 3s);
    EXPECT_NE(to_stranger, -2) << "the stranger's connection was left open";
    EXPECT_LE(to_stranger, 0) << "the stranger got the library's bytes";
    update::net::close(accepted);
}

} // namespace
