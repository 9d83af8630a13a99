// The whole program from its entry point: it starts, shows the main window,
// and when the window is closed with Esc it ends with exit code 0. Start-up
// leaves libjpeg unloaded: only the support window needs it.
#include "app/design/names.h"
#include "app/startup.h"
#include "picture/jpeg_library.h"
#include "update/update_check.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>

#include <dlfcn.h>

namespace {

void close_main_window_with_escape() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == quorvex::to_qstring(quorvex::names::main_window) &&
                top->isVisible()) {
                poll->stop();
                void* jpeg = dlopen(quorvex::jpeg_soname, RTLD_LAZY | RTLD_NOLOAD);
                std::printf("shown: %s, libjpeg %s\n", qPrintable(top->windowTitle()),
                            jpeg != nullptr ? "loaded" : "not loaded");
                if (jpeg != nullptr) {
                    dlclose(jpeg);
                }
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(top->focusWidget() ? top->focusWidget() : top, &escape);
            }
        }
    });
    poll->start(10);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(close_main_window_with_escape)

int main(int argc, char** argv) {
    const int code =
        quorvex::run_program(argc, argv, update::fixed_endpoint(), update::program_bounds());
    std::printf("exit code %d\n", code);
    return code;
}
