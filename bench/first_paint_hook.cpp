// Preloaded into a Qt Widgets program (LD_PRELOAD) to end it at its first
// paint: once the first frame of the first window to paint is drawn and
// flushed, it writes "painted" on standard output and ends the process on the
// spot, so what is measured is start-up up to the first frame and nothing
// after it. The program itself is the one that gets installed, unchanged.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <unistd.h>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // Queued: runs once the whole frame is painted and flushed.
            QMetaObject::invokeMethod(
                this,
                [] {
                    static const char line[] = "painted\n";
                    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, line, sizeof line - 1);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Runs inside the application object's constructor, before main() goes on.
void install_first_paint_filter() {
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_first_paint_filter)
