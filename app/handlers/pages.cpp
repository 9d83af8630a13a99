/*
 * Click handlers of the three estimating pages. Each compute handler gathers the page's edit-box
 * texts and drop-down selections into an estimate input struct, passes it to the estimate library,
 * and writes the returned line into the page's result label. Each reset handler writes empty text
 * into a fixed list of controls. Controls are found by the names in app/design/names.h, so those
 * names must match the controls the window design creates. page_clicks ties each button name to
 * its handler.
 */
#include "app/handlers/pages.h"

#include "app/design/names.h"

#include "estimate/number_text.h"
#include "estimate/pages.h"

#include <initializer_list>

namespace quorvex {

namespace {
// Writes an empty text into each named control, in list order; controls not in the list keep their
// text.
void empty_texts(Window window, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        window.set_text(name, {});
    }
}
} // namespace

void compute_file_size(Window w) {
    // Only raw texts and selection indexes are read here; any parsing or checking of them happens
    // inside estimate::file_size_line.
    const estimate::FileSizeInput input{
        .video_rate = w.text(names::video_rate),
        .audio_rate = w.text(names::audio_rate),
        .hours = w.text(names::size_hours),
        .minutes = w.text(names::size_minutes),
        .seconds = w.text(names::size_seconds),
        .video_unit = w.selection(names::video_rate_unit),
        .audio_unit = w.selection(names::audio_rate_unit),
    };
    // The result label is overwritten on every press with whatever line the library returns.
    w.set_text(names::size_result, estimate::file_size_line(input));
}

void reset_file_size_page(Window w) {
    empty_texts(w, {names::video_rate, names::audio_rate, names::size_hours, names::size_minutes,
                    names::size_seconds, names::size_result});
}

void compute_bitrate(Window w) {
    const estimate::BitrateInput input{
        .size = w.text(names::bitrate_size),
        .hours = w.text(names::bitrate_hours),
        .minutes = w.text(names::bitrate_minutes),
        .seconds = w.text(names::bitrate_seconds),
        .size_unit = w.selection(names::bitrate_size_unit),
    };
    w.set_text(names::bitrate_result, estimate::bitrate_line(input));
}

void reset_bitrate_page(Window w) {
    empty_texts(w, {names::bitrate_hours, names::bitrate_minutes, names::bitrate_seconds,
                    names::bitrate_size});
}

void compute_uncompressed_size(Window w) {
    // The running time is read first: without it nothing else is read.
    std::string duration = w.text(names::duration);
    // When estimate::is_empty_text judges the running time empty, a message box asks for it and
    // the handler returns without touching the result label.
    if (estimate::is_empty_text(duration)) {
        message_box("请填入视频/音频时长");
        return;
    }
    // The running time was already read once above, so it is moved in rather than read from the
    // box again.
    const estimate::UncompressedInput input{
        .width = w.text(names::frame_width),
        .height = w.text(names::frame_height),
        .depth = w.text(names::colour_depth),
        .frame_rate = w.text(names::frame_rate),
        .sample_rate = w.text(names::sample_rate),
        .sample_size = w.text(names::sample_size),
        .duration = std::move(duration),
        .channels_selection = w.selection(names::channels),
    };
    // uncompressed_line returns an optional; when it holds no line, the result label keeps its
    // previous text.
    if (const auto line = estimate::uncompressed_line(input)) {
        w.set_text(names::uncompressed_result, *line);
    }
}

void reset_uncompressed_page(Window w) {
    empty_texts(w, {names::frame_width, names::frame_height, names::colour_depth, names::frame_rate,
                    names::duration, names::sample_rate, names::sample_size});
}

// The table is built on the first call and lives until the program exits, so the returned
// reference stays valid.
const ClickBindings& page_clicks() {
    static const ClickBindings table{
        {names::size_compute, compute_file_size},
        {names::size_reset, reset_file_size_page},
        {names::bitrate_compute, compute_bitrate},
        {names::bitrate_reset, reset_bitrate_page},
        {names::uncompressed_compute, compute_uncompressed_size},
        {names::uncompressed_reset, reset_uncompressed_page},
    };
    return table;
}

} // namespace quorvex
