// The window designs as data: the program's designs hold no mistake with the
// handlers bound to them, every name is the program's only control of that
// name, the lists' items follow the selection constants, and the checker
// finds each kind of mistake a design can hold.
#include "app/design/check.h"
#include "app/design/design.h"
#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "app/startup.h"
#include "app/ui/bindings.h"
#include "estimate/selections.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Prints a mistake as its quoted name followed by its problem, so a failed comparison of mistake
// lists shows readable rows; declared in namespace quorvex so that argument-dependent lookup finds
// it for DesignMistake.
void PrintTo(const DesignMistake& m, std::ostream* os) {
    *os << '"' << m.name << "\" " << m.problem;
}

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

// Searches the design's controls in order and gives the first with this name, or nullptr, which
// the list-item test asserts against.
const ControlDesign* control_of(const WindowDesign& design, std::string_view name) {
    for (const ControlDesign& c : design.controls) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// --- The program's designs -------------------------------------------------

TEST(ProgramDesigns, MainWindowWithItsHandlersHoldsNoMistake) {
    // Built only: the created handler, and with it the update check, never runs.
    const Handlers handlers = main_window_handlers({"127.0.0.1", 1}, {});
    // With empty handler lists the check below would pass trivially, since no binding could then
    // name a missing control or the wrong kind of control.
    ASSERT_FALSE(handlers.clicked.empty());
    ASSERT_FALSE(handlers.pressed.empty());
    EXPECT_EQ(design_mistakes(main_window_design(), names_of(handlers.clicked),
                              names_of(handlers.pressed)),
              std::vector<DesignMistake>{});
}

TEST(ProgramDesigns, SupportWindowHoldsNoMistake) {
    // Checked without handler names, so only placement, names and caption links can produce
    // mistakes here.
    EXPECT_EQ(design_mistakes(support_window_design()), std::vector<DesignMistake>{});
}

// A new control needs a name no window or control of the program has.
TEST(ProgramDesigns, EveryNameIsTheProgramsOnly) {
    // The message box name starts at one use because no design declares it, yet it is taken; each
    // window and control name then adds one, and any name counted more than once is reported with
    // its total.
    std::map<std::string_view, int> uses{{names::message_box, 1}};
    for (const WindowDesign* design : {&main_window_design(), &support_window_design()}) {
        ++uses[design->name];
        for (const ControlDesign& c : design->controls) {
            ++uses[c.name];
        }
    }
    for (const auto& [name, count] : uses) {
        EXPECT_EQ(count, 1) << '"' << name << "\" names " << count << " windows or controls";
    }
}

// One drop-down item: the list's name, the selection constant used as its index, and the text
// expected there; its PrintTo prints only the text when GoogleTest shows the parameter.
struct ListItem {
    std::string_view list;
    int index;
    std::string_view text;
};
void PrintTo(const ListItem& item, std::ostream* os) {
    *os << item.text;
}

class ListItems : public ::testing::TestWithParam<ListItem> {};

TEST_P(ListItems, FollowTheSelectionConstants) {
    const ListItem& item = GetParam();
    const ControlDesign* list = control_of(main_window_design(), item.list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->kind, ControlKind::DropDown);
    // Bounds the constant before indexing, so a constant past the list's end fails here instead of
    // reading out of range.
    ASSERT_LT(item.index, static_cast<int>(list->items.size()));
    EXPECT_EQ(list->items[static_cast<std::size_t>(item.index)], item.text);
}

// Each row pairs a selection constant with the text the design must show at that index; the same
// array also feeds the count check below.
const ListItem list_items[] = {
    {names::video_rate_unit, estimate::kbps_item, "Kpbs"},
    {names::video_rate_unit, estimate::mbps_item, "Mbps"},
    {names::audio_rate_unit, estimate::kbps_item, "Kpbs"},
    {names::audio_rate_unit, estimate::mbps_item, "Mbps"},
    {names::bitrate_size_unit, estimate::mb_item, "MB"},
    {names::bitrate_size_unit, estimate::gb_item, "GB"},
    {names::channels, estimate::mono_item, "单声道"},
    {names::channels, estimate::stereo_item, "立体声"},
};

// One test instance per row of list_items.
INSTANTIATE_TEST_SUITE_P(MainWindow, ListItems, ::testing::ValuesIn(list_items));

// A list that gains an item gains a selection constant and a row above.
TEST(ProgramDesigns, EveryListItemHasItsConstant) {
    // For each drop-down, the rows naming it must equal its item count, so an item without a row
    // or a row without an item fails; the total of four lists catches a list added or removed
    // without its rows.
    std::size_t lists = 0;
    for (const ControlDesign& c : main_window_design().controls) {
        if (c.kind != ControlKind::DropDown) {
            continue;
        }
        ++lists;
        std::size_t rows = 0;
        for (const ListItem& item : list_items) {
            rows += item.list == c.name ? 1 : 0;
        }
        EXPECT_EQ(rows, c.items.size()) << '"' << c.name << '"';
    }
    EXPECT_EQ(lists, 4U);
}

// --- Mistaken designs --------------------------------------------------------

struct MistakeCase {
    // The case's name, which also becomes the suffix of the generated test name.
    const char* name;
    WindowDesign design;
    // Names bound to click and press handlers, passed to the checker alongside the design.
    std::vector<std::string_view> clicked;
    std::vector<std::string_view> pressed;
    // Expected mistakes in the exact order the checker reports them, since the vectors are
    // compared element by element.
    std::vector<DesignMistake> mistakes;
};
// One rectangle for every control: these cases are about names, containers and links, not
// positions.
const Place at{0, 0, 10, 10};

// Builds a window named w around the given controls and caption links, with its other fields
// fixed; ControlNamedAsItsWindow relies on that name w.
WindowDesign window_of(std::vector<ControlDesign> controls, std::vector<CaptionLink> links = {}) {
    return {"w", "", 100, 100, std::move(controls), std::move(links)};
}

// The first case is a sound design that uses the client area, a tab page, a group box, and click
// and press bindings; each later case holds one kind of mistake and lists the exact messages, for
// example inside() on a tab control, which is reported as page -1.
const MistakeCase mistake_cases[] = {
    {"Sound",
     window_of({tab_control("tabs", client_area(), at, {"a", "b"}),
                group_box("box", page_of("tabs", 1), at, "box"),
                label("caption", inside("box"), at, "x"), edit_box("edit", inside("box"), at),
                button("ok", page_of("tabs", 0), at, "ok")},
               {{"edit", "caption"}}),
     {"ok"},
     {"caption"},
     {}},
    {"MissingContainer",
     window_of({button("ok", inside("nowhere"), at, "ok")}),
     {},
     {},
     {{"ok", "is placed in \"nowhere\", which is not declared before it"}}},
    {"ContainerDeclaredAfterItsControl",
     window_of({button("ok", inside("box"), at, "ok"), group_box("box", client_area(), at, "")}),
     {},
     {},
     {{"ok", "is placed in \"box\", which is not declared before it"}}},
    {"ContainerThatIsALabel",
     window_of({label("text", client_area(), at, ""), button("ok", inside("text"), at, "ok")}),
     {},
     {},
     {{"ok", "is placed in \"text\", which is no tab control or group box"}}},
    {"PageTheTabControlLacks",
     window_of({tab_control("tabs", client_area(), at, {"a", "b"}),
                button("ok", page_of("tabs", 2), at, "ok")}),
     {},
     {},
     {{"ok", "is placed on page 2 of \"tabs\", which has 2 pages"}}},
    {"TabControlWithoutPage",
     window_of(
         {tab_control("tabs", client_area(), at, {"a"}), button("ok", inside("tabs"), at, "ok")}),
     {},
     {},
     {{"ok", "is placed on page -1 of \"tabs\", which has 1 pages"}}},
    {"DuplicateName",
     window_of({button("ok", client_area(), at, "ok"), label("ok", client_area(), at, "")}),
     {},
     {},
     {{"ok", "is declared twice"}}},
    {"ControlNamedAsItsWindow",
     window_of({button("w", client_area(), at, "ok")}),
     {},
     {},
     {{"w", "is declared twice"}}},
    {"ControlWithoutName",
     window_of({button("", client_area(), at, "ok")}),
     {},
     {},
     {{"", "is no name: every control needs one"}}},
    {"ClickBindingOnALabel",
     window_of({label("text", client_area(), at, "")}),
     {"text"},
     {},
     {{"text", "has a click handler but is no button"}}},
    {"BindingsToMissingControls",
     window_of({}),
     {"gone"},
     {"lost"},
     {{"gone", "has a click handler but is no control"},
      {"lost", "has a press handler but is no control"}}},
    {"CaptionThatIsNoLabel",
     window_of({button("ok", client_area(), at, "ok"), edit_box("edit", client_area(), at)},
               {{"edit", "ok"}}),
     {},
     {},
     {{"ok", "is the caption of \"edit\" but is no label"}}},
    {"CaptionOfAControlThatTakesNoEntry",
     window_of({label("caption", client_area(), at, ""), button("ok", client_area(), at, "ok")},
               {{"ok", "caption"}}),
     {},
     {},
     {{"ok", "has a caption but takes no entry"}}},
    {"CaptionLinkWithoutCaptionOrSpokenName",
     window_of({drop_down("list", client_area(), at, {"a"}, 0)}, {{.control = "list"}}),
     {},
     {},
     {{"list", "has a caption link without a caption or a spoken name"}}},
    {"CaptionLinkWithASpokenNameOnly",
     window_of({drop_down("list", client_area(), at, {"a"}, 0)},
               {{.control = "list", .spoken_name = "单位"}}),
     {},
     {},
     {}},
    {"CaptionLinkToMissingNames",
     window_of({label("caption", client_area(), at, ""), edit_box("edit", client_area(), at)},
               {{"gone", "caption"}, {"edit", "lost", "unit"}}),
     {},
     {},
     {{"gone", "has a caption but is no control"},
      {"lost", "is the caption of \"edit\" but is no control"},
      {"unit", "is the unit of \"edit\" but is no control"}}},
};

class Mistakes : public ::testing::TestWithParam<MistakeCase> {};

// design_mistakes must report each mistake exactly once, so any repeated, missing or reordered row
// makes the vectors differ.
TEST_P(Mistakes, AreFoundEachOnce) {
    const MistakeCase& c = GetParam();
    EXPECT_EQ(design_mistakes(c.design, c.clicked, c.pressed), c.mistakes);
}

// Names each instance after its case, giving test names such as
// Designs/Mistakes.AreFoundEachOnce/DuplicateName.
INSTANTIATE_TEST_SUITE_P(Designs, Mistakes, ::testing::ValuesIn(mistake_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvex
