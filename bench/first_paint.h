// Ends a Qt Widgets program at its first paint: installed as an event filter
// on the application object, it waits for the first paint event of a widget
// and, once the whole frame is drawn and flushed, reports "painted" and ends
// the process (report_painted.h). The hooks that put it into an unchanged
// program: first_paint_hook.cpp (Linux, LD_PRELOAD) and first_paint_plugin.cpp
// (Windows, a Qt plugin).
#pragma once

#include "bench/report_painted.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace bench {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // Queued: runs once the whole frame is painted and flushed.
            QMetaObject::invokeMethod(
                this, [] { report_painted(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace bench
