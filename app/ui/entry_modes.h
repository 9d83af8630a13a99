// The entry modes of edit boxes.
#pragma once

#include "app/design/design.h"

#include <QString>

class QLineEdit;

namespace quorvex {

// Whole-number entry: typing takes only "-" and the digits; on losing the
// focus the text becomes the whole number it begins with. Decimal entry:
// typing takes "-", "." and the digits; nothing happens on losing the focus.
// Control keys and editing shortcuts (paste among them) always pass.
//
// What an input method commits in full-width or Chinese punctuation mode is
// folded first (fold_entry_text), whether typed, committed, pasted or
// dropped, so the box shows the ASCII text. A typed or committed character
// the mode does not take is dropped with a tooltip at the box saying what the
// box takes; the text stays as it was.
void set_entry_mode(QLineEdit* edit, Entry mode);

// The tooltip shown when a box refuses a character.
QString refusal_text(Entry mode);

// Turns the full-width digits, plus and minus and the ideographic space into
// their ASCII forms, as the number reader does; in decimal entry also the
// full-width full stop "．" and the ideographic full stop "。" into ".".
// Everything else is kept, one character for one.
QString fold_entry_text(const QString& text, Entry mode);

// The rewrite of whole-number entry: optional blanks, an optional sign and
// the digits up to the first other character (full-width forms folded first),
// limited to the 32-bit range and written in decimal; 0, or no digits at all,
// gives the empty text.
QString whole_number_text(const QString& input);

} // namespace quorvex
