// The frame of the program's windows: a caption bar with the system menu, a
// minimize button and Close, no maximize button, and a size the user cannot
// change.
#pragma once

#include <Qt>

namespace quorvex {

// The flags of such a top-level window; its size is fixed with
// QWidget::setFixedSize.
Qt::WindowFlags fixed_frame_flags();

} // namespace quorvex
