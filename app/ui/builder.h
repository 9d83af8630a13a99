// Turns a window design into real widgets and binds the program's handlers.
#pragma once

#include "app/ui/bindings.h"

namespace quorvex {

struct WindowDesign;

// The window, hidden and without a parent, with every control of its design
// at its design place; the handlers are bound but the created one has not run.
QWidget* build_window(const WindowDesign& design, const Handlers& handlers = {});

// Builds the window, raises its created event, and then, if the window still
// exists, shows it centred on the primary screen as the active window.
Window load_window(const WindowDesign& design, const Handlers& handlers = {});

// Builds the window from its design without a parent, shows it centred and
// handles events until it is closed; meanwhile every other window of the
// program takes no input.
void load_modal(const WindowDesign& design);

} // namespace quorvex
