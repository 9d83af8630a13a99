// The update check against hostile servers on 127.0.0.1, played by the
// tests' own scripted MySQL server: the check must end by its deadline, stay
// within its byte budget and its memory, use nothing that came late, answer
// no login but mysql_native_password, show the server one connection, and
// load the client library only once a server has answered.
#include "update/client_library.h"
#include "update/update_check.h"

#include "tests/support/loopback.h"
#include "tests/support/peak_memory.h"
#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using loopback::Connection;
using loopback::ScriptedServer;
namespace wire = loopback::wire;

// Room for a loaded 2-core machine and Valgrind on top of the bounds.
constexpr auto kLateMargin = 1500ms;
// What the check may add to the process's peak memory, whatever the server
// sends. The program's promise is about 20 MB.
constexpr std::size_t kMemoryMarginKib = 20 * 1024;

update::Endpoint at(const ScriptedServer& server) {
    return {"127.0.0.1", server.port()};
}

// True when a file whose path holds `part` is mapped into this process.
bool mapped(std::string_view part) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

bool plugin_file_loaded() {
    return mapped("/plugin/");
}

// A server that answers the check with one row of version 1.02 and waits
// for the goodbye.
void answer_newer(Connection& conn) {
    auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns());
    if (!sequence)
        return;
    conn.send(wire::row((*sequence)++, {"1", "1", "1.02", "note", "http://x/"}) +
              wire::eof(*sequence));
    conn.goodbye_within(3s);
}

const update::Latest kNewer{1.02, "note", "http://x/"};

// ------------------------------------------------- servers that never answer

enum class Behaviour {
    Silent,      // accepts, then never sends a byte
    Drip,        // sends its greeting one byte every 200 ms
    FullBacklog, // never accepts; its queue is full, so a connect never completes
};

struct StallCase {
    const char* name;
    Behaviour behaviour;
};
class StallingServer : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallingServer, GivesUpAtTheDeadlineWithNothing) {
    const Behaviour behaviour = GetParam().behaviour;
    bool client_closed = false;
    std::optional<loopback::Listener> full;
    std::optional<ScriptedServer> server;
    unsigned port = 0;
    if (behaviour == Behaviour::FullBacklog) {
        full.emplace(0);
        full->fill_backlog();
        port = full->port();
    } else {
        server.emplace([&](Connection& c, const std::atomic<bool>& stopping) {
            if (behaviour == Behaviour::Drip) {
                for (const char byte : wire::greeting()) {
                    if (stopping || !c.send(std::string_view(&byte, 1)))
                        break;
                    std::this_thread::sleep_for(200ms);
                }
            }
            client_closed = c.closed_within(4s);
        });
        port = server->port();
    }
    // Shorter than each of the library's own 3 s waits, so the deadline is
    // what ends the check.
    const auto deadline = 1500ms;
    update::AnswerReader reader;
    const auto start = Clock::now();
    const bool complete = update::read_update_table({"127.0.0.1", port}, start + deadline,
                                                    update::byte_budget, reader);
    const auto elapsed = Clock::now() - start;

    EXPECT_FALSE(complete);
    EXPECT_EQ(reader.latest(), update::Latest{});
    // Not sooner: the server really held the check up until the deadline.
    EXPECT_GE(elapsed, deadline - 100ms);
    EXPECT_LT(elapsed, deadline + kLateMargin);
    if (server) {
        ASSERT_TRUE(server->finished_within(5s));
        EXPECT_TRUE(client_closed) << "the connection was left open";
    }
}

INSTANTIATE_TEST_SUITE_P(Listeners, StallingServer,
                         ::testing::Values(StallCase{"Silent", Behaviour::Silent},
                                           StallCase{"Drip", Behaviour::Drip},
                                           StallCase{"FullBacklog", Behaviour::FullBacklog}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                             return std::string(info.param.name);
                         });

