// Entry modes of edit boxes, through typed keys and real focus changes.
#include "app/design/names.h"
#include "app/ui/entry_modes.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Key presses and releases that type `text` one character at a time, full-width
// forms included (QTest::keyClicks knows only Latin-1).
void type_characters(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// What an input method sends when it commits text (no preedit).
void commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

// A drag of `text` from elsewhere, dropped at the widget's centre.
void drop(QWidget* widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at = QRectF(widget->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QVERIFY2(move.isAccepted(), "the box takes no drop");
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &dropped);
}

QString shown_tooltip() {
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void whole_number_rewrite_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("whole");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("zero empties") << "0"
                                      << "";
        QTest::newRow("minus zero empties") << "-0"
                                            << "";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("blanks first") << " \t 42"
                                      << "42";
        QTest::newRow("plus sign") << "+5"
                                   << "5";
        QTest::newRow("negative") << "-5"
                                  << "-5";
        QTest::newRow("junk after digits") << "12abc"
                                           << "12";
        QTest::newRow("blank inside") << "1 2"
                                      << "1";
        QTest::newRow("no digits") << "abc"
                                   << "";
        QTest::newRow("lone sign") << "-"
                                   << "";
        QTest::newRow("blank after sign") << "- 5"
                                          << "";
        QTest::newRow("two signs") << "+-3"
                                   << "";
        QTest::newRow("decimal cut") << "12.9"
                                     << "12";
        QTest::newRow("largest") << "2147483647"
                                 << "2147483647";
        QTest::newRow("above largest") << "2147483648"
                                       << "2147483647";
        QTest::newRow("smallest") << "-2147483648"
                                  << "-2147483648";
        QTest::newRow("below smallest") << "-2147483649"
                                        << "-2147483648";
        QTest::newRow("forty digits") << QString(40, u'9') << "2147483647";
        // What an input method in full-width mode commits reads as the number reader reads it.
        QTest::newRow("full-width digits") << "１２"
                                           << "12";
        QTest::newRow("full-width minus") << "－５"
                                          << "-5";
        QTest::newRow("full-width plus") << "＋７"
                                         << "7";
        QTest::newRow("ideographic space first") << "\u3000１２"
                                                 << "12";
        QTest::newRow("full-width stop ends it") << "１２．５"
                                                 << "12";
    }
    void whole_number_rewrite() {
        QFETCH(QString, text);
        QFETCH(QString, whole);
        QCOMPARE(whole_number_text(text), whole);
    }

    void typing_filter_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole takes digits and minus") << int(Entry::WholeNumber) << "a1-b2.3 e"
                                                      << "1-23";
        QTest::newRow("decimal takes the point too") << int(Entry::Decimal) << "a1-b2.3 e"
                                                     << "1-2.3";
        QTest::newRow("whole folds full-width digits and minus")
            << int(Entry::WholeNumber) << "１－２．３\u3000。"
            << "1-23";
        QTest::newRow("decimal folds both full stops")
            << int(Entry::Decimal) << "１－２．３\u3000。４，"
            << "1-2.3.4";
    }
    void typing_filter() {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        set_entry_mode(edit, static_cast<Entry>(mode));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        type_characters(edit, typed);
        QCOMPARE(edit->text(), shown);

        // Control keys and editing shortcuts pass.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), shown.chopped(1));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString());
    }

    // A refused character leaves the text as it was and says at the box what
    // the box takes, typed or committed by an input method; a taken one says nothing.
    void refusal_tooltip_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        const QString whole = QStringLiteral("只能输入整数");
        const QString decimal = QStringLiteral("只能输入数字、小数点和负号");
        QTest::newRow("whole, point typed") << int(Entry::WholeNumber) << false << "."
                                            << "12" << whole;
        QTest::newRow("whole, full-width stop typed") << int(Entry::WholeNumber) << false << "．"
                                                      << "12" << whole;
        QTest::newRow("whole, blank typed") << int(Entry::WholeNumber) << false << " "
                                            << "12" << whole;
        QTest::newRow("decimal, letter typed") << int(Entry::Decimal) << false << "e"
                                               << "12" << decimal;
        QTest::newRow("decimal, comma committed") << int(Entry::Decimal) << true << "，"
                                                  << "12" << decimal;
        QTest::newRow("whole, candidate committed") << int(Entry::WholeNumber) << true << "五"
                                                    << "12" << whole;
        QTest::newRow("whole, digits and a stop committed")
            << int(Entry::WholeNumber) << true << "３。４"
            << "1234" << whole;
        QTest::newRow("whole, full-width digit typed") << int(Entry::WholeNumber) << false << "５"
                                                       << "125" << QString();
        QTest::newRow("decimal, ideographic stop committed")
            << int(Entry::Decimal) << true << "。５"
            << "12.5" << QString();
    }
    void refusal_tooltip() {
        QFETCH(int, mode);
        QFETCH(bool, committed);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        set_entry_mode(edit, static_cast<Entry>(mode));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12"));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        if (committed) {
            commit(edit, input);
        } else {
            type_characters(edit, input);
        }
        QCOMPARE(edit->text(), shown);
        QCOMPARE(shown_tooltip(), tooltip);
        QToolTip::hideText();
    }

    // Full-width text an input method commits reaches the box as ASCII.
    void input_method_commit_folds_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("commits");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole, full-width number") << int(Entry::WholeNumber) << "１９２０"
                                                  << "1920";
        QTest::newRow("whole, full-width minus") << int(Entry::WholeNumber) << "－５"
                                                 << "-5";
        QTest::newRow("decimal, ideographic stop") << int(Entry::Decimal) << "４４。１"
                                                   << "44.1";
        QTest::newRow("decimal, full-width stop first") << int(Entry::Decimal) << "．５"
                                                        << ".5";
    }
    void input_method_commit_folds() {
        QFETCH(int, mode);
        QFETCH(QString, commits);
        QFETCH(QString, shown);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        set_entry_mode(edit, static_cast<Entry>(mode));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        // One commit for each character, as an input method sends them
        // while the user types, and then all at once.
        for (QChar c : commits) {
            commit(edit, QString(c));
        }
        QCOMPARE(edit->text(), shown);
        edit->clear();
        commit(edit, commits);
        QCOMPARE(edit->text(), shown);
        // Folding keeps the editing history: one undo takes the commit back.
        edit->undo();
        QCOMPARE(edit->text(), QString());
    }

    // Pasted and dropped text is folded at once and otherwise left as it
    // came; leaving the box rewrites a whole-number box as before.
    void pasted_and_dropped_text_folds_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after_leaving");
        const QString width = to_qstring(names::frame_width);
        const QString rate = to_qstring(names::sample_rate);
        QTest::newRow("whole, pasted number") << width << false << "１９２０"
                                              << "1920"
                                              << "1920";
        QTest::newRow("whole, pasted with space and minus") << width << false << "\u3000－１２"
                                                            << " -12"
                                                            << "-12";
        QTest::newRow("whole, pasted plus") << width << false << "＋７"
                                            << "+7"
                                            << "7";
        QTest::newRow("whole, pasted decimal") << width << false << "１２．５"
                                               << "12．5"
                                               << "12";
        QTest::newRow("decimal, pasted with both stops") << rate << false << "４４。１ｋ"
                                                         << "44.1ｋ"
                                                         << "44.1ｋ";
        QTest::newRow("whole, dropped number") << width << true << "２０００"
                                               << "2000"
                                               << "2000";
        QTest::newRow("decimal, dropped number") << rate << true << "４８．０"
                                                 << "48.0"
                                                 << "48.0";
    }
    void pasted_and_dropped_text_folds() {
        QFETCH(QString, box);
        QFETCH(bool, dropped);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, after_leaving);
        Window w = open_main_window();
        find<QTabWidget>(w, names::tabs)->setCurrentIndex(names::uncompressed_page);
        auto* edit = find<QLineEdit>(w, to_utf8(box));
        click(edit);
        if (dropped) {
            drop(edit, text);
        } else {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit->text(), shown);
        QCOMPARE(shown_tooltip(), QString());
        click(find(w, names::duration));
        QCOMPARE(edit->text(), after_leaving);
        close_window(w);
    }

    // Clicking "计算" moves the focus; a typed "0" empties its box first.
    void focus_change_rewrites_typed_zero() {
        Window w = open_main_window();
        auto* hours = find<QLineEdit>(w, names::size_hours);
        type_into(hours, QStringLiteral("0"));
        QCOMPARE(hours->text(), QStringLiteral("0"));
        click(find(w, names::size_minutes));
        QCOMPARE(hours->text(), QString());
        close_window(w);
    }

    void pasted_junk_is_cut_on_leaving() {
        Window w = open_main_window();
        auto* rate = find<QLineEdit>(w, names::video_rate);
        QApplication::clipboard()->setText(QStringLiteral("12abc"));
        click(rate);
        QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rate->text(), QStringLiteral("12abc"));
        click(find(w, names::audio_rate));
        QCOMPARE(rate->text(), QStringLiteral("12"));
        close_window(w);
    }

    void decimal_box_keeps_its_text_and_whole_box_keeps_a_whole_number() {
        Window w = open_main_window();
        find<QTabWidget>(w, names::tabs)->setCurrentIndex(names::uncompressed_page);
        auto* rate = find<QLineEdit>(w, names::sample_rate);
        QApplication::clipboard()->setText(QStringLiteral("44.1k"));
        click(rate);
        QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
        auto* bits = find<QLineEdit>(w, names::sample_size);
        type_into(bits, QStringLiteral("16"));
        QCOMPARE(rate->text(), QStringLiteral("44.1k"));

        // Already whole: leaving replaces nothing (no change signal, undo kept).
        QSignalSpy changes(bits, &QLineEdit::textChanged);
        click(rate);
        QCOMPARE(changes.count(), 0);
        QVERIFY(bits->isUndoAvailable());
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(EntryTest)
#include "entry_test.moc"
