// Start-up, the main window and shutdown.
#pragma once

#include "app/ui/bindings.h"

#include "update/update_check.h"

namespace quorvex {

// The update check is handed in from the top: the program's entry point
// passes the program's own (update::fixed_endpoint(), update::program_bounds()),
// which only the program and the tests that run it link; the app's libraries
// never name the program's figures.

// The main window's handlers: its created handler (the update check against
// `update_server` within `bounds` included) and the tables of the handler
// files, joined.
Handlers main_window_handlers(const update::Endpoint& update_server, const update::Bounds& bounds);

// Loads the main window: built hidden, its created handler run (with the
// update check against `update_server` within `bounds`), then shown centred.
// The window deletes itself when closed.
Window load_main_window(const update::Endpoint& update_server, const update::Bounds& bounds);

// The whole program: start-up, event loop, end routines, the main window's
// update check against `update_server` within `bounds`. Returns the exit code.
int run_program(int argc, char** argv, const update::Endpoint& update_server,
                const update::Bounds& bounds);

} // namespace quorvex
