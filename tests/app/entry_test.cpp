// Entry modes of edit boxes, through typed keys and real focus changes.
#include "app/design/names.h"
#include "app/ui/entry_modes.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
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
    // Each character goes as its own press and release, with the upper-cased code point as the key
    // and the character itself as the event text, so 'a' is sent as Qt::Key_A with text "a".
    // QLineEdit inserts the event text, so full-width characters reach the box unchanged.
    for (QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// What an input method sends when it commits text (no preedit).
void commit(QWidget* widget, const QString& text) {
    // With no preedit string and no attributes, the commit string alone makes the box insert it at
    // the caret. sendEvent delivers it synchronously, so the text is in the box when commit
    // returns.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

// A drag of `text` from elsewhere, dropped at `at` in the widget.
void drop(QWidget* widget, const QString& text, QPoint at) {
    // The mime data is on the stack and outlives all three events, which only point at it. Enter,
    // move and drop come in the order a real drag delivers them.
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    // A widget shows it would take the drop by accepting the move event. Without that acceptance,
    // the drop event sent next would prove nothing about the box.
    QVERIFY2(move.isAccepted(), "the box takes no drop");
    // QDropEvent takes a QPointF position, while the enter and move events above take the QPoint
    // directly.
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &dropped);
}

// Paste chosen from the box's context menu, opened as the menu key opens it.
void paste_from_menu(QLineEdit* edit) {
    // The keyboard reason stands for the menu key. The global position is mapped from the box's
    // centre so the popup opens over the box.
    const QPoint at = edit->rect().center();
    QContextMenuEvent open(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
    QCoreApplication::sendEvent(edit, &open);
    QMenu* menu = nullptr;
    // The popup appears through the event loop, so QTRY_VERIFY polls while processing events until
    // the active popup is a QMenu. The assignment inside the condition keeps that menu for the
    // search below.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    // Qt's menu in Qt's English words (the test runs in the C locale).
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // The prefix matches the standard action by its mnemonic and the tab before its shortcut
        // text. If more than one action matched, the last one would win.
        if (action->text().startsWith(QStringLiteral("&Paste\t"))) {
            paste = action;
        }
    }
    // Qt enables its standard Paste only when the box is editable and the clipboard holds text, so
    // this also checks that the clipboard was filled before the menu opened.
    QVERIFY2(paste != nullptr && paste->isEnabled(), "the menu has no Paste to choose");
    // As a click on it does: the menu closes, then the action runs.
    menu->close();
    // trigger() emits triggered synchronously, so the paste has landed before paste_from_menu
    // returns and the caller can read the text at once.
    paste->trigger();
}

// The ways text reaches a box other than typing.
enum class Way { Keys, Menu, MiddleButton, Drop };

// Returns an empty QString when no tooltip is up, so rows that expect no message compare against
// an empty string just like rows that expect one.
QString shown_tooltip() {
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Each pair of slots named x_data and x is a QTest data-driven test: the _data slot declares
// columns and rows, and the test slot runs once per row, reading the row with QFETCH.
class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void whole_number_rewrite_data() {
        // The rows fix what whole_number_text returns. Leading blanks and one sign are skipped,
        // reading stops at the first character that is not a digit, zero becomes empty, and values
        // outside the 32-bit int range clamp to its ends.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("whole");
        QTest::newRow("empty") << ""
                               << "";
        // Zero, with or without a minus, is written as an empty box rather than "0".
        // focus_change_rewrites_typed_zero sees the same rule after the box loses focus.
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
        // "1 2" keeps "1" while "- 5" gives nothing: a blank ends the digits, and a blank between
        // the sign and the digits leaves no digits at all.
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
        // One past the largest int clamps to 2147483647 rather than wrapping round to a negative
        // value.
        QTest::newRow("above largest") << "2147483648"
                                       << "2147483647";
        QTest::newRow("smallest") << "-2147483648"
                                  << "-2147483648";
        QTest::newRow("below smallest") << "-2147483649"
                                        << "-2147483648";
        // Forty nines give the same largest value, so input longer than ten digits clamps as well.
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
        // U+2212, the minus sign, reads as '-' just as the full-width minus does.
        QTest::newRow("mathematical minus") << "\u22125"
                                            << "-5";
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
        // Every character of typed goes through type_characters as a separate key event, and shown
        // is what the filter lets in. For "a1-b2.3 e" in whole mode, a, b, '.', the blank and e
        // are refused, leaving "1-23".
        QTest::newRow("whole takes digits and minus") << int(Entry::WholeNumber) << "a1-b2.3 e"
                                                      << "1-23";
        // The filter judges single characters, not number syntax, so a minus in the middle is let
        // in.
        QTest::newRow("decimal takes the point too") << int(Entry::Decimal) << "a1-b2.3 e"
                                                     << "1-2.3";
        QTest::newRow("whole folds full-width digits and minus")
            << int(Entry::WholeNumber) << "１－２．３\u3000。"
            << "1-23";
        // In decimal mode both '．' and '。' fold to '.', while the ideographic space and '，' are
        // refused. This gives "1-2.3.4", which has two points.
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
        // The window must be exposed before focus is set; on a hidden window setFocus only records
        // the focus widget for later.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        type_characters(edit, typed);
        QCOMPARE(edit->text(), shown);

        // Control keys and editing shortcuts pass.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace removes the last character, which shows control keys pass the filter;
        // chopped(1) of "1-23" is "1-2".
        QCOMPARE(edit->text(), shown.chopped(1));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        // Ctrl+A followed by Delete leaves an empty box only if neither the shortcut nor the key
        // was refused.
        QCOMPARE(edit->text(), QString());
    }

    // A refused character leaves the text as it was and says at the box what
    // the box takes, typed or committed by an input method; a taken one says nothing.
    void refusal_tooltip_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("input");
        // Every row starts from "12" in the box. shown is the text afterwards, and tooltip is the
        // expected message, or empty when the input is taken.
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
        // keyClicks is enough here because "12" is Latin-1. Any tooltip is then hidden, and the
        // test waits until none shows, so a tooltip seen later comes only from the input under
        // test.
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
        // A leading full-width stop gives ".5": folding adds no leading zero.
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
        // The box is cleared so that the second pass, one commit for the whole string, starts from
        // empty.
        edit->clear();
        commit(edit, commits);
        QCOMPARE(edit->text(), shown);
        // Folding keeps the editing history: one undo takes the commit back.
        edit->undo();
        QCOMPARE(edit->text(), QString());
    }

    // Pasted and dropped text goes in folded and trimmed of the blanks around
    // it, as one step that Ctrl+Z takes back, with what was typed before kept
    // in the history; text the box does not take leaves the text as it was
    // and shows the tooltip. Through the real clipboard and primary selection.
    void pasted_and_dropped_text_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        // A data column needs a QString, so the box name is stored through to_qstring; to_utf8
        // turns it back for find.
        const QString width = to_qstring(names::frame_width);
        const QString rate = to_qstring(names::sample_rate);
        const QString whole = QStringLiteral("只能输入整数");
        const QString decimal = QStringLiteral("只能输入数字、小数点和负号");
        const auto row = [](const char* what, const QString& box, Way way, const char* typed,
                            const QString& text, const char* shown, const QString& tooltip) {
            // typed and shown are plain UTF-8 literals. text is built with QStringLiteral because
            // many rows hold full-width or other non-ASCII characters.
            QTest::newRow(what) << box << int(way) << QString::fromUtf8(typed) << text
                                << QString::fromUtf8(shown) << tooltip;
        };
        row("whole, ASCII number", width, Way::Keys, "12", QStringLiteral("34"), "1234", {});
        row("whole, full-width number", width, Way::Keys, "12", QStringLiteral("３４"), "1234", {});
        // The leading ideographic space and the trailing newline are trimmed, and the folded "34"
        // is appended to "12".
        row("whole, blanks around", width, Way::Keys, "12", QStringLiteral("\u3000３４\n"), "1234",
            {});
        row("whole, full-width minus", width, Way::Keys, "", QStringLiteral("－１２"), "-12", {});
        row("whole, mathematical minus", width, Way::Keys, "", QStringLiteral("\u22125"), "-5", {});
        // Pasted text is taken whole or not at all: "１２．５" is refused outright rather than cut to
        // "12" as whole_number_text would cut it. The box keeps "12" and the tooltip shows.
        row("whole, decimal refused", width, Way::Keys, "12", QStringLiteral("１２．５"), "12",
            whole);
        row("whole, letters refused", width, Way::Keys, "12", QStringLiteral("12abc"), "12", whole);
        row("whole, blank inside refused", width, Way::Keys, "", QStringLiteral("1 920"), "",
            whole);
        row("decimal, mathematical minus", rate, Way::Keys, "", QStringLiteral("\u221244.1"),
            "-44.1", {});
        row("decimal, small minus", rate, Way::Keys, "", QStringLiteral("\uFE635"), "-5", {});
        // No number syntax is checked here either: "1" followed by the folded ".44.1" gives
        // "1.44.1".
        row("decimal, both full stops", rate, Way::Keys, "1", QStringLiteral("．４４。１"),
            "1.44.1", {});
        row("decimal, unit refused", rate, Way::Keys, "4", QStringLiteral("44.1kHz"), "4", decimal);
        row("whole, context menu", width, Way::Menu, "12", QStringLiteral("３４"), "1234", {});
        row("whole, context menu refused", width, Way::Menu, "12", QStringLiteral("abc"), "12",
            whole);
        row("whole, middle button", width, Way::MiddleButton, "12", QStringLiteral("３４"), "1234",
            {});
        row("decimal, middle button refused", rate, Way::MiddleButton, "12", QStringLiteral("abc"),
            "12", decimal);
        // The drop point is at the end of the box, so "2000" is appended to "12", giving "122000".
        row("whole, dropped number", width, Way::Drop, "12", QStringLiteral("２０００"), "122000",
            {});
        row("decimal, dropped minus", rate, Way::Drop, "", QStringLiteral("\u2212４８．０"),
            "-48.0", {});
        row("decimal, dropped letters refused", rate, Way::Drop, "12", QStringLiteral("abc"), "12",
            decimal);
    }
    void pasted_and_dropped_text() {
        QFETCH(QString, box);
        QFETCH(int, way);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        QClipboard* clipboard = QApplication::clipboard();
        // QClipboard::Selection exists only where supportsSelection() is true, so middle-button
        // rows are skipped elsewhere instead of failing.
        if (way == int(Way::MiddleButton) && !clipboard->supportsSelection()) {
            QSKIP("this platform has no primary selection (the X11 run pastes it)");
        }
        Window w = open_main_window();
        // The width and rate boxes are on that page; it must be current so the box is shown and
        // can take clicks and focus.
        find<QTabWidget>(w, names::tabs)->setCurrentIndex(names::uncompressed_page);
        auto* edit = find<QLineEdit>(w, to_utf8(box));
        type_into(edit, typed);
        QTRY_VERIFY(edit->hasFocus());
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // Text goes in where the caret is: at the end.
        const QPoint end(edit->width() - 2, edit->height() / 2);
        switch (Way(way)) {
        case Way::Keys:
            clipboard->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::Menu:
            clipboard->setText(text);
            paste_from_menu(edit);
            break;
        case Way::MiddleButton:
            // A middle click pastes the primary selection, not the clipboard, at the click point;
            // end is near the right edge, so the text goes in after what was typed.
            clipboard->setText(text, QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton, {}, end);
            break;
        case Way::Drop:
            drop(edit, text, end);
            break;
        }
        QCOMPARE(edit->text(), shown);
        QCOMPARE(shown_tooltip(), tooltip);
        QToolTip::hideText();

        // As for any text Qt's box takes: Ctrl+Z takes the paste back (with
        // the typing just before it, which Qt keeps in the same step), and
        // the history before it stays.
        if (shown != typed) {
            // This runs only when the text changed. A refused row such as "12" with "abc" skips
            // it, because an undo here would remove the typing instead.
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(edit->text() != shown, "Ctrl+Z did not take the text back");
        }
        // Whatever earlier typing is left is taken back by one more undo. For a refused row, this
        // removes the "12".
        if (!edit->text().isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        }
        // Ending empty shows that the history held exactly the typing and the paste, with no extra
        // step added by folding or refusal.
        QCOMPARE(edit->text(), QString());
        close_window(w);
    }

    // Clicking "计算" moves the focus; a typed "0" empties its box first.
    void focus_change_rewrites_typed_zero() {
        Window w = open_main_window();
        auto* hours = find<QLineEdit>(w, names::size_hours);
        type_into(hours, QStringLiteral("0"));
        QCOMPARE(hours->text(), QStringLiteral("0"));
        // Without it no focus event is sent, and the box is never left.
        QVERIFY2(hours->hasFocus(), "the click gave the box no focus: is the window active?");
        // Clicking the minutes box takes focus from hours; the rewrite on leaving turns "0" into
        // an empty box, as in the "zero empties" row.
        click(find(w, names::size_minutes));
        QCOMPARE(hours->text(), QString());
        close_window(w);
    }

    void decimal_box_keeps_its_text_and_whole_box_keeps_a_whole_number() {
        Window w = open_main_window();
        find<QTabWidget>(w, names::tabs)->setCurrentIndex(names::uncompressed_page);
        auto* rate = find<QLineEdit>(w, names::sample_rate);
        // "44.1" is pasted into the decimal box. Typing into bits then moves focus away, and the
        // text must stay as it was, not be cut to a whole number.
        QApplication::clipboard()->setText(QStringLiteral("44.1"));
        click(rate);
        QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
        auto* bits = find<QLineEdit>(w, names::sample_size);
        type_into(bits, QStringLiteral("16"));
        QCOMPARE(rate->text(), QStringLiteral("44.1"));

        // Already whole: leaving replaces nothing (no change signal, undo kept).
        QSignalSpy changes(bits, &QLineEdit::textChanged);
        click(rate);
        QCOMPARE(changes.count(), 0);
        // QLineEdit::setText clears the undo history, so undo still being available shows the text
        // was never replaced.
        QVERIFY(bits->isUndoAvailable());
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(EntryTest)
#include "entry_test.moc"
