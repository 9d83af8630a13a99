// The entry point of an app test executable, one Qt Test class each:
//   QUORVEX_TEST_MAIN(WindowTest)
// runs the class under the program's own conditions (a QApplication, the
// default floating-point environment). A control name the window does not
// have, a control of the wrong kind for a service, or a mistake in a design
// that the builder meets fails the test function that used it.
#pragma once

#include "app/ui/window.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/threads_at_exit.h"

#include <QApplication>
#include <QTest>

#include <cfenv>
#include <string>

namespace quorvex::test {

inline void fail_test_on_unknown_name(std::string_view window, std::string_view name,
                                      std::string_view problem) {
    QTest::qFail(unknown_name_message(window, name, problem).c_str(), __FILE__, __LINE__);
}

} // namespace quorvex::test

#define QUORVEX_TEST_MAIN(Class)                                                                   \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        std::fesetenv(FE_DFL_ENV);                                                                 \
        quorvex::set_unknown_name_handler(quorvex::test::fail_test_on_unknown_name);               \
        int status = 0;                                                                            \
        {                                                                                          \
            Class test;                                                                            \
            status = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        quorvex::test::release_stand_ins();                                                        \
        quorvex::test::let_qt_threads_end();                                                       \
        return status;                                                                             \
    }
