// The number of round trips a timed update check took on a delayed path.
#pragma once

#include <chrono>
#include <cmath>
#include <iostream>

namespace quorvex::test {

// The round trips in `took` beyond `base` (the same check without delay), to
// the nearest whole one; printed for the test's log too.
inline long round_trips(std::chrono::milliseconds took, std::chrono::milliseconds base,
                        std::chrono::milliseconds round_trip) {
    const long count = std::lround(static_cast<double>((took - base).count()) /
                                   static_cast<double>(round_trip.count()));
    std::cout << "round trip " << round_trip.count() << " ms: took " << took.count() << " ms, "
              << base.count() << " ms without delay: " << count << " round trips\n";
    return count;
}

} // namespace quorvex::test
