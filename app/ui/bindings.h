// What a window's design is bound to: the handlers of its events, each found
// by its control's design name. Handler files offer their tables through this
// header alone; the builder (builder.h) connects them.
#pragma once

#include "app/ui/window.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

// A left-button press: place within the control and the keys held
// (1 Ctrl, 2 Shift, 4 Alt, added).
struct MousePress {
    int x = 0, y = 0, keys = 0;
};

// Name → handler tables: each handler file offers its own, the start-up joins them.
using ClickBindings = std::vector<std::pair<std::string_view, std::function<void(Window)>>>;
using PressBindings =
    std::vector<std::pair<std::string_view, std::function<void(Window, MousePress)>>>;

struct Handlers {
    std::function<void(Window)> created;
    ClickBindings clicked;
    PressBindings pressed;
};

// The control names a table of bindings binds, in its order (for the design
// check).
template <class Bindings> std::vector<std::string_view> names_of(const Bindings& bindings) {
    std::vector<std::string_view> names;
    names.reserve(bindings.size());
    for (const auto& binding : bindings) {
        names.push_back(binding.first);
    }
    return names;
}

} // namespace quorvex
