// Not a test by itself: misuses the test helpers on purpose. HelpersTest runs
// it and checks that each misuse fails its own test function, and only that.
#include "app/design/design.h"
#include "app/ui/builder.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/modal_helpers.h"
#include "tests/app/test_main.h"

#include <QComboBox>
#include <QLineEdit>

using namespace quorvex;
using namespace quorvex::test;

namespace {
// A single edit box named "edit" in the client area, built once as a function-local static and
// shared by every probe function.
const WindowDesign& probe_design() {
    static const WindowDesign design{
        "probe", "probe", 200, 100, {edit_box("edit", client_area(), {0, 0, 100, 24})}};
    return design;
}
} // namespace

class HelperProbe : public QObject {
    Q_OBJECT

private slots:
    // Each function gets a freshly loaded window; cleanup waits until it has deleted itself, so a
    // failure in one function leaves nothing behind for the next.
    void init() { window_ = load_window(probe_design()); }
    void cleanup() { close_window(window_); }

    void find_of_a_missing_name() {
        type_into(find(window_, "no such control"), QStringLiteral("1"));
        QCOMPARE(find<QComboBox>(window_, "no such list")->count(), 0);
    }
    void find_of_the_wrong_kind() { find<QComboBox>(window_, "edit")->setCurrentIndex(1); }
    void service_with_a_missing_name() { window_.set_text("no such label", "x"); }
    void choose_on_a_missing_list() { choose(window_, "no such list", 1); }
    void modal_that_never_appears() {
        const WhenModal never([](QWidget*) {}, 200);
    }
    void click_on_no_control() { click(nullptr); }
    void type_into_no_control() { type_into(nullptr, QStringLiteral("1")); }
    void service_on_a_control_of_another_kind() { QCOMPARE(window_.selection("edit"), -1); }
    // The box is placed inside a box the design does not have; HelpersTest expects this function
    // to fail.
    void build_of_a_mistaken_design() {
        static const WindowDesign mistaken{
            "mistaken", "mistaken", 200, 100, {edit_box("edit", inside("no such box"), {})}};
        delete build_window(mistaken);
    }
    // Declared last: the real edit box must still be found after the misuses before it, and
    // HelpersTest expects a pass.
    void still_runs_after_the_failures() {
        QCOMPARE(find<QLineEdit>(window_, "edit")->objectName(), QStringLiteral("edit"));
    }

private:
    Window window_;
};

QUORVEX_TEST_MAIN(HelperProbe)
#include "helpers_probe.moc"
