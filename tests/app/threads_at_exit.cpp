#include "tests/app/threads_at_exit.h"

#include <QThreadPool>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace quorvex::test {

namespace {

// The names Qt gives the threads it ends on its own (at most 15 characters
// reach the system).
bool qt_helper_thread(const std::string& name) {
    return name == "QtTest Watchdog" || name == "Thread (pooled)";
}

// Whether a thread of this process still carries one of those names. Only
// Linux lists a process's threads with their names (/proc/self/task); where it
// cannot tell, there is nothing to wait for.
bool qt_helper_threads_left() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && qt_helper_thread(name))
            return true;
    }
    return false;
}

} // namespace

void let_qt_threads_end() {
    // Waits for running jobs, then ends and deletes the pool's threads.
    QThreadPool::globalInstance()->waitForDone();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (qt_helper_threads_left() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace quorvex::test
