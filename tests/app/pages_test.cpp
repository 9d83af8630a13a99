// The three estimating pages through the real window: typed keys, clicks,
// focus changes, the message box.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// One control to type into, named as in names, with the UTF-8 text to type there.
struct Typed {
    std::string_view control;
    const char* text;
};

// Types each field's text into its control in the order listed, so a later entry for the same
// control sees the earlier one already typed.
void type_all(const Window& w, std::initializer_list<Typed> fields) {
    for (const Typed& f : fields) {
        type_into(find(w, f.control), QString::fromUtf8(f.text));
    }
}

} // namespace

// Qt Test runs init before and cleanup after every test function, so each test starts on a newly
// opened main window, with default units and empty boxes.
class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { window_ = open_main_window(); }
    void cleanup() { close_window(window_); }

    // The GB figure in these lines is the MB figure over 1024, rounded to two places: 450 / 1024 ≈
    // 0.44, and 4050 / 1024 ≈ 3.96.
    void file_size_from_typing_to_the_result_line() {
        type_all(
            window_,
            {{names::video_rate, "2000"}, {names::audio_rate, "128"}, {names::size_hours, "1"}});
        click(find(window_, names::size_compute));
        QCOMPARE(window_.text(names::size_result), "≈450MB     ≈0.44GB");

        // Both units are switched to their second item before the new numbers are typed, and the
        // same compute button is clicked again on the same window.
        choose(window_, names::video_rate_unit, 1);
        choose(window_, names::audio_rate_unit, 1);
        type_all(window_, {{names::video_rate, "8"}, {names::audio_rate, "1"}});
        click(find(window_, names::size_compute));
        QCOMPARE(window_.text(names::size_result), "≈4050MB     ≈3.96GB");
    }

    void file_size_reset_blanks_the_line_and_keeps_units() {
        choose(window_, names::video_rate_unit, 1);
        type_all(window_, {{names::video_rate, "10"}, {names::size_seconds, "8"}});
        click(find(window_, names::size_compute));
        // 10 MB / 1024 ≈ 0.0098, shown as 0.01 GB.
        QCOMPARE(window_.text(names::size_result), "≈10MB     ≈0.01GB");
        // Reset empties every box and the result line but leaves the unit lists alone: video stays
        // on item 1, audio on its default 0.
        click(find(window_, names::size_reset));
        for (std::string_view name :
             {names::video_rate, names::audio_rate, names::size_hours, names::size_minutes,
              names::size_seconds, names::size_result}) {
            QCOMPARE(window_.text(name), "");
        }
        QCOMPARE(window_.selection(names::video_rate_unit), 1);
        QCOMPARE(window_.selection(names::audio_rate_unit), 0);
        click(find(window_, names::size_compute));
        // Computing with every box blank counts as zero rather than showing a message, and the GB
        // part is written without trailing zeros.
        QCOMPARE(window_.text(names::size_result), "≈0MB     ≈0GB");
    }

    // A pasted number in the size box is made whole (the leading zero goes)
    // when the click takes the focus away, before the handler reads it.
    void bitrate_with_pasted_number_and_reset() {
        window_.set_current_page(names::tabs, names::bitrate_page);
        QApplication::clipboard()->setText(QStringLiteral("０７００"));
        auto* size = find<QLineEdit>(window_, names::bitrate_size);
        click(size);
        QTest::keyClick(size, Qt::Key_V, Qt::ControlModifier);
        // The full-width digits are already ASCII once pasted; only the leading zero is still
        // there until the focus leaves the box.
        QCOMPARE(size->text(), QStringLiteral("0700"));
        type_all(window_, {{names::bitrate_hours, "1"}, {names::bitrate_minutes, "30"}});
        click(find(window_, names::bitrate_compute));
        QCOMPARE(size->text(), QStringLiteral("700"));
        // 1024 Kbps / 1024 gives the 1 Mbps half.
        QCOMPARE(window_.text(names::bitrate_result), "≈1024Kbps     ≈1Mbps");

        choose(window_, names::bitrate_size_unit, 1);
        type_all(window_, {{names::bitrate_size, "1"},
                           {names::bitrate_hours, "0"},
                           {names::bitrate_minutes, "0"},
                           {names::bitrate_seconds, "1"}});
        click(find(window_, names::bitrate_compute));
        // 8388608 is 8 × 1024 × 1024, and 8388608 / 1024 gives the 8192 Mbps half.
        QCOMPARE(window_.text(names::bitrate_result), "≈8388608Kbps     ≈8192Mbps");

        click(find(window_, names::bitrate_reset));
        for (std::string_view name : {names::bitrate_hours, names::bitrate_minutes,
                                      names::bitrate_seconds, names::bitrate_size}) {
            QCOMPARE(window_.text(name), "");
        }
        // Unlike the file-size page, reset here leaves the last result line standing.
        QCOMPARE(window_.text(names::bitrate_result), "≈8388608Kbps     ≈8192Mbps");
        QCOMPARE(window_.selection(names::bitrate_size_unit), 1);
    }

    void uncompressed_with_audio_and_reset() {
        window_.set_current_page(names::tabs, names::uncompressed_page);
        type_all(window_, {{names::frame_width, "1920"},
                           {names::frame_height, "1080"},
                           {names::colour_depth, "24"},
                           {names::frame_rate, "25"},
                           {names::duration, "10"}});
        click(find(window_, names::uncompressed_compute));
        // Video part: 1920 × 1080 × 24 bits × 25 frames × 10 s / 8 = 1555200000 bytes, and
        // 1555200000 / 1048576 ≈ 1483.2, shown as 1483.
        QCOMPARE(window_.text(names::uncompressed_result), "≈1483MB≈1.45GB");

        // 48000 Hz, 16 bit, stereo, 10 s: 1920000 bytes, one more MB.
        type_all(window_, {{names::sample_rate, "48000"}, {names::sample_size, "16"}});
        click(find(window_, names::uncompressed_compute));
        QCOMPARE(window_.text(names::uncompressed_result), "≈1484MB≈1.45GB");

        // Channels is the only control on this page whose setting reset does not touch, so mono
        // carries over to the check after reset.
        choose(window_, names::channels, 0); // mono: 960000 bytes, under one MB
        click(find(window_, names::uncompressed_compute));
        QCOMPARE(window_.text(names::uncompressed_result), "≈1483MB≈1.45GB");

        click(find(window_, names::uncompressed_reset));
        for (std::string_view name :
             {names::frame_width, names::frame_height, names::colour_depth, names::frame_rate,
              names::duration, names::sample_rate, names::sample_size}) {
            QCOMPARE(window_.text(name), "");
        }
        QCOMPARE(window_.text(names::uncompressed_result), "≈1483MB≈1.45GB");
        // Reset left the channel list on mono, the item chosen above.
        QCOMPARE(window_.selection(names::channels), 0);
    }

    // A typed channel text selects no item and counts as stereo.
    void typed_channel_text_counts_two_channels() {
        window_.set_current_page(names::tabs, names::uncompressed_page);
        auto* channels = find<QComboBox>(window_, names::channels);
        click(channels->lineEdit());
        QTest::keyClick(channels->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(channels->lineEdit(), QStringLiteral("2ch"));
        // Select-all then typing replaces the list's text, and the typed text matches no item,
        // hence -1.
        QCOMPARE(window_.selection(names::channels), -1);
        type_all(
            window_,
            {{names::sample_rate, "48000"}, {names::sample_size, "16"}, {names::duration, "10"}});
        click(find(window_, names::uncompressed_compute));
        // Width and height are blank, so only audio counts: 48000 × 16 × 2 × 10 / 8 = 1920000
        // bytes, about 1.8 MB, shown as 1.
        QCOMPARE(window_.text(names::uncompressed_result), "≈1MB≈0GB");
        // The typed text was not added as a third item.
        QCOMPARE(channels->count(), 2);
    }

    // A running time typed as "0" empties on the click, so the message shows
    // and the line stays as it was.
    void missing_running_time_shows_the_message() {
        window_.set_current_page(names::tabs, names::uncompressed_page);
        type_all(
            window_,
            {{names::frame_width, "640"}, {names::frame_height, "480"}, {names::duration, "0"}});

        QString text, title;
        int buttons = 0;
        bool no_icon = false, no_owner = false, application_modal = false;
        // The callback gets the modal widget and copies what it shows into the locals above; they
        // are compared after the compute click returns.
        const WhenModal on_box([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            text = box->text();
            title = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            no_icon = box->icon() == QMessageBox::NoIcon;
            no_owner = box->parentWidget() == nullptr;
            application_modal = box->windowModality() == Qt::ApplicationModal;
            // The main window takes no input meanwhile.
            click(find(window_, names::uncompressed_reset));
            QCOMPARE(window_.text(names::frame_width), "640");
            // Pressing OK closes the box, which lets the compute click finish.
            box->button(QMessageBox::Ok)->click();
        });
        click(find(window_, names::uncompressed_compute));

        QCOMPARE(text, QStringLiteral("请填入视频/音频时长"));
        QCOMPARE(title, QStringLiteral("信息："));
        QCOMPARE(buttons, 1);
        QVERIFY(no_icon);
        QVERIFY(no_owner);
        QVERIFY(application_modal);
        // The "0" typed as the running time is emptied by the click, not put back after the
        // message.
        QCOMPARE(window_.text(names::duration), "");
        // The line still shows its caption, the text it has before any result.
        QCOMPARE(window_.text(names::uncompressed_result), "视频大小估算");
    }

private:
    Window window_;
};

QUORVEX_TEST_MAIN(PagesTest)
#include "pages_test.moc"
