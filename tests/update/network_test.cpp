// The update check over a network path of its own (tests/support/network_path.h):
// each test process moves into a fresh network namespace where the kernel
// delays, drops or refuses the packets on 127.0.0.1, so that a refusal, a
// slow server and a lossy path reach the check as they do over a real
// network, and not as on the instant loopback of the other tests.
//
// Time is counted in round trips: the check's time over the delayed path,
// less its time over the same path without delay, divided by the round-trip
// time and rounded. Without root, namespaces or NFQUEUE the program ends
// with kSkipped (CTest shows the tests as skipped); under CI=true that is a
// failure, since CI runs as root.
#include "update/bounds.h"
#include "update/server.h"
#include "update/update_check.h"

#include "tests/support/loopback.h"
#include "tests/support/network_path.h"
#include "tests/support/print_by_name.h"
#include "tests/support/round_trips.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace update {
// What an expectation prints of a Latest.
void PrintTo(const Latest& latest, std::ostream* os) {
    *os << "{" << latest.version << ", \"" << latest.note << "\", \"" << latest.address << "\"}";
}
} // namespace update

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)
using quorvex::test::round_trips;

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using update::Latest;

// The exit code CTest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

// The update host and port, as the program has them, inside the namespace.
const update::Endpoint kUpdateServer{"127.0.0.1", update::server::port};

// Room for a loaded 2-core machine and Valgrind on top of a bound.
constexpr auto kLateMargin = 1500ms;

const Latest kNewer{1.02, "note", "http://example.com/new"};

struct Timed {
    Latest latest;
    milliseconds took;
};

Timed timed_check() {
    const auto start = std::chrono::steady_clock::now();
    Latest latest = update::fetch_latest(kUpdateServer);
    const auto took =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return {std::move(latest), took};
}

// The check's own time on this path with no delay: the faster of two runs,
// so that the first run's start-up costs (loading, warming up) stay out.
milliseconds undelayed(netpath::Delayer& delayer) {
    delayer.set_one_way(0ms);
    const milliseconds first = timed_check().took;
    return std::min(first, timed_check().took);
}

// ------------------------------------------------------------ refused at once

// A refusal that arrives one round trip after the connection was asked for,
// from the host itself (nothing listens) or from a firewall in front of a
// listening server.
struct RefusalCase {
    const char* name;
    const char* reject_with; // nullptr: nothing listens, the kernel resets
};
class DeferredRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DeferredRefusal, EndsAfterOneRoundTrip) {
    const RefusalCase& c = GetParam();
    // Long enough that a loaded machine's scheduling delays (the delayer is
    // a process of its own) stay well under half a round trip; the faults
    // this catches (waiting for a resent SYN, a second of TCP's own, or for
    // the client library's timeout of 3 s) cost whole seconds.
    constexpr auto kRoundTrip = 500ms;
    // Refused before the check even waits: the host's own answer with nothing
    // in the way (a refusal through the queue comes later, even undelayed).
    const milliseconds base = std::min(timed_check().took, timed_check().took);

    std::optional<loopback::Listener> listening;
    if (c.reject_with != nullptr) {
        listening.emplace(4, kUpdateServer.port);
        netpath::iptables({"-A", "INPUT", "-p", "tcp", "--dport",
                           std::to_string(kUpdateServer.port), "-j", "REJECT", "--reject-with",
                           c.reject_with});
    }
    netpath::Delayer delayer(kRoundTrip / 2);
    const Timed t = timed_check();
    EXPECT_EQ(t.latest, Latest{});
    EXPECT_EQ(round_trips(t.took, base, kRoundTrip), 1);
    EXPECT_GT(delayer.passed(), 0u);
    if (listening) {
        EXPECT_EQ(listening->accept(0ms), -1) << "the firewall let a connection through";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DeferredRefusal,
    ::testing::Values(RefusalCase{"PortClosed", nullptr}, RefusalCase{"FirewallReset", "tcp-reset"},
                      RefusalCase{"FirewallPortUnreachable", "icmp-port-unreachable"},
                      RefusalCase{"FirewallHostUnreachable", "icmp-host-unreachable"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------- a live, far server

// The tests' MariaDB server with a newer version, as if it listened on the
// update host's port inside the namespace.
class FarServer : public ::testing::Test {
protected:
    void SetUp() override { testdb::reset_rows({{1, "1.02", "note", "http://example.com/new"}}); }
    void TearDown() override { testdb::restore_standard(); }

    netpath::Relay relay_{kUpdateServer.port, testdb::port()};
};

class FarServerRoundTrips : public FarServer, public ::testing::WithParamInterface<milliseconds> {};

// TCP's handshake, the greeting, the log-in, and both statements at once.
// The round trips are long enough that a fifth (the statements sent one after
// the other) stands out from a loaded machine's delays, and short enough that
// four of them end well before the deadline.
TEST_P(FarServerRoundTrips, FourRoundTrips) {
    const milliseconds round_trip = GetParam();
    netpath::Delayer delayer;
    const milliseconds base = undelayed(delayer);

    delayer.set_one_way(round_trip / 2);
    const Timed t = timed_check();
    EXPECT_EQ(t.latest, kNewer);
    EXPECT_EQ(round_trips(t.took, base, round_trip), 4);
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, FarServerRoundTrips, ::testing::Values(500ms, 700ms),
                         [](const ::testing::TestParamInfo<milliseconds>& info) {
                             return std::to_string(info.param.count()) + "ms";
                         });

// ------------------------------------------------------------------ lost packets

class LossyPath : public FarServer, public ::testing::WithParamInterface<unsigned> {};

// Lost packets cost retransmissions, possibly more than the deadline allows:
// the check ends by its deadline all the same, with the newer version or
// with nothing, never with part of an answer.
TEST_P(LossyPath, EndsByTheDeadline) {
    const unsigned every = GetParam();
    netpath::Delayer delayer(50ms);
    delayer.drop_every(every);

    const Timed t = timed_check();
    EXPECT_LE(t.took, update::check_deadline + kLateMargin);
    EXPECT_GT(delayer.dropped(), 0u) << "no packet was lost";
    if (every == 1) {
        EXPECT_EQ(t.latest, Latest{}) << "no packet came through";
    } else if (t.latest != Latest{}) {
        EXPECT_EQ(t.latest, kNewer) << "part of an answer";
    }
    std::cout << "dropping every " << every << ". packet: " << t.took.count() << " ms, "
              << (t.latest == kNewer ? "found" : "nothing") << ", " << delayer.dropped()
              << " lost, " << delayer.passed() << " passed\n";
}

// 1: nothing comes through, as with a host that is down.
INSTANTIATE_TEST_SUITE_P(DropEvery, LossyPath, ::testing::Values(1u, 2u, 3u, 5u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "nth_" + std::to_string(info.param);
                         });

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (test discovery at build time) needs no namespace.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (const std::optional<std::string> reason = netpath::enter_namespace()) {
            const char* ci = std::getenv("CI");
            const bool must_run = ci != nullptr && std::string(ci) == "true";
            std::cerr << "network tests " << (must_run ? "cannot run under CI: " : "skipped: ")
                      << *reason << '\n';
            return must_run ? 1 : kSkipped;
        }
    }
    return RUN_ALL_TESTS();
}
