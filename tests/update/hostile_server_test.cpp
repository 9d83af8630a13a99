// The update check against hostile servers on 127.0.0.1, played by the
// tests' own scripted MySQL server: the check must end by its deadline, stay
// within its byte budget and its memory, use nothing that came late, answer
// no login but mysql_native_password, show the server one connection, and
// load the client library only once a server has answered.
#include "update/bounds.h"
#include "update/client_library.h"
#include "update/net.h"
#include "update/packets.h"
#include "update/server.h"
#include "update/session.h"
#include "update/update_check.h"

#include "tests/support/loopback.h"
#include "tests/support/peak_memory.h"
#include "tests/support/print_by_name.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

bool mapped(std::string_view part) {
    return peak_memory::loaded(part);
}

bool plugin_file_loaded() {
    return mapped("/plugin/");
}

// Runs `body` where the process's memory peak starts anew: in this process
// where the system can start a new one (Linux), else in a process of its
// own, whose peak is then where it started (Windows keeps one peak for the
// whole life of a process).
template <typename Body> void with_new_memory_peak(Body body) {
    if (peak_memory::resettable) {
        ASSERT_TRUE(peak_memory::reset()) << "cannot start a new memory peak";
        body();
        return;
    }
    // The child's failures are told on its standard error, which the
    // failure message here shows.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                const ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); ++i)
                std::cerr << failures.GetTestPartResult(i) << '\n';
            std::exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
// unanswered; once the system lists the check's connection as waiting for
// an answer, the listener is closed, and the SYN sent again about a second
// later is refused. The check ends then, not after the client library's own
// 3 s wait. (Closing after a fixed time instead raced a slow start, under
// Valgrind on a loaded machine: the check then connected to a closed port.)
TEST(DeferredRefusal, EndsAsSoonAsTheRefusalArrives) {
    std::optional<loopback::Listener> listener(std::in_place, 0);
    listener->fill_backlog();
    const unsigned port = listener->port();
    bool pending = false;
    std::thread closer([&] {
        pending = loopback::connection_pending_within(port, 10s);
        listener.reset();
    });
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest({"127.0.0.1", port});
    const auto elapsed = Clock::now() - start;
    closer.join();

    ASSERT_TRUE(pending) << "the check's connection was never seen waiting for an answer";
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

    with_new_memory_peak([&] {
        const std::size_t before = peak_memory::kib();
        update::AnswerReader reader;
        const bool complete =
            update::read_update_table(at(server), start + deadline, c.budget, reader);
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
            EXPECT_LT(peak - before, kMemoryMarginKib)
                << "peak grew by " << peak - before << " KiB from " << before << " KiB";
        }
    });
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
    with_new_memory_peak([&] {
        const std::size_t before = peak_memory::kib();
        const auto start = Clock::now();
        const update::Latest latest = update::fetch_latest(at(server));
        const auto elapsed = Clock::now() - start;
        const std::size_t peak = peak_memory::kib();

        EXPECT_EQ(latest, update::Latest{});
        EXPECT_LT(elapsed, update::check_deadline)
            << "the deadline ended the check, not the budget";
        EXPECT_LT(peak - before, kMemoryMarginKib)
            << "peak grew by " << peak - before << " KiB from " << before << " KiB";
    });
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

// The log-in names the account and carries the scrambled password, and
// tells the server nothing about the client: no connection attributes (the
// library would send its process id, version, system and platform), even
// to a server that offers to take them, as the tests' greeting does.
TEST(LogIn, SendsNoConnectionAttributes) {
    std::string login;
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>&) {
        auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns(), &login);
        if (!sequence)
            return;
        conn.send(wire::row((*sequence)++, {"1", "1", "1.02", "note", "http://x/"}) +
                  wire::eof(*sequence));
        conn.goodbye_within(3s);
    });
    const update::Latest latest = update::fetch_latest(at(server));
    ASSERT_TRUE(server.finished_within(5s));

    EXPECT_EQ(latest, kNewer);
    ASSERT_GE(login.size(), 4u) << "no log-in packet";
    std::uint32_t capabilities = 0;
    for (int i = 3; i >= 0; --i)
        capabilities = capabilities << 8 | static_cast<unsigned char>(login[i]);
    EXPECT_EQ(capabilities & update::connect_attributes_capability, 0u)
        << "the log-in claims connection attributes";
    // The plugin's name ends the packet: the attributes would follow it.
    EXPECT_TRUE(login.ends_with(std::string(update::server::auth_plugin) + '\0'))
        << "the log-in packet goes on after the plugin's name";
    EXPECT_NE(login.find("corvalin_1"), std::string::npos);
    for (const char* attribute : {"_pid", "_client_version", "_os", "_platform"})
        EXPECT_EQ(login.find(attribute), std::string::npos) << attribute << " was sent";
}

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
    std::optional<loopback::Socket> second;
    std::thread server([&] {
        const loopback::Socket socket = listener.accept(3s);
        if (socket == update::net::no_socket)
            return;
        {
            Connection conn(socket);
            answer_newer(conn);
        }
        second = listener.accept(500ms);
    });
    const update::Latest latest = update::fetch_latest({"127.0.0.1", listener.port()});
    server.join();

    EXPECT_EQ(latest, kNewer);
    ASSERT_TRUE(second.has_value()) << "the server saw no connection";
    EXPECT_EQ(*second, update::net::no_socket) << "the server saw a second connection";
    update::net::close(*second);
}

