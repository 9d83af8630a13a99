/*
 * Describes the program's two windows as tables of controls, and each design is built once in a
 * function-local static and handed out by reference. The main design lists its controls in
 * creation order: the tab control first, and each group box before the controls inside it. This
 * order is what the check needs for containers. Fixed lists and generated running-time rows are
 * spliced together by joined, and so are the caption links that name each entry control. Container
 * values and running-time name sets are shared between the rows and their links, so the names
 * match on both sides.
 */
#include "app/design/window_designs.h"

#include "app/design/names.h"
#include "assets/support_picture.h"

#include <initializer_list>
#include <vector>

namespace quorvex {

namespace {
// Shared containers for the four tab pages and the two group boxes. They hold views of the
// constexpr names, whose string literals last for the whole program.
const Container size_page = page_of(names::tabs, names::file_size_page);
const Container bitrate_page = page_of(names::tabs, names::bitrate_page);
const Container uncompressed_page = page_of(names::tabs, names::uncompressed_page);
const Container help_page = page_of(names::tabs, names::help_page);
const Container video_group = inside(names::video_group);
const Container audio_group = inside(names::audio_group);

// Lines break with CRLF and an empty line after the heading. The text is shown by a Help-look
// label, which wraps at word boundaries.
constexpr std::string_view plain_formula_text = "普通视频：\r\n"
                                                "\r\n"
                                                "视频文件体积：(音频码率+视频码率) x 时长 / 8";

constexpr std::string_view uncompressed_formulas_text =
    "未压缩视频：\r\n"
    "\r\n"
    "文件大小 = 视频大小 + 音频大小\r\n"
    "\r\n"
    "视频大小 = 画面尺寸 * 彩色位数（bit）* 帧数 * 时长\r\n"
    "\r\n"
    "音频大小 = 采样频率（Hz）* 采样位数（bit）* 声道数 * 时长\r\n";

// The running time's row, the same on the file size and the bitrate pages:
// its caption, then hours, minutes and seconds, each box with its unit label.
struct RunningTimeNames {
    // The seven names of one running-time row, in the order the row lays them out from left to
    // right.
    std::string_view caption, hours, hours_label, minutes, minutes_label, seconds, seconds_label;
};

// Both rows use the same layout, and only their names and page differ.
const RunningTimeNames size_time{
    names::size_time_caption,  names::size_hours,   names::size_hours_label,  names::size_minutes,
    names::size_minutes_label, names::size_seconds, names::size_seconds_label};
const RunningTimeNames bitrate_time{names::bitrate_time_caption,  names::bitrate_hours,
                                    names::bitrate_hours_label,   names::bitrate_minutes,
                                    names::bitrate_minutes_label, names::bitrate_seconds,
                                    names::bitrate_seconds_label};

// The same coordinates on both pages, at y 125, level with each page's reset button. The boxes sit
// at x 104, 168 and 216; for example, the minutes label spans 202 + 14 and ends where the seconds
// box starts.
std::vector<ControlDesign> running_time_row(const Container& page, const RunningTimeNames& n) {
    return {
        label(n.caption, page, {64, 125, 32, 24}, "时长："),
        edit_box(n.hours, page, {104, 125, 32, 24}),
        label(n.hours_label, page, {138, 125, 32, 24}, "小时"),
        edit_box(n.minutes, page, {168, 125, 32, 24}),
        label(n.minutes_label, page, {202, 125, 14, 24}, "分"),
        edit_box(n.seconds, page, {216, 125, 32, 24}),
        label(n.seconds_label, page, {252, 125, 12, 24}, "秒"),
    };
}

// Each box is named by the row's caption and its own unit: "时长 小时".
std::vector<CaptionLink> running_time_captions(const RunningTimeNames& n) {
    // The order of these links follows the row's boxes, so mistakes about them come out in hours,
    // minutes, seconds order.
    return {
        {n.hours, n.caption, n.hours_label},
        {n.minutes, n.caption, n.minutes_label},
        {n.seconds, n.caption, n.seconds_label},
    };
}

// Concatenates the parts in the order given, so creation order is kept across fixed lists and
// generated rows. Each element is copied, because initializer_list elements are const.
template <class T> std::vector<T> joined(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> all;
    for (const std::vector<T>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
} // namespace

// A 376 by 280 client area, filled entirely by the tab control, which is declared first so every
// page container already exists for the controls after it.
const WindowDesign& main_window_design() {
    // Built on the first call and kept until the program ends; C++ initialises a function-local
    // static once, even with concurrent first calls. Unit drop-downs start at item 0. The channels
    // list starts at item 1 and is editable, and the sample rate box takes decimals.
    static const WindowDesign design{
        names::main_window,
        "Quorvex",
        376,
        280,
        joined<ControlDesign>(
            {{
                 tab_control(names::tabs, client_area(), {0, 0, 376, 280},
                             {"计算大小", "计算码率", "未压缩大小", "帮助"}),

                 // 计算大小
                 label(names::notice, size_page, {0, 24, 376, 16}, "", Look::Notice),
                 label(names::video_rate_caption, size_page, {40, 61, 56, 24}, "视频码率："),
                 edit_box(names::video_rate, size_page, {104, 61, 72, 24}),
                 // "Kpbs", not "Kbps": the item's text as the program has always shown
                 // it, kept on purpose (the result lines say "Kbps"). The audio list
                 // below has the same items, with the same selection constants.
                 drop_down(names::video_rate_unit, size_page, {186, 63, 64, 20}, {"Kpbs", "Mbps"},
                           0),
                 label(names::audio_rate_caption, size_page, {40, 93, 56, 24}, "音频码率："),
                 edit_box(names::audio_rate, size_page, {104, 93, 72, 24}),
                 drop_down(names::audio_rate_unit, size_page, {186, 95, 64, 20}, {"Kpbs", "Mbps"},
                           0),
             },
             running_time_row(size_page, size_time),
             {
                 button(names::size_compute, size_page, {272, 70, 80, 39}, "计算"),
                 button(names::size_reset, size_page, {272, 125, 80, 24}, "重置"),
                 label(names::size_result, size_page, {40, 190, 296, 40}, "视频大小估算",
                       Look::Result21),

                 // 计算码率
                 label(names::bitrate_size_caption, bitrate_page, {42, 77, 56, 24}, "文件大小："),
                 edit_box(names::bitrate_size, bitrate_page, {106, 77, 72, 24}),
                 drop_down(names::bitrate_size_unit, bitrate_page, {188, 79, 64, 20}, {"MB", "GB"},
                           0),
             },
             running_time_row(bitrate_page, bitrate_time),
             {
                 button(names::bitrate_compute, bitrate_page, {272, 70, 80, 39}, "计算"),
                 button(names::bitrate_reset, bitrate_page, {272, 125, 80, 24}, "重置"),
                 label(names::bitrate_result, bitrate_page, {40, 190, 296, 40}, "视频码率估算",
                       Look::Result21),

                 // 未压缩大小
                 group_box(names::video_group, uncompressed_page, {24, 40, 328, 80}, "视频"),
                 label(names::frame_width_caption, video_group, {16, 16, 48, 24}, "帧宽度："),
                 edit_box(names::frame_width, video_group, {70, 18, 58, 24}),
                 label(names::frame_width_unit, video_group, {132, 18, 24, 24}, "像素"),
                 label(names::frame_height_caption, video_group, {16, 48, 40, 24}, "帧高度："),
                 edit_box(names::frame_height, video_group, {70, 48, 58, 24}),
                 label(names::frame_height_unit, video_group, {131, 48, 24, 24}, "像素"),
                 label(names::colour_depth_caption, video_group, {168, 16, 56, 24}, "色彩位数："),
                 edit_box(names::colour_depth, video_group, {232, 16, 58, 24}),
                 label(names::colour_depth_unit, video_group, {293, 16, 24, 24}, "bit"),
                 label(names::frame_rate_caption, video_group, {168, 48, 56, 24}, "每秒帧数："),
                 edit_box(names::frame_rate, video_group, {232, 46, 58, 24}),
                 label(names::frame_rate_unit, video_group, {293, 47, 30, 24}, "帧/秒"),

                 group_box(names::audio_group, uncompressed_page, {24, 128, 328, 80}, "音频"),
                 label(names::sample_rate_caption, audio_group, {16, 16, 56, 24}, "采样频率："),
                 edit_box(names::sample_rate, audio_group, {78, 18, 50, 24}, Entry::Decimal),
                 label(names::sample_rate_unit, audio_group, {133, 19, 24, 24}, "Hz"),
                 label(names::sample_size_caption, audio_group, {16, 48, 56, 24}, "采样位数："),
                 edit_box(names::sample_size, audio_group, {78, 48, 50, 24}),
                 label(names::sample_size_unit, audio_group, {132, 48, 24, 24}, "bit"),
                 label(names::channels_caption, audio_group, {176, 16, 48, 24}, "声道数："),
                 drop_down(names::channels, audio_group, {232, 19, 80, 20}, {"单声道", "立体声"}, 1,
                           true),
                 label(names::duration_caption, audio_group, {176, 48, 47, 24}, "* 时长：",
                       Look::RedCaption),
                 edit_box(names::duration, audio_group, {232, 48, 56, 24}),
                 label(names::duration_unit, audio_group, {296, 48, 16, 24}, "秒"),

                 button(names::uncompressed_compute, uncompressed_page, {264, 212, 88, 32}, "计算"),
                 button(names::uncompressed_reset, uncompressed_page, {264, 248, 88, 24}, "重置"),
                 label(names::uncompressed_result, uncompressed_page, {0, 224, 264, 40},
                       "视频大小估算", Look::Result19),

                 // 帮助
                 label(names::plain_formula, help_page, {17, 48, 320, 40}, plain_formula_text,
                       Look::Help),
                 label(names::uncompressed_formulas, help_page, {16, 111, 360, 96},
                       uncompressed_formulas_text, Look::Help),
                 button(names::support_button, help_page, {112, 224, 128, 40}, "支持作者"),
             }}),
        joined<CaptionLink>(
            {{
                 {names::video_rate, names::video_rate_caption},
                 {.control = names::video_rate_unit, .spoken_name = "视频码率单位"},
                 {names::audio_rate, names::audio_rate_caption},
                 {.control = names::audio_rate_unit, .spoken_name = "音频码率单位"},
             },
             running_time_captions(size_time),
             {
                 {names::bitrate_size, names::bitrate_size_caption},
                 {.control = names::bitrate_size_unit, .spoken_name = "文件大小单位"},
             },
             running_time_captions(bitrate_time),
             {
                 {names::frame_width, names::frame_width_caption},
                 {names::frame_height, names::frame_height_caption},
                 {names::colour_depth, names::colour_depth_caption},
                 {names::frame_rate, names::frame_rate_caption},
                 {names::sample_rate, names::sample_rate_caption},
                 {names::sample_size, names::sample_size_caption},
                 {names::channels, names::channels_caption},
                 {names::duration, names::duration_caption},
             }})};
    // The reference stays valid for the life of the program, so callers may keep it.
    return design;
}

// The support window has an empty caption, so its last field, the spoken name, is what screen
// readers call it.
const WindowDesign& support_window_design() {
    // A single picture box fills the 650 by 400 client area. It takes its JPEG and screen-reader
    // description from the assets header, and the window has no caption links.
    static const WindowDesign design{
        names::support_window,
        "",
        650,
        400,
        {
            picture_box(names::support_picture, client_area(), {0, 0, 650, 400},
                        support_picture_jpeg, support_picture_description),
        },
        {},
        "支持作者"};
    return design;
}

} // namespace quorvex
