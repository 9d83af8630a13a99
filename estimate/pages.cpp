#include "estimate/pages.h"

#include <cfenv>
#include <cstdint>

#include "estimate/nearest_rounding.h"
#include "estimate/number_text.h"
#include "estimate/selections.h"

namespace estimate {
namespace {

using detail::NearestRounding;

// The units of the pages. Sizes count in binary multiples: 1024 KB in an MB,
// 1024 MB in a GB, and likewise Kbps in an Mbps.
constexpr double seconds_per_hour = 3600;
constexpr double seconds_per_minute = 60;
constexpr double binary_step = 1024; // Kbps per Mbps, MB per GB
constexpr double bits_per_byte = 8;
constexpr double bytes_per_mb = binary_step * binary_step;   // 1048576
constexpr double bits_per_mb = bits_per_byte * bytes_per_mb; // 8388608

// Hours, minutes and seconds summed in that order and made whole once.
std::int32_t running_time(const std::string& hours, const std::string& minutes,
                          const std::string& seconds) {
    return to_whole(text_to_number(hours) * seconds_per_hour +
                    text_to_number(minutes) * seconds_per_minute + text_to_number(seconds));
}

// A bitrate typed in Kpbs or Mbps (any selection but Kpbs), as whole Mbps.
std::int32_t rate_in_mbps(const std::string& text, int unit) {
    double rate = text_to_number(text);
    if (unit == kbps_item)
        rate = rate / binary_step;
    return to_whole(rate);
}

} // namespace

std::string file_size_line(const FileSizeInput& in) {
    const NearestRounding nearest;
    const std::int32_t video = rate_in_mbps(in.video_rate, in.video_unit);
    const std::int32_t audio = rate_in_mbps(in.audio_rate, in.audio_unit);
    const std::int32_t seconds = running_time(in.hours, in.minutes, in.seconds);

    const double sum = static_cast<double>(video) + static_cast<double>(audio);
    const std::int32_t size_mb = to_whole(sum * static_cast<double>(seconds) / bits_per_byte);

    return join_texts({"≈", number_to_text(round_to(size_mb, 0)), "MB     ≈",
                       number_to_text(round_to(static_cast<double>(size_mb) / binary_step, 2)),
                       "GB"});
}

std::string bitrate_line(const BitrateInput& in) {
    const NearestRounding nearest;
    double size = text_to_number(in.size);
    if (in.size_unit != mb_item)
        size = size * binary_step; // GB
    const std::int32_t size_mb = to_whole(size);
    const std::int32_t seconds = running_time(in.hours, in.minutes, in.seconds);

    // A running time of 0 gives an infinity or NaN here, which to_whole makes 0.
    const std::int32_t mbps =
        to_whole(static_cast<double>(size_mb) * bits_per_byte / static_cast<double>(seconds));

    return join_texts({"≈", number_to_text(round_to(static_cast<double>(mbps) * binary_step, 0)),
                       "Kbps     ≈", number_to_text(round_to(mbps, 2)), "Mbps"});
}

std::optional<std::string> uncompressed_line(const UncompressedInput& in) {
    if (is_empty_text(in.duration))
        return std::nullopt;

    const NearestRounding nearest;
    const double channels = in.channels_selection == mono_item ? 1 : 2; // else stereo

    const double width = text_to_number(in.width);
    const double height = text_to_number(in.height);
    const double depth = text_to_number(in.depth);
    const double frame_rate = text_to_number(in.frame_rate);
    const double duration = text_to_number(in.duration);

    const std::int32_t video_mb =
        to_whole(width * height * depth * frame_rate * duration / bits_per_mb);

    const double sample_size = text_to_number(in.sample_size);
    const double sample_rate = text_to_number(in.sample_rate);
    const std::int32_t bytes_per_second =
        to_whole(sample_size * sample_rate * channels / bits_per_byte);
    const std::int32_t audio_mb =
        to_whole(static_cast<double>(bytes_per_second) * duration / bytes_per_mb);

    const std::int32_t total_mb =
        to_whole(static_cast<double>(video_mb) + static_cast<double>(audio_mb));

    return join_texts({"≈", number_to_text(round_to(total_mb, 2)), "MB≈",
                       number_to_text(round_to(static_cast<double>(total_mb) / binary_step, 2)),
                       "GB"});
}

} // namespace estimate
