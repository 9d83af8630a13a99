// Keyboard behaviour beyond what Qt's widgets do on their own.
#pragma once

#include <functional>

class QWidget;

namespace quorvex {

// Return and keypad Enter on a focused push button of `window` press it, as
// Space does. Enter keeps no meaning anywhere else.
void press_buttons_on_enter(QWidget* window);

// Puts a label that reacts to presses in the Tab chain (while it is shown):
// Return, keypad Enter or Space on it runs `press`; the focused label is
// underlined so that the focus can be seen. Screen readers see a link whose
// press action runs `press` too.
void make_key_pressable(QWidget* control, std::function<void()> press);

} // namespace quorvex
