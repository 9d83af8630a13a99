#pragma once

#include "generated/icon_sizes.h"

#include <QIcon>
#include <QString>

namespace quorvex {

// Resource path of the icon rendered at `size` pixels, one of
// application_icon_sizes, e.g. ":/icons/quorvex-48.png".
QString application_icon_path(int size);

// The program's icon with every size built in, for window icons. Each size
// is decoded when it is first drawn, not before.
QIcon application_icon();

inline constexpr int window_icon_largest_size = 64;

// The same icon for the windows of the program: it lists the sizes up to
// window_icon_largest_size only, because an X11 window system is handed every
// listed size, decoded, as soon as a window appears. Launchers and task
// switchers that want larger pictures take the installed theme icon named by
// the desktop file; larger pixmaps are still drawn when asked for.
QIcon window_icon();

} // namespace quorvex
