// Where the windows appear: the outer frame centred on the primary screen,
// without a jump once the window manager has framed the window, and every
// frame inside the screen's available area; and that the frame offers no
// resizing. Run under a window manager (tests/app/with_openbox) and at scale
// factor 2 as well.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMoveEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Client-area positions of a window while it is on the screen. Before that
// Qt can report passing positions that nobody sees: openbox frames a window
// at the screen's corner and places the frame before it maps it, and Qt may
// read the window's place in between.
class MoveWatcher : public QObject {
public:
    QList<QPoint> positions;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w != nullptr && w->isWindow() && w->isVisible() && event->type() == QEvent::Move &&
            w->windowHandle() != nullptr && w->windowHandle()->isExposed()) {
            positions << w->geometry().topLeft();
        }
        return false;
    }
};

// Under tests/app/with_openbox a window manager frames every window; without
// it (offscreen, bare Xvfb) no window gets a frame.
bool window_manager_runs() {
    return qEnvironmentVariableIsSet("QUORVEX_TEST_WINDOW_MANAGER");
}

bool framed(const QWidget* window) {
    return window->frameGeometry() != window->geometry();
}

// How long a window manager may take to frame a window on a loaded machine.
constexpr int frame_wait_ms = 20000;

// Waits for the window manager's frame, where there is one; the wait ends as
// soon as it is there.
void settle(QWidget* window) {
    if (window_manager_runs()) {
        QVERIFY2(QTest::qWaitFor([window] { return framed(window); }, frame_wait_ms),
                 "the window manager framed no window");
    }
    QTest::qWait(50);
}

QString describe(const QRect& frame, const QRect& area) {
    return QStringLiteral("frame %1,%2 %3x%4 in %5,%6 %7x%8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// What the window's frame gets wrong: it must offer moving, minimizing and
// closing, and neither resizing nor maximizing. On Windows the system acts
// on the window's style (and Wine hands it on to the X window manager): a
// sizing border (WS_THICKFRAME) or a maximize box would offer them. Under X
// the window manager tells what it offers (_NET_WM_ALLOWED_ACTIONS).
QStringList frame_problems(QWidget* window) {
    QStringList problems;
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == u"windows") {
        const auto style = static_cast<unsigned long>(
            GetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWL_STYLE));
        const struct {
            unsigned long bits;
            bool wanted;
            const char* name;
        } expected[] = {{WS_CAPTION, true, "WS_CAPTION"},
                        {WS_SYSMENU, true, "WS_SYSMENU"},
                        {WS_MINIMIZEBOX, true, "WS_MINIMIZEBOX"},
                        {WS_THICKFRAME, false, "WS_THICKFRAME"},
                        {WS_MAXIMIZEBOX, false, "WS_MAXIMIZEBOX"}};
        for (const auto& e : expected) {
            if (((style & e.bits) == e.bits) != e.wanted) {
                problems << (e.wanted ? QStringLiteral("lacks ") : QStringLiteral("has ")) +
                                QLatin1String(e.name);
            }
        }
        return problems;
    }
#endif
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) {
        return {QStringLiteral("xprop could not read _NET_WM_ALLOWED_ACTIONS")};
    }
    // "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_MOVE, ..."
    const QString reply = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const QStringList actions =
        reply.section(QLatin1Char('='), 1).trimmed().split(QStringLiteral(", "));
    for (const char* offered : {"MOVE", "MINIMIZE", "CLOSE"}) {
        const QString action = QStringLiteral("_NET_WM_ACTION_") + QLatin1String(offered);
        if (!actions.contains(action)) {
            problems << QStringLiteral("no %1: %2").arg(action, reply);
        }
    }
    for (const char* refused : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}) {
        const QString action = QStringLiteral("_NET_WM_ACTION_") + QLatin1String(refused);
        if (actions.contains(action)) {
            problems << QStringLiteral("%1 offered: %2").arg(action, reply);
        }
    }
    return problems;
}

} // namespace

