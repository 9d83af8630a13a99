// What Orca says, listened to: Orca with a new user's settings reads this
// process's window over AT-SPI while real key presses (xdotool) move through
// it, and its log gives each utterance. Runs only under tests/app/with_orca,
// inside with_at_spi and with_openbox.
#include "app/design/names.h"
#include "estimate/number_text.h"
#include "generated/version.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"
#include "tests/support/test_db.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <vector>

using namespace quorvex;
using namespace quorvex::test;

namespace {

update::Endpoint test_server() {
    return {"127.0.0.1", testdb::port()};
}
const std::string newer = estimate::number_to_text(program_version + 0.01);
// GB2312 bytes of "有新的版本，点击这里下载".
const std::string note = "\xD3\xD0\xD0\xC2\xB5\xC4\xB0\xE6\xB1\xBE\xA3\xAC\xB5\xE3\xBB\xF7\xD5\xE2"
                         "\xC0\xEF\xCF\xC2\xD4\xD8";
const QString address = QStringLiteral("https://example.org/dl");

// Everything Orca has said so far, one utterance a line, as speech-dispatcher
// was given it (Orca's own log is written in blocks, its last lines late).
QStringList said_in(const QString& spoken) {
    QFile file(spoken);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList said;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            said << QString::fromUtf8(line).trimmed();
        }
    }
    return said;
}

// The first of `wanted` not found in `said` in that order, each after the
// one before it; empty when all are.
// Expectations are written as the program's texts; what speech-dispatcher
// is given has full-width punctuation in its compatibility forms ("：" as ":").
QString missing_in_order(const QStringList& said, const QStringList& wanted) {
    qsizetype from = 0;
    for (const QString& w : wanted) {
        const qsizetype at = said.indexOf(w.normalized(QString::NormalizationForm_KC), from);
        if (at < 0) {
            return w;
        }
        from = at + 1;
    }
    return {};
}

} // namespace

class OrcaTest : public QObject {
    Q_OBJECT

    Window w_;
    QString log_;

    // A real key press (xdotool's names: "Tab", "ctrl+Tab", "Return"); then
    // what Orca has said since `before` (by default: since the key), once it
    // has said all of `wanted` in that order, or half a minute has passed.
    // Orca works through its queue of events at its own pace, and drops a
    // focus event that a later one has made obsolete: a user waits for the
    // speech before the next key, and so does this.
    QStringList press(const QString& key, const QStringList& wanted, qsizetype before = -1) {
        if (before < 0) {
            before = said_in(log_).size();
        }
        if (!key.isEmpty() &&
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) != 0) {
            QTest::qFail(qPrintable(QStringLiteral("xdotool key %1 failed").arg(key)), __FILE__,
                         __LINE__);
            return {};
        }
        QElapsedTimer waited;
        waited.start();
        QStringList said = said_in(log_).mid(before);
        while (!missing_in_order(said, wanted).isEmpty() && waited.elapsed() < 30000) {
            QTest::qWait(100);
            said = said_in(log_).mid(before);
        }
        return said;
    }

    // Presses the keys one by one, each once Orca has said what the key
    // before it should make it say; fails when it does not.
    struct Step {
        QString key;
        QStringList wanted;
    };
    void hear(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            const QStringList said = press(step.key, step.wanted);
            const QString missing = missing_in_order(said, step.wanted);
            QVERIFY2(missing.isEmpty(),
                     qPrintable(QStringLiteral("%1: not said: \"%2\"; Orca said: %3")
                                    .arg(step.key, missing, said.join(u'|'))));
        }
    }

    // Puts the focus on a control as a click would, and waits for Orca.
    void focus(std::string_view name, const QString& said) {
        QWidget* control = find(w_, name);
        const qsizetype before = said_in(log_).size();
        control->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(control->hasFocus());
        press({}, {said}, before);
    }

