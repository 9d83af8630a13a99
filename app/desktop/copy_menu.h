// The context menu of read-only text on a label.
#pragma once

class QLabel;

namespace quorvex {

// Gives the label the menu Qt gives read-only text, in Qt's own words in the
// user's language: Copy (the selection) and Select All. A right click or the
// menu key shows it whenever the label has text; the label's text becomes
// selectable then if it was not already.
void offer_copy_menu(QLabel* label);

} // namespace quorvex
