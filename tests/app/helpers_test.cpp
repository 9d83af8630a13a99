// The test helpers themselves: a helper that cannot do its job fails the one
// test function that used it, and choose() picks exactly the item asked for.
#include "app/design/design.h"
#include "app/ui/builder.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QComboBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// The outcome of one run of the probe program, as run_probe() fills it in.
struct ProbeRun {
    int exit_code = -1; // -1: did not end normally
    QString output;
};

// Runs the probe (all its functions, or one), output and errors together.
ProbeRun run_probe(const QString& function = {}) {
    QProcess probe;
    // Merged, so the result lines and the failure messages land in one text, which the checks
    // search and print whole.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Qt on Windows sends its messages to the debugger unless told otherwise.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    QStringList arguments;
    if (!function.isEmpty()) {
        arguments << function;
    }
    // The probe's program path comes from the QUORVEX_HELPERS_PROBE macro; `arguments` is empty
    // when all its functions are to run.
    probe.start(QStringLiteral(QUORVEX_HELPERS_PROBE), arguments);
    ProbeRun run;
    if (!probe.waitForFinished(60000)) {
        // Killed and waited for, so that the process is gone before the QProcess object is;
        // exit_code stays -1 and the test fails showing this message.
        probe.kill();
        probe.waitForFinished();
        run.output = QStringLiteral("the probe did not end within 60 s: ") + probe.errorString();
        return run;
    }
    run.output = QString::fromUtf8(probe.readAll());
    // A crashed probe also gives -1, so a crash fails the test rather than passing as an exit
    // code.
    run.exit_code = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    return run;
}

} // namespace

class HelpersTest : public QObject {
    Q_OBJECT

private slots:
    // Both a plain and an editable list; the indices step forwards, then back to the first and on
    // again, so each choose() must start from whatever item was picked before.
    void choose_picks_exactly_that_item() {
        static const WindowDesign design{
            "lists",
            "lists",
            200,
            100,
            {drop_down("plain", client_area(), {0, 0, 90, 20}, {"a", "b", "c"}, 0),
             drop_down("editable", client_area(), {100, 0, 90, 20}, {"a", "b", "c"}, 0, true)}};
        Window w = load_window(design);
        QVERIFY(QTest::qWaitForWindowExposed(w.widget()));
        for (const char* list : {"plain", "editable"}) {
            for (int index : {1, 2, 0, 1}) {
                choose(w, list, index);
                QCOMPARE(w.selection(list), index);
            }
        }
        close_window(w);
    }

    // One row per probe function with the verdict QtTest prints for it: nine misuses expect
    // "FAIL!", the last function "PASS".
    void misuses_fail_only_their_own_function_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("missing name") << "find_of_a_missing_name"
                                      << "FAIL!";
        QTest::newRow("wrong kind") << "find_of_the_wrong_kind"
                                    << "FAIL!";
        QTest::newRow("service") << "service_with_a_missing_name"
                                 << "FAIL!";
        QTest::newRow("click") << "click_on_no_control"
                               << "FAIL!";
        QTest::newRow("type_into") << "type_into_no_control"
                                   << "FAIL!";
        QTest::newRow("wrong kind for a service") << "service_on_a_control_of_another_kind"
                                                  << "FAIL!";
        QTest::newRow("mistaken design") << "build_of_a_mistaken_design"
                                         << "FAIL!";
        QTest::newRow("choose") << "choose_on_a_missing_list"
                                << "FAIL!";
        QTest::newRow("modal") << "modal_that_never_appears"
                               << "FAIL!";
        QTest::newRow("next function") << "still_runs_after_the_failures"
                                       << "PASS";
    }
    void misuses_fail_only_their_own_function() {
        QFETCH(QString, function);
        QFETCH(QString, verdict);
        const ProbeRun probe = run_probe(function);
        const QString& output = probe.output;
        // A negative exit code means the probe hung or did not end normally; the output says
        // which.
        QVERIFY2(probe.exit_code >= 0, qPrintable(output));
        // Matches a QtTest result line from its start, such as "FAIL!  :
        // HelperProbe::click_on_no_control()", with the verdict escaped so that it is taken
        // literally.
        QVERIFY2(output.contains(
                     QRegularExpression(QStringLiteral("^%1 +: HelperProbe::%2\\(\\)")
                                            .arg(QRegularExpression::escape(verdict), function),
                                        QRegularExpression::MultilineOption)),
                 qPrintable(output));
        // QtTest exits with the number of failed functions: 1 for a misuse run alone, 0 for the
        // function that passes.
        QCOMPARE(probe.exit_code, verdict == u"PASS" ? 0 : 1);
    }

    // The same probe, all functions in one run: the class runs to its end.
    void the_probe_class_runs_to_its_end() {
        // The ten probe functions give nine failures and one pass; QtTest counts initTestCase and
        // cleanupTestCase as passes too, hence 3 passed and 9 failed.
        const ProbeRun probe = run_probe();
        QVERIFY2(probe.output.contains(QStringLiteral("Totals: 3 passed, 9 failed")),
                 qPrintable(probe.output));
    }
};

QUORVEX_TEST_MAIN(HelpersTest)
#include "helpers_test.moc"