// The check's own deadline, with a server that keeps every single wait of
// the library short: one byte every 200 ms. kPromised is the figure the
// program promises (docs/update-check.md), written here on purpose and not
// taken from update::check_deadline: changing the constant fails this test
// until the promise and this figure are changed with it.
TEST(CheckDeadline, DrippingServerIsGivenUpAtThePromisedDeadline) {
    constexpr auto kPromised = 5s;
    ScriptedServer server([](Connection& c, const std::atomic<bool>& stopping) {
        for (const char byte : wire::greeting()) {
            if (stopping || !c.send(std::string_view(&byte, 1)))
                return;
            std::this_thread::sleep_for(200ms);
        }
    });
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest(at(server));
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(latest, update::Latest{});
    EXPECT_GE(elapsed, kPromised - 100ms);
    EXPECT_LT(elapsed, kPromised + kLateMargin);
}

// Refused after connect() has returned, as on a real network: nothing
// accepts and the listener's queue is full, so the first SYN goes
// unanswered; the listener is then closed, and the SYN sent again about a
// second later is refused. The check ends then, not after the client
// library's own 3 s wait.
TEST(DeferredRefusal, EndsAsSoonAsTheRefusalArrives) {
    std::optional<loopback::Listener> listener(std::in_place, 0);
    listener->fill_backlog();
    const unsigned port = listener->port();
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

// -------------------------------------------------- servers that keep sending

struct FloodCase {
    const char* name;
    std::size_t budget;              // what the session may take from the server
    std::chrono::microseconds pause; // between batches of rows; 0: as fast as it can
    bool ends_before_the_deadline;   // the budget, not the deadline, ends it
    bool memory_bounded;             // with the program's own budget
    // The client keeps up, so it has taken everything when the deadline ends
    // the check: its connection closes in order and the server's next row
    // still goes out. (A client that falls behind leaves bytes unread, and
    // its close resets the connection before the server can send again.)
    bool late_rows_sent;
};
class RowFlood : public ::testing::TestWithParam<FloodCase> {};

// The server sends rows of an older version up to just before the deadline
// and the newer version just after it: neither the time nor the memory of
// the check follows it, and no row sent after the deadline is used.
TEST_P(RowFlood, EndsByTheDeadlineWithinTheMemoryBound) {
    const FloodCase& c = GetParam();
    const auto deadline = 5s;
    std::atomic<std::size_t> late_rows{0};
    const auto start = Clock::now();
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>& stopping) {
        if (auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns()))
            late_rows =
                loopback::flood_rows(conn, *sequence, stopping, c.pause, start + deadline - 100ms,
                                     start + deadline + 100ms, start + deadline + 1s);
    });

    ASSERT_TRUE(peak_memory::reset());
    const std::size_t before = peak_memory::kib();
    update::AnswerReader reader;
    const bool complete = update::read_update_table(at(server), start + deadline, c.budget, reader);
    const auto elapsed = Clock::now() - start;
    const std::size_t peak = peak_memory::kib();
    ASSERT_TRUE(server.finished_within(3s));

    EXPECT_FALSE(complete);
    EXPECT_NE(reader.latest().version, 9.99) << "a row sent after the deadline was used";
    if (c.late_rows_sent) {
        EXPECT_GT(late_rows.load(), 0u) << "no row was sent after the deadline";
    }
    EXPECT_LT(elapsed, deadline + kLateMargin);
    if (c.ends_before_the_deadline) {
        EXPECT_LT(elapsed, deadline);
    }
    if (c.memory_bounded) {
        EXPECT_LT(peak - before, kMemoryMarginKib) << "peak grew from " << before << " KiB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RowFlood,
    ::testing::Values(
        // The budget ends it long before the deadline.
        FloodCase{"FullSpeed", update::byte_budget, 0us, true, true, false},
        // Without a budget the deadline still holds while the server sends
        // faster than the client reads.
        // (Rows come and go; under a sanitizer's quarantine that alone
        // grows the peak, so only the time is checked.)
        FloodCase{"FullSpeedNoBudget", std::numeric_limits<std::size_t>::max(), 0us, false, false,
                  false},
        // Slow enough to stay within the budget until the deadline.
        FloodCase{"UnderTheBudget", update::byte_budget, 20ms, false, true, true}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// One answer too big to take: a 16 MB note, or many rows of 1 MB notes
// adding up past the budget, all sent well inside the deadline.
struct BigCase {
    const char* name;
    std::size_t note_bytes;
    int rows;
};
class OverBudget : public ::testing::TestWithParam<BigCase> {};

TEST_P(OverBudget, FailsSilentlyAtOnce) {
    const BigCase& c = GetParam();
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        if (auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns()))
            loopback::send_big_note(conn, *sequence, c.note_bytes, c.rows);
    });
    ASSERT_TRUE(peak_memory::reset());
    const std::size_t before = peak_memory::kib();
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest(at(server));
    const auto elapsed = Clock::now() - start;
    const std::size_t peak = peak_memory::kib();

    EXPECT_EQ(latest, update::Latest{});
    EXPECT_LT(elapsed, update::check_deadline) << "the deadline ended the check, not the budget";
    EXPECT_LT(peak - before, kMemoryMarginKib);
}