class GeometryTest : public QObject {
    Q_OBJECT

private slots:
    // A window manager just started may have claimed the display but not yet
    // finished starting (its theme, its fonts: seconds in a fresh chroot on a
    // busy machine). The program asks it for a frame and waits for the answer
    // only briefly, as it should on a desktop; so the tests begin once it
    // frames a window of their own.
    void initTestCase() {
        if (!window_manager_runs()) {
            return;
        }
        QWidget probe;
        probe.resize(100, 100);
        // A window mapped while openbox still starts can be left unmanaged:
        // shown again every 2 s until it is framed.
        QElapsedTimer waited;
        waited.start();
        bool ok = false;
        while (!ok && waited.elapsed() < frame_wait_ms) {
            probe.show();
            ok = QTest::qWaitFor([&probe] { return framed(&probe); }, 2000);
            probe.hide();
        }
        QVERIFY2(ok, "the window manager framed no window");
    }

    void main_window_frame_centred_without_a_jump() {
        MoveWatcher watcher;
        qApp->installEventFilter(&watcher);
        Window w = open_main_window();
        QWidget* window = w.widget();
        settle(window);
        qApp->removeEventFilter(&watcher);

        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect frame = window->frameGeometry();
        const QRect area = screen->availableGeometry();
        std::printf("main window %s, client %dx%d\n", qPrintable(describe(frame, area)),
                    window->width(), window->height());
        QVERIFY2(area.contains(frame), qPrintable(describe(frame, area)));
        if (frame.width() <= area.width() && frame.height() <= area.height() &&
            area == screen->geometry()) {
            QCOMPARE(frame.topLeft(), centred_on(screen->geometry(), frame.size()));
        }
        for (const QPoint& p : watcher.positions) {
            QCOMPARE(p, window->geometry().topLeft());
        }
        close_window(w);
    }

    // At any scale factor the support window's title bar and close button
    // stay reachable; its picture is shown whole.
    void support_window_inside_the_available_area() {
        Window w = open_main_window();
        w.set_current_page(names::tabs, names::help_page);
        QRect frame;
        QSize picture;
        const WhenModal on_support([&](QWidget* support) {
            settle(support);
            frame = support->frameGeometry();
            picture = find<QLabel>(Window(support), names::support_picture)->size();
            QTest::keyClick(support->windowHandle(), Qt::Key_Escape);
        });
        click(find(w, names::support_button));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        std::printf("support window %s, picture %dx%d\n", qPrintable(describe(frame, area)),
                    picture.width(), picture.height());
        QVERIFY2(area.contains(frame), qPrintable(describe(frame, area)));
        QVERIFY(!frame.isEmpty());
        // Scaled down only where it has to be, keeping its proportions.
        if (picture != QSize(650, 400)) {
            QVERIFY(picture.width() < 650);
            QVERIFY(std::abs(picture.width() * 400 - picture.height() * 650) <= 650);
        }
        close_window(w);
    }

    // Both windows can be moved, minimized and closed, but neither resized
    // nor maximized.
    void frames_offer_no_resizing() {
        const QString platform = QGuiApplication::platformName();
        if (platform != u"windows" && !(platform == u"xcb" && window_manager_runs())) {
            QSKIP("no frame to examine: offscreen, or X without a window manager");
        }
        Window w = open_main_window();
        settle(w.widget());
        const QStringList main = frame_problems(w.widget());
        w.set_current_page(names::tabs, names::help_page);
        QStringList support{QStringLiteral("not examined")};
        const WhenModal on_support([&](QWidget* window) {
            settle(window);
            support = frame_problems(window);
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        });
        click(find(w, names::support_button));
        close_window(w);
        QVERIFY2(main.isEmpty(), qPrintable(main.join(QStringLiteral("; "))));
        QVERIFY2(support.isEmpty(), qPrintable(support.join(QStringLiteral("; "))));
    }
};

QUORVEX_TEST_MAIN(GeometryTest)
#include "geometry_test.moc"
