#pragma once

#include <span>
#include <string_view>

namespace quorvex {

// The JPEG datastream of the picture shown by the support window, built into
// the program: 650 x 400, baseline, three components.
std::span<const unsigned char> support_picture_jpeg();

// What the picture shows, for those who cannot see it (make-support-picture
// draws it).
inline constexpr std::string_view support_picture_description =
    "致谢卡片：胶片图案下写着“Quorvex”“感谢您的支持！”和“Thank you for supporting Quorvex”";

} // namespace quorvex