INSTANTIATE_TEST_SUITE_P(Answers, OverBudget,
                         ::testing::Values(BigCase{"SixteenMegabyteNote", 16'000'000, 1},
                                           BigCase{"ManyMegabyteRows", 1'000'000, 40}),
                         [](const ::testing::TestParamInfo<BigCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(WithinBudget, AnswerJustUnderTheBudgetIsRead) {
    const std::string note(1'000'000, 'n');
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns());
        if (!sequence)
            return;
        conn.send(wire::row((*sequence)++, {"1", "1", "1.02", note, "http://x/"}));
        conn.send(wire::eof((*sequence)++));
        conn.closed_within(5s);
    });
    const update::Latest latest = update::fetch_latest(at(server));
    EXPECT_EQ(latest, (update::Latest{1.02, note, "http://x/"}));
}

// ------------------------------------------------------------ the login

struct SwitchCase {
    const char* name;
    std::string plugin;
    bool answered; // the client goes on with the login
};
class AuthSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(AuthSwitch, OnlyNativePasswordIsAnswered) {
    const SwitchCase& c = GetParam();
    std::optional<std::string> reply;
    Clock::duration switch_to_close = Clock::duration::max();
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        if (!conn.send(wire::greeting()) || !conn.read_packet(3s))
            return;
        const auto switched = Clock::now();
        if (!conn.send(wire::auth_switch(2, c.plugin)))
            return;
        reply = conn.read_packet(3s); // then stays silent
        if (conn.closed_within(5s))
            switch_to_close = Clock::now() - switched;
    });
    const update::Latest latest = update::fetch_latest(at(server));
    ASSERT_TRUE(server.finished_within(6s));

    EXPECT_EQ(latest, update::Latest{});
    EXPECT_FALSE(plugin_file_loaded());
    if (c.answered) {
        // The scrambled password, never the password itself.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->size(), 20u);
        EXPECT_EQ(reply->find("Xe530468"), std::string::npos);
    } else {
        // Nothing but the goodbye.
        EXPECT_TRUE(!reply || *reply == "\x01") << "the client answered the switch";
        // At once: well before the library's own 3 s wait for an answer.
        EXPECT_LT(switch_to_close, 2s) << "the check did not end at once";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, AuthSwitch,
    ::testing::Values(SwitchCase{"NativePassword", "mysql_native_password", true},
                      SwitchCase{"Password", "password", false}, SwitchCase{"Empty", "", false},
                      SwitchCase{"Dialog", "dialog", false},
                      SwitchCase{"ClearPassword", "mysql_clear_password", false},
                      SwitchCase{"NativePrefix", "mysql_native_passwordx", false}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------- statements and goodbye

// Both statements go out back to back: the server sees the SELECT before it
// has answered SET NAMES, so the two cost one round trip. SET NAMES' own
// outcome is not examined.
class Statements : public ::testing::TestWithParam<bool> {};

TEST_P(Statements, BothArriveBeforeTheFirstIsAnswered) {
    const bool set_names_fails = GetParam();
    std::optional<std::string> first;
    std::optional<std::string> second;
    bool goodbye = false;
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        if (!conn.send(wire::greeting()) || !conn.read_packet(3s) || !conn.send(wire::ok(2)))
            return;
        first = conn.read_packet(3s);
        second = conn.read_packet(1s); // before any answer
        if (!first || !second)
            return;
        const auto& columns = loopback::update_columns();
        const auto rows = static_cast<std::uint8_t>(columns.size() + 3);
        conn.send((set_names_fails ? wire::error(1, 1115, "Unknown character set") : wire::ok(1)) +
                  wire::result_header(columns) +
                  wire::row(rows, {"1", "1", "1.02", "note", "http://x/"}) +
                  wire::eof(static_cast<std::uint8_t>(rows + 1)));
        goodbye = conn.goodbye_within(3s);
    });
    const update::Latest latest = update::fetch_latest(at(server));
    ASSERT_TRUE(server.finished_within(5s));

    EXPECT_EQ(first, wire::query("SET NAMES GB2312"));
    EXPECT_EQ(second, wire::query("SELECT * FROM calcvideo where `mark`=1"));
    EXPECT_EQ(latest, (update::Latest{1.02, "note", "http://x/"}));
    EXPECT_TRUE(goodbye);
}

