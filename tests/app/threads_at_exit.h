// The end of an app test executable: Qt's helper threads ended before the
// process is.
#pragma once

namespace quorvex::test {

// Ends the threads of Qt's global thread pool (image scaling and conversion
// use it) and waits, for at most a few seconds, until they and Qt Test's
// watchdog thread are gone from the process. Qt's threads are detached: they
// drop their last reference to their thread data on their way out, after
// whoever waited for them has gone on. A process that ended in between would
// show LeakSanitizer that block as leaked, now and then, depending on timing.
void let_qt_threads_end();

} // namespace quorvex::test
