// The window from the keyboard alone: where the focus starts, Enter on
// buttons, the Tab chain through result lines and the notice, copying a result.
#include "app_test_main.h"
#include "gui_helpers.h"
#include "modal_helpers.h"
#include "shell.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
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

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "take"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
public slots:
    void take(const QUrl& url) { opened << url; }
};

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    Window w_;

private slots:
    void init() { w_ = open_main_window(); }
    void cleanup() {
        program_values().update_address.clear();
        close_window(w_);
    }

    // Digits typed right after start-up land in the first box.
    void focus_starts_in_the_first_box() {
        QTRY_VERIFY(w_.widget()->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), find(w_, "编辑框1"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2000"));
        QCOMPARE(w_.text("编辑框1"), "2000");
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
        QTest::keyClicks(find(w_, "编辑框1"), QStringLiteral("2000"));
        QVERIFY(tab_to(w_, QStringLiteral("编辑框3")));
        QTest::keyClicks(find(w_, "编辑框3"), QStringLiteral("1"));
        QVERIFY(tab_to(w_, QStringLiteral("按钮1")));
        press(find(w_, "按钮1"));
        QCOMPARE(w_.text("透明标签4"), "≈450MB     ≈0.44GB");

        QVERIFY(tab_to(w_, QStringLiteral("按钮2")));
        press(find(w_, "按钮2"));
        QCOMPARE(w_.text("编辑框1"), "");
        QCOMPARE(w_.text("透明标签4"), "");

        // The support button opens its modal window the same way.
        w_.set_current_page("高级选择夹1", 3);
        find(w_, "按钮7")->setFocus();
        QString opened;
        when_modal([&](QWidget* support) {
            opened = support->objectName();
            QTest::keyClick(support->windowHandle(), Qt::Key_Escape);
        });
        press(find(w_, "按钮7"));
        QCOMPARE(opened, QStringLiteral("支持窗口"));
        QVERIFY(w_.exists());
    }

    // Enter means nothing in an edit box: no result, the window stays.
    void enter_elsewhere_does_nothing() {
        QTest::keyClicks(find(w_, "编辑框1"), QStringLiteral("2000"));
        QTest::keyClick(find(w_, "编辑框1"), Qt::Key_Return);
        QTest::keyClick(find(w_, "编辑框1"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w_.text("透明标签4"), "视频大小估算");
        QCOMPARE(w_.text("编辑框1"), "2000");
        QVERIFY(w_.widget()->isVisible());
    }

    void result_lines_follow_the_buttons_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("result");
        QTest::newRow("file size")
            << 0 << "编辑框1" << QStringList{QStringLiteral("按钮1"), QStringLiteral("按钮2")}
            << "透明标签4";
        QTest::newRow("bitrate") << 1 << "编辑框9"
                                 << QStringList{QStringLiteral("按钮4"), QStringLiteral("按钮3")}
                                 << "透明标签12";
        QTest::newRow("uncompressed")
            << 2 << "编辑框10" << QStringList{QStringLiteral("按钮5"), QStringLiteral("按钮6")}
            << "透明标签18";
    }
    void result_lines_follow_the_buttons() {
        QFETCH(int, page);
        QFETCH(QString, first);
        QFETCH(QStringList, buttons);
        QFETCH(QString, result);
        w_.set_current_page("高级选择夹1", page);
        w_.widget()->findChild<QWidget*>(first)->setFocus();
        const QStringList chain = tab_chain(w_);
        const qsizetype at = chain.indexOf(result);
        QVERIFY2(at >= 0, qPrintable(chain.join(u' ')));
        for (const QString& button : buttons) {
            QVERIFY2(chain.indexOf(button) >= 0 && chain.indexOf(button) < at,
                     qPrintable(chain.join(u' ')));
        }

        // Selected and copied from the keyboard.
        QVERIFY(tab_to(w_, result));
        auto* line = w_.widget()->findChild<QLabel*>(result);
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
        program_values().update_address = "http://127.0.0.1/new";
        QVERIFY(!tab_chain(w_).contains(QStringLiteral("通告")));

        w_.set_visible("通告", true);
        w_.set_text("通告", "有新的版本");
        find(w_, "编辑框1")->setFocus();
        QVERIFY(tab_chain(w_).contains(QStringLiteral("通告")));
        QVERIFY(tab_to(w_, QStringLiteral("通告")));
        QVERIFY(find(w_, "通告")->font().underline());
        QTest::keyClick(find(w_, "通告"), Qt::Key(key));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/new"))});
        QVERIFY(w_.exists());
    }
};

QUORVEX_TEST_CLASS(KeyboardTest)
#include "keyboard_test.moc"
