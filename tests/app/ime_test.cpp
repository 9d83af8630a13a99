// Typing and pasting through a real input method: real X key and mouse events
// (the XTEST extension, through xdotool) into the real main window. Runs only
// under tests/app/with_fcitx5, which names the input method in QUORVEX_IME:
// none, fcitx5 pinyin in its default mode (half-width, Chinese punctuation)
// or pinyin switched to full width with Shift+Space. The same keys must give
// the same boxes and the same result lines in every mode; what the input
// method delivered shows that it was really at work.
#include "app/design/names.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

using namespace quorvex;
using namespace quorvex::test;

namespace {

enum Ime { NoIme, Pinyin, FullWidth, ime_count };

// An input method answers over D-Bus; on a loaded machine it may take seconds.
constexpr int answer_msecs = 30000;
// Pinyin reads its dictionaries when it first becomes active.
constexpr int first_answer_msecs = 120000;

// What reached the edit boxes before the entry filter saw it: the printable
// text of key presses and the input method's commit strings, in order.
class Arrivals : public QObject {
public:
    QString text;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<QLineEdit*>(watched) == nullptr) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            for (QChar c : static_cast<QKeyEvent*>(event)->text()) {
                if (c.isPrint()) {
                    text += c;
                }
            }
        } else if (event->type() == QEvent::InputMethod) {
            text += static_cast<QInputMethodEvent*>(event)->commitString();
        }
        return false;
    }
};

