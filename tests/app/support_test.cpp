// The help page and the modal support window, through real events.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Filled from inside the modal callback. The defaults "unset" and -1 differ from the values the
// tests expect, so a callback that never ran fails the checks.
struct SupportSeen {
    bool modal = false;
    bool parentless = false;
    QString caption = QStringLiteral("unset");
    QSize client;
    QPoint frame_position;
    QPoint expected_position;
    QImage picture;
    bool fixed_size = false;
    bool main_closed_by_escape = false;
    int page_after_tab_click = -1;
};

// Presses "支持作者" and, while the support window is open, tries the main
// window and then closes the support window with Esc.
SupportSeen press_support_button(Window& w) {
    SupportSeen seen;
    QWidget* main = w.widget();
    // All readings happen while the support window is open, since it is destroyed once Esc closes
    // it.
    const WhenModal on_support([&](QWidget* support) {
        seen.modal = support->windowModality() == Qt::ApplicationModal;
        seen.parentless = support->parentWidget() == nullptr;
        seen.caption = support->windowTitle();
        seen.client = support->size();
        seen.fixed_size = support->minimumSize() == support->maximumSize();
        seen.frame_position = support->frameGeometry().topLeft();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        seen.expected_position = centred_on(screen, support->frameGeometry().size());
        seen.picture = find<QLabel>(Window(support), names::support_picture)->pixmap().toImage();

        // The main window takes no input: not a tab click, not Esc.
        auto* tabs = find<QTabWidget>(w, names::tabs);
        // The click goes to the main window's handle at the first tab's centre, mapped into main
        // window coordinates, so it passes through the same event path a user's click would.
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(main, bar->tabRect(0).center()));
        // Expected to remain on the help page (index 3) set below, showing the click was blocked.
        seen.page_after_tab_click = tabs->currentIndex();
        QTest::keyClick(main->windowHandle(), Qt::Key_Escape);
        // Gives a close triggered by Esc time to be processed before visibility is read.
        QTest::qWait(10);
        seen.main_closed_by_escape = !main->isVisible();

        // Closing the support window must come last, after all readings above.
        QTest::keyClick(support->windowHandle(), Qt::Key_Escape);
    });
    // The support button is on the help page, which must be current before the click.
    w.set_current_page(names::tabs, names::help_page);
    click(find<QPushButton>(w, names::support_button));
    return seen;
}

} // namespace

class SupportTest : public QObject {
    Q_OBJECT

private slots:
    // Compared exactly, including the \r\n line breaks and full-width punctuation.
    void help_texts_byte_for_byte() {
        Window w = open_main_window();
        QCOMPARE(w.text(names::plain_formula),
                 "普通视频：\r\n\r\n视频文件体积：(音频码率+视频码率) x 时长 / 8");
        QCOMPARE(w.text(names::uncompressed_formulas),
                 "未压缩视频：\r\n\r\n文件大小 = 视频大小 + 音频大小\r\n\r\n"
                 "视频大小 = 画面尺寸 * 彩色位数（bit）* 帧数 * 时长\r\n\r\n"
                 "音频大小 = 采样频率（Hz）* 采样位数（bit）* 声道数 * 时长\r\n");
        QCOMPARE(w.text(names::support_button), "支持作者");
        auto* formulas = find<QLabel>(w, names::uncompressed_formulas);
        QVERIFY(formulas->wordWrap());
        QCOMPARE(formulas->alignment(), Qt::AlignLeft | Qt::AlignTop);
        close_window(w);
    }

    void support_window_is_modal_and_closes_on_escape() {
        Window w = open_main_window();
        const SupportSeen seen = press_support_button(w);

        QVERIFY(seen.modal);
        QVERIFY(seen.parentless);
        QCOMPARE(seen.caption, QString());
        // The client area matches the picture size checked below, so the card fills the window.
        QCOMPARE(seen.client, QSize(650, 400));
        QVERIFY(seen.fixed_size);
        QCOMPARE(seen.frame_position, seen.expected_position);
        QCOMPARE(seen.picture.size(), QSize(650, 400));
        // Index 3 is the help page; the blocked click did not switch to page 0.
        QCOMPARE(seen.page_after_tab_click, 3);
        QVERIFY(!seen.main_closed_by_escape);

        // Back in the main window: the help page is current and takes input.
        QVERIFY(w.exists());
        QCOMPARE(w.current_page(names::tabs), 3);
        // No modal window is left to block input after the support window closes.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        auto* bar = find<QTabWidget>(w, names::tabs)->tabBar();
        QTest::mouseClick(w.widget()->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(w.widget(), bar->tabRect(0).center()));
        // The same click as during the modal state now does switch to page 0, proving input
        // reaches the main window again.
        QCOMPARE(w.current_page(names::tabs), 0);
        close_window(w);
    }

    void each_press_opens_a_new_window_with_the_same_picture() {
        Window w = open_main_window();
        const SupportSeen first = press_support_button(w);
        // Destroyed on closing: nothing of it is left for the next press.
        const auto support_windows = [] {
            int n = 0;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                n += top->objectName() == to_qstring(names::support_window) ? 1 : 0;
            }
            return n;
        };
        QTRY_COMPARE(support_windows(), 0);
        const SupportSeen second = press_support_button(w);
        QCOMPARE(second.frame_position, second.expected_position);
        QVERIFY(!second.picture.isNull());
        // The second window shows exactly the same image as the first.
        QCOMPARE(second.picture, first.picture);
        // Known pixels of the card: the film strip's dark band near the top left.
        const QColor strip = second.picture.pixelColor(20, 47);
        QVERIFY(strip.red() < 40 && strip.green() < 40 && strip.blue() < 50);
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(SupportTest)
#include "support_test.moc"
