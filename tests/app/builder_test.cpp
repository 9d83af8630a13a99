// The builder reports every mistake of a design through the unknown-name
// handler, once, naming the window and the control, and still builds the
// window; a design without mistakes reports nothing.
#include "app/design/design.h"
#include "app/ui/builder.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/test_main.h"

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::test;

// Declared as metatypes so that QTest::addColumn and QFETCH can carry whole designs and handler
// sets in data rows.
Q_DECLARE_METATYPE(quorvex::WindowDesign)
Q_DECLARE_METATYPE(quorvex::Handlers)

namespace {

// One place for every control: positions play no part in these checks.
const Place at{0, 0, 40, 20};

// The window is called "w", the name reports() passes when it builds the expected messages;
// caption links default to none.
WindowDesign window_of(std::vector<ControlDesign> controls, std::vector<CaptionLink> links = {}) {
    return {"w", "w", 200, 100, std::move(controls), std::move(links)};
}

// One click handler, doing nothing, bound to the given name: enough to make the builder check that
// the named control is a button.
Handlers clicks_on(std::string_view name) {
    Handlers handlers;
    handlers.clicked = {{name, [](Window) {}}};
    return handlers;
}

// The expected texts come from the same unknown_name_message the installed handler uses, so only
// the window, control and problem given here are really compared.
QStringList reports(std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
    QStringList texts;
    for (const auto& [name, problem] : list) {
        texts << QString::fromStdString(unknown_name_message("w", name, problem));
    }
    return texts;
}

} // namespace

class BuilderTest : public QObject {
    Q_OBJECT

private slots:
    void reports_each_mistake_data() {
        QTest::addColumn<WindowDesign>("design");
        QTest::addColumn<Handlers>("handlers");
        QTest::addColumn<QStringList>("expected");

        // A design with no mistakes: the box is declared before the controls inside it, the
        // caption is a label and the click handler is bound to a button, so nothing may be
        // reported.
        QTest::newRow("sound") << window_of({group_box("box", client_area(), at, ""),
                                             label("caption", inside("box"), at, "x"),
                                             edit_box("edit", inside("box"), at),
                                             button("ok", client_area(), at, "ok")},
                                            {{"edit", "caption"}})
                               << clicks_on("ok") << QStringList();
        QTest::newRow("missing container")
            << window_of({button("ok", inside("box"), at, "ok")}) << Handlers{}
            << reports({{"ok", "is placed in \"box\", which is not declared before it"}});
        // Page 1 is past the last page of a tab control that has only one page.
        QTest::newRow("page out of range")
            << window_of({tab_control("tabs", client_area(), at, {"a"}),
                          button("ok", page_of("tabs", 1), at, "ok")})
            << Handlers{}
            << reports({{"ok", "is placed on page 1 of \"tabs\", which has 1 pages"}});
        // Two controls with the same name must give one report, not one for each.
        QTest::newRow("duplicate name") << window_of({button("ok", client_area(), at, "ok"),
                                                      label("ok", client_area(), at, "")})
                                        << Handlers{} << reports({{"ok", "is declared twice"}});
        QTest::newRow("click binding on a label")
            << window_of({label("text", client_area(), at, "")}) << clicks_on("text")
            << reports({{"text", "has a click handler but is no button"}});
        QTest::newRow("caption that is no label")
            << window_of(
                   {button("ok", client_area(), at, "ok"), edit_box("edit", client_area(), at)},
                   {{"edit", "ok"}})
            << Handlers{} << reports({{"ok", "is the caption of \"edit\" but is no label"}});
    }
    void reports_each_mistake() {
        QFETCH(WindowDesign, design);
        QFETCH(Handlers, handlers);
        QFETCH(QStringList, expected);

        QStringList reported;
        // The handler captures `reported` by reference, so it is installed only around the build
        // and the previous one is put back straight after.
        const UnknownNameHandler previous = set_unknown_name_handler(
            [&](std::string_view window, std::string_view name, std::string_view problem) {
                reported << QString::fromStdString(unknown_name_message(window, name, problem));
            });
        const std::unique_ptr<QWidget> window(build_window(design, handlers));
        // Restored before QCOMPARE, which returns from the slot on failure and would otherwise
        // leave a handler holding a reference into this finished frame.
        set_unknown_name_handler(previous);

        QCOMPARE(reported, expected);
        // Every control is built all the same, by its design name.
        for (const ControlDesign& c : design.controls) {
            find(Window(window.get()), c.name);
        }
    }

    // A control whose container is missing stays on the window; a click
    // binding that is reported is not connected to anything else.
    void mistakes_leave_the_rest_working() {
        int clicks = 0;
        Handlers handlers;
        // Both names count clicks: "text" is a label, so its binding is a mistake, while "ok" is a
        // button whose container is missing.
        handlers.clicked = {{"text", [&](Window) { ++clicks; }}, {"ok", [&](Window) { ++clicks; }}};
        // A silent handler, so that the mistakes made on purpose here do not fail the test.
        const UnknownNameHandler previous =
            set_unknown_name_handler([](std::string_view, std::string_view, std::string_view) {});
        const std::unique_ptr<QWidget> window(
            build_window(window_of({label("text", client_area(), at, ""),
                                    button("ok", inside("box"), at, "ok")}),
                         handlers));
        set_unknown_name_handler(previous);

        auto* ok = find<QPushButton>(Window(window.get()), "ok");
        // With its container missing, the button is put on the window itself.
        QCOMPARE(ok->parentWidget(), window.get());
        ok->click();
        // Exactly one click: the button's own handler ran, and the label's reported binding did
        // not fire with it.
        QCOMPARE(clicks, 1);
    }

    // What a release build does with a name its window lacks, or a service
    // asked of a control of another kind: one warning naming the window and
    // the control, and a harmless result, while the program goes on. (The
    // tests themselves fail on these; debug builds stop.)
    void release_builds_warn_and_go_on_data() {
        // `service` selects which Window call to make; `warning` is the exact Qt warning it must
        // produce.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("warning");
        QTest::newRow("text of a missing control")
            << "text"
            << R"(window "w": "missing" is no control of the window)";
        QTest::newRow("selection of a button") << "selection"
                                               << R"(window "w": "ok" is no drop-down list)";
        QTest::newRow("page of a label") << "page"
                                         << R"(window "w": "text" is no tab control)";
    }
    void release_builds_warn_and_go_on() {
        QFETCH(QString, service);
        QFETCH(QString, warning);
        const std::unique_ptr<QWidget> window(
            build_window(window_of({label("text", client_area(), at, "x"),
                                    button("ok", client_area(), at, "ok")}),
                         {}));
        const Window w(window.get());
        // Installed after the build, whose design has no mistakes, so the only message expected is
        // the one the service call causes.
        const UnknownNameHandler previous = set_unknown_name_handler(warn_on_unknown_name);
        // The test fails if this warning is not emitted, and passes it over if it is.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        if (service == u"text") {
            QCOMPARE(w.text("missing"), "");
        } else if (service == u"selection") {
            QCOMPARE(w.selection("ok"), -1);
        } else {
            // Setting a page returns nothing; this row is checked by its warning alone.
            w.set_current_page("text", 1);
        }
        set_unknown_name_handler(previous);
        // After the warning the window still answers for a control it has, showing the program
        // goes on.
        QCOMPARE(w.text("text"), "x");
    }
};

QUORVEX_TEST_MAIN(BuilderTest)
#include "builder_test.moc"
