// Text colours that follow the desktop's palette. The designs draw their
// texts black or red on a light dialog face; on a dark palette black becomes
// the palette's window-text colour and red a lighter red that stays readable.
#pragma once

#include <QColor>

class QLabel;
class QPalette;

namespace quorvex {

// The red of the notice and of the required running time's caption, as
// designed for a light palette.
inline constexpr QRgb attention_red = qRgb(255, 0, 0);

// WCAG relative luminance and contrast ratio (1 to 21).
double relative_luminance(const QColor& colour);
double contrast_ratio(const QColor& a, const QColor& b);

// True when the palette draws light text on a dark window.
bool is_dark(const QPalette& palette);

// The red of the designs, (255, 0, 0), on a light palette; on a dark one the
// least lightened red that reaches 4.5:1 against the window colour and the
// slightly lighter panes that styles draw tab pages with.
QColor red_text(const QPalette& palette);

// Draws the label's text in red_text() of the palette it inherits, now and
// after every palette change.
void follow_palette_in_red(QLabel* label);

// Keeps every window drawn in the application's palette, now and after every
// change of it: a style that paints parts in the system's own light theme
// whatever the palette (Windows' default, "windowsvista": tab pages, buttons,
// lists) gives way to Fusion while the palette is dark, and comes back when
// it is light again, so that light text never lands on a white page. Other
// styles (Fusion, which Linux desktops without a theme of their own use) are
// left as they are. Installed once for the application; later calls do
// nothing.
void keep_dark_palettes_readable();

} // namespace quorvex
