// Where a top-level window goes: its outer frame centred on the primary
// screen and kept inside the screen's available area.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace quorvex {

// First position of a window's outer frame within a screen of that size:
// centred, each half with the fraction dropped.
QPoint centred_position(QSize screen, QSize outer);

// The frame's top-left corner: centred on `screen` (each half with the
// fraction dropped), then moved into `available` as far as the frame fits;
// a frame larger than the area keeps its top-left corner (title bar, system
// menu) inside it.
QPoint frame_position(const QRect& screen, const QRect& available, QSize frame);

// The frame the window manager will draw around the window, asked before
// the window is first shown; empty where no window manager reports it.
QMargins expected_frame(QWidget* window);

// Places the hidden window as above. A window that only shows a picture and
// does not fit the available area is shrunk, its picture scaled with it.
void place_on_primary_screen(QWidget* window);

} // namespace quorvex
