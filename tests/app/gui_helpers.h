// Small helpers for driving the real main window in tests. A helper that
// cannot do what it was asked records a failure in the running test function
// and lets the next check go on; it never crashes the test class.
#pragma once

#include "app/ui/window.h"

#include "update/update_check.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <string_view>

namespace quorvex::test {

// A loopback endpoint with nothing listening: the update check fails at once.
update::Endpoint closed_endpoint();

// The bounds of the update check in the windows these tests open: the tests'
// own, so that the GUI tests do not link the program's check
// (update::program_bounds(); NoticeTest and tests/update pin those). A closed
// endpoint or the tests' server answers within milliseconds with a few
// hundred bytes; these only end a check whose server hangs.
inline constexpr update::Bounds window_check_bounds{.deadline = std::chrono::seconds(10),
                                                    .byte_budget = std::size_t{64} * 1024};

// The main window loaded as at start-up, against `server` (closed by default)
// within `bounds`, exposed and active; a window that is not loaded, never
// exposed or never active fails the test function.
Window open_main_window(const update::Endpoint& server = closed_endpoint(),
                        const update::Bounds& bounds = window_check_bounds);

// Where a frame of that size is centred on the screen, as the tests expect it
// (written here, apart from the program's frame_geometry): left = (screen
// width - frame width) / 2, top likewise, each with the fraction dropped.
QPoint centred_on(const QRect& screen, QSize frame);

// Records a failure of the running test function: the window has no control
// of that name, or not of the kind asked for.
void fail_lookup(const Window& window, std::string_view name, const char* why);

// A hidden widget of kind T that stands in for a control that is missing, so
// that the caller's next steps run harmlessly; released after the test class.
QWidget* keep_stand_in(QWidget* widget);
bool is_stand_in(const QWidget* widget);
void release_stand_ins();

// The control of that design name. A missing control, or one of another kind,
// fails the test function that asked and gives a stand-in.
template <class T = QWidget> T* find(const Window& window, std::string_view name) {
    QWidget* control = window.widget() != nullptr
                           ? window.widget()->findChild<QWidget*>(to_qstring(name))
                           : nullptr;
    if (auto* found = qobject_cast<T*>(control)) {
        return found;
    }
    fail_lookup(window, name, control == nullptr ? "no control" : "a control of another kind");
    return static_cast<T*>(keep_stand_in(new T));
}

// The same for a name held as a Qt string (test data rows) or a literal.
template <class T = QWidget> T* find(const Window& window, const QString& name) {
    return find<T>(window, std::string_view(to_utf8(name)));
}
template <class T = QWidget> T* find(const Window& window, const char* name) {
    return find<T>(window, std::string_view(name));
}

// Closes the window and waits until it has deleted itself.
void close_window(Window& window);

// A left click at the control's centre, delivered through its window.
// Typing: click for focus, select all, then real key events replace the text.
// Both fail the test function on a null control or one that is not shown; on
// a stand-in from a failed find() they do nothing more.
void click(QWidget* control);
void type_into(QWidget* control, const QString& text);

// Picks item `index` of a drop-down list with the keyboard, as a user would:
// F4 opens the list, Home, Down `index` times, Return. Fails the test function
// unless exactly that item is then selected.
void choose(const Window& window, std::string_view list, int index);

} // namespace quorvex::test
