#include "app/handlers/update_state.h"

namespace quorvex {

ProgramValues& program_values() {
    static ProgramValues values;
    return values;
}

} // namespace quorvex
