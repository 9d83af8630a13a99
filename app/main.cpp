#include "app/startup.h"

#include "update/update_check.h"

// The program's own update check, linked here alone (quorvex_update_check):
// the app's libraries and the GUI tests that link them do not depend on its
// figures.
int main(int argc, char** argv) {
    return quorvex::run_program(argc, argv, update::fixed_endpoint(), update::program_bounds());
}
