// The mistakes a window design can hold, found from the data alone (no Qt,
// no display). The builder reports each one when it builds the window; the
// design tests require none in the program's own designs.
#pragma once

#include "app/design/design.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// One mistake: the name it concerns and what is wrong with it, as a phrase
// that follows the name ("is declared twice").
struct DesignMistake {
    std::string name;
    std::string problem;
    bool operator==(const DesignMistake&) const = default;
};

// Every mistake of `design`, in design order, given the names that handlers
// bind clicks to (each must be a button) and presses to (any control):
// - a control without a name, or a name used twice (the window's included);
// - a container that is not declared before the control, or is no tab
//   control or group box, or a page that the tab control does not have;
// - a caption link whose control is missing or takes no entry (edit box or
//   drop-down list), whose caption or unit is missing or not a label, or
//   that has neither a caption nor a spoken name;
// - a binding to a missing control, or a click binding to a non-button.
std::vector<DesignMistake> design_mistakes(const WindowDesign& design,
                                           std::span<const std::string_view> clicked = {},
                                           std::span<const std::string_view> pressed = {});

} // namespace quorvex
