// The main window as start-up leaves it: shown after its created handler,
// centred, with every control at its design place.
#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "app/desktop/frame_geometry.h"
#include "app/handlers/update_state.h"
#include "app/startup.h"
#include "generated/version.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Records what a window looked like at the moment it was first shown.
class ShowWatcher : public QObject {
public:
    // Title and notice state as they were when the main window's Show event arrived, before
    // anything after the show could change them.
    QString caption_at_show;
    bool notice_hidden_at_show = false;
    // Counted so the test can tell that the window was shown exactly once, and not shown early and
    // then again.
    int shows = 0;

    // Installed on the application, it sees every object's events and reacts only to the Show
    // event of the top-level widget named as the main window; returning false lets the event still
    // reach the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && w != nullptr && w->isWindow() &&
            w->objectName() == to_qstring(names::main_window)) {
            ++shows;
            caption_at_show = w->windowTitle();
            // The label is dereferenced without a check, so the main window must already contain
            // its notice when it is shown.
            notice_hidden_at_show = find<QLabel>(Window(w), names::notice)->isHidden();
        }
        return false;
    }
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // The filter is installed only around open_main_window, so only shows during start-up are
    // counted; the caption and the hidden notice recorded at show time must already be their final
    // values when the window appears.
    void shown_only_after_the_created_handler() {
        ShowWatcher watcher;
        qApp->installEventFilter(&watcher);
        Window w = open_main_window();
        qApp->removeEventFilter(&watcher);

        QCOMPARE(watcher.shows, 1);
        QCOMPARE(watcher.caption_at_show, QStringLiteral("Quorvex V1.01"));
        QVERIFY(watcher.notice_hidden_at_show);
        QCOMPARE(w.caption(), "Quorvex V1.01");
        QCOMPARE(w.current_page(names::tabs), 0);
        QCOMPARE(w.selection(names::video_rate_unit), 0);
        QCOMPARE(w.selection(names::audio_rate_unit), 0);
        QCOMPARE(w.selection(names::bitrate_size_unit), 0);
        // Index 1 of the channel list is 立体声, as the text check below confirms; the other lists
        // start at their first item.
        QCOMPARE(w.selection(names::channels), 1);
        QCOMPARE(w.text(names::video_rate_unit), "Kpbs");
        QCOMPARE(w.text(names::bitrate_size_unit), "MB");
        QCOMPARE(w.text(names::channels), "立体声");
        // After the window opens, the update state must report the generated program_version.
        QCOMPARE(update_state().version, program_version);
        QVERIFY(w.widget()->isActiveWindow());
        close_window(w);
    }

    void fixed_frame_and_tabs() {
        Window w = open_main_window();
        QWidget* window = w.widget();
        // A fixed 376×280 window: equal minimum and maximum sizes stop resizing, and the maximize
        // hint must be absent while the minimize and close hints stay.
        QCOMPARE(window->size(), QSize(376, 280));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        auto* tabs = find<QTabWidget>(w, names::tabs);
        // The tab control fills the whole window from its origin, so its geometry matches the
        // window size.
        QCOMPARE(tabs->geometry(), QRect(0, 0, 376, 280));
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) {
            titles << tabs->tabText(i);
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("计算大小"), QStringLiteral("计算码率"),
                                      QStringLiteral("未压缩大小"), QStringLiteral("帮助")}));
        // The tab bar's font is sized in pixels; QFont reports -1 from pixelSize for a font sized
        // in points, so this also checks how the size was set.
        QCOMPARE(tabs->tabBar()->font().pixelSize(), 12);
        close_window(w);
    }

    // Each row gives a control, the page that must be current for it to be visible, and its
    // expected rectangle; for page rows the rectangle is mapped into tab-control coordinates,
    // while rows with page -1 use the control's own geometry inside its group box.
    void places_relative_to_their_container_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("place");
        // Relative to the tab control, headers included.
        QTest::newRow("notice") << to_qstring(names::notice) << 0 << QRect(0, 24, 376, 16);
        QTest::newRow("video rate") << to_qstring(names::video_rate) << 0 << QRect(104, 61, 72, 24);
        QTest::newRow("video unit")
            << to_qstring(names::video_rate_unit) << 0 << QRect(186, 63, 64, 20);
        QTest::newRow("size result")
            << to_qstring(names::size_result) << 0 << QRect(40, 190, 296, 40);
        QTest::newRow("bitrate size")
            << to_qstring(names::bitrate_size) << 1 << QRect(106, 77, 72, 24);
        QTest::newRow("bitrate compute")
            << to_qstring(names::bitrate_compute) << 1 << QRect(272, 70, 80, 39);
        QTest::newRow("video group")
            << to_qstring(names::video_group) << 2 << QRect(24, 40, 328, 80);
        QTest::newRow("uncompressed result")
            << to_qstring(names::uncompressed_result) << 2 << QRect(0, 224, 264, 40);
        QTest::newRow("uncompressed reset")
            << to_qstring(names::uncompressed_reset) << 2 << QRect(264, 248, 88, 24);
        QTest::newRow("help text")
            << to_qstring(names::uncompressed_formulas) << 3 << QRect(16, 111, 360, 96);
        QTest::newRow("support button")
            << to_qstring(names::support_button) << 3 << QRect(112, 224, 128, 40);
        // Relative to their group box (page -1: look the container up instead).
        QTest::newRow("frame rate in group")
            << to_qstring(names::frame_rate) << -1 << QRect(232, 46, 58, 24);
        QTest::newRow("channels in group")
            << to_qstring(names::channels) << -1 << QRect(232, 19, 80, 20);
        QTest::newRow("running time in group")
            << to_qstring(names::duration) << -1 << QRect(232, 48, 56, 24);
    }
    void places_relative_to_their_container() {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(QRect, place);
        Window w = open_main_window();
        auto* tabs = find<QTabWidget>(w, names::tabs);
        auto* control = find(w, name);
        w.set_visible(name.toStdString(), true); // the notice starts hidden
        if (page >= 0) {
            tabs->setCurrentIndex(page);
            // Lets the page switch be processed before the control's visibility is checked.
            QTest::qWait(0);
            QVERIFY(control->isVisible());
            QCOMPARE(QRect(control->mapTo(tabs, QPoint(0, 0)), control->size()), place);
        } else {
            // Page 2 is made current for the group rows; the parent is checked to be a group box,
            // so geometry(), which is relative to the parent, means what the row states.
            tabs->setCurrentIndex(2);
            QVERIFY(qobject_cast<QGroupBox*>(control->parentWidget()) != nullptr);
            QCOMPARE(control->geometry(), place);
        }
        close_window(w);
    }

    // Worked numbers: (1920-380)/2 = 770 and (1080-305)/2 = 387.5 give 770,387; 1025×769 gives
    // 645/2 → 322 and 464/2 = 232, with the odd half dropped; a screen smaller than the frame
    // gives (300-380)/2 = -40 and (200-305)/2 = -52.5 → -52, so the half is dropped toward zero.
    void centring_rule_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(380, 305) << QPoint(770, 387);
        QTest::newRow("odd remainders dropped")
            << QSize(1025, 769) << QSize(380, 305) << QPoint(322, 232);
        QTest::newRow("support window") << QSize(1366, 768) << QSize(650, 426) << QPoint(358, 171);
        QTest::newRow("screen smaller than window")
            << QSize(300, 200) << QSize(380, 305) << QPoint(-40, -52);
    }
    void centring_rule() {
        QFETCH(QSize, screen);
        QFETCH(QSize, outer);
        QFETCH(QPoint, position);
        QCOMPARE(centred_position(screen, outer), position);
    }

    // Compares the top-left of the frame, window decorations included, with centred_on applied to
    // the primary screen's whole geometry, so centring must use the outer frame size rather than
    // the client size.
    void shown_centred_on_the_primary_screen() {
        Window w = open_main_window();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = w.widget()->frameGeometry();
        QCOMPARE(frame.topLeft(), centred_on(screen, frame.size()));
        close_window(w);
    }

    // Text is typed first so that Escape is checked with input in the box; the third row covers an
    // edit box nested in a group box on page 2.
    void escape_in_an_edit_box_closes_the_window_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("edit");
        QTest::newRow("size page") << 0 << to_qstring(names::video_rate);
        QTest::newRow("bitrate page") << 1 << to_qstring(names::bitrate_size);
        QTest::newRow("uncompressed page, in a group") << 2 << to_qstring(names::duration);
    }
    void escape_in_an_edit_box_closes_the_window() {
        QFETCH(int, page);
        QFETCH(QString, edit);
        Window w = open_main_window();
        find<QTabWidget>(w, names::tabs)->setCurrentIndex(page);
        auto* box = find<QLineEdit>(w, to_utf8(edit));
        type_into(box, QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!w.exists());
    }

    // The first Escape goes to the open popup's view and must close only the list; the short wait
    // gives a stray close time to happen before the window is checked to still exist, and a second
    // Escape on the closed list then closes the window.
    void escape_in_an_open_list_closes_only_the_list() {
        Window w = open_main_window();
        auto* list = find<QComboBox>(w, names::video_rate_unit);
        list->setFocus();
        list->showPopup();
        QWidget* popup = list->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QTest::qWait(20);
        QVERIFY(w.exists());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!w.exists());
    }

    // Whether the notice is set visible is kept apart from whether it is on screen: on a page
    // without it, it is hidden, but visible_setting stays true and the notice reappears when its
    // page returns.
    void hidden_setting_survives_page_switches() {
        Window w = open_main_window();
        auto* notice = find(w, names::notice);
        QVERIFY(!notice->isVisible());
        w.set_current_page(names::tabs, names::bitrate_page);
        w.set_current_page(names::tabs, names::file_size_page);
        QVERIFY(!notice->isVisible());

        w.set_visible(names::notice, true);
        QVERIFY(notice->isVisible());
        w.set_current_page(names::tabs, names::uncompressed_page);
        QVERIFY(!notice->isVisible());
        QVERIFY(w.visible_setting(names::notice));
        w.set_current_page(names::tabs, names::file_size_page);
        QVERIFY(notice->isVisible());
        close_window(w);
    }

    // Checks the design's looks: a bold 21-pixel centred size result, a 19-pixel uncompressed
    // result, red for the running-time caption and the notice, black for an ordinary caption, plus
    // the starting texts.
    void label_looks() {
        Window w = open_main_window();
        const QFont result = find(w, names::size_result)->font();
        QVERIFY(result.bold());
        QCOMPARE(result.pixelSize(), 21);
        QCOMPARE(find(w, names::uncompressed_result)->font().pixelSize(), 19);
        QCOMPARE(find<QLabel>(w, names::size_result)->alignment(), Qt::AlignCenter);
        QCOMPARE(find(w, names::duration_caption)->palette().color(QPalette::WindowText),
                 QColor(255, 0, 0));
        QCOMPARE(find(w, names::notice)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(find(w, names::video_rate_caption)->palette().color(QPalette::WindowText),
                 QColor(Qt::black));
        QCOMPARE(find<QLineEdit>(w, names::video_rate)->alignment(), Qt::AlignCenter);
        QCOMPARE(w.text(names::size_result), "视频大小估算");
        QCOMPARE(w.text(names::bitrate_result), "视频码率估算");
        QCOMPARE(w.text(names::audio_group), "音频");
        QCOMPARE(w.text(names::duration_caption), "* 时长：");
        close_window(w);
    }

    // The editable channel list takes typed text but never inserts it.
    void editable_list_typing_selects_no_item() {
        Window w = open_main_window();
        w.set_current_page(names::tabs, names::uncompressed_page);
        auto* list = find<QComboBox>(w, names::channels);
        // With no completer, typing 5.1 is not completed into an existing item, so the selection
        // stays -1 while the text shows 5.1.
        QVERIFY(list->completer() == nullptr); // typed text is never completed
        click(list->lineEdit());
        // Ctrl+A selects the current text so that the keys typed next replace it.
        QTest::keyClick(list->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(list->lineEdit(), QStringLiteral("5.1"));
        QCOMPARE(w.selection(names::channels), -1);
        QCOMPARE(list->currentText(), QStringLiteral("5.1"));
        // Return would normally add typed text as a new item of an editable combo box; the count
        // staying at 2 shows that no item was added.
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QCOMPARE(list->count(), 2);
        QCOMPARE(w.selection(names::channels), -1);

        // Chinese text arrives through the input method, as a commit.
        QTest::keyClick(list->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        // An input-method commit of exactly an item's text, 单声道, does select that item: index 0,
        // the mono entry.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("单声道"));
        QApplication::sendEvent(list->lineEdit(), &commit);
        QCOMPARE(w.selection(names::channels), 0);
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(WindowTest)
#include "window_test.moc"