#ifdef _WIN32

// On Windows the private listener is a TCP port on 127.0.0.1, which every
// program and user of the machine can reach: its own tests are in
// net_windows_test.cpp.
constexpr const char* kNoLocalListener =
    "the private listener on Windows is a TCP port (net_windows_test.cpp)";
TEST(PrivateListener, AStrangerIsRefused) {
    GTEST_SKIP() << kNoLocalListener << ": a stranger there is refused by accept_from";
}
TEST(PrivateListener, OnlyThisProcessIsTaken) {
    GTEST_SKIP() << kNoLocalListener << ": it tells the library's socket apart, not the process";
}
TEST(PrivateListener, AnotherUserCannotReachIt) {
    GTEST_SKIP() << kNoLocalListener << ": every user of the machine can reach it";
}
TEST(PrivateListener, IsAPrivateLocalSocketLeftNowhere) {
    GTEST_SKIP() << kNoLocalListener << ": there is no socket file to leave behind";
}

#else

// A connection to the private listener as any program on this machine can
// try it; -1 when it cannot be made. Makes no allocation, so that a forked
// child can use it.
int connect_to(const update::net::ListenerAddress& address) {
    int fd = -1;
    int made = -1;
    if (!address.local_socket.empty()) {
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        if (address.local_socket.size() >= sizeof local.sun_path)
            return -1;
        std::memcpy(local.sun_path, address.local_socket.c_str(), address.local_socket.size() + 1);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0)
            made = ::connect(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    } else {
        sockaddr_in tcp{};
        tcp.sin_family = AF_INET;
        tcp.sin_port = htons(static_cast<std::uint16_t>(address.port));
        if (::inet_pton(AF_INET, address.host.c_str(), &tcp.sin_addr) != 1)
            return -1;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0)
            made = ::connect(fd, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp);
    }
    if (made != 0 && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Another program that connects to the private listener (first, before the
// library does) is refused: it gets nothing, and what it sends never reaches
// the library, which still reads the real server's answer.
TEST(PrivateListener, AStrangerIsRefused) {
    ScriptedServer server([](Connection& conn, const std::atomic<bool>&) { answer_newer(conn); });
    int stranger = -1;
    bool probed = false;
    const update::ListenerProbe probe = [&](const update::net::ListenerAddress& address) {
        probed = true;
        stranger = connect_to(address);
        if (stranger >= 0) {
            // A greeting of its own, as if it were the server.
            const std::string fake = wire::greeting();
            ::send(stranger, fake.data(), fake.size(), MSG_NOSIGNAL);
        }
    };
    update::AnswerReader reader;
    const bool complete = update::read_update_table(
        at(server), Clock::now() + update::check_deadline, update::byte_budget, reader, probe);

    ASSERT_TRUE(probed) << "the session opened no private listener";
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

// The listener takes only a connection of its own process: the kernel names
// each peer's process. Another process of the same user, though it came
// first, is refused; had it been taken, the byte sent below would reach it.
TEST(PrivateListener, OnlyThisProcessIsTaken) {
    update::net::PrivateListener listener;
    ASSERT_TRUE(listener.open());
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = connect_to(listener.address());
        const char connected = fd >= 0 ? 'c' : 'n';
        ::write(ready[1], &connected, 1);
        pollfd pfd{fd, POLLIN, 0};
        char byte = 0;
        const bool answered = fd >= 0 && ::poll(&pfd, 1, 3000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
        const char outcome = answered ? 'a' : 'q';
        ::write(ready[1], &outcome, 1);
        ::_exit(0);
    }
    // The child reports through the pipe: under memcheck its exit status is
    // the tool's.
    ::close(ready[1]);
    char connected = 0;
    ::read(ready[0], &connected, 1);
    const int own = connect_to(listener.address());
    update::net::Socket accepted = update::net::no_socket;
    const bool told_apart = own >= 0 && listener.accept_from(own, accepted);
    if (accepted != update::net::no_socket)
        ::send(static_cast<int>(accepted), "x", 1, MSG_NOSIGNAL);
    char outcome = 0;
    ::read(ready[0], &outcome, 1);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);

    ASSERT_EQ(connected, 'c') << "the other process could not connect at all";
    ASSERT_GE(own, 0);
    EXPECT_TRUE(told_apart);
    EXPECT_EQ(outcome, 'q') << "the other process's connection was taken";
    ASSERT_NE(accepted, update::net::no_socket) << "this process's connection was not taken";
    pollfd pfd{own, POLLIN, 0};
    char byte = 0;
    EXPECT_EQ(::poll(&pfd, 1, 3000), 1);
    EXPECT_EQ(::recv(own, &byte, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(listener.socket(), update::net::no_socket) << "the listener stayed open";
    update::net::close(accepted);
    ::close(own);
}

// Other users of this machine cannot even reach the private listener, so
// they cannot crowd it either: a child process that has become user nobody
// tries. Needs root to become another user.
TEST(PrivateListener, AnotherUserCannotReachIt) {
    if (::geteuid() != 0) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "needs root to play another user, and CI runs as root";
        GTEST_SKIP() << "needs root to play another user";
    }
    constexpr uid_t kNobody = 65534;
    ScriptedServer server([](Connection& conn, const std::atomic<bool>&) { answer_newer(conn); });
    // The child reports through a pipe: under memcheck its exit status is the
    // tool's. 'r' refused, 'c' connected, 'u' could not become nobody.
    char outcome = 0;
    const update::ListenerProbe probe = [&](const update::net::ListenerAddress& address) {
        int report[2] = {-1, -1};
        if (::pipe(report) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            char found = 'u';
            if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                found = connect_to(address) >= 0 ? 'c' : 'r';
            ::write(report[1], &found, 1);
            ::_exit(0);
        }
        ::close(report[1]);
        if (child > 0) {
            ::read(report[0], &outcome, 1);
            ::waitpid(child, nullptr, 0);
        }
        ::close(report[0]);
    };
    update::AnswerReader reader;
    const bool complete = update::read_update_table(
        at(server), Clock::now() + update::check_deadline, update::byte_budget, reader, probe);

    ASSERT_NE(outcome, 0) << "the other user's try did not run";
    ASSERT_NE(outcome, 'u') << "the child could not become nobody";
    EXPECT_EQ(outcome, 'r') << "another user connected to the private listener";
    EXPECT_TRUE(complete);
    EXPECT_EQ(reader.latest(), kNewer);
}

// The listener is a local socket in a folder of its own that only this
// user may enter; both are gone once the check is over.
TEST(PrivateListener, IsAPrivateLocalSocketLeftNowhere) {
    ScriptedServer server([](Connection& conn, const std::atomic<bool>&) { answer_newer(conn); });
    std::string path;
    struct stat folder {};
    int folder_found = -1;
    const update::ListenerProbe probe = [&](const update::net::ListenerAddress& address) {
        path = address.local_socket;
        folder_found = ::stat(std::filesystem::path(path).parent_path().c_str(), &folder);
    };
    update::AnswerReader reader;
    const bool complete = update::read_update_table(
        at(server), Clock::now() + update::check_deadline, update::byte_budget, reader, probe);

    ASSERT_FALSE(path.empty()) << "the private listener is no local socket";
    ASSERT_EQ(folder_found, 0) << "the socket's folder did not exist while it listened";
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_TRUE(complete);
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(path, error)) << path << " was left behind";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path(), error))
        << "the socket's folder was left behind";
}

#endif

} // namespace
