// The design name of every window and control, declared once. The designs,
// the handlers, the start-up and the tests all reach controls through these
// constants; a name's text appears nowhere else.
#pragma once

#include <string_view>

namespace quorvex::names {

using Name = std::string_view;

// Windows.
inline constexpr Name main_window = "主窗口";
// No control in the support window's design may take this name, since the check treats the
// window's own name as taken.
inline constexpr Name support_window = "支持窗口";
inline constexpr Name message_box = "消息框";

// The main window's tab control and its pages, in order.
inline constexpr Name tabs = "高级选择夹1";
// Page indices for page_of(tabs, …). They must follow the order of the tab control's four titles
// in the main design, because the check reports any index outside 0 to 3.
inline constexpr int file_size_page = 0;
inline constexpr int bitrate_page = 1;
inline constexpr int uncompressed_page = 2;
inline constexpr int help_page = 3;

// File size page.
inline constexpr Name notice = "通告";
// The caption label that the main design's caption link names for the video rate box, so screen
// readers announce the box by it.
inline constexpr Name video_rate_caption = "透明标签1";
inline constexpr Name video_rate = "编辑框1";
// The video rate's unit list has no caption label; its link gives a spoken name of its own
// instead.
inline constexpr Name video_rate_unit = "组合框1";
inline constexpr Name audio_rate_caption = "透明标签2";
inline constexpr Name audio_rate = "编辑框2";
inline constexpr Name audio_rate_unit = "组合框2";
inline constexpr Name size_time_caption = "透明标签3";
// Each running-time box is linked to the row's shared caption and to its own unit label.
inline constexpr Name size_hours = "编辑框3";
inline constexpr Name size_hours_label = "透明标签5";
inline constexpr Name size_minutes = "编辑框4";
inline constexpr Name size_minutes_label = "透明标签6";
inline constexpr Name size_seconds = "编辑框5";
inline constexpr Name size_seconds_label = "透明标签7";
// Click handlers must name buttons such as this one, or the check reports "is no button".
inline constexpr Name size_compute = "按钮1";
inline constexpr Name size_reset = "按钮2";
inline constexpr Name size_result = "透明标签4";

// Bitrate page.
inline constexpr Name bitrate_size_caption = "透明标签13";
inline constexpr Name bitrate_size = "编辑框9";
inline constexpr Name bitrate_size_unit = "组合框3";
inline constexpr Name bitrate_time_caption = "透明标签8";
inline constexpr Name bitrate_hours = "编辑框6";
inline constexpr Name bitrate_hours_label = "透明标签9";
inline constexpr Name bitrate_minutes = "编辑框7";
inline constexpr Name bitrate_minutes_label = "透明标签10";
inline constexpr Name bitrate_seconds = "编辑框8";
inline constexpr Name bitrate_seconds_label = "透明标签11";
inline constexpr Name bitrate_compute = "按钮4";
inline constexpr Name bitrate_reset = "按钮3";
inline constexpr Name bitrate_result = "透明标签12";

// Uncompressed page: the video group.
inline constexpr Name video_group = "分组框1";
inline constexpr Name frame_width_caption = "透明标签14";
inline constexpr Name frame_width = "编辑框10";
// On the uncompressed page, units are plain labels, and each becomes the unit part of its box's
// caption link.
inline constexpr Name frame_width_unit = "透明标签22";
inline constexpr Name frame_height_caption = "透明标签15";
inline constexpr Name frame_height = "编辑框11";
inline constexpr Name frame_height_unit = "透明标签23";
inline constexpr Name colour_depth_caption = "透明标签16";
inline constexpr Name colour_depth = "编辑框12";
inline constexpr Name colour_depth_unit = "透明标签24";
inline constexpr Name frame_rate_caption = "透明标签17";
inline constexpr Name frame_rate = "编辑框13";
inline constexpr Name frame_rate_unit = "透明标签25";

// Uncompressed page: the audio group.
inline constexpr Name audio_group = "分组框2";
inline constexpr Name sample_rate_caption = "透明标签21";
inline constexpr Name sample_rate = "编辑框15";
inline constexpr Name sample_rate_unit = "透明标签26";
inline constexpr Name sample_size_caption = "透明标签20";
inline constexpr Name sample_size = "编辑框16";
inline constexpr Name sample_size_unit = "透明标签27";
inline constexpr Name channels_caption = "透明标签19";
// A drop-down, not an edit box; as an entry control it may still carry a caption link.
inline constexpr Name channels = "组合框4";
inline constexpr Name duration_caption = "透明标签28";
inline constexpr Name duration = "编辑框14";
inline constexpr Name duration_unit = "透明标签29";

// Uncompressed page: below the groups.
inline constexpr Name uncompressed_compute = "按钮5";
inline constexpr Name uncompressed_reset = "按钮6";
// The result label of the uncompressed page, drawn in the Result19 look.
inline constexpr Name uncompressed_result = "透明标签18";

// Help page.
inline constexpr Name plain_formula = "透明标签30";
inline constexpr Name uncompressed_formulas = "透明标签31";
inline constexpr Name support_button = "按钮7";

// Support window.
inline constexpr Name support_picture = "图片框1";

} // namespace quorvex::names
