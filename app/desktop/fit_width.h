// One-line labels that show a long text whole: a text wider than the label
// is drawn in the same font at the largest pixel size that fits, down to a
// least size; a text that does not fit even then is drawn cut, ending with
// "…". The label's text itself always stays whole (for copying, tooltips
// and screen readers); only the drawing changes.
#pragma once

class QLabel;

namespace quorvex {

// The least size at which short Chinese texts stay readable on screen.
inline constexpr int readable_pixel_size = 10;

// Marks `label` as fitting its text, at its current font size as the largest
// and `smallest` pixels as the least.
void fit_text_to_width(QLabel* label, int smallest = 6);

// Sets the label's font size for its current text; labels not marked above
// are left alone. Call after every change of the text.
void refit(QLabel* label);

} // namespace quorvex
