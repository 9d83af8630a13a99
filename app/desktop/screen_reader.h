// What a screen reader needs beyond Qt's own accessibility, measured with
// Orca over AT-SPI.
#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace quorvex {

// Qt tells a box's caret and selection before the box's focus, and Orca,
// having followed the caret there, then takes the focus as nothing new: the
// box is never announced. From the first call on, a focused widget's focus
// is told ahead of its first caret or selection event, and Qt's own later
// focus event for it is left out; every other event goes on unchanged.
void tell_focus_before_caret();

// A list says its current item as its description, kept current: Qt gives
// a list no value apart from its name.
void describe_by_current_item(QComboBox* list);

// A line that shows results: its text as it is now is its caption, which
// a screen reader says before every later text ("视频码率估算 ≈1Mbps").
void caption_results(QLabel* line);

// Call after the program sets the label's text: a result line's name
// becomes its caption and the text.
void result_given(QLabel* line);

// A formula text as spoken: one line, and its multiplication signs "*" and
// " x " read as "乘", not as an asterisk and a letter.
QString spoken_formula(const QString& text);

} // namespace quorvex
