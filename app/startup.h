// Start-up, the main window and shutdown.
#pragma once

#include "app/ui/bindings.h"

#include "update/update_check.h"

namespace quorvex {

// The main window's handlers: its created handler (the update check against
// `update_server` included) and the tables of the handler files, joined.
Handlers main_window_handlers(const update::Endpoint& update_server);

// Loads the main window: built hidden, its created handler run (with the
// update check against `update_server`), then shown centred. The window
// deletes itself when closed.
Window load_main_window(const update::Endpoint& update_server);

// The whole program: start-up, event loop, end routines. Returns the exit code.
int run_program(int argc, char** argv);

} // namespace quorvex
