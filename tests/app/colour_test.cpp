// Text colours on light and dark palettes, read off the rendered window: the
// design's black and red on a light palette, readable contrast on a dark one,
// and a palette change taking effect while the window is open.
#include "app/design/names.h"
#include "app/desktop/text_colours.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/rendered_text.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

using namespace quorvex;
using namespace quorvex::test;

namespace {

enum class Designed { Black, Red, Control };

struct TextKind {
    const char* kind;
    int page;
    names::Name control;
    Designed designed;
};

// One control of each kind of text the window draws.
const TextKind text_kinds[] = {
    {"caption", 0, names::video_rate_caption, Designed::Black},
    {"notice", 0, names::notice, Designed::Red},
    {"result line", 0, names::size_result, Designed::Black},
    {"button", 0, names::size_compute, Designed::Control},
    {"edit box", 0, names::video_rate, Designed::Control},
    {"list", 0, names::video_rate_unit, Designed::Control},
    {"tab title", 0, names::tabs, Designed::Control},
    {"group title", 2, names::video_group, Designed::Control},
    {"red caption", 2, names::duration_caption, Designed::Red},
    {"help text", 3, names::plain_formula, Designed::Black},
};

// Where the control draws its text, in window coordinates.
QRect text_area(QWidget* control, QWidget* window) {
    QRect r = control->rect();
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        QTabBar* bar = tabs->tabBar();
        const QRect tab = bar->tabRect(1).adjusted(3, 3, -3, -3);
        return QRect(bar->mapTo(window, tab.topLeft()), tab.size());
    }
    if (qobject_cast<QGroupBox*>(control) != nullptr) {
        r = QRect(8, 0, 40, 14);
    } else if (qobject_cast<QComboBox*>(control) != nullptr) {
        r = QRect(3, 3, r.width() - 24, r.height() - 6);
    } else if (qobject_cast<QPushButton*>(control) != nullptr) {
        r = r.adjusted(4, 4, -4, -4);
    } else if (qobject_cast<QLabel*>(control) == nullptr) {
        r = r.adjusted(3, 3, -3, -3);
    }
    return QRect(control->mapTo(window, r.topLeft()), r.size());
}

// Fills in what each kind shows: a computed result, typed digits, a notice.
void show_texts(const Window& w) {
    type_into(find(w, names::video_rate), QStringLiteral("2000"));
    type_into(find(w, names::size_hours), QStringLiteral("1"));
    click(find(w, names::size_compute));
    w.set_visible(names::notice, true);
    w.set_text(names::notice, "有新的版本，请更新");
}

RenderedText read_kind(const Window& w, const TextKind& kind) {
    w.set_current_page(names::tabs, kind.page);
    QApplication::processEvents();
    const QImage image = w.widget()->grab().toImage();
    return read_text(image, text_area(find(w, kind.control), w.widget()));
}

void report(const char* palette, const TextKind& kind, const RenderedText& seen) {
    std::printf("contrast %s %-12s %5.2f:1  text %s on %s\n", palette, kind.kind, seen.contrast,
                qPrintable(seen.text.name()), qPrintable(seen.background.name()));
}

// Whether the desktop's own palette is dark, judged apart from the code under
// test: a dark window colour.
bool dark_system(const QPalette& system) {
    return system.color(QPalette::Window).lightness() < 128;
}

// The palette a dark desktop gives: the system's own where it is dark
// already (a dark desktop theme), else a palette like one.
QPalette dark_desktop_palette(const QPalette& system) {
    return dark_system(system) ? system : dark_palette();
}
QPalette light_desktop_palette(const QPalette& system) {
    const QColor face(0xef, 0xef, 0xef);
    return dark_system(system) ? QPalette(face, face) : system;
}

} // namespace

class ColourTest : public QObject {
    Q_OBJECT

    QPalette system_;

private slots:
    void initTestCase() { system_ = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(system_); }

    void light_palette_keeps_the_designed_colours() {
        QApplication::setPalette(light_desktop_palette(system_));
        Window w = open_main_window();
        show_texts(w);
        for (const TextKind& kind : text_kinds) {
            const RenderedText seen = read_kind(w, kind);
            report("light", kind, seen);
            if (kind.designed == Designed::Black) {
                QVERIFY2(seen.has(QColor(Qt::black)), kind.kind);
            } else if (kind.designed == Designed::Red) {
                QVERIFY2(seen.has(QColor(255, 0, 0)), kind.kind);
                QCOMPARE(seen.text, QColor(255, 0, 0));
            } else {
                QVERIFY2(seen.contrast >= 4.5, kind.kind);
            }
        }
        close_window(w);
    }

    // The palette changes while the window is open, as when the desktop
    // switches to its dark theme, and back.
    void dark_palette_reaches_aa_contrast_at_once() {
        Window w = open_main_window();
        show_texts(w);
        QApplication::setPalette(dark_desktop_palette(system_));
        for (const TextKind& kind : text_kinds) {
            const RenderedText seen = read_kind(w, kind);
            report("dark ", kind, seen);
            QVERIFY2(seen.contrast >= 4.5, kind.kind);
            if (kind.designed == Designed::Red) {
                QVERIFY2(seen.text.red() == 255 && seen.text.green() == seen.text.blue() &&
                             seen.text.green() > 0,
                         kind.kind);
            }
        }

        QApplication::setPalette(light_desktop_palette(system_));
        const RenderedText red_again = read_kind(w, text_kinds[1]);
        QCOMPARE(red_again.text, QColor(255, 0, 0));
        close_window(w);
    }

    void red_for_a_palette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << false;
        QTest::newRow("white") << QColor(Qt::white) << QColor(0x2e, 0x34, 0x36) << false;
        QTest::newRow("dark grey") << QColor(0x3e, 0x3e, 0x3e) << QColor(0xee, 0xee, 0xec) << true;
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << true;
        QTest::newRow("dark blue") << QColor(0x1e, 0x22, 0x3c) << QColor(0xdd, 0xdd, 0xdd) << true;
    }
    void red_for_a_palette() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(bool, dark);
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Button, window);
        palette.setColor(QPalette::WindowText, text);
        QCOMPARE(is_dark(palette), dark);
        const QColor red = red_text(palette);
        if (!dark) {
            QCOMPARE(red, QColor(255, 0, 0));
        } else {
            QVERIFY(contrast_ratio(red, window.lighter(125)) >= 4.5);
            QCOMPARE(red.red(), 255);
        }
    }
};

QUORVEX_TEST_MAIN(ColourTest)
#include "colour_test.moc"
