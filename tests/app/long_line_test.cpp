// Result lines wider than their label are drawn whole, centred, in a smaller
// size of the same font; lines that fit keep the design's size.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/rendered_text.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

class LongLineTest : public QObject {
    Q_OBJECT

    Window w_;

private slots:
    void init() { w_ = open_main_window(); }
    void cleanup() { close_window(w_); }

    void drawn_whole_and_centred_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("typed"); // name, text, name, text...
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fits");
        QTest::newRow("file size, fits")
            << 0 << QStringList{to_qstring(names::video_rate), QStringLiteral("2000")}
            << to_qstring(names::size_compute) << to_qstring(names::size_result) << "≈0MB     ≈0GB"
            << true;
        QTest::newRow("file size, wraps to negative")
            << 0
            << QStringList{to_qstring(names::video_rate), QStringLiteral("2147483647"),
                           to_qstring(names::size_hours), QStringLiteral("16")}
            << to_qstring(names::size_compute) << to_qstring(names::size_result)
            << "≈-2080381984MB     ≈-2031623.03GB" << false;
        QTest::newRow("uncompressed, wraps to negative")
            << 2 << QStringList{to_qstring(names::frame_width),  QStringLiteral("2147483647"),
                                to_qstring(names::frame_height), QStringLiteral("1080"),
                                to_qstring(names::colour_depth), QStringLiteral("24"),
                                to_qstring(names::frame_rate),   QStringLiteral("60"),
                                to_qstring(names::duration),     QStringLiteral("3599")}
            << to_qstring(names::uncompressed_compute) << to_qstring(names::uncompressed_result)
            << "≈-1644888732MB≈-1606336.65GB" << false;
    }
    void drawn_whole_and_centred() {
        QFETCH(int, page);
        QFETCH(QStringList, typed);
        QFETCH(QString, button);
        QFETCH(QString, result);
        QFETCH(QString, line);
        QFETCH(bool, fits);
        w_.set_current_page(names::tabs, page);
        for (qsizetype i = 0; i + 1 < typed.size(); i += 2) {
            type_into(find(w_, typed[i]), typed[i + 1]);
        }
        click(find<QPushButton>(w_, button));
        auto* label = find<QLabel>(w_, result);
        QCOMPARE(label->text(), line);
        const int design = page == 0 ? 21 : 19;
        QCOMPARE(label->font().pixelSize() == design, fits);
        QVERIFY(label->font().bold());
        QApplication::processEvents();

        const Ink ink = ink_of(label);
        QVERIFY2(ink.left() > 0 && ink.right() < ink.width - 1,
                 qPrintable(QStringLiteral("%1: ink %2..%3 in %4 px at %5 px")
                                .arg(label->text())
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(ink.width)
                                .arg(label->font().pixelSize())));
        const int left_room = ink.left();
        const int right_room = ink.width - 1 - ink.right();
        QVERIFY2(std::abs(left_room - right_room) <= 3,
                 qPrintable(QStringLiteral("%1 | %2").arg(left_room).arg(right_room)));

        // A line that fits again is back at the design's size.
        type_into(find(w_, typed[0]), QStringLiteral("1"));
        click(find<QPushButton>(w_, button));
        QCOMPARE(label->font().pixelSize(), design);
    }
};

QUORVEX_TEST_MAIN(LongLineTest)
#include "long_line_test.moc"
