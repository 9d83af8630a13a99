// The window from the keyboard alone: where the focus starts, Enter on
// buttons, the Tab chain through result lines and the notice, copying a result.
#include "app/design/names.h"
#include "app/handlers/update_state.h"
#include "app/startup.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"
#include "tests/app/url_catcher.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Object names of the focus chain of the current page, from the focused
// control round to it again, by real Tab presses.
QStringList tab_chain(const Window& w) {
    QStringList names;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || focused->window() != w.widget()) {
            break;
        }
        if (i > 0 && focused == start) {
            break;
        }
        names << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return names;
}

// Moves the focus by Tab presses to the control of that name.
bool tab_to(const Window& w, const QString& name) {
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || focused->window() != w.widget()) {
            return false;
        }
        if (focused->objectName() == name) {
            return true;
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return false;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    Window w_;

private slots:
    // Focus moves only inside the active window; under X11 the window becomes
    // active some time after it is shown.
    void init() {
        w_ = open_main_window();
        QVERIFY(QTest::qWaitForWindowActive(w_.widget()));
    }
    void cleanup() {
        update_state().update_address.clear();
        close_window(w_);
    }

    // Digits typed right after start-up land in the first box.
    void focus_starts_in_the_first_box() {
        QTRY_VERIFY(w_.widget()->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), find(w_, names::video_rate));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));
        QCOMPARE(w_.text(names::video_rate), "2000");
    }

    void enter_presses_the_focused_button_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void enter_presses_the_focused_button() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&](QWidget* target) {
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        QTest::keyClicks(find(w_, names::video_rate), QStringLiteral("2000"));
        QVERIFY(tab_to(w_, to_qstring(names::size_hours)));
        QTest::keyClicks(find(w_, names::size_hours), QStringLiteral("1"));
        QVERIFY(tab_to(w_, to_qstring(names::size_compute)));
        press(find(w_, names::size_compute));
        QCOMPARE(w_.text(names::size_result), "≈450MB     ≈0.44GB");

        QVERIFY(tab_to(w_, to_qstring(names::size_reset)));
        press(find(w_, names::size_reset));
        QCOMPARE(w_.text(names::video_rate), "");
        QCOMPARE(w_.text(names::size_result), "");

        // The support button opens its modal window the same way.
        w_.set_current_page(names::tabs, names::help_page);
        find(w_, names::support_button)->setFocus();
        QString opened;
        const WhenModal on_support([&](QWidget* support) {
            opened = support->objectName();
            QTest::keyClick(support->windowHandle(), Qt::Key_Escape);
        });
        press(find(w_, names::support_button));
        QCOMPARE(opened, to_qstring(names::support_window));
        QVERIFY(w_.exists());
    }

    // Enter means nothing in an edit box: no result, the window stays.
    void enter_elsewhere_does_nothing() {
        QTest::keyClicks(find(w_, names::video_rate), QStringLiteral("2000"));
        QTest::keyClick(find(w_, names::video_rate), Qt::Key_Return);
        QTest::keyClick(find(w_, names::video_rate), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w_.text(names::size_result), "视频大小估算");
        QCOMPARE(w_.text(names::video_rate), "2000");
        QVERIFY(w_.widget()->isVisible());
    }

    void result_lines_follow_the_buttons_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("hours"); // the box a result needs filled
        QTest::newRow("file size")
            << 0 << to_qstring(names::video_rate)
            << QStringList{to_qstring(names::size_compute), to_qstring(names::size_reset)}
            << to_qstring(names::size_result) << to_qstring(names::size_hours);
        QTest::newRow("bitrate") << 1 << to_qstring(names::bitrate_size)
                                 << QStringList{to_qstring(names::bitrate_compute),
                                                to_qstring(names::bitrate_reset)}
                                 << to_qstring(names::bitrate_result)
                                 << to_qstring(names::bitrate_hours);
        QTest::newRow("uncompressed")
            << 2 << to_qstring(names::frame_width)
            << QStringList{to_qstring(names::uncompressed_compute),
                           to_qstring(names::uncompressed_reset)}
            << to_qstring(names::uncompressed_result) << to_qstring(names::duration);
    }
    void result_lines_follow_the_buttons() {
        QFETCH(int, page);
        QFETCH(QString, first);
        QFETCH(QStringList, buttons);
        QFETCH(QString, result);
        QFETCH(QString, hours);
        w_.set_current_page(names::tabs, page);
        // The line's first text is no result: nothing to select yet.
        find(w_, first)->setFocus();
        QVERIFY2(!tab_chain(w_).contains(result), qPrintable(tab_chain(w_).join(u' ')));

        // Computed from the keyboard, then a result to reach and copy.
        QTest::keyClicks(find(w_, to_utf8(hours)), QStringLiteral("1"));
        QVERIFY(tab_to(w_, buttons.front()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        find(w_, first)->setFocus();
        const QStringList chain = tab_chain(w_);
        const qsizetype at = chain.indexOf(result);
        QVERIFY2(at >= 0, qPrintable(chain.join(u' ')));
        for (const QString& button : buttons) {
            QVERIFY2(chain.indexOf(button) >= 0 && chain.indexOf(button) < at,
                     qPrintable(chain.join(u' ')));
        }

        // Selected and copied from the keyboard.
        QVERIFY(tab_to(w_, result));
        auto* line = find<QLabel>(w_, result);
        QApplication::clipboard()->clear();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), line->text());
        QVERIFY(!line->text().isEmpty());
    }

    // The notice is reached by Tab only while it is shown, and Return or
    // Space on it opens its address as a press does.
    void notice_from_the_keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void notice_from_the_keyboard() {
        QFETCH(int, key);
        UrlCatcher catcher;
        update_state().update_address = "http://127.0.0.1/new";
        QVERIFY(!tab_chain(w_).contains(to_qstring(names::notice)));

        w_.set_visible(names::notice, true);
        w_.set_text(names::notice, "有新的版本");
        find(w_, names::video_rate)->setFocus();
        QVERIFY(tab_chain(w_).contains(to_qstring(names::notice)));
        QVERIFY(tab_to(w_, to_qstring(names::notice)));
        QVERIFY(find(w_, names::notice)->font().underline());
        QTest::keyClick(find(w_, names::notice), Qt::Key(key));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/new"))});
        QVERIFY(w_.exists());
    }
};

QUORVEX_TEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
