// Qt's own texts in the user's language: the message box's button and the
// edit boxes' context menu, read from what is shown.
#include "app/design/names.h"
#include "app/desktop/qt_translations.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Right-clicks the control through its window and gives the context menu
// that comes up, or nullptr when none does.
QMenu* context_menu_of(QWidget* control) {
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      control->mapTo(window, control->rect().center()));
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000)) {
        return nullptr;
    }
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The menu's items as shown, without their shortcuts.
QStringList items_of(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            items << action->text().section(u'\t', 0, 0);
        }
    }
    return items;
}

QAction* item(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void qt_texts_in_the_locale_data() {
        QTest::addColumn<QString>("locale"); // empty: the system's
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("copy");
        QTest::newRow("system (zh_CN)") << QString() << "确定"
                                        << "复制(&C)";
        QTest::newRow("German") << "de_DE"
                                << "OK"
                                << "&Kopieren";
    }
    void qt_texts_in_the_locale() {
        QFETCH(QString, locale);
        QFETCH(QString, ok);
        QFETCH(QString, copy);
        if (locale.isEmpty() && QLocale::system().name() != u"zh_CN") {
            // CTest asks for the locale: then its absence is a setup failure.
            if (qEnvironmentVariable("LC_ALL").startsWith(u"zh_CN")) {
                QFAIL("LC_ALL is zh_CN.UTF-8, but the system does not have that locale "
                      "(scripts/setup makes it with localedef)");
            }
            QSKIP("the system row needs LC_ALL=zh_CN.UTF-8, as ctest sets it");
        }
        QTranslator* translator =
            locale.isEmpty() ? install_qt_translations() : install_qt_translations(QLocale(locale));
        QVERIFY(translator != nullptr);

        Window w = open_main_window();
        // The missing running time's message box, from a real click.
        w.set_current_page(names::tabs, names::uncompressed_page);
        QString shown_button;
        QString shown_text;
        const WhenModal on_box([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown_text = box->text();
                QAbstractButton* button = box->buttons().value(0);
                shown_button = button != nullptr ? button->text() : QString();
                click(button);
            }
        });
        click(find(w, names::uncompressed_compute));
        QCOMPARE(shown_text, QStringLiteral("请填入视频/音频时长"));
        QCOMPARE(shown_button, ok);

        // The context menu of an edit box, from a real right click.
        w.set_current_page(names::tabs, names::file_size_page);
        QWidget* edit = find(w, names::video_rate);
        QMenu* menu = context_menu_of(edit);
        QVERIFY(menu != nullptr);
        const QStringList items = items_of(menu);
        menu->close();
        QVERIFY2(items.contains(copy), qPrintable(items.join(u'|')));
        QCOMPARE(w.text(names::size_compute), "计算");

        QCoreApplication::removeTranslator(translator);
        delete translator;
        close_window(w);
    }

    // A result line offers Qt's own menu for read-only text, in the user's
    // language, whether it shows its first text or a result; 全选 then 复制
    // copies the line as it is.
    void result_line_menu_copies_the_line_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("result_name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("selectable"); // false: as a line made selectable only later
        QTest::newRow("before any result")
            << names::uncompressed_page << to_qstring(names::uncompressed_result) << "视频大小估算"
            << true;
        QTest::newRow("not yet selectable")
            << names::uncompressed_page << to_qstring(names::uncompressed_result) << "视频大小估算"
            << false;
        QTest::newRow("a result") << names::file_size_page << to_qstring(names::size_result)
                                  << "≈450MB     ≈0.44GB" << true;
    }
    void result_line_menu_copies_the_line() {
        QFETCH(int, page);
        QFETCH(QString, result_name);
        QFETCH(QString, line);
        QFETCH(bool, selectable);
        if (QLocale::system().name() != u"zh_CN") {
            QSKIP("needs LC_ALL=zh_CN.UTF-8, as ctest sets it");
        }
        QTranslator* translator = install_qt_translations();
        QVERIFY(translator != nullptr);
        Window w = open_main_window();
        w.set_current_page(names::tabs, page);
        if (page == names::file_size_page) {
            type_into(find(w, names::video_rate), QStringLiteral("2000"));
            type_into(find(w, names::size_hours), QStringLiteral("1"));
            click(find(w, names::size_compute));
        }
        auto* result = find<QLabel>(w, to_utf8(result_name));
        if (!selectable) {
            result->setTextInteractionFlags(Qt::NoTextInteraction);
        }
        QCOMPARE(result->text(), line);
        QApplication::clipboard()->clear();

        QMenu* menu = context_menu_of(result);
        QVERIFY2(menu != nullptr, "no context menu on the result line");
        QCOMPARE(items_of(menu), (QStringList{QStringLiteral("复制(&C)"), QStringLiteral("全选")}));
        item(menu, QStringLiteral("全选"))->trigger();
        menu->close();
        menu = context_menu_of(result);
        QVERIFY(menu != nullptr);
        QAction* copy = item(menu, QStringLiteral("复制(&C)"));
        QVERIFY(copy->isEnabled());
        copy->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), line);
        QCOMPARE(result->text(), line);

        QCoreApplication::removeTranslator(translator);
        delete translator;
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(TranslationTest)
#include "translation_test.moc"
