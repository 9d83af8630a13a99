/*
 * Starts and ends the program. run_program builds the Qt application, installs translations,
 * restores the default floating-point environment, and registers the end routine. It then loads
 * the main window, runs the event loop and finally runs the end routines. The main window's
 * handlers join the page and help click tables with the notice press table. The created handler
 * sets the version, caption, first page and unit selections, runs the update check, and focuses
 * the first box. The endpoint and bounds pass from run_program through load_main_window into that
 * handler.
 */
#include "app/startup.h"

#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "app/desktop/qt_translations.h"
#include "app/handlers/caption.h"
#include "app/handlers/notice.h"
#include "app/handlers/pages.h"
#include "app/handlers/support_window.h"
#include "app/handlers/update_state.h"
#include "app/ui/builder.h"
#include "assets/application_icon.h"
#include "estimate/selections.h"
#include "generated/version.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quorvex {

namespace {

// Routines run once each, in the order registered, when the program ends.
std::vector<void (*)()>& end_routines() {
    static std::vector<void (*)()> routines;
    return routines;
}

void at_end(void (*routine)()) {
    auto& routines = end_routines();
    // A routine registered twice is stored once, so it runs only once.
    if (std::find(routines.begin(), routines.end(), routine) == routines.end()) {
        routines.push_back(routine);
    }
}

void run_end_routines() {
    for (auto* routine : end_routines()) {
        routine();
    }
    // Clearing the list afterwards means a later call runs nothing.
    end_routines().clear();
}

// Empties the two texts check_for_update stored and asks their strings to give up their storage;
// it runs after the event loop has ended.
void release_update_texts() {
    UpdateState& values = update_state();
    values.notice_text.clear();
    values.notice_text.shrink_to_fit();
    values.update_address.clear();
    values.update_address.shrink_to_fit();
}

void on_main_window_created(Window w, const update::Endpoint& update_server,
                            const update::Bounds& bounds) {
    // The version must be set before check_for_update, which compares the server's version against
    // it.
    update_state().version = program_version;
    w.set_caption(program_caption(update_state().version));
    w.set_current_page(names::tabs, names::file_size_page);
    w.set_selection(names::video_rate_unit, estimate::kbps_item);
    w.set_selection(names::audio_rate_unit, estimate::kbps_item);
    w.set_selection(names::bitrate_size_unit, estimate::mb_item);
    w.set_selection(names::channels, estimate::stereo_item);
    check_for_update(w, update_server, bounds);
    // Digits typed at once go into the first box.
    if (QWidget* first = w.control(names::video_rate)) {
        first->setFocus();
    }
}

// Qt ends the process through a fatal message when it cannot reach a display;
// say so plainly and end with an error code instead of aborting.
void startup_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "quorvex: cannot start the window system: %s\n", text.constData());
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace

Handlers main_window_handlers(const update::Endpoint& update_server, const update::Bounds& bounds) {
    Handlers handlers;
    // The endpoint and bounds are captured by value, so the lambda does not depend on the caller's
    // objects after this call returns.
    handlers.created = [update_server, bounds](Window w) {
        on_main_window_created(w, update_server, bounds);
    };
    // Click tables are appended in order: the page buttons first, then the help button.
    for (const ClickBindings* table : {&page_clicks(), &help_page_clicks()}) {
        handlers.clicked.insert(handlers.clicked.end(), table->begin(), table->end());
    }
    handlers.pressed = notice_presses();
    return handlers;
}

Window load_main_window(const update::Endpoint& update_server, const update::Bounds& bounds) {
    return load_window(main_window_design(), main_window_handlers(update_server, bounds));
}

int run_program(int argc, char** argv, const update::Endpoint& update_server,
                const update::Bounds& bounds) {
    // 1. Window services.
    const QtMessageHandler previous = qInstallMessageHandler(startup_message_handler);
    // The startup message handler is installed only while QApplication is built, where a missing
    // display makes Qt report a fatal message; the previous handler is restored right after.
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    QApplication::setWindowIcon(window_icon());
    install_qt_translations();

    // 2. Round to nearest, every floating-point exception masked.
    std::fesetenv(FE_DFL_ENV);

    // 3. The end routine.
    at_end(release_update_texts);

    // 4. The main window.
    if (!load_main_window(update_server, bounds).exists()) {
        QMessageBox::critical(nullptr, QStringLiteral("Quorvex"),
                              QStringLiteral("主窗口无法创建。"));
        return 1;
    }

    // 5. Until no window remains, then 6. the end.
    run_event_loop();
    // Runs only after the event loop has returned, once no window remains.
    run_end_routines();
    return 0;
}

} // namespace quorvex
