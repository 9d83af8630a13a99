// The update check against hostile servers on 127.0.0.1, played by the
// tests' own scripted MySQL server: the check must end by its deadline, stay
// within its byte budget and its memory, use nothing that came late, and
// answer no login but mysql_native_password.
#include "update/update_check.h"

#include "tests/support/loopback.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace {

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

bool plugin_file_loaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/plugin/") != std::string::npos)
            return true;
    }
    return false;
}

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
void PrintTo(const StallCase& v, std::ostream* os) {
    *os << v.name;
}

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
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest({"127.0.0.1", port}, deadline);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(latest, update::Latest{});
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

TEST(StallingServerDefaults, SilentServerEndsWithinTheDefaultDeadline) {
    ScriptedServer server([](Connection& c, const std::atomic<bool>&) { c.closed_within(8s); });
    const auto start = Clock::now();
    const update::Latest latest = update::fetch_latest(at(server));
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(latest, update::Latest{});
    EXPECT_LT(elapsed, 5s + kLateMargin);
    EXPECT_TRUE(server.finished_within(2s)) << "the connection was left open";
}

// -------------------------------------------------- servers that keep sending

struct FloodCase {
    const char* name;
    std::size_t budget;              // what the session may take from the server
    std::chrono::microseconds pause; // between batches of rows; 0: as fast as it can
    bool ends_before_the_deadline;   // the budget, not the deadline, ends it
    bool memory_bounded;             // with the program's own budget
};
void PrintTo(const FloodCase& v, std::ostream* os) {
    *os << v.name;
}

class RowFlood : public ::testing::TestWithParam<FloodCase> {};

// The server sends rows for 8 s, the newer version 3 s after the deadline:
// neither the time nor the memory of the check follows it, and the late row
// is never used.
TEST_P(RowFlood, EndsByTheDeadlineWithinTheMemoryBound) {
    const FloodCase& c = GetParam();
    const auto deadline = 5s;
    ScriptedServer server([&](Connection& conn, const std::atomic<bool>& stopping) {
        if (auto sequence = loopback::answer_up_to_rows(conn, loopback::update_columns()))
            loopback::flood_rows(conn, *sequence, stopping, c.pause, 8s, deadline + 3s);
    });

    ASSERT_TRUE(peak_memory::reset());
    const std::size_t before = peak_memory::kib();
    update::AnswerReader reader;
    const auto start = Clock::now();
    const bool complete = update::read_update_table(at(server), start + deadline, c.budget, reader);
    const auto elapsed = Clock::now() - start;
    const std::size_t peak = peak_memory::kib();

    EXPECT_FALSE(complete);
    EXPECT_NE(reader.latest().version, 9.99) << "a row sent after the deadline was used";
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
        FloodCase{"FullSpeed", update::byte_budget, 0us, true, true},
        // Without a budget the deadline still holds while the server sends
        // faster than the client reads.
        // (Rows come and go; under a sanitizer's quarantine that alone
        // grows the peak, so only the time is checked.)
        FloodCase{"FullSpeedNoBudget", std::numeric_limits<std::size_t>::max(), 0us, false, false},
        // Slow enough to stay within the budget until the deadline.
        FloodCase{"UnderTheBudget", update::byte_budget, 20ms, false, true}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// One answer too big to take: a 16 MB note, or many rows of 1 MB notes
// adding up past the budget, all sent well inside the deadline.
struct BigCase {
    const char* name;
    std::size_t note_bytes;
    int rows;
};
void PrintTo(const BigCase& v, std::ostream* os) {
    *os << v.name;
}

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
    EXPECT_LT(elapsed, 5s);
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
void PrintTo(const SwitchCase& v, std::ostream* os) {
    *os << v.name;
}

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
        EXPECT_FALSE(reply.has_value()) << "the client answered the switch";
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

} // namespace
