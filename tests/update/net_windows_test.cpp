// Windows: the update check's sockets over Winsock (update/net_win.cpp) with
// the tests' MariaDB server and listeners of the test's own on 127.0.0.1:
// the private listener takes only the client library's own connection, a
// refusal that comes after the connection was under way ends the check at
// once, and a server that drips its greeting is given up at the deadline.
#include "update/bounds.h"
#include "update/net.h"
#include "update/session.h"
#include "update/update_check.h"

#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Room for a loaded 2-core machine and Wine's slower sockets on top of a bound.
constexpr auto kLateMargin = 1500ms;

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

// A listener on 127.0.0.1 at a port the system picks.
unsigned listen_on(const Socket& s, int backlog) {
    sockaddr_in address = loopback(0);
    int length = sizeof address;
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.get(), backlog) != 0 ||
        ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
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

// Refused after connect() has returned, as on a real network: nothing
// accepts and the listener's queue is full, so the first SYN goes
// unanswered; the listener is then closed, and the SYN sent again about a
// second later is refused. The check ends then (Winsock's poll reports the
// failed connection), not at its deadline.
TEST(DeferredRefusal, EndsAsSoonAsTheRefusalArrives) {
    std::optional<Socket> listener(std::in_place);
    const unsigned port = listen_on(*listener, 0);
    ASSERT_NE(port, 0U);
    Socket filler;
    ASSERT_TRUE(connect_to(filler, port));
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        listener.reset();
    });
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest({"127.0.0.1", port});
    const auto elapsed = Clock::now() - start;
    closer.join();

    EXPECT_EQ(latest, update::Latest{});
    // Not sooner: the refusal really came after the connection was under way.
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 2500ms);
}

// The check's own deadline, with a server that keeps every single wait of
// the library short: the tests' server's greeting passed on one byte every
// 200 ms. kPromised is the figure the program promises
// (docs/update-check.md), written here on purpose.
TEST(CheckDeadline, DrippingServerIsGivenUpAtThePromisedDeadline) {
    constexpr auto kPromised = 5s;
    Socket listener;
    const unsigned port = listen_on(listener, 4);
    ASSERT_NE(port, 0U);
    std::atomic<bool> stopping = false;
    std::thread dripper([&] {
        Socket client(::accept(listener.get(), nullptr, nullptr));
        Socket server;
        if (client.get() == INVALID_SOCKET || !connect_to(server, testdb::port()))
            return;
        char greeting[512];
        const int got = ::recv(server.get(), greeting, sizeof greeting, 0);
        for (int i = 0; i < got && !stopping; ++i) {
            if (::send(client.get(), greeting + i, 1, 0) != 1)
                return;
            std::this_thread::sleep_for(200ms);
        }
    });
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest({"127.0.0.1", port});
    const auto elapsed = Clock::now() - start;
    stopping = true;
    listener.reset(); // a dripper still waiting to accept stops waiting
    dripper.join();

    EXPECT_EQ(latest, update::Latest{});
    EXPECT_GE(elapsed, kPromised - 100ms);
    EXPECT_LT(elapsed, kPromised + kLateMargin);
}

} // namespace
