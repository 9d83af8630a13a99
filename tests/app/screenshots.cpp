// Renders each page of the main window, with realistic inputs computed, and
// the support window to PNG files; with "dark", the pages on a dark palette
// as dark-*.png. Usage: app_screenshots OUTPUT_DIR [dark]
#include "app/design/names.h"
#include "app/design/window_designs.h"
#include "app/ui/builder.h"
#include "tests/app/gui_helpers.h"
#include "tests/app/rendered_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

using namespace quorvex;

namespace {

// Sets each named control's text in the order given.
void fill(const Window& w, std::initializer_list<std::pair<std::string_view, const char*>> texts) {
    for (const auto& [name, text] : texts) {
        w.set_text(name, text);
    }
}

void press(const Window& w, std::string_view button) {
    qobject_cast<QAbstractButton*>(w.control(button))->click();
}

// Pending events are processed first so the computed results and page switch are drawn before the
// grab. On a failed write the path goes to stderr and false is returned.
bool save(QWidget* window, const QDir& dir, const QString& name) {
    QApplication::processEvents();
    const QString path = dir.filePath(name);
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Restores the default floating-point environment, matching the conditions the test entry
    // point sets.
    std::fesetenv(FE_DFL_ENV);
    // Dark mode needs exactly two arguments with the second being "dark"; "OUTPUT_DIR x" or any
    // other count gets the usage message and exit code 2.
    const bool dark = argc == 3 && std::strcmp(argv[2], "dark") == 0;
    if (argc != 2 && !dark) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [dark]\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString prefix = dark ? QStringLiteral("dark-") : QString();
    if (dark) {
        // Applied application-wide before the main window opens, so every page is rendered on the
        // dark palette.
        QApplication::setPalette(test::dark_palette());
    }
    // Creates any missing parent directories; the result is not checked, and a failed write is
    // reported later by save.
    QDir().mkpath(dir.path());

    Window w = test::open_main_window();
    // Combined with &= so one failed image does not stop the remaining pages from being rendered.
    bool ok = true;

    // Example input: 2000 video plus 128 audio for one hour.
    fill(w, {{names::video_rate, "2000"}, {names::audio_rate, "128"}, {names::size_hours, "1"}});
    press(w, names::size_compute);
    ok &= save(w.widget(), dir, prefix + QStringLiteral("file-size.png"));

    w.set_current_page(names::tabs, names::bitrate_page);
    fill(w, {{names::bitrate_size, "700"},
             {names::bitrate_hours, "1"},
             {names::bitrate_minutes, "30"}});
    press(w, names::bitrate_compute);
    ok &= save(w.widget(), dir, prefix + QStringLiteral("bitrate.png"));

    w.set_current_page(names::tabs, names::uncompressed_page);
    fill(w, {{names::frame_width, "1920"},
             {names::frame_height, "1080"},
             {names::colour_depth, "24"},
             {names::frame_rate, "25"},
             {names::sample_rate, "48000"},
             {names::sample_size, "16"},
             {names::duration, "60"}});
    press(w, names::uncompressed_compute);
    ok &= save(w.widget(), dir, prefix + QStringLiteral("uncompressed.png"));

    w.set_current_page(names::tabs, names::help_page);
    ok &= save(w.widget(), dir, prefix + QStringLiteral("help.png"));

    // Only the light run renders the support window, and its file name carries no prefix.
    if (!dark) {
        QWidget* support = build_window(support_window_design());
        support->show();
        ok &= save(support, dir, QStringLiteral("support.png"));
        support->close();
    }
    w.widget()->close();
    // Exit code 0 only if every image was written, otherwise 1.
    return ok ? 0 : 1;
}
