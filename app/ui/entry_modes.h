// The entry modes of edit boxes.
#pragma once

#include "app/design/design.h"

#include <QString>

#include <optional>

class QLineEdit;

namespace quorvex {

// Whole-number entry: typing takes only "-" and the digits; on losing the
// focus the text becomes the whole number it begins with. Decimal entry:
// typing takes "-", "." and the digits; nothing happens on losing the focus.
// Control keys and editing shortcuts always pass.
//
// What an input method commits in full-width or Chinese punctuation mode is
// folded first (fold_entry_text), whether typed, committed, pasted or
// dropped, so the box shows the ASCII text. A typed or committed character
// the mode does not take is dropped with a tooltip at the box saying what the
// box takes; the text stays as it was. Pasted (keys, context menu, middle
// button) and dropped text goes in as pasted_entry_text gives it, as one
// step that undo takes back; text it refuses leaves the box as it was and
// shows the same tooltip.
void set_entry_mode(QLineEdit* edit, Entry mode);

// Whether typing `c` (ASCII, folded) is taken in that mode.
bool entry_takes(QChar c, Entry mode);

// Pasted or dropped text as the box takes it: folded, without the blanks
// around it; nothing (refused) when a character of what is left is not taken.
std::optional<QString> pasted_entry_text(const QString& text, Entry mode);

// The tooltip shown when a box refuses a character.
QString refusal_text(Entry mode);

// Turns the full-width digits, plus and minus (and the minus signs U+2212 and
// U+FE63 that pasted text brings) and the ideographic space into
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
