// The program under a Wayland compositor (tests/app/with_weston): the main
// window appears and computes through Qt's Wayland plugin.
#include "app_test_main.h"
#include "gui_helpers.h"

#include <QGuiApplication>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    void starts_and_computes() {
        if (QGuiApplication::platformName() != u"wayland") {
            QSKIP("runs under a Wayland compositor, through tests/app/with_weston");
        }
        Window w = open_main_window();
        QVERIFY(w.widget()->windowHandle()->isExposed());
        QCOMPARE(w.caption(), "Quorvex V1.01");

        type_into(find(w, "编辑框1"), QStringLiteral("2000"));
        type_into(find(w, "编辑框2"), QStringLiteral("128"));
        type_into(find(w, "编辑框3"), QStringLiteral("1"));
        click(find(w, "按钮1"));
        QCOMPARE(w.text("透明标签4"), "≈450MB     ≈0.44GB");

        w.set_current_page("高级选择夹1", 1);
        type_into(find(w, "编辑框9"), QStringLiteral("700"));
        type_into(find(w, "编辑框6"), QStringLiteral("1"));
        type_into(find(w, "编辑框7"), QStringLiteral("30"));
        click(find(w, "按钮4"));
        QVERIFY(!w.text("透明标签12").empty());
        QVERIFY(w.text("透明标签12") != "视频码率估算");

        QTest::keyClick(find(w, "编辑框9"), Qt::Key_Escape);
        QTRY_VERIFY(!w.exists());
    }
};

QUORVEX_TEST_CLASS(WaylandTest)
#include "wayland_test.moc"
