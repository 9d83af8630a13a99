// The smallest Windows program of the build, a GUI program like the others
// with no window: it reports "painted" at once and ends. Under Wine its
// start-up is what Wine itself takes to start a process, which the Qt
// programs pay too.
#include "bench/report_painted.h"

int main() {
    bench::report_painted();
}