// Runs xdotool while the event loop turns, so that the input method's
// answers are handled as the keys go in, as on a desktop.
bool xdotool(const QStringList& arguments) {
    QProcess tool;
    QSignalSpy finished(&tool, &QProcess::finished);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(answer_msecs)) {
        qWarning("xdotool did not start: %s", qPrintable(tool.errorString()));
        return false;
    }
    if (!finished.wait(answer_msecs)) {
        qWarning("xdotool did not finish");
        return false;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(arguments.join(u' ')),
                 tool.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The key that types `c` on a US keyboard: a digit, "-" or ".".
QString key_for(QChar c) {
    return c == u'-' ? QStringLiteral("minus") : c == u'.' ? QStringLiteral("period") : QString(c);
}

bool press(const QString& key) {
    return xdotool({QStringLiteral("key"), key});
}

// A left click at the control's centre, through the X server.
bool real_click(QWidget* control) {
    const QPoint at = control->mapToGlobal(control->rect().center());
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Keys go to the active window. A window shown while the window manager is
// still starting may be left inactive: ask for it.
bool activate(QWidget* window) {
    if (!window->isActiveWindow()) {
        window->activateWindow();
    }
    return QTest::qWaitForWindowActive(window, answer_msecs);
}

enum class How {
    Type,      // click the box, type the text
    TypeAtEnd, // click the box, End, type the text
    Paste,     // click the box, Ctrl+V with the text on the clipboard
    Leave,     // Tab to the next control
};

struct Step {
    How how;
    names::Name box;
    std::string_view text = {};
};

struct Row {
    const char* name;
    int page;
    std::vector<Step> steps;
    std::vector<std::pair<names::Name, std::string_view>> boxes; // after computing
    names::Name compute;
    names::Name result;
    std::string_view line;
    std::array<std::string_view, ime_count> arrived; // what each mode delivers
};

const std::vector<Row>& rows() {
    using enum How;
    namespace n = names;
    static const std::vector<Row> table{
        {"file size, typed",
         n::file_size_page,
         {{Type, n::video_rate, "2000"},
          {Type, n::audio_rate, "1024"},
          {Type, n::size_hours, "1"},
          {Type, n::size_minutes, "-5"}},
         {{n::video_rate, "2000"},
          {n::audio_rate, "1024"},
          {n::size_hours, "1"},
          {n::size_minutes, "-5"}},
         n::size_compute,
         n::size_result,
         "≈825MB     ≈0.81GB",
         {"200010241-5", "200010241-5", "２０００１０２４１－５"}},
        {"file size, pasted",
         n::file_size_page,
         {{Paste, n::video_rate, "２０００"},
          {Paste, n::audio_rate, "１０２４"},
          {Paste, n::size_hours, "\u3000１"},
          {Paste, n::size_minutes, "－５"},
          {Leave, n::size_minutes}},
         {{n::video_rate, "2000"},
          {n::audio_rate, "1024"},
          {n::size_hours, "1"},
          {n::size_minutes, "-5"}},
         n::size_compute,
         n::size_result,
         "≈825MB     ≈0.81GB",
         {"", "", ""}},
        {"bitrate, typed",
         n::bitrate_page,
         {{Type, n::bitrate_size, "4500"},
          {Type, n::bitrate_hours, "1"},
          {Type, n::bitrate_minutes, "30"}},
         {{n::bitrate_size, "4500"}, {n::bitrate_hours, "1"}, {n::bitrate_minutes, "30"}},
         n::bitrate_compute,
         n::bitrate_result,
         "≈6144Kbps     ≈6Mbps",
         {"4500130", "4500130", "４５００１３０"}},
        {"bitrate, pasted",
         n::bitrate_page,
         {{Paste, n::bitrate_size, "４５００"},
          {Paste, n::bitrate_hours, "１"},
          {Paste, n::bitrate_minutes, "３０"},
          {Leave, n::bitrate_minutes}},
         {{n::bitrate_size, "4500"}, {n::bitrate_hours, "1"}, {n::bitrate_minutes, "30"}},
         n::bitrate_compute,
         n::bitrate_result,
         "≈6144Kbps     ≈6Mbps",
         {"", "", ""}},
        {"uncompressed, typed",
         n::uncompressed_page,
         {{Type, n::frame_width, "1920"},
          {Type, n::frame_height, "1080"},
          {Type, n::colour_depth, "24"},
          {Type, n::frame_rate, "25"},
          {Type, n::duration, "10"}},
         {{n::frame_width, "1920"},
          {n::frame_height, "1080"},
          {n::colour_depth, "24"},
          {n::frame_rate, "25"},
          {n::duration, "10"}},
         n::uncompressed_compute,
         n::uncompressed_result,
         "≈1483MB≈1.45GB",
         {"19201080242510", "19201080242510", "１９２０１０８０２４２５１０"}},
        {"uncompressed, pasted",
         n::uncompressed_page,
         {{Paste, n::frame_width, "１９２０"},
          {Leave, n::frame_width},
          {Paste, n::frame_height, "１０８０"},
          {Paste, n::colour_depth, "２４"},
          {Paste, n::frame_rate, "２５"},
          {Paste, n::duration, "１０"},
          {Leave, n::duration}},
         {{n::frame_width, "1920"},
          {n::frame_height, "1080"},
          {n::colour_depth, "24"},
          {n::frame_rate, "25"},
          {n::duration, "10"}},
         n::uncompressed_compute,
         n::uncompressed_result,
         "≈1483MB≈1.45GB",
         {"", "", ""}},
        {"sample rate, point first",
         n::uncompressed_page,
         {{Type, n::sample_rate, ".5"},
          {Type, n::sample_size, "16"},
          {Type, n::duration, "1000000"}},
         {{n::sample_rate, ".5"}, {n::sample_size, "16"}, {n::duration, "1000000"}},
         n::uncompressed_compute,
         n::uncompressed_result,
         "≈1MB≈0GB",
         {".5161000000", "。5161000000", "。５１６１００００００"}},
        {"sample rate, point after coming back",
         n::uncompressed_page,
         {{Type, n::sample_rate, "44"},
          {Type, n::sample_size, "16"},
          {TypeAtEnd, n::sample_rate, ".1"},
          {Type, n::duration, "100000"}},
         {{n::sample_rate, "44.1"}, {n::sample_size, "16"}, {n::duration, "100000"}},
         n::uncompressed_compute,
         n::uncompressed_result,
         "≈16MB≈0.02GB",
         {"4416.1100000", "4416。1100000", "４４１６。１１０００００"}},
        {"sample rate, pasted",
         n::uncompressed_page,
         {{Paste, n::sample_rate, "４４１００。５"},
          {Type, n::sample_size, "16"},
          {Type, n::duration, "10"}},
         {{n::sample_rate, "44100.5"}, {n::sample_size, "16"}, {n::duration, "10"}},
         n::uncompressed_compute,
         n::uncompressed_result,
         "≈1MB≈0GB",
         {"1610", "1610", "１６１０"}},
    };
    return table;
}

} // namespace

class ImeTest : public QObject {
    Q_OBJECT

    Ime ime_ = NoIme;
    Arrivals arrivals_;

    // Clicks the box for the keyboard focus, as a user does.
    void focus(QLineEdit* box) {
        QVERIFY(real_click(box));
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), answer_msecs);
    }

    // Types into the box one key at a time, each once the input method has
    // delivered the character of the one before: fcitx5's Qt frontend hands
    // back the keys it lets through later than its own commits, so keys
    // typed faster than it answers could arrive out of order.
    void type(QLineEdit* box, const QString& text, int wait_msecs = answer_msecs) {
        for (QChar c : text) {
            const qsizetype expected = arrivals_.text.size() + 1;
            QVERIFY(press(key_for(c)));
            QTRY_VERIFY2_WITH_TIMEOUT(
                arrivals_.text.size() >= expected,
                qPrintable(QStringLiteral("delivered so far: \"%1\", box \"%2\"")
                               .arg(arrivals_.text, box->text())),
                wait_msecs);
        }
    }

    // Qt's fcitx5 frontend makes a window's input context over D-Bus some
    // time after the window appears, and keys typed before pass it by; the
    // first time, pinyin reads its dictionaries before it answers. Types "."
    // into the box until the point comes as this mode gives it ("。" from
    // pinyin at the start of a box, full-width mode or not).
    void wait_for_point(QLineEdit* box, int wait_msecs) {
        const QString point = ime_ == NoIme ? QStringLiteral(".") : QStringLiteral("。");
        const QDeadlineTimer deadline(wait_msecs);
        for (;;) {
            arrivals_.text.clear();
            type(box, QStringLiteral("."), wait_msecs);
            if (QTest::currentTestFailed() || arrivals_.text == point || deadline.hasExpired()) {
                break;
            }
            QTest::qWait(200);
        }
        QCOMPARE(arrivals_.text, point);
    }

    // The row's steps, a click on its compute button, then its checks.
    void run(const Window& w, const Row& r) {
        QVERIFY(activate(w.widget()));
        auto* tabs = find<QTabWidget>(w, names::tabs);
        if (ime_ != NoIme) {
            // The window's input context must be there before the row's
            // first key: wait for it in the decimal box, or in a whole-number
            // box of another page when the row is on the decimal box's page.
            const bool other = r.page == names::uncompressed_page;
            tabs->setCurrentIndex(other ? names::file_size_page : names::uncompressed_page);
            auto* probe = find<QLineEdit>(w, other ? names::video_rate : names::sample_rate);
            focus(probe);
            if (QTest::currentTestFailed()) {
                return;
            }
            wait_for_point(probe, answer_msecs);
            probe->clear();
            QToolTip::hideText();
        }
        tabs->setCurrentIndex(r.page);
        arrivals_.text.clear();

        for (const Step& step : r.steps) {
            auto* box = find<QLineEdit>(w, step.box);
            if (step.how != How::Leave) {
                focus(box);
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
            switch (step.how) {
            case How::Type:
                type(box, to_qstring(step.text));
                break;
            case How::TypeAtEnd:
                QVERIFY(press(QStringLiteral("End")));
                // With an input method the key comes back from it later
                // than it went in; the next keys must not overtake it.
                QTRY_COMPARE_WITH_TIMEOUT(box->cursorPosition(), box->text().size(), answer_msecs);
                type(box, to_qstring(step.text));
                break;
            case How::Paste:
                QApplication::clipboard()->setText(to_qstring(step.text));
                QVERIFY(press(QStringLiteral("ctrl+v")));
                QTRY_VERIFY_WITH_TIMEOUT(!box->text().isEmpty(), answer_msecs);
                break;
            case How::Leave:
                QVERIFY(press(QStringLiteral("Tab")));
                QTRY_VERIFY_WITH_TIMEOUT(!box->hasFocus(), answer_msecs);
                break;
            }
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        qInfo("delivered \"%s\"", qPrintable(arrivals_.text));
        // A message box would hold the click in its own event loop: close
        // it and fail rather than wait.
        QString message;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->close();
            }
        });
        watch.start(100);
        QVERIFY(real_click(find(w, r.compute)));
        QVERIFY2(message.isEmpty(), qPrintable(QStringLiteral("message box: ") + message));
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>(w, r.result)->text(), to_qstring(r.line),
                                  answer_msecs);
        for (const auto& [name, text] : r.boxes) {
            QCOMPARE(find<QLineEdit>(w, name)->text(), to_qstring(text));
        }
        QCOMPARE(arrivals_.text, to_qstring(r.arrived[ime_]));
    }

