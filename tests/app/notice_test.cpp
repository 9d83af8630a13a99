// The update notice against the tests' own MariaDB server: what start-up
// shows, and what a press on the notice opens.
#include "app/design/names.h"
#include "app/desktop/fit_width.h"
#include "app/handlers/notice.h"
#include "app/handlers/update_state.h"
#include "app/startup.h"
#include "estimate/number_text.h"
#include "generated/version.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/rendered_text.h"
#include "tests/app/test_main.h"
#include "tests/app/url_catcher.h"
#include "tests/support/loopback.h"
#include "tests/support/test_db.h"
#include "update/bounds.h"
#include "update/server.h"
#include "update/update_check.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

using namespace quorvex;
using namespace quorvex::test;

namespace {

update::Endpoint test_server() {
    return {"127.0.0.1", testdb::port()};
}

// The notice as the program shows it: the main window against the tests'
// server, its check within the program's own bounds (update/bounds.h).
Window open_on_test_server() {
    return open_main_window(test_server(), update::program_bounds());
}

// A version text `step` away from the program's own.
std::string version_text(double step) {
    return estimate::number_to_text(program_version + step);
}
const std::string newer = version_text(0.01);

// The caption at start-up, naming the newer version if there is one.
QString caption(const std::string& newer_version = {}) {
    QString text = QStringLiteral("Quorvex V") + QString::fromLatin1(program_version_text);
    if (!newer_version.empty()) {
        text += QStringLiteral("（有新的版本") + to_qstring(newer_version) + QStringLiteral("）");
    }
    return text;
}

// The statement with the update server's facts (update/server.h) in place of
// {database}, {table}, {user}, {ver}, {note} and {address}.
std::string on_server(std::string sql) {
    const std::pair<std::string_view, std::string_view> facts[] = {
        {"{database}", update::server::database}, {"{table}", update::server::table},
        {"{user}", update::server::user},         {"{ver}", update::server::version_column},
        {"{note}", update::server::note_column},  {"{address}", update::server::address_column}};
    for (const auto& [token, fact] : facts) {
        for (std::size_t at = sql.find(token); at != std::string::npos;
             at = sql.find(token, at + fact.size())) {
            sql.replace(at, token.size(), fact);
        }
    }
    return sql;
}

// GB2312 bytes of "有新版本" as the server stores them.
const std::string new_version_note = "\xD3\xD0\xD0\xC2\xB0\xE6\xB1\xBE";

// A left-button press on the notice, through the window system.
void press_notice(const Window& w) {
    QWidget* notice = find<QLabel>(w, names::notice);
    QWidget* window = notice->window();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {},
                      notice->mapTo(window, notice->rect().center()));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {},
                        notice->mapTo(window, notice->rect().center()));
}

} // namespace

class NoticeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { testdb::restore_standard(); }

    void start_up_caption_and_notice_data() {
        QTest::addColumn<QString>("ver");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("caption");
        const QString plain = caption();
        const std::string above = version_text(1e-7), within = version_text(0.9e-7);
        const std::string older = version_text(-0.11), lettered = version_text(0.19);
        QTest::newRow("newer") << to_qstring(newer) << true << caption(newer);
        QTest::newRow("equal") << QString::fromLatin1(program_version_text) << false << plain;
        QTest::newRow("just above the margin") << to_qstring(above) << true << caption(above);
        QTest::newRow("within the margin") << to_qstring(within) << false << plain;
        QTest::newRow("older") << to_qstring(older) << false << plain;
        QTest::newRow("number then letters")
            << QStringLiteral(" %1beta").arg(to_qstring(lettered)) << true << caption(lettered);
        QTest::newRow("no number") << "beta" << false << plain;
        // Past the largest double: no version, and no "1.#INF" in the caption.
        QTest::newRow("past the doubles") << "1e309" << false << plain;
    }
    void start_up_caption_and_notice() {
        QFETCH(QString, ver);
        QFETCH(bool, shown);
        QFETCH(QString, caption);
        testdb::reset_rows({{1, ver.toStdString(), new_version_note, "https://example.org/q"}});
        Window w = open_on_test_server();
        QCOMPARE(w.widget()->windowTitle(), caption);
        QCOMPARE(w.visible_setting(names::notice), shown);
        if (shown) {
            QCOMPARE(w.text(names::notice), "有新版本");
        }
        close_window(w);
    }

    void notice_belongs_to_the_first_page() {
        testdb::reset_rows({{1, newer, new_version_note, "https://example.org/q"}});
        Window w = open_on_test_server();
        QWidget* notice = find<QLabel>(w, names::notice);
        QVERIFY(notice->isVisible());
        for (int page : {1, 2, 3}) {
            w.set_current_page(names::tabs, page);
            QVERIFY(!notice->isVisible());
        }
        w.set_current_page(names::tabs, names::file_size_page);
        QVERIFY(notice->isVisible());
        close_window(w);
    }

    // The last marked row wins, whatever an earlier one said: the texts the
    // check keeps are the last row's, which a check that read nothing (or
    // only the first row) would not have.
    void last_row_wins_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("caption");
        const std::string last_newer = version_text(0.03);
        QTest::newRow("newer, then older") << to_qstring(version_text(0.04))
                                           << to_qstring(version_text(-0.01)) << false << caption();
        QTest::newRow("older, then newer") << to_qstring(version_text(-0.01))
                                           << to_qstring(last_newer) << true << caption(last_newer);
    }
    void last_row_wins() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, shown);
        QFETCH(QString, caption);
        testdb::reset_rows({{1, first.toStdString(), "first", "https://example.org/first"},
                            {1, last.toStdString(), "last", "https://example.org/last"}});
        Window w = open_on_test_server();
        QCOMPARE(w.visible_setting(names::notice), shown);
        QCOMPARE(to_qstring(w.caption()), caption);
        QCOMPARE(update_state().notice_text, "last");
        QCOMPARE(update_state().update_address, "https://example.org/last");
        close_window(w);
    }

    // The note is plain text: markup and ampersands show as they are.
    void note_shows_as_plain_text() {
        testdb::reset_rows({{1, newer, "<b>1.02</b> & more", std::nullopt}});
        Window w = open_on_test_server();
        auto* notice = find<QLabel>(w, names::notice);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QCOMPARE(notice->text(), QStringLiteral("<b>1.02</b> & more"));
        close_window(w);
    }

    void null_note_shows_an_empty_notice() {
        testdb::reset_rows({{1, newer, std::nullopt, std::nullopt}});
        Window w = open_on_test_server();
        QVERIFY(w.visible_setting(names::notice));
        QCOMPARE(w.text(names::notice), "");
        QCOMPARE(to_qstring(w.caption()), caption(newer));
        close_window(w);
    }

    void press_opens_only_web_addresses_data() {
        QTest::addColumn<std::optional<std::string>>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << std::optional<std::string>("http://example.org/dl")
                              << "http://example.org/dl";
        QTest::newRow("https") << std::optional<std::string>("https://example.org/dl?v=1.02")
                               << "https://example.org/dl?v=1.02";
        QTest::newRow("file") << std::optional<std::string>("file:///etc/passwd") << "";
        QTest::newRow("javascript") << std::optional<std::string>("javascript:alert(1)") << "";
        QTest::newRow("program path") << std::optional<std::string>("/usr/bin/xterm") << "";
        QTest::newRow("no host") << std::optional<std::string>("http:///dl") << "";
        QTest::newRow("ftp") << std::optional<std::string>("ftp://example.org/") << "";
        QTest::newRow("data") << std::optional<std::string>("data:text/html,<b>x</b>") << "";
        // A host in Chinese is opened, and shown, as its ASCII (punycode) form.
        QTest::newRow("chinese host, GB2312")
            << std::optional<std::string>("https://\xC0\xFD\xD7\xD3.example/dl")
            << "https://xn--fsqu00a.example/dl";
        QTest::newRow("empty") << std::optional<std::string>("") << "";
        QTest::newRow("null") << std::optional<std::string>() << "";
        // Typed by a person: blanks around are dropped, what an address may
        // not hold as it is gets percent-encoded.
        QTest::newRow("blanks around") << std::optional<std::string>("  https://example.org/dl \t")
                                       << "https://example.org/dl";
        QTest::newRow("line break after")
            << std::optional<std::string>("http://example.org/\r\n") << "http://example.org/";
        QTest::newRow("blank inside")
            << std::optional<std::string>("https://example.org/new version.zip")
            << "https://example.org/new%20version.zip";
        QTest::newRow("braces and bar")
            << std::optional<std::string>("https://example.org/dl?v={1.02}|x")
            << "https://example.org/dl?v=%7B1.02%7D%7Cx";
        QTest::newRow("chinese path, GB2312")
            << std::optional<std::string>("https://example.org/\xCF\xC2\xD4\xD8")
            << "https://example.org/%E4%B8%8B%E8%BD%BD";
        QTest::newRow("blank in the scheme")
            << std::optional<std::string>("ht tps://example.org/") << "";
        QTest::newRow("blanks only") << std::optional<std::string>("   ") << "";
        // A user name or password in an address opens nothing: it can pass
        // for a host ("https://www.example.com:x@evil.example/").
        QTest::newRow("user and password")
            << std::optional<std::string>("http://user:pass@example.org/") << "";
        QTest::newRow("user name")
            << std::optional<std::string>("https://user@example.org/dl") << "";
        QTest::newRow("host-like user name")
            << std::optional<std::string>("https://www.example.com:x@evil.example/") << "";
    }
    void press_opens_only_web_addresses() {
        QFETCH(std::optional<std::string>, address);
        QFETCH(QString, opened);
        testdb::reset_rows({{1, newer, new_version_note, address}});
        UrlCatcher catcher;
        Window w = open_on_test_server();
        press_notice(w);
        press_notice(w);
        if (opened.isEmpty()) {
            QVERIFY(catcher.opened.isEmpty());
            QCOMPARE(to_qstring(w.tooltip(names::notice)), QStringLiteral("有新版本"));
        } else {
            QCOMPARE(catcher.opened.size(), 2); // each press opens it again
            QCOMPARE(catcher.opened.front().toString(QUrl::FullyEncoded), opened);
            // The tooltip names what a press opens.
            QCOMPARE(to_qstring(w.tooltip(names::notice)), QStringLiteral("有新版本\n") + opened);
        }
        QCOMPARE(to_qstring(w.caption()), caption(newer));
        close_window(w);
    }

    // Bad data never garbles the window: cut at the zero byte, invalid bytes
    // shown as replacement characters, a huge note taken whole.
    void bad_data_from_the_server() {
        testdb::exec(on_server("USE {database}; ALTER TABLE {table} MODIFY {note} LONGBLOB"));
        testdb::reset_rows({});
        testdb::exec(on_server("USE {database}; ALTER TABLE {table} MODIFY {note} LONGBLOB;"
                               "INSERT INTO {table} (mark, {ver}, {note}) VALUES "
                               "(1, '" +
                               newer + "', CONCAT('ok', CHAR(0), 'hidden'))"));
        {
            Window w = open_on_test_server();
            QCOMPARE(w.text(names::notice), "ok");
            close_window(w);
        }
        testdb::exec(on_server("USE {database}; DELETE FROM {table};"
                               "INSERT INTO {table} (mark, {ver}, {note}) VALUES (1, '" +
                               newer + "', X'D3FF41')"));
        {
            Window w = open_on_test_server();
            QCOMPARE(w.text(names::notice), "\xEF\xBF\xBD\xEF\xBF\xBD"
                                            "A");
            close_window(w);
        }
        // More than the check takes from the server: nothing is used.
        testdb::exec(on_server("USE {database}; DELETE FROM {table};"
                               "INSERT INTO {table} (mark, {ver}, {note}) VALUES (1, '" +
                               newer + "', REPEAT('x', " + std::to_string(update::byte_budget) +
                               "))"));
        {
            Window w = open_on_test_server();
            QVERIFY(!w.visible_setting(names::notice));
            QCOMPARE(to_qstring(w.caption()), caption());
            close_window(w);
        }
        testdb::restore_standard();
    }

    // The notice is one line of bounded length whatever the note; its
    // tooltip shows the note and the address a press would open.
    void note_shows_as_one_bounded_line_data() {
        QTest::addColumn<QString>("note_sql");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("line breaks")
            << "CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(9), 'c', CHAR(11), CHAR(127))"
            << "https://example.org/dl"
            << "a  b c  " << QStringLiteral("a  b c  \nhttps://example.org/dl");
        const auto limit = static_cast<qsizetype>(notice_characters);
        const QString cut = QString(limit, QLatin1Char('x')) + QStringLiteral("…");
        QTest::newRow("long note")
            << "REPEAT('x', 300000)"
            << QStringLiteral("https://example.org/") + QString(300, QLatin1Char('p')) << cut
            << cut + QStringLiteral("\nhttps://example.org/") +
                   QString(limit - QStringLiteral("https://example.org/").size(),
                           QLatin1Char('p')) +
                   QStringLiteral("…");
        // The scheme and host are never cut: they say where a press leads.
        const QString labels = QString(60, QLatin1Char('a')) + QLatin1Char('.');
        const QString long_host = QStringLiteral("https://www.example.com.") + labels + labels +
                                  labels + QStringLiteral("evil.example");
        QTest::newRow("long host") << "'x'" << long_host + QStringLiteral("/dl") << "x"
                                   << QStringLiteral("x\n") + long_host + QStringLiteral("…");
        // Far longer than any download address: opened never, shown never
        // (nor logged by whatever would open it).
        QTest::newRow("address too long to open")
            << "'x'" << QStringLiteral("https://example.org/") + QString(200000, QLatin1Char('a'))
            << "x"
            << "x";
        QTest::newRow("address not opened") << "'<b>new</b> & more'"
                                            << "file:///etc/passwd"
                                            << "<b>new</b> & more"
                                            << "<b>new</b> & more";
    }
    void note_shows_as_one_bounded_line() {
        QFETCH(QString, note_sql);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        testdb::restore_standard();
        testdb::exec(on_server("USE {database}; ALTER TABLE {table} MODIFY {note} MEDIUMTEXT, "
                               "MODIFY {address} MEDIUMTEXT;"
                               "INSERT INTO {table} (mark, {ver}, {note}, {address}) VALUES (1, '" +
                               newer + "', " + note_sql.toStdString() + ", '" +
                               address.toStdString() + "')"));
        Window w = open_on_test_server();
        QVERIFY(w.visible_setting(names::notice));
        QCOMPARE(to_qstring(w.text(names::notice)), shown);
        QCOMPARE(to_qstring(w.tooltip(names::notice)), tooltip);
        close_window(w);
        testdb::restore_standard();
    }

    // Bidirectional formatting characters in the note or the address never
    // change what is shown: they are dropped, and the address a press opens
    // is shown whole as a left-to-right paragraph of its own, so that nothing
    // in the note can reorder it.
    void bidi_controls_never_reorder_the_address_data() {
        // The note and the address as the server stores them: GB18030 (the
        // superset of GB2312 the notice is read in, which holds every
        // character), as hex digits for an SQL literal X'...'.
        QTest::addColumn<QString>("note_gb18030");
        QTest::addColumn<QString>("address_gb18030");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opened");
        // "有新版本\u202E", "https://evil.example/#moc.elpmaxe.www//:sptth"
        QTest::newRow("unfinished override in the note")
            << "D3D0D0C2B0E6B1BE8136A731"
            << "68747470733A2F2F6576696C2E6578616D706C652F236D6F632E656C706D6178652E7777772F2F3A"
               "7370747468"
            << "有新版本"
            << "https://evil.example/#moc.elpmaxe.www//:sptth";
        // "有新版本", "https://example.org/\u202Eexe.gpj"
        QTest::newRow("override in the address")
            << "D3D0D0C2B0E6B1BE"
            << "68747470733A2F2F6578616D706C652E6F72672F8136A7316578652E67706A"
            << "有新版本"
            << "https://example.org/exe.gpj";
        // "a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl",
        // "https://\u2067example.org/\u2069dl"
        QTest::newRow("every kind")
            << "618136A637628136A638638136A639648136A730658136AC32668136AC33678136AC34688136AC3569"
               "8136A5306A8136A5316B813182386C"
            << "68747470733A2F2F8136AC336578616D706C652E6F72672F8136AC35646C"
            << "abcdefghijkl"
            << "https://example.org/dl";
        // "גרסה חדשה", "https://example.org/dl"
        QTest::newRow("right-to-left note")
            << "8130F9348130FB368130FA398130F936208130F9398130F9358130FB378130F936"
            << "68747470733A2F2F6578616D706C652E6F72672F646C" << QStringLiteral("גרסה חדשה")
            << "https://example.org/dl";
    }
    void bidi_controls_never_reorder_the_address() {
        QFETCH(QString, note_gb18030);
        QFETCH(QString, address_gb18030);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        const std::string note_hex = note_gb18030.toStdString();
        const std::string address_hex = address_gb18030.toStdString();
        testdb::restore_standard();
        testdb::exec(on_server(
            "USE {database}; ALTER TABLE {table} MODIFY {note} BLOB, MODIFY {address} BLOB;"
            "INSERT INTO {table} (mark, {ver}, {note}, {address}) VALUES (1, '" +
            newer + "', X'" + note_hex + "', X'" + address_hex + "')"));
        UrlCatcher catcher;
        Window w = open_on_test_server();
        QCOMPARE(to_qstring(w.text(names::notice)), shown);
        QCOMPARE(to_qstring(w.tooltip(names::notice)), shown + QLatin1Char('\n') + opened);

        QTextDocument tooltip;
        tooltip.setHtml(find<QLabel>(w, names::notice)->toolTip());
        QTextBlock paragraph = tooltip.begin();
        while (paragraph.isValid() && paragraph.text() != opened) {
            paragraph = paragraph.next();
        }
        QVERIFY2(paragraph.isValid(), "the address is not a paragraph of its own");
        QCOMPARE(paragraph.textDirection(), Qt::LeftToRight);

        press_notice(w);
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.front().toString(QUrl::FullyEncoded), opened);
        close_window(w);
        testdb::restore_standard();
    }

    // A note wider than the notice is drawn in a smaller size of the same
    // font, down to a readable size, and below that cut and ended with "…".
    // The label's text and its tooltip keep the whole note.
    void long_note_drawn_whole_or_cut_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("fits") << "有新版本"
                              << "at the design size";
        QTest::newRow("32 characters")
            << "新版本已发布：修正了计算码率页的舍入问题，请前往官网下载最新版本"
            << "smaller";
        QTest::newRow("38 characters")
            << "新版本已发布：修正了计算码率页与未压缩大小页的舍入问题，请尽快前往官网下载。"
            << "cut";
    }
    void long_note_drawn_whole_or_cut() {
        QFETCH(QString, note);
        QFETCH(QString, drawn);
        testdb::restore_standard();
        testdb::exec(
            "USE corvalin_1; INSERT INTO calcvideo (mark, ver, note, upaddress) VALUES (1, '" +
            newer + "', '" + note.toStdString() + "', 'https://example.org/dl')");
        Window w = open_on_test_server();
        auto* notice = find<QLabel>(w, names::notice);
        QCOMPARE(notice->text(), note);
        QCOMPARE(to_qstring(w.tooltip(names::notice)),
                 note + QStringLiteral("\nhttps://example.org/dl"));
        QApplication::processEvents();

        const int size = notice->font().pixelSize();
        const Ink ink = ink_of(notice);
        const QString seen = QStringLiteral("%1 px, ink %2..%3 of %4")
                                 .arg(size)
                                 .arg(ink.left())
                                 .arg(ink.right())
                                 .arg(ink.width);
        QVERIFY2(ink.left() > 0 && ink.right() < ink.width - 1, qPrintable(seen));
        const int whole = QFontMetrics(notice->font()).boundingRect(note).width();
        const int extent = ink.right() - ink.left() + 1;
        if (drawn == u"at the design size") {
            QCOMPARE(size, 12);
        } else if (drawn == u"smaller") {
            QVERIFY2(size < 12 && size >= readable_pixel_size, qPrintable(seen));
            QVERIFY2(std::abs(extent - whole) <= 2, qPrintable(seen));
        } else {
            QCOMPARE(size, readable_pixel_size);
            QVERIFY2(extent < whole, qPrintable(seen));
            // The drawing ends with the three dots of "…": small marks side
            // by side on one line, after a glyph taller than they are.
            QVERIFY2(ink.runs.size() > 4, qPrintable(seen));
            const QList<QRect> dots = ink.runs.mid(ink.runs.size() - 3);
            for (const QRect& dot : dots) {
                QVERIFY2(
                    dot.width() <= 3 && dot.height() <= 3,
                    qPrintable(seen +
                               QStringLiteral(", a dot %1x%2").arg(dot.width()).arg(dot.height())));
                QVERIFY(std::abs(dot.center().y() - dots.front().center().y()) <= 1);
            }
            QVERIFY(ink.runs[ink.runs.size() - 4].height() > 5);
        }
        close_window(w);
        testdb::restore_standard();
    }

    void failures_leave_the_notice_hidden_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("missing table") << "USE {database}; DROP TABLE {table}";
        QTest::newRow("missing ver column")
            << "USE {database}; ALTER TABLE {table} DROP COLUMN {ver}";
        QTest::newRow("wrong password")
            << "SET PASSWORD FOR '{user}'@'%' = PASSWORD('other');"
               "SET PASSWORD FOR '{user}'@'localhost' = PASSWORD('other')";
    }
    void failures_leave_the_notice_hidden() {
        QFETCH(QString, sql);
        testdb::reset_rows({{1, newer, new_version_note, "https://example.org/q"}});
        testdb::exec(on_server(sql.toStdString()));
        Window w = open_on_test_server();
        QVERIFY(!w.visible_setting(names::notice));
        QCOMPARE(to_qstring(w.caption()), caption());
        close_window(w);
        testdb::restore_standard();
    }

    // A server that takes the connection and never answers: the window still
    // appears, after the check gives up, with the notice hidden.
    void silent_server_delays_the_window_only_until_the_deadline() {
        loopback::Listener listener;
        QElapsedTimer clock;
        clock.start();
        Window w = load_main_window({"127.0.0.1", listener.port()}, update::program_bounds());
        const qint64 elapsed = clock.elapsed();
        QVERIFY(w.exists());
        QVERIFY(w.widget()->isVisible());
        QVERIFY(!w.visible_setting(names::notice));
        QCOMPARE(to_qstring(w.caption()), caption());
        QVERIFY2(elapsed < std::chrono::milliseconds(update::check_deadline).count() + 1500,
                 qPrintable(QString::number(elapsed)));
        close_window(w);
    }
};

QUORVEX_TEST_MAIN(NoticeTest)
#include "notice_test.moc"
