// The program under a Wayland compositor (tests/app/with_weston): the main
// window appears and computes through Qt's Wayland plugin.
#include "app/design/names.h"
#include "generated/version.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QGuiApplication>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    void starts_and_computes() {
        // Under any other platform plugin the test skips rather than fails, so it only checks
        // something when the executable runs under a Wayland compositor.
        if (QGuiApplication::platformName() != u"wayland") {
            QSKIP("runs under a Wayland compositor, through tests/app/with_weston");
        }
        Window w = open_main_window();
        // Exposed means the compositor has mapped the window's surface; a window that exists but
        // was never mapped fails here.
        QVERIFY(w.widget()->windowHandle()->isExposed());
        QCOMPARE(w.caption(), std::string("Quorvex V") + program_version_text);

        type_into(find(w, names::video_rate), QStringLiteral("2000"));
        type_into(find(w, names::audio_rate), QStringLiteral("128"));
        type_into(find(w, names::size_hours), QStringLiteral("1"));
        click(find(w, names::size_compute));
        QCOMPARE(w.text(names::size_result), "≈450MB     ≈0.44GB");

        w.set_current_page(names::tabs, names::bitrate_page);
        type_into(find(w, names::bitrate_size), QStringLiteral("700"));
        type_into(find(w, names::bitrate_hours), QStringLiteral("1"));
        type_into(find(w, names::bitrate_minutes), QStringLiteral("30"));
        click(find(w, names::bitrate_compute));
        // The exact bitrate is not pinned: the result only has to be non-empty and differ from the
        // page's starting text, which shows that a computation replaced it.
        QVERIFY(!w.text(names::bitrate_result).empty());
        QVERIFY(w.text(names::bitrate_result) != "视频码率估算");

        // Escape in an edit box closes the main window; closing may finish later, so QTRY_VERIFY
        // polls until the window is gone.
        QTest::keyClick(find(w, names::bitrate_size), Qt::Key_Escape);
        QTRY_VERIFY(!w.exists());
    }
};

QUORVEX_TEST_MAIN(WaylandTest)
#include "wayland_test.moc"