private slots:
    void initTestCase() {
        log_ = qEnvironmentVariable("QUORVEX_SPOKEN");
        QVERIFY2(!log_.isEmpty(), "QUORVEX_SPOKEN is not set: run under tests/app/with_orca");
        QTRY_VERIFY2(QAccessible::isActive(), "Qt's AT-SPI bridge is not active");
        testdb::reset_rows({{1, newer, note, address.toStdString()}});
        const qsizetype before = said_in(log_).size();
        w_ = open_main_window(test_server());
        QVERIFY(w_.visible_setting(names::notice));
        // Orca says the window once it is shown.
        const QStringList first{
            QStringLiteral("Quorvex V%1（有新的版本%2） frame.")
                .arg(QString::fromLatin1(program_version_text), to_qstring(newer))};
        const QStringList said = press({}, first, before);
        QVERIFY2(missing_in_order(said, first).isEmpty(), qPrintable(said.join(u'|')));
    }
    void cleanupTestCase() {
        close_window(w_);
        testdb::restore_standard();
    }

    // Every box, list (with its unit) and button is said on its first visit.
    void first_page_is_said_on_the_first_visit() {
        const QString tab = QStringLiteral("Tab");
        hear({{tab, {QStringLiteral("视频码率单位 combo box."), QStringLiteral("Kpbs.")}},
              {tab, {QStringLiteral("音频码率： text.")}},
              {tab, {QStringLiteral("音频码率单位 combo box."), QStringLiteral("Kpbs.")}},
              {tab, {QStringLiteral("时长 小时 text.")}},
              {tab, {QStringLiteral("时长 分 text.")}},
              {tab, {QStringLiteral("时长 秒 text.")}},
              {tab, {QStringLiteral("计算 push button.")}},
              {tab, {QStringLiteral("重置 push button.")}}});
    }

    // The notice, before the first box: its note once, then its address.
    void notice_is_said_once_with_its_address() {
        focus(names::video_rate, QStringLiteral("视频码率： text."));
        const QStringList wanted{QStringLiteral("有新的版本，点击这里下载 link."), address + u'.'};
        const QStringList said = press(QStringLiteral("shift+Tab"), wanted);
        QVERIFY2(missing_in_order(said, wanted).isEmpty(), qPrintable(said.join(u'|')));
        QCOMPARE(said.filter(QStringLiteral("有新的版本")).size(), 1);
    }

    // After 计算 the result line comes in the Tab chain, said with its caption.
    void result_line_is_said_with_its_caption() {
        focus(names::video_rate, QStringLiteral("视频码率： text."));
        const QString tab = QStringLiteral("Tab");
        hear({{QStringLiteral("2"), {QStringLiteral("2")}},
              {QStringLiteral("0"), {QStringLiteral("0")}},
              {QStringLiteral("0"), {QStringLiteral("0")}},
              {QStringLiteral("0"), {QStringLiteral("0")}}});
        focus(names::size_hours, QStringLiteral("时长 小时 text."));
        hear({{QStringLiteral("1"), {QStringLiteral("1")}},
              {tab, {QStringLiteral("时长 分 text.")}},
              {tab, {QStringLiteral("时长 秒 text.")}},
              {tab, {QStringLiteral("计算 push button.")}},
              {QStringLiteral("Return"), {QStringLiteral("return")}},
              {tab, {QStringLiteral("重置 push button.")}},
              {tab, {QStringLiteral("视频大小估算 ≈450MB     ≈0.44GB label.")}}});
    }

    // Ctrl+Tab says the page, then the control the focus lands on; every
    // box of the uncompressed page is said on its first visit.
    void pages_are_said_on_ctrl_tab() {
        focus(names::video_rate, QStringLiteral("视频码率： text."));
        const QString tab = QStringLiteral("Tab");
        const QString next_page = QStringLiteral("ctrl+Tab");
        hear({{next_page, {QStringLiteral("计算码率 panel.")}},
              {next_page, {QStringLiteral("未压缩大小 panel.")}},
              {tab, {QStringLiteral("帧高度： text.")}},
              {tab, {QStringLiteral("色彩位数： text.")}},
              {tab, {QStringLiteral("每秒帧数： text.")}},
              {tab, {QStringLiteral("采样频率： text.")}},
              {tab, {QStringLiteral("采样位数： text.")}},
              {tab, {QStringLiteral("声道数： editable combo box."), QStringLiteral("立体声.")}},
              {tab, {QStringLiteral("时长 text.")}},
              {next_page, {QStringLiteral("帮助 panel.")}}});
    }

    // The formulas are in the Tab chain, after the button, whichever page
    // was read before, with "乘" for the multiplication signs.
    void help_formulas_are_read_with_tab() {
        w_.set_current_page(names::tabs, names::help_page);
        focus(names::support_button, QStringLiteral("支持作者 push button."));
        const QString tab = QStringLiteral("Tab");
        hear({{tab,
               {QStringLiteral("普通视频： 视频文件体积：(音频码率+视频码率) 乘 时长 / 8 label.")}},
              {tab,
               {QStringLiteral("未压缩视频： 文件大小 = 视频大小 + 音频大小 视频大小 = 画面尺寸 乘 "
                               "彩色位数（bit） 乘 帧数 乘 时长 音频大小 = 采样频率（Hz） 乘 "
                               "采样位数（bit） 乘 声道数 乘 时长 label.")}}});
    }
};

QUORVEX_TEST_MAIN(OrcaTest)
#include "orca_test.moc"