private slots:
    void initTestCase() {
        const QByteArray mode = qgetenv("QUORVEX_IME");
        if (mode == "pinyin") {
            ime_ = Pinyin;
        } else if (mode == "fullwidth") {
            ime_ = FullWidth;
        } else if (mode != "none") {
            QFAIL("QUORVEX_IME is not set: run this test through tests/app/with_fcitx5");
        }
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        qApp->installEventFilter(&arrivals_);

        // Wake the input method and prove it is there: pinyin turns "." at
        // the start of a box into "。", and in full-width mode "1" into "１".
        QWidget window;
        auto* box = new QLineEdit(&window);
        window.show();
        QVERIFY(activate(&window));
        focus(box);
        if (QTest::currentTestFailed()) {
            return;
        }
        wait_for_point(box, first_answer_msecs);
        if (ime_ == FullWidth) {
            QVERIFY(press(QStringLiteral("shift+space")));
            type(box, QStringLiteral("1"));
            QCOMPARE(arrivals_.text, QStringLiteral("。１"));
        }
    }

    void same_keys_same_results_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(rows().size()); ++i) {
            QTest::newRow(rows()[i].name) << i;
        }
    }
    void same_keys_same_results() {
        QFETCH(int, row);
        Window w = open_main_window();
        run(w, rows()[static_cast<std::size_t>(row)]);
        close_window(w);
    }

    // "2.5" typed into a whole-number box: the point goes with a tooltip
    // saying what the box takes, whatever form the input method gives it.
    void refused_point_shows_a_tooltip() {
        Window w = open_main_window();
        QVERIFY(activate(w.widget()));
        auto* rate = find<QLineEdit>(w, names::video_rate);
        focus(rate);
        type(rate, QStringLiteral("2."));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), answer_msecs);
        QCOMPARE(QToolTip::text(), QStringLiteral("只能输入整数"));
        type(rate, QStringLiteral("5"));
        QTRY_COMPARE_WITH_TIMEOUT(rate->text(), QStringLiteral("25"), answer_msecs);
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(ImeTest)
#include "ime_test.moc"