INSTANTIATE_TEST_SUITE_P(SetNames, Statements, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Fails" : "Succeeds");
                         });

// A result that breaks off after a row, by an error or by the server going
// away, is no answer, whether or not SET NAMES failed before it.
struct CutShortCase {
    const char* name;
    bool set_names_fails;
    bool error_packet; // otherwise the server closes the connection
};
class CutShort : public ::testing::TestWithParam<CutShortCase> {};

TEST_P(CutShort, RowsBeforeTheBreakAreNotUsed) {
    const CutShortCase& c = GetParam();
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        if (!conn.send(wire::greeting()) || !conn.read_packet(3s) || !conn.send(wire::ok(2)) ||
            !conn.read_packet(3s) || !conn.read_packet(3s))
            return;
        const auto& columns = loopback::update_columns();
        const auto rows = static_cast<std::uint8_t>(columns.size() + 3);
        conn.send(
            (c.set_names_fails ? wire::error(1, 1115, "Unknown character set") : wire::ok(1)) +
            wire::result_header(columns) +
            wire::row(rows, {"1", "1", "1.02", "note", "http://x/"}) +
            (c.error_packet ? wire::error(static_cast<std::uint8_t>(rows + 1), 1317, "interrupted")
                            : std::string()));
        if (c.error_packet)
            conn.closed_within(3s);
    });
    EXPECT_EQ(update::fetch_latest(at(server)), update::Latest{});
}

INSTANTIATE_TEST_SUITE_P(Results, CutShort,
                         ::testing::Values(CutShortCase{"Error", false, true},
                                           CutShortCase{"Closed", false, false},
                                           CutShortCase{"ErrorAfterFailedSetNames", true, true},
                                           CutShortCase{"ClosedAfterFailedSetNames", true, false}),
                         [](const ::testing::TestParamInfo<CutShortCase>& info) {
                             return std::string(info.param.name);
                         });

// However the check ends, the server is told goodbye (COM_QUIT) instead of
// finding its connection dropped.
enum class Ending { Complete, Deadline, ByteBudget, PasswordRefused, OtherPluginRefused };

struct GoodbyeCase {
    const char* name;
    Ending ending;
};
class Goodbye : public ::testing::TestWithParam<GoodbyeCase> {};

TEST_P(Goodbye, ServerIsToldInEveryOutcome) {
    const Ending ending = GetParam().ending;
    bool goodbye = false;
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        if (ending == Ending::PasswordRefused || ending == Ending::OtherPluginRefused) {
            if (!conn.send(wire::greeting()) || !conn.read_packet(3s))
                return;
            conn.send(ending == Ending::PasswordRefused
                          ? wire::error(2, 1045, "Access denied for user 'corvalin_1'")
                          : wire::auth_switch(2, "dialog"));
        } else {
            auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns());
            if (!sequence)
                return;
            if (ending == Ending::Complete) {
                conn.send(wire::row((*sequence)++, {"1", "1", "1.02", "note", "http://x/"}) +
                          wire::eof(*sequence));
            } else if (ending == Ending::ByteBudget) {
                conn.send(wire::row(*sequence, {"1", "1", "1.02", std::string(4000, 'n'), ""}));
            } // Deadline: no rows at all
        }
        goodbye = conn.goodbye_within(4s);
    });
    // Loaded before the clock starts: the 1 s deadline is for the server's
    // part (loading the library takes seconds under Valgrind).
    ASSERT_NE(update::client_api(), nullptr);
    update::AnswerReader reader;
    const auto start = Clock::now();
    // A budget that takes the log-in and the result's header, but not a
    // 4000-byte row.
    const std::size_t budget = ending == Ending::ByteBudget ? 2000 : update::byte_budget;
    const bool complete = update::read_update_table(at(server), start + 1s, budget, reader);
    ASSERT_TRUE(server.finished_within(6s));

    EXPECT_EQ(complete, ending == Ending::Complete);
    EXPECT_TRUE(goodbye) << "the connection was dropped without a goodbye";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Goodbye,
    ::testing::Values(GoodbyeCase{"Complete", Ending::Complete},
                      GoodbyeCase{"Deadline", Ending::Deadline},
                      GoodbyeCase{"ByteBudget", Ending::ByteBudget},
                      GoodbyeCase{"PasswordRefused", Ending::PasswordRefused},
                      GoodbyeCase{"OtherPluginRefused", Ending::OtherPluginRefused}),
    [](const ::testing::TestParamInfo<GoodbyeCase>& info) { return std::string(info.param.name); });

