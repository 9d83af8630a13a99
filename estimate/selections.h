// What the lists' selection indexes in pages.h mean: the order of each list's
// items in the program's designs (a test holds the designs to it).
#pragma once

namespace estimate {

// FileSizeInput::video_unit and audio_unit: the bitrate unit lists.
inline constexpr int kbps_item = 0;
inline constexpr int mbps_item = 1;

// BitrateInput::size_unit: the file size unit list.
inline constexpr int mb_item = 0;
inline constexpr int gb_item = 1;

// UncompressedInput::channels_selection: the channels list; any other index
// (none selected, or a typed text that is no item) counts as stereo.
inline constexpr int mono_item = 0;
inline constexpr int stereo_item = 1;

} // namespace estimate
