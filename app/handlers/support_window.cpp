/*
 * Opens the support window modally from the help page's button, which is bound through a one-entry
 * table.
 */
#include "app/handlers/support_window.h"

#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "app/ui/builder.h"

namespace quorvex {

void open_support_window(Window) {
    load_modal(support_window_design());
}

const ClickBindings& help_page_clicks() {
    static const ClickBindings table{{names::support_button, open_support_window}};
    return table;
}

} // namespace quorvex
