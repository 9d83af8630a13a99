// Keyboard behaviour beyond what Qt's widgets do on their own.
#pragma once

#include <functional>

class QLabel;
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

// Marks a label whose text can be selected and copied, with the mouse or the
// keyboard (Ctrl+A, Ctrl+C), and which then comes in the Tab chain where it
// was created. It becomes so when the program first gives it a text
// (text_given); until then it is a plain label, so that start-up builds no
// text editing machinery for labels that may never show a result.
void selectable_once_given_text(QLabel* label);

// A label whose text can be selected and copied as above, and which takes the
// focus (at its place in the Tab chain), from the first time it is shown. Qt
// gives a label that is selectable or takes the focus a text document of its
// own, laid out in the label's font when the window is first shown, hidden
// pages included; a label on a page not yet shown does without it.
void selectable_once_shown(QLabel* label);

// Call after the program sets the text of a label: a label marked above and
// given a text that is not empty becomes selectable, for good.
void text_given(QLabel* label);

} // namespace quorvex
