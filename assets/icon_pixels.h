// The window icon's sizes as ready pixels, prepared at build time from the
// committed PNGs (prepare_icon_pixels), so that showing a window decodes no
// image.
#pragma once

#include <cstdint>
#include <span>

namespace quorvex {

struct IconPixels {
    int side;
    // side * side premultiplied ARGB values (QImage::Format_ARGB32_Premultiplied),
    // rows from top to bottom.
    std::span<const std::uint32_t> argb;
};

// One entry for each of application_icon_sizes up to window_icon_largest_size,
// smallest first.
std::span<const IconPixels> prepared_icon_pixels();

} // namespace quorvex