// ------------------------------------------- the client library on demand

// A start without a server costs nothing of the client library: it is
// loaded only once a server has answered on TCP. In a process of its own, so
// that no earlier test has loaded it.
TEST(OnDemandDeathTest, LibraryIsLoadedOnlyOnceAServerAnswers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_FALSE(update::client_module_path().empty()) << "no client module for this build";
    EXPECT_EXIT(
        {
            int faults = 0;
            if (mapped("libmariadb")) {
                std::cerr << "libmariadb was loaded at the start\n";
                ++faults;
            }
            update::fetch_latest({"127.0.0.1", loopback::unused_port()});
            if (mapped("libmariadb") || mapped(update::client_module_path())) {
                std::cerr << "the library was loaded for a refused connection\n";
                ++faults;
            }
            ScriptedServer server(
                [](Connection& conn, const std::atomic<bool>&) { answer_newer(conn); });
            if (update::fetch_latest(at(server)) != kNewer) {
                std::cerr << "the live server's answer was not read\n";
                ++faults;
            }
            if (!mapped("libmariadb") || !mapped(update::client_module_path())) {
                std::cerr << "the answer was read without the module and the library\n";
                ++faults;
            }
            std::exit(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

// The server sees the check's one connection, the session's own: the
// library's goes to the session's private listener.
TEST(OneConnection, TheServerSeesExactlyOne) {
    loopback::Listener listener;
    std::optional<int> second;
    std::thread server([&] {
        const int fd = listener.accept(3s);
        if (fd < 0)
            return;
        {
            Connection conn(fd);
            answer_newer(conn);
        }
        second = listener.accept(500ms);
    });
    const update::Latest latest = update::fetch_latest({"127.0.0.1", listener.port()});
    server.join();

    EXPECT_EQ(latest, kNewer);
    ASSERT_TRUE(second.has_value()) << "the server saw no connection";
    EXPECT_EQ(*second, -1) << "the server saw a second connection";
    if (*second >= 0)
        ::close(*second);
}

// Another program that connects to the private listener (first, before the
// library does) is refused with a reset: it gets nothing, and what it sends
// never reaches the library, which still reads the real server's answer.
TEST(PrivateListener, AStrangerIsRefused) {
    ScriptedServer server([](Connection& conn, const std::atomic<bool>&) { answer_newer(conn); });
    int stranger = -1;
    unsigned listener_port = 0;
    const update::ListenerProbe probe = [&](unsigned port) {
        listener_port = port;
        stranger = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (stranger >= 0 &&
            ::connect(stranger, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // A greeting of its own, as if it were the server.
            const std::string fake = wire::greeting();
            ::send(stranger, fake.data(), fake.size(), MSG_NOSIGNAL);
        }
    };
    update::AnswerReader reader;
    const bool complete = update::read_update_table(
        at(server), Clock::now() + update::check_deadline, update::byte_budget, reader, probe);

    ASSERT_NE(listener_port, 0u) << "the session opened no private listener";
    ASSERT_GE(stranger, 0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(reader.latest(), kNewer);
    pollfd pfd{stranger, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 3000), 1) << "the stranger's connection was left open";
    char byte = 0;
    const ssize_t got = ::recv(stranger, &byte, 1, MSG_DONTWAIT);
    const int error = errno;
    ::close(stranger);
    EXPECT_EQ(got, -1) << "the stranger was answered";
    EXPECT_EQ(error, ECONNRESET);
}

} // namespace
