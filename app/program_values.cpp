/*
 * Holds the single program-wide ProgramValues, which is created on first use.
 */
#include "app/program_values.h"

namespace quorvex {

ProgramValues& program_values() {
    static ProgramValues values;
    return values;
}

} // namespace quorvex
