// Windows: the update check over a slow network path, counted in round
// trips as network_test.cpp counts them on Linux. A Windows process cannot
// make the path itself: tests/update/wine-slow-path runs this program under
// Wine inside the Linux build's slow_network (a network namespace where
// every packet to or from port 3306 on 127.0.0.1 takes half the round trip
// each way), and tells it through the environment:
//
//   QUORVEX_ROUND_TRIP_MS   the path's round trip
//   QUORVEX_UNDELAYED_MS    the live server's check on the same path without
//                           delay (FarServer)
//
//   update_slow_path_tests --undelayed   prints the check's time on an
//                                        undelayed path, and no test runs
#include "update/update_check.h"

#include "tests/support/round_trips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace update {
// What an expectation prints of a Latest.
void PrintTo(const Latest& latest, std::ostream* os) {
    *os << "{" << latest.version << ", \"" << latest.note << "\", \"" << latest.address << "\"}";
}
} // namespace update

namespace {

using quorvex::test::round_trips;
using std::chrono::milliseconds;
using update::Latest;

// The update host and port, as the program has them, inside the namespace.
const update::Endpoint kUpdateServer{"127.0.0.1", 3306};
// A port nothing listens on, whose packets the path does not delay.
const update::Endpoint kUndelayedClosed{"127.0.0.1", 3307};

const Latest kNewer{1.02, "note", "http://example.com/new"};

struct Timed {
    Latest latest;
    milliseconds took;
};

Timed timed_check(const update::Endpoint& endpoint) {
    const auto start = std::chrono::steady_clock::now();
    Latest latest = update::fetch_latest(endpoint);
    const auto took =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return {std::move(latest), took};
}

// A setting of the environment in milliseconds; 0 when it is not set.
milliseconds from_environment(const char* name) {
    const char* text = std::getenv(name);
    return milliseconds(text == nullptr ? 0 : std::atol(text));
}

// The fastest of `runs` checks after a first one, which loads the client
// module: a loaded machine's passing delays stay out of both the time
// without delay (--undelayed, another process) and the time counted, while
// a round trip too many is in every run.
Timed fastest_check(int runs) {
    Timed fastest = timed_check(kUpdateServer);
    for (int i = 0; i < runs; ++i) {
        Timed t = timed_check(kUpdateServer);
        if (i == 0 || t.took < fastest.took || t.latest != kNewer)
            fastest = std::move(t);
        if (fastest.latest != kNewer)
            break;
    }
    return fastest;
}

// TCP's handshake, the greeting, the log-in, and both statements at once.
TEST(FarServer, FoundInFourRoundTrips) {
    const milliseconds round_trip = from_environment("QUORVEX_ROUND_TRIP_MS");
    ASSERT_GT(round_trip.count(), 0) << "QUORVEX_ROUND_TRIP_MS is not set";
    ASSERT_NE(std::getenv("QUORVEX_UNDELAYED_MS"), nullptr) << "QUORVEX_UNDELAYED_MS is not set";
    const Timed t = fastest_check(2);
    EXPECT_EQ(t.latest, kNewer);
    EXPECT_EQ(round_trips(t.took, from_environment("QUORVEX_UNDELAYED_MS"), round_trip), 4);
}

// Nothing listens on the update server's port: the refusal comes back one
// round trip after the connection was asked for, and the check ends then.
TEST(Refusal, EndsAfterOneRoundTrip) {
    const milliseconds round_trip = from_environment("QUORVEX_ROUND_TRIP_MS");
    ASSERT_GT(round_trip.count(), 0) << "QUORVEX_ROUND_TRIP_MS is not set";
    // The host's own answer with nothing in the way.
    const milliseconds base =
        std::min(timed_check(kUndelayedClosed).took, timed_check(kUndelayedClosed).took);
    const Timed t = timed_check(kUpdateServer);
    EXPECT_EQ(t.latest, Latest{});
    EXPECT_EQ(round_trips(t.took, base, round_trip), 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--undelayed") {
        const Timed t = fastest_check(4);
        if (t.latest != kNewer)
            return 1;
        std::cout << t.took.count() << '\n';
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
