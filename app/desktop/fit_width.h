// One-line labels that show a long text whole: a text wider than the label
// is drawn in the same font at the largest pixel size that fits.
#pragma once

class QLabel;

namespace quorvex {

// Marks `label` as fitting its text, at its current font size as the largest.
void fit_text_to_width(QLabel* label);

// Sets the label's font size for its current text; labels not marked above
// are left alone. Call after every change of the text.
void refit(QLabel* label);

} // namespace quorvex
