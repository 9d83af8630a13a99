#include "tests/app/gui_helpers.h"

#include "app/startup.h"

#include "tests/support/loopback.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::test {

update::Endpoint closed_endpoint() {
    return {"127.0.0.1", loopback::unused_port()};
}

Window open_main_window(const update::Endpoint& server, const update::Bounds& bounds) {
    Window window = load_main_window(server, bounds);
    if (QWidget* w = window.widget(); w == nullptr) {
        QTest::qFail("the main window was not loaded", __FILE__, __LINE__);
    } else if (!QTest::qWaitForWindowExposed(w)) {
        QTest::qFail("the main window was never exposed", __FILE__, __LINE__);
    } else if (QGuiApplication::platformName() != QLatin1String("wayland") &&
               !QTest::qWaitForWindowActive(w)) {
        // Under X11 the window asks for the focus once exposed and becomes
        // active only when the server answers: until then a click sets the
        // focus without any focus event, and no box is ever left. Wayland
        // tells a client nothing of its activation: there being exposed is
        // all there is to wait for.
        QTest::qFail("the main window never became active", __FILE__, __LINE__);
    }
    return window;
}

QPoint centred_on(const QRect& screen, QSize frame) {
    return screen.topLeft() +
           QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

void fail_lookup(const Window& window, std::string_view name, const char* why) {
    const std::string window_name =
        window.widget() != nullptr ? to_utf8(window.widget()->objectName()) : "(no window)";
    const std::string message =
        "find(\"" + std::string(name) + "\") in \"" + window_name + "\": " + why;
    QTest::qFail(message.c_str(), __FILE__, __LINE__);
}

namespace {
std::vector<std::unique_ptr<QWidget>>& stand_ins() {
    static std::vector<std::unique_ptr<QWidget>> widgets;
    return widgets;
}
} // namespace

QWidget* keep_stand_in(QWidget* widget) {
    stand_ins().emplace_back(widget);
    return widget;
}

bool is_stand_in(const QWidget* widget) {
    for (const auto& kept : stand_ins()) {
        if (kept.get() == widget || (widget != nullptr && kept->isAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

void release_stand_ins() {
    stand_ins().clear();
}

void close_window(Window& window) {
    if (QWidget* w = window.widget()) {
        w->close();
    }
    QTRY_VERIFY(!window.exists());
}

// Through the window system, so that modality and hit testing apply as for a user.
void click(QWidget* control) {
    if (control == nullptr) {
        QTest::qFail("click() on no control", __FILE__, __LINE__);
        return;
    }
    if (is_stand_in(control)) {
        return; // the failed lookup has been reported
    }
    QWidget* window = control->window();
    if (window->windowHandle() == nullptr || !control->isVisible()) {
        QTest::qFail("click() on a control that is not shown", __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(window, control->rect().center()));
}

void type_into(QWidget* control, const QString& text) {
    if (control == nullptr) {
        QTest::qFail("type_into() on no control", __FILE__, __LINE__);
        return;
    }
    if (is_stand_in(control)) {
        return; // the failed lookup has been reported
    }
    click(control);
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control, text);
}

void choose(const Window& window, std::string_view list, int index) {
    auto* box = find<QComboBox>(window, list);
    if (is_stand_in(box)) {
        return;
    }
    QVERIFY2(index >= 0 && index < box->count(), "no such item");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F4);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(box->view(), Qt::Key_Down);
    }
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentIndex(), index);
}

} // namespace quorvex::test
