// Preloaded into a Qt Widgets program (LD_PRELOAD) to end it at its first
// paint (first_paint.h), so what is measured is start-up up to the first frame
// and nothing after it. The program itself is the one that gets installed,
// unchanged.
#include "bench/first_paint.h"

namespace {

// Runs inside the application object's constructor, before main() goes on.
void install_first_paint_filter() {
    QCoreApplication::instance()->installEventFilter(new bench::FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_first_paint_filter)
