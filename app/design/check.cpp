/*
 * Finds every mistake in a window design from the data alone, and each mistake is a name and a
 * phrase that follows it. A throwaway Mistakes object walks the controls in design order and
 * records each name in a map once its own checks are done. Because of that, a container counts
 * only if it was declared earlier. The caption links are checked next, against the full map, and
 * then the click and press bindings. The map keeps views of the design's names and pointers into
 * its controls, so the design must outlive the object.
 */
#include "app/design/check.h"

#include <map>
#include <string>

namespace quorvex {

namespace {

// Wraps text in double quotes for the messages; for example, a container name X becomes "X" inside
// "is placed in "X", which is not declared before it".
std::string quoted(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 (the Windows build) warns of a
    // restrict overlap in '"' + std::string, a known false alarm.
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

// Single-use: find fills declared_ and moves found_ out. A second call would see every control as
// already declared and report it twice.
class Mistakes {
public:
    explicit Mistakes(const WindowDesign& design) : design_(design) {}

    std::vector<DesignMistake> find(std::span<const std::string_view> clicked,
                                    std::span<const std::string_view> pressed) {
        // Each control is checked before it is entered in the map. So the duplicate check sees
        // only earlier controls, and a control can never hold itself.
        for (const ControlDesign& c : design_.controls) {
            check_control(c);
            // On a repeated name, emplace keeps the first entry, so later lookups resolve to the
            // first declaration.
            declared_.emplace(c.name, &c);
        }
        // Links run after all controls are declared, so a link may name controls in any order.
        for (const CaptionLink& link : design_.captions) {
            check_link(link);
        }
        for (std::string_view name : clicked) {
            // A missing name gives only the lookup's mistake; the non-button mistake needs a found
            // control.
            const ControlDesign* c = lookup(name, "has a click handler but is no control");
            if (c != nullptr && c->kind != ControlKind::Button) {
                add(name, "has a click handler but is no button");
            }
        }
        for (std::string_view name : pressed) {
            lookup(name, "has a press handler but is no control");
        }
        return std::move(found_);
    }

private:
    // Mistakes are kept in the order they are found: controls, then links, then clicks, then
    // presses.
    void add(std::string_view name, std::string problem) {
        found_.push_back({std::string(name), std::move(problem)});
    }

    // Reports `missing` under the name and returns null when the name was never declared;
    // otherwise returns the first control declared with it.
    const ControlDesign* lookup(std::string_view name, const char* missing) {
        const auto it = declared_.find(name);
        if (it == declared_.end()) {
            add(name, missing);
            return nullptr;
        }
        return it->second;
    }

    void check_control(const ControlDesign& c) {
        // The empty-name case wins over the duplicate case, so a second nameless control is
        // reported only as nameless.
        if (c.name.empty()) {
            add(c.name, "is no name: every control needs one");
        } else if (c.name == design_.name || declared_.contains(c.name)) {
            add(c.name, "is declared twice");
        }
        // An empty container name means the client area, where the page must stay at its default
        // of -1.
        if (c.in.name.empty()) {
            if (c.in.page != -1) {
                add(c.name, "is placed on page " + std::to_string(c.in.page) +
                                " of the client area, which has no pages");
            }
            return;
        }
        // Only controls declared earlier are in the map at this point.
        const auto holder = declared_.find(c.in.name);
        if (holder == declared_.end()) {
            add(c.name, "is placed in " + quoted(c.in.name) + ", which is not declared before it");
            return;
        }
        const ControlDesign& h = *holder->second;
        if (h.kind == ControlKind::TabControl) {
            // Pages run from 0 to one less than the number of titles. With four titles, page 4 or
            // -1 is reported, and the message ends "which has 4 pages".
            if (c.in.page < 0 || c.in.page >= static_cast<int>(h.items.size())) {
                add(c.name, "is placed on page " + std::to_string(c.in.page) + " of " +
                                quoted(c.in.name) + ", which has " +
                                std::to_string(h.items.size()) + " pages");
            }
        } else if (h.kind == ControlKind::GroupBox) {
            // A group box has no pages, so its controls must keep page -1.
            if (c.in.page != -1) {
                add(c.name, "is placed on page " + std::to_string(c.in.page) + " of group box " +
                                quoted(c.in.name) + ", which has no pages");
            }
        } else {
            add(c.name,
                "is placed in " + quoted(c.in.name) + ", which is no tab control or group box");
        }
    }

    void check_link(const CaptionLink& link) {
        // A missing control gives only this mistake; the entry-kind check needs a found control.
        const ControlDesign* control = lookup(link.control, "has a caption but is no control");
        if (control != nullptr && control->kind != ControlKind::EditBox &&
            control->kind != ControlKind::DropDown) {
            add(link.control, "has a caption but takes no entry");
        }
        // An empty caption is allowed only when the link has a spoken name. An empty unit is
        // simply skipped.
        if (link.caption.empty()) {
            if (link.spoken_name.empty()) {
                add(link.control, "has a caption link without a caption or a spoken name");
            }
        } else {
            check_label(link.caption, "is the caption of " + quoted(link.control));
        }
        if (!link.unit.empty()) {
            check_label(link.unit, "is the unit of " + quoted(link.control));
        }
    }

    // `role` is the start of the phrase; for example, "is the caption of "X"" becomes "is the
    // caption of "X" but is no label".
    void check_label(std::string_view name, const std::string& role) {
        const auto it = declared_.find(name);
        if (it == declared_.end()) {
            add(name, role + " but is no control");
        } else if (it->second->kind != ControlKind::Label) {
            add(name, role + " but is no label");
        }
    }

    const WindowDesign& design_;
    // Keys are views of the design's control names; values point into design_.controls.
    std::map<std::string_view, const ControlDesign*> declared_;
    std::vector<DesignMistake> found_;
};

} // namespace

std::vector<DesignMistake> design_mistakes(const WindowDesign& design,
                                           std::span<const std::string_view> clicked,
                                           std::span<const std::string_view> pressed) {
    // The temporary checker lives only for this call, and its mistakes are moved into the result.
    return Mistakes(design).find(clicked, pressed);
}

} // namespace quorvex
