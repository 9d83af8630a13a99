// What a screen reader gets, read over AT-SPI with libatspi, the library Orca
// reads with: the window runs in this process, and a separate reader
// (read_at_spi.py) walks the program's accessible objects through the
// accessibility registry. Runs only under tests/app/with_at_spi, which starts
// the buses and the registry.
#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "assets/support_picture.h"
#include "estimate/number_text.h"
#include "generated/version.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"
#include "tests/app/url_catcher.h"
#include "tests/support/test_db.h"

#include <QAccessible>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// One accessible object as the reader saw it.
struct Seen {
    QString role, name, description;
    QStringList labelled_by, actions;
    bool showing = false;
};

// The objects of this program by D-Bus path, read by a separate process
// while this one answers; `press` names an object whose press action the
// reader then runs. False, with the reason in `why`, when nothing was read.
bool read_at_spi(QHash<QString, Seen>& seen, QString& why, const QString& press = {}) {
    const QString reader = qEnvironmentVariable("QUORVEX_AT_SPI_READER");
    if (reader.isEmpty()) {
        why = QStringLiteral("QUORVEX_AT_SPI_READER is not set: run under tests/app/with_at_spi");
        return false;
    }
    QStringList arguments{reader, QString::number(QCoreApplication::applicationPid())};
    if (!press.isEmpty()) {
        arguments << QStringLiteral("--press") << press;
    }
    QProcess process;
    // This process answers the reader's calls: its event loop runs meanwhile.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        why = QStringLiteral("the reader did not finish within a minute");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = QStringLiteral("the reader failed: ") +
              QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    seen.clear();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty()) {
            continue;
        }
        const auto strings = [](const QJsonValue& v) {
            QStringList list;
            for (const auto& item : v.toArray()) {
                list << item.toString();
            }
            return list;
        };
        seen.insert(o[u"path"].toString(),
                    {o[u"role"].toString(), o[u"name"].toString(), o[u"description"].toString(),
                     strings(o[u"labelled_by"]), strings(o[u"actions"]), o[u"showing"].toBool()});
    }
    if (seen.isEmpty()) {
        why = QStringLiteral("the reader saw no object");
        return false;
    }
    return true;
}

// The D-Bus path under which Qt's bridge offers the widget.
QString path_of(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return QStringLiteral("/org/a11y/atspi/accessible/") +
           QString::number(face != nullptr ? QAccessible::uniqueId(face) : 0);
}

// What a screen reader says the object is: its name, and the labels that a
// list (named by its current item) has.
QString spoken(const Seen& s) {
    return (QStringList(s.name) + s.labelled_by).join(u'|');
}

update::Endpoint test_server() {
    return {"127.0.0.1", testdb::port()};
}
const std::string newer = estimate::number_to_text(program_version + 0.01);
// GB2312 bytes of "有新版本 & <b>更快</b>" as the server stores them.
const std::string note = "\xD3\xD0\xD0\xC2\xB0\xE6\xB1\xBE & <b>\xB8\xFC\xBF\xEC</b>";
const QString note_text = QStringLiteral("有新版本 & <b>更快</b>");
const QString address = QStringLiteral("https://example.org/dl");

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

    Window w_;
    QHash<QString, Seen> seen_;

    const Seen* seen(QWidget* widget) const {
        const auto found = seen_.constFind(path_of(widget));
        return found != seen_.constEnd() ? &*found : nullptr;
    }

private slots:
    // The main window with the notice of a newer version, read once.
    void initTestCase() {
        QTRY_VERIFY2(QAccessible::isActive(), "Qt's AT-SPI bridge is not active");
        testdb::reset_rows({{1, newer, note, address.toStdString()}});
        w_ = open_main_window(test_server());
        QVERIFY(w_.visible_setting(names::notice));
        QString why;
        QVERIFY2(read_at_spi(seen_, why), qPrintable(why));
    }
    void cleanupTestCase() {
        close_window(w_);
        testdb::restore_standard();
    }

    void controls_say_what_they_are_data() {
        QTest::addColumn<QString>("control"); // empty: the window itself
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("identity");
        const auto row = [](const char* what, std::string_view control, const char* role,
                            const QString& identity) {
            QTest::newRow(what) << to_qstring(control) << QString::fromLatin1(role) << identity;
        };
        row("main window", {}, "frame",
            QStringLiteral("Quorvex V%1（有新的版本%2）")
                .arg(QString::fromLatin1(program_version_text), to_qstring(newer)));
        row("video rate", names::video_rate, "text", QStringLiteral("视频码率|视频码率："));
        row("video rate unit", names::video_rate_unit, "combo box",
            QStringLiteral("Kpbs|视频码率单位"));
        row("audio rate unit", names::audio_rate_unit, "combo box",
            QStringLiteral("Kpbs|音频码率单位"));
        row("size unit", names::bitrate_size_unit, "combo box", QStringLiteral("MB|文件大小单位"));
        row("channels", names::channels, "combo box", QStringLiteral("立体声|声道数：|音频"));
        row("minutes", names::size_minutes, "text", QStringLiteral("时长 分"));
        row("compute", names::size_compute, "push button", QStringLiteral("计算"));
        row("result line", names::bitrate_result, "label", QStringLiteral("视频码率估算"));
        row("video group", names::video_group, "panel", QStringLiteral("视频"));
        row("support button", names::support_button, "push button", QStringLiteral("支持作者"));
    }
    void controls_say_what_they_are() {
        QFETCH(QString, control);
        QFETCH(QString, role);
        QFETCH(QString, identity);
        QWidget* widget = control.isEmpty() ? w_.widget() : find(w_, to_utf8(control));
        const Seen* s = seen(widget);
        QVERIFY2(s != nullptr, "not among the objects read");
        QCOMPARE(s->role, role);
        QCOMPARE(spoken(*s), identity);
    }

    // No control of the main window is a nameless or roleless object; the
    // tab control itself is a container, read through its tab list.
    void no_control_is_nameless() {
        QStringList faults;
        for (const ControlDesign& c : main_window_design().controls) {
            if (c.kind == ControlKind::TabControl) {
                continue;
            }
            const Seen* s = seen(find(w_, c.name));
            if (s == nullptr) {
                faults << to_qstring(c.name) + QStringLiteral(": not read");
            } else if (s->role == u"filler" || s->role == u"unknown" ||
                       (s->name.isEmpty() && s->labelled_by.isEmpty())) {
                faults << to_qstring(c.name) + QStringLiteral(": ") + s->role + u' ' + spoken(*s);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Each page is a panel named by its title, which a screen reader says
    // when the focus moves into it; a unit list says its unit.
    void pages_and_units_are_said() {
        auto* tabs = find<QTabWidget>(w_, names::tabs);
        const QStringList titles{QStringLiteral("计算大小"), QStringLiteral("计算码率"),
                                 QStringLiteral("未压缩大小"), QStringLiteral("帮助")};
        QCOMPARE(tabs->count(), titles.size());
        for (int i = 0; i < tabs->count(); ++i) {
            const Seen* s = seen(tabs->widget(i));
            QVERIFY2(s != nullptr, qPrintable(titles[i] + QStringLiteral(": not read")));
            QCOMPARE(s->role, QStringLiteral("panel"));
            QCOMPARE(s->name, titles[i]);
        }
        const Seen* unit = seen(find(w_, names::video_rate_unit));
        QVERIFY(unit != nullptr);
        QCOMPARE(unit->description, QStringLiteral("Kpbs"));

        // Kept current.
        choose(w_, names::video_rate_unit, 1);
        QHash<QString, Seen> after;
        QString why;
        QVERIFY2(read_at_spi(after, why), qPrintable(why));
        choose(w_, names::video_rate_unit, 0);
        const auto changed = after.constFind(path_of(find(w_, names::video_rate_unit)));
        QVERIFY(changed != after.constEnd());
        QCOMPARE(changed->description, QStringLiteral("Mbps"));
    }

    // The notice reads as a link with its note, described in plain text by
    // the address, and offering a press.
    void notice_is_a_link_with_a_plain_description() {
        const Seen* s = seen(find(w_, names::notice));
        QVERIFY(s != nullptr);
        QCOMPARE(s->role, QStringLiteral("link"));
        QCOMPARE(s->name, note_text);
        // Said after the name: the note is not said twice.
        QCOMPARE(s->description, address);
        QVERIFY2(s->actions.contains(QStringLiteral("Press")), qPrintable(s->actions.join(u',')));
        QVERIFY(s->showing);
    }

    // A screen reader's press opens the address, as Return and Space do;
    // on another page the notice cannot be pressed, as it cannot be reached.
    void press_action_opens_the_address() {
        UrlCatcher catcher;
        QHash<QString, Seen> after;
        QString why;
        QVERIFY2(read_at_spi(after, why, path_of(find(w_, names::notice))), qPrintable(why));
        QTRY_COMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.front().toString(), address);

        w_.set_current_page(names::tabs, names::bitrate_page);
        QVERIFY2(read_at_spi(after, why, path_of(find(w_, names::notice))), qPrintable(why));
        QTest::qWait(100);
        QCOMPARE(catcher.opened.size(), 1);
        w_.set_current_page(names::tabs, names::file_size_page);
    }

    // The support window has a name, and its picture says what it shows.
    void support_window_and_picture_are_described() {
        QHash<QString, Seen> support;
        QString why;
        bool read = false;
        QString window_path, picture_path;
        const WhenModal on_support([&](QWidget* window) {
            window_path = path_of(window);
            picture_path = path_of(find(Window(window), names::support_picture));
            read = read_at_spi(support, why);
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        });
        w_.set_current_page(names::tabs, names::help_page);
        click(find(w_, names::support_button));
        w_.set_current_page(names::tabs, names::file_size_page);
        QVERIFY2(read, qPrintable(why));
        QVERIFY(support.contains(window_path));
        QCOMPARE(support[window_path].role, QStringLiteral("frame"));
        QCOMPARE(support[window_path].name, QStringLiteral("支持作者"));
        QVERIFY(support.contains(picture_path));
        QCOMPARE(support[picture_path].role, QStringLiteral("image"));
        QCOMPARE(support[picture_path].description, to_qstring(support_picture_description));
    }
};

QUORVEX_TEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
