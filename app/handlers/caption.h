// The main window's caption, at start-up and when the update check finds a
// newer version.
#pragma once

#include <optional>
#include <string>

namespace quorvex {

// "Quorvex V1.01", or with a newer version "Quorvex V1.01（有新的版本1.02）",
// the versions written by number_to_text.
std::string program_caption(double version, std::optional<double> newer = std::nullopt);

} // namespace quorvex
