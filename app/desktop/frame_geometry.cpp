/*
 * Works out where a hidden top-level window goes before it is first shown. place_on_primary_screen
 * asks expected_frame for the margins the window manager will add. It shrinks a picture-only
 * window to fit the primary screen's available area less those margins. It then centres the outer
 * frame on the screen with frame_position, keeps it inside the available area, and moves the
 * window. Under X11 the margins come from a _NET_REQUEST_FRAME_EXTENTS round trip that polls
 * _NET_FRAME_EXTENTS for up to a second; elsewhere they are read from Qt's frame and client
 * geometry once the native window exists.
 */
#include "app/desktop/frame_geometry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#ifdef QUORVEX_HAVE_XCB
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace quorvex {

namespace {

// Clamps a span's start so that the whole span lies in the area; a span as long as the area or
// longer starts at the area's start, so its leading edge stays reachable. Example: start 900,
// length 300, area 0 to 1000 gives clamp(900, 0, 700) = 700.
int into(int start, int length, int area_start, int area_length) {
    if (length >= area_length) {
        return area_start;
    }
    return std::clamp(start, area_start, area_start + area_length - length);
}

#ifdef QUORVEX_HAVE_XCB
// The second argument, 0, lets the server create the atom if it does not exist yet; a failed
// request yields XCB_ATOM_NONE. Replies are malloc'ed by xcb, hence std::free.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Up to `count` 32-bit values of a window property.
std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type, uint32_t count) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, count), nullptr),
        &std::free);
    // A missing property, a failed request or a property not made of 32-bit values all give an
    // empty vector; callers only test the size.
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes here, so dividing by four counts the 32-bit values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Asks the window manager for the frame of the (unmapped) window through
// _NET_REQUEST_FRAME_EXTENTS and waits briefly for its answer.
QMargins x11_frame(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return {};
    }
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> supported =
        property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    // Only the first 1024 supported atoms are read. Without this hint no answer would come, so the
    // one-second wait is skipped and no margins are returned.
    if (std::find(supported.begin(), supported.end(), request) == supported.end()) {
        return {};
    }

    // winId creates the native window if it does not exist yet, so the request has a window to
    // name.
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // EWMH client messages go to the root window with these masks so that the window manager,
    // which selects substructure redirect there, receives them.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    QElapsedTimer waited;
    waited.start();
    // Polls for at most 1000 ms; on a timeout the margins are empty and the window is placed as if
    // it had no frame.
    while (waited.elapsed() < 1000) {
        const std::vector<uint32_t> f = property(c, id, extents, XCB_ATOM_CARDINAL, 4);
        if (f.size() == 4) {
            // left, right, top, bottom in device pixels.
            const double ratio = window->devicePixelRatioF();
            const auto logical = [ratio](uint32_t v) {
                return static_cast<int>(std::ceil(v / ratio));
            };
            // The property holds left, right, top, bottom, while QMargins takes left, top, right,
            // bottom, hence the index order. Device pixels are rounded up to logical ones: 3 at
            // ratio 2 gives 2.
            return {logical(f[0]), logical(f[2]), logical(f[1]), logical(f[3])};
        }
        // A window manager answers within a millisecond or two: wait in
        // small steps, so as not to hold the first frame back for long.
        QThread::usleep(500);
    }
    return {};
}
#endif

// Acts only on a window larger than `room` whose single direct child label shows a pixmap over the
// whole window. The smaller ratio keeps the aspect: 2000×1000 into 1000×800 gives min(0.5, 0.8) =
// 0.5 and 1000×500.
void shrink_picture_window(QWidget* window, QSize room) {
    if (window->width() <= room.width() && window->height() <= room.height()) {
        return;
    }
    const auto children = window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (children.size() != 1 || children.front()->pixmap().isNull() ||
        children.front()->geometry() != window->rect()) {
        return;
    }
    const double scale = std::min(static_cast<double>(room.width()) / window->width(),
                                  static_cast<double>(room.height()) / window->height());
    const QSize size(static_cast<int>(window->width() * scale),
                     static_cast<int>(window->height() * scale));
    window->setFixedSize(size);
    children.front()->setScaledContents(true);
    children.front()->setGeometry(QRect(QPoint(0, 0), size));
}

} // namespace

QPoint centred_position(QSize screen, QSize outer) {
    // Integer division drops the fraction, and a frame larger than the screen gives a negative
    // offset: screen 1920 wide, frame 2000 gives −40.
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

QPoint frame_position(const QRect& screen, const QRect& available, QSize frame) {
    const QPoint centred = screen.topLeft() + centred_position(screen.size(), frame);
    return {into(centred.x(), frame.width(), available.x(), available.width()),
            into(centred.y(), frame.height(), available.y(), available.height())};
}

QMargins expected_frame(QWidget* window) {
#ifdef QUORVEX_HAVE_XCB
    // Only the xcb platform asks the window manager; Wayland and the others fall through to Qt's
    // own geometry.
    if (QGuiApplication::platformName() == u"xcb") {
        return x11_frame(window);
    }
#endif
    // Elsewhere the platform knows the frame once the native window exists.
    window->winId();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // Each margin is the distance between the frame and client rectangles on that side; right and
    // bottom are both inclusive, so their difference is exact.
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void place_on_primary_screen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps whatever position Qt gives it.
    if (screen == nullptr) {
        return;
    }
    const QMargins frame = expected_frame(window);
    const QRect available = screen->availableGeometry();
    // The room excludes the frame, so a shrunk window plus its frame fits the available area.
    shrink_picture_window(window, available.size().shrunkBy(frame));
    const QSize outer = window->size().grownBy(frame);
    const QPoint corner = frame_position(screen->geometry(), available, outer);
    // A move places the frame Qt already knows of (none yet, under X11), so
    // the client area goes to the corner plus the frame's left and top.
    const QPoint known = window->geometry().topLeft() - window->frameGeometry().topLeft();
    // Example: frame left 5 and top 30, known (0, 0), corner (100, 50): the window moves to (105,
    // 80). Where Qt already knows the frame, `known` cancels it out.
    window->move(corner + QPoint(frame.left(), frame.top()) - known);
}

} // namespace quorvex
