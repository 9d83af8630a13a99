/*
 * Holds the single program-wide UpdateState, which is created on first use.
 */
#include "app/handlers/update_state.h"

namespace quorvex {

UpdateState& update_state() {
    static UpdateState values;
    return values;
}

} // namespace quorvex
