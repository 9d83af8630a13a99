// The protocol's packets found in byte strings however they are cut up, and
// the log-in rules read from the server's packets.
#include "update/packets.h"
#include "update/server.h"

#include "tests/support/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
namespace wire = loopback::wire;

struct Packet {
    int sequence;
    std::size_t length;
    std::string body;
    friend bool operator==(const Packet&, const Packet&) = default;
};
void PrintTo(const Packet& p, std::ostream* os) {
    *os << "{" << p.sequence << ", " << p.length << ", " << p.body.size() << " bytes}";
}

// Packets of every length class: empty, one byte, a length whose second byte
// is set (300) and one whose third is (70000).
const std::vector<Packet> kPackets = {
    {0, 0, ""},
    {1, 1, "\x01"},
    {2, 300, std::string(300, 'a')},
    {255, 70000, std::string(70000, 'b')},
    {7, 5, "\xFE"s + "x\0y\0"s},
};

std::string header(std::size_t length, int sequence) {
    return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
            static_cast<char>((length >> 16) & 0xFF), static_cast<char>(sequence)};
}

std::string stream_of(const std::vector<Packet>& packets) {
    std::string out;
    for (const Packet& p : packets)
        out += header(p.length, p.sequence) + p.body;
    return out;
}

// Feeds the stream in pieces of `piece` bytes; collects the packets and the
// offsets at which the framer was between packets.
struct Framed {
    std::vector<Packet> packets;
    std::vector<std::size_t> boundaries;
};
Framed frame(const std::string& stream, std::size_t piece, std::size_t kept) {
    update::PacketFramer framer(kept);
    Framed out;
    for (std::size_t at = 0; at < stream.size();) {
        std::string_view bytes = std::string_view(stream).substr(at, piece);
        while (!bytes.empty()) {
            const std::size_t taken = framer.feed(bytes);
            EXPECT_GT(taken, 0u) << "the framer took nothing of " << bytes.size() << " bytes";
            if (taken == 0)
                return out;
            bytes.remove_prefix(taken);
            at += taken;
            if (framer.complete())
                out.packets.push_back(
                    {framer.sequence(), framer.length(), std::string(framer.body())});
            if (framer.between_packets())
                out.boundaries.push_back(at);
        }
    }
    return out;
}

class PacketFraming : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PacketFraming, FindsEveryPacketWhereverTheStreamIsCut) {
    const std::string stream = stream_of(kPackets);
    const Framed framed = frame(stream, GetParam(), std::string::npos);
    EXPECT_EQ(framed.packets, kPackets);
    // Between packets exactly where one ends, never inside a header or body.
    std::vector<std::size_t> ends;
    ends.reserve(kPackets.size());
    std::size_t at = 0;
    for (const Packet& p : kPackets)
        ends.push_back(at += 4 + p.length);
    EXPECT_EQ(framed.boundaries, ends);
}

INSTANTIATE_TEST_SUITE_P(Pieces, PacketFraming,
                         ::testing::Values(1, 2, 3, 5, 4096, std::string::npos),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return info.param == std::string::npos
                                        ? std::string("Whole")
                                        : "Of" + std::to_string(info.param);
                         });

TEST(PacketFraming, KeepsOnlyTheFrontOfEachBody) {
    const std::string stream = stream_of(kPackets);
    const Framed framed = frame(stream, 7, 2);
    ASSERT_EQ(framed.packets.size(), kPackets.size());
    for (std::size_t i = 0; i < kPackets.size(); ++i) {
        EXPECT_EQ(framed.packets[i].length, kPackets[i].length);
        EXPECT_EQ(framed.packets[i].body, kPackets[i].body.substr(0, 2));
    }
}

TEST(PacketFraming, StopsAtTheEndOfAPacket) {
    update::PacketFramer framer;
    EXPECT_TRUE(framer.between_packets());
    const std::string two = header(3, 0) + "abc" + header(1, 1) + "d";
    EXPECT_EQ(framer.feed(two), 7u);
    EXPECT_TRUE(framer.complete());
    EXPECT_EQ(framer.body(), "abc");
    EXPECT_EQ(framer.feed(std::string_view(two).substr(7, 2)), 2u);
    EXPECT_FALSE(framer.complete());
    EXPECT_FALSE(framer.between_packets());
}

TEST(PacketFraming, TheGoodbyeIsOnePacket) {
    const Framed framed = frame(std::string(update::goodbye_packet), 1, std::string::npos);
    EXPECT_EQ(framed.packets, (std::vector<Packet>{{0, 1, "\x01"}}));
}

// ------------------------------------------- greeting and log-in capabilities

// The tests' greeting with the offer of connection attributes taken out:
// the capabilities' upper bytes follow the status (2, 0), 0xFF becomes 0xEF.
std::string greeting_without_attributes() {
    std::string greeting = wire::greeting();
    const std::size_t upper = greeting.find("\x02\x00\xFF\x81"s);
    EXPECT_NE(upper, std::string::npos) << "the tests' greeting changed its shape";
    if (upper != std::string::npos)
        greeting[upper + 2] = '\xEF';
    return greeting;
}

// A client's log-in (protocol 4.1) that claims connection attributes, as
// the library sends it, and the same without the claim: bit 20 is in the
// third byte.
const std::string kLoginBody = "\x0c\xa2\xbe\x80"s + std::string(28, '\0') + "corvalin_1\0"s;
std::string login_without_attributes() {
    std::string body = kLoginBody;
    body[2] = '\xae';
    return wire::packet(1, body);
}

