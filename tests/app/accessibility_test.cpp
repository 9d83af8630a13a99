// What a screen reader and a keyboard user get from the main window.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// What Qt's accessibility interface reports as the control's name. Qt gives
// lists their current item as name on X11 (the caption reaches AT-SPI there
// through the label relation), so for them the name Qt hands to the other
// platforms is taken.
QString accessible_name(QWidget* widget) {
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
        return widget->accessibleName();
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Turns design names into QStrings in the given order, the form in which the Tab test collects
// object names.
QStringList name_list(std::initializer_list<std::string_view> list) {
    QStringList out;
    for (std::string_view n : list) {
        out << to_qstring(n);
    }
    return out;
}

// Only line edits and lists count as entries, so buttons, labels and other focusable widgets are
// passed over when the Tab order is recorded.
bool is_entry(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr;
}

} // namespace

// Each test slot opens its own main window and closes it at its end, so no row inherits focus or
// state from another; a slot ending in _data supplies the rows of the slot of the same name.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a control's design name with the exact name a screen reader should get for
    // it.
    void entries_are_named_by_their_captions_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("video rate") << to_qstring(names::video_rate) << "视频码率";
        QTest::newRow("video unit") << to_qstring(names::video_rate_unit) << "视频码率单位";
        QTest::newRow("size unit") << to_qstring(names::bitrate_size_unit) << "文件大小单位";
        QTest::newRow("hours") << to_qstring(names::size_hours) << "时长 小时";
        QTest::newRow("seconds") << to_qstring(names::bitrate_seconds) << "时长 秒";
        QTest::newRow("size") << to_qstring(names::bitrate_size) << "文件大小";
        QTest::newRow("frame width") << to_qstring(names::frame_width) << "帧宽度";
        QTest::newRow("sample rate") << to_qstring(names::sample_rate) << "采样频率";
        QTest::newRow("channels") << to_qstring(names::channels) << "声道数";
        QTest::newRow("required running time") << to_qstring(names::duration) << "时长";
        QTest::newRow("compute button") << to_qstring(names::size_compute) << "计算";
        QTest::newRow("support button") << to_qstring(names::support_button) << "支持作者";
        QTest::newRow("result line") << to_qstring(names::size_result) << "视频大小估算";
        // Read as one line, "乘" for the multiplication signs.
        QTest::newRow("help formula") << to_qstring(names::plain_formula)
                                      << "普通视频： 视频文件体积：(音频码率+视频码率) 乘 时长 / 8";
    }
    void entries_are_named_by_their_captions() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Window w = open_main_window();
        QCOMPARE(accessible_name(find(w, to_utf8(control))), name);
        close_window(w);
    }

    // Lists are named through their labels on X11: each says what it is of.
    void lists_are_labelled_by_what_they_are_of_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("label");
        QTest::newRow("video rate") << to_qstring(names::video_rate_unit) << "视频码率单位";
        QTest::newRow("audio rate") << to_qstring(names::audio_rate_unit) << "音频码率单位";
        QTest::newRow("size") << to_qstring(names::bitrate_size_unit) << "文件大小单位";
        // Unlike the other rows, the channels list is expected to be labelled by its visible
        // caption, colon included.
        QTest::newRow("channels, by its caption") << to_qstring(names::channels) << "声道数：";
    }
    void lists_are_labelled_by_what_they_are_of() {
        QFETCH(QString, list);
        QFETCH(QString, label);
        Window w = open_main_window();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(find(w, to_utf8(list)));
        QStringList labels;
        // relations() yields pairs of an interface and a relation; only the names of the
        // interfaces related as labels are collected.
        for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
            labels << other->text(QAccessible::Name);
        }
        // On failure the message lists every label name found, joined by '|'.
        QVERIFY2(labels.contains(label), qPrintable(labels.join(u'|')));
        close_window(w);
    }

    void tab_visits_every_entry_in_reading_order_data() {
        // Each row gives a page index of the tab control and the object names of its entries in
        // the order Tab should reach them.
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("file size")
            << 0
            << name_list({names::video_rate, names::video_rate_unit, names::audio_rate,
                          names::audio_rate_unit, names::size_hours, names::size_minutes,
                          names::size_seconds});
        QTest::newRow("bitrate") << 1
                                 << name_list({names::bitrate_size, names::bitrate_size_unit,
                                               names::bitrate_hours, names::bitrate_minutes,
                                               names::bitrate_seconds});
        QTest::newRow("uncompressed")
            << 2
            << name_list({names::frame_width, names::frame_height, names::colour_depth,
                          names::frame_rate, names::sample_rate, names::sample_size,
                          names::channels, names::duration});
    }
    void tab_visits_every_entry_in_reading_order() {
        QFETCH(int, page);
        QFETCH(QStringList, order);
        Window w = open_main_window();
        // The page is made current first, since its entries can take the focus only while shown.
        w.set_current_page(names::tabs, page);
        QWidget* first = find(w, to_utf8(order.front()));
        // Clicking the first entry gives it the focus, and the first pass of the loop records it
        // before any Tab is pressed.
        click(first);
        QStringList seen;
        // The loop ends once every expected entry has been seen, or after 30 presses, so a chain
        // that never reaches some entry ends and the comparison shows what is missing.
        for (int i = 0; i < 30 && seen.size() < order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            // An editable list's field has the focus on behalf of its list.
            if (focus != nullptr && qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
                focus = focus->parentWidget();
            }
            // Each entry is recorded the first time it has the focus; later visits after the chain
            // wraps are ignored, so an entry out of reading order shows up as a mismatch, not a
            // duplicate.
            if (focus != nullptr && is_entry(focus) && !seen.contains(focus->objectName())) {
                seen << focus->objectName();
            }
            // Tab goes to the widget that really has the focus, the field inside a list rather
            // than the list, as a user's key press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order);
        close_window(w);
    }

    // The result line can be selected and copied without changing it.
    void result_line_copies_with_the_keyboard() {
        Window w = open_main_window();
        // The two expected figures agree with 1024 MB to the GB: 450 / 1024 ≈ 0.44.
        type_into(find(w, names::video_rate), QStringLiteral("2000"));
        type_into(find(w, names::size_hours), QStringLiteral("1"));
        click(find(w, names::size_compute));
        auto* result = find<QLabel>(w, names::size_result);
        // Cleared first, so the text compared afterwards can only have come from this copy.
        QApplication::clipboard()->clear();
        // The click gives the label the focus; Ctrl+A then selects all its text and Ctrl+C copies
        // it.
        click(result);
        QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("≈450MB     ≈0.44GB"));
        QCOMPARE(result->text(), QStringLiteral("≈450MB     ≈0.44GB"));
        // Named by its caption and the result; by the caption alone once reset.
        QCOMPARE(accessible_name(result), QStringLiteral("视频大小估算 ≈450MB     ≈0.44GB"));
        click(find(w, names::size_reset));
        QCOMPARE(accessible_name(result), QStringLiteral("视频大小估算"));
        close_window(w);
    }

    // Once their page is shown, the help formulas come after its button in
    // the Tab chain and can be selected and copied with the keyboard.
    void help_formulas_follow_the_button_and_copy() {
        Window w = open_main_window();
        w.set_current_page(names::tabs, names::help_page);
        // The focus is set on the support button directly, so the one Tab that follows starts from
        // it.
        find(w, names::support_button)->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* plain = find<QLabel>(w, names::plain_formula);
        QCOMPARE(QApplication::focusWidget(), plain);
        QTest::keyClick(plain, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(plain, Qt::Key_C, Qt::ControlModifier);
        // The copied text keeps the multiplication sign as shown, unlike the accessible name in
        // the data rows, which reads it as "乘"; contains() leaves out whatever surrounds the
        // formula in the copy.
        QVERIFY2(QApplication::clipboard()->text().contains(
                     QStringLiteral("视频文件体积：(音频码率+视频码率) x 时长 / 8")),
                 qPrintable(QApplication::clipboard()->text()));
        // Tab goes on from the plain formula to the uncompressed formulas.
        QTest::keyClick(plain, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), find(w, names::uncompressed_formulas));
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
