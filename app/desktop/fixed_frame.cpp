#include "app/desktop/fixed_frame.h"

namespace quorvex {

Qt::WindowFlags fixed_frame_flags() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint;
#ifdef Q_OS_WIN
    // Qt's windows plugin gives every other framed top-level window a sizing
    // border (WS_THICKFRAME) and holds a fixed size only through
    // WM_GETMINMAXINFO: the system menu still offers Size, and Wine tells the
    // X window manager that the window may be resized and maximized. With
    // this hint it gets the dialog frame (WS_DLGFRAME), the system's own
    // frame for a window of fixed size, and Size is greyed.
    flags |= Qt::MSWindowsFixedSizeDialogHint;
#endif
    return flags;
}

} // namespace quorvex