struct CapabilityCase {
    const char* name;
    update::FirstPacket first;
    std::string stream;
    std::string passed;
};
void PrintTo(const CapabilityCase& v, std::ostream* os) {
    *os << v.name;
}

class Capabilities : public ::testing::TestWithParam<CapabilityCase> {};

// Whatever the pieces, what goes on is the stream with only the one
// capability taken out, and it goes on as it comes: a greeting is held back
// not at all (a server may send it a byte at a time, and the client must see
// each), a log-in by its first byte at most.
TEST_P(Capabilities, OnlyConnectionAttributesAreTakenOut) {
    const CapabilityCase& c = GetParam();
    const std::size_t may_hold = c.first == update::FirstPacket::login ? 1 : 0;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{10}, std::string::npos}) {
        update::CapabilityFilter filter(c.first, update::connect_attributes_capability);
        std::string passed;
        for (std::size_t at = 0; at < c.stream.size(); at += piece) {
            passed += filter.pass(std::string_view(c.stream).substr(at, piece));
            const std::size_t taken = std::min(at + piece, c.stream.size());
            EXPECT_LE(taken - passed.size(), may_hold)
                << "held back after " << taken << " bytes, in pieces of " << piece;
        }
        EXPECT_EQ(passed, c.passed) << "in pieces of " << piece;
    }
}

using update::FirstPacket;
const std::string kShortGreeting = wire::packet(0, "\x0a"s + "5.5\0"s + std::string(16, 'x'));
const std::string kOldLogin = wire::packet(1, "\x0d\xa0"s + std::string(8, '\x10'));

INSTANTIATE_TEST_SUITE_P(
    Streams, Capabilities,
    ::testing::Values(
        CapabilityCase{"Greeting", FirstPacket::greeting, wire::greeting(),
                       greeting_without_attributes()},
        CapabilityCase{"GreetingAndMore", FirstPacket::greeting,
                       wire::greeting() + wire::ok(2) + wire::eof(3),
                       greeting_without_attributes() + wire::ok(2) + wire::eof(3)},
        // Too short to hold the upper capabilities: nothing to take out.
        CapabilityCase{"ShortGreeting", FirstPacket::greeting, kShortGreeting, kShortGreeting},
        // Not a greeting: an error in its place goes on as it is.
        CapabilityCase{"ErrorFirst", FirstPacket::greeting,
                       wire::error(0, 1130, "Host is not allowed") + wire::ok(1),
                       wire::error(0, 1130, "Host is not allowed") + wire::ok(1)},
        CapabilityCase{
            "Login", FirstPacket::login,
            wire::packet(1, kLoginBody) + wire::packet(0, wire::query("SET NAMES GB2312")),
            login_without_attributes() + wire::packet(0, wire::query("SET NAMES GB2312"))},
        // An old client's log-in has two bytes of capabilities: left alone.
        CapabilityCase{"LoginBefore41", FirstPacket::login, kOldLogin, kOldLogin}),
    [](const ::testing::TestParamInfo<CapabilityCase>& info) {
        return std::string(info.param.name);
    });

// ------------------------------------------------------------- the log-in

struct LoginCase {
    const char* name;
    std::string from_server;
    bool accepted;
    bool logged_in;
};
void PrintTo(const LoginCase& v, std::ostream* os) {
    *os << v.name;
}

class Login : public ::testing::TestWithParam<LoginCase> {};

TEST_P(Login, OnlyTheAllowedPluginIsAccepted) {
    const LoginCase& c = GetParam();
    for (const std::size_t piece : {std::size_t{1}, std::string::npos}) {
        update::LoginWatch watch(update::server::auth_plugin);
        bool accepted = true;
        for (std::size_t at = 0; accepted && at < c.from_server.size(); at += piece)
            accepted = watch.feed(std::string_view(c.from_server).substr(at, piece));
        EXPECT_EQ(accepted, c.accepted) << "in pieces of " << piece;
        EXPECT_EQ(watch.logged_in(), c.logged_in) << "in pieces of " << piece;
    }
}

const std::string kLongScramble(600, 's');

INSTANTIATE_TEST_SUITE_P(
    Servers, Login,
    ::testing::Values(
        LoginCase{"LoggedIn", wire::greeting() + wire::ok(2), true, true},
        LoginCase{"SwitchToNative",
                  wire::greeting() + wire::auth_switch(2, "mysql_native_password"), true, false},
        LoginCase{"SwitchToNativeLongScramble",
                  wire::greeting() +
                      wire::packet(2, "\xFEmysql_native_password\0"s + kLongScramble),
                  true, false},
        LoginCase{"SwitchToDialog", wire::greeting() + wire::auth_switch(2, "dialog"), false,
                  false},
        LoginCase{"SwitchToLongerName",
                  wire::greeting() + wire::auth_switch(2, "mysql_native_passwordx"), false, false},
        LoginCase{"SwitchToEmptyName", wire::greeting() + wire::auth_switch(2, ""), false, false},
        LoginCase{"SwitchUnterminated",
                  wire::greeting() + wire::packet(2, "\xFEmysql_native_password"), false, false},
        // The greeting itself is not a switch, whatever its first byte.
        LoginCase{"GreetingOfAnotherShape", wire::packet(0, "\xFE"s + "dialog\0"s), true, false},
        // Refused: the library reports it; nothing to stop.
        LoginCase{"Refused", wire::greeting() + wire::error(2, 1045, "Access denied"), true, false},
        // After the log-in, a packet beginning with 0xFE is an end of rows.
        LoginCase{"EndOfRowsAfterLogIn",
                  wire::greeting() + wire::ok(2) + wire::auth_switch(1, "dialog"), true, true}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

} // namespace
