/*
 * Binds the support button's click to a handler that shows the support window modally until it
 * closes.
 */
#include "app/support_window.h"

#include "app/design_names.h"
#include "app/main_window_design.h"

namespace quorvex {

void open_support_window(Window) {
    load_modal(support_window_design());
}

const ClickBindings& help_page_clicks() {
    // Built once, on the first call, so every caller gets the same table.
    static const ClickBindings table{{names::support_button, open_support_window}};
    return table;
}

} // namespace quorvex
