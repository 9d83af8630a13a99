// The help page's button and the support window it opens.
#pragma once

#include "app/ui/bindings.h"

namespace quorvex {

// Click handler of "支持作者": the support window, modal, until it is closed.
void open_support_window(Window main_window);

// The help page's button and its handler.
const ClickBindings& help_page_clicks();

} // namespace quorvex
