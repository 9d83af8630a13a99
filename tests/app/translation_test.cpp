// Qt's own texts in the user's language: the message box's button and the
// edit boxes' context menu, read from what is shown.
#include "app/design/names.h"
#include "app/desktop/qt_translations.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>

using namespace quorvex;
using namespace quorvex::test;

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
        QTest::mouseClick(w.widget()->windowHandle(), Qt::RightButton, {},
                          edit->mapTo(w.widget(), edit->rect().center()));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList items;
        for (const QAction* action : menu->actions()) {
            items << action->text().section(u'\t', 0, 0);
        }
        menu->close();
        QVERIFY2(items.contains(copy), qPrintable(items.join(u'|')));
        QCOMPARE(w.text(names::size_compute), "计算");

        QCoreApplication::removeTranslator(translator);
        delete translator;
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(TranslationTest)
#include "translation_test.moc"
