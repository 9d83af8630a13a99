// The update notice on the first page.
#pragma once

#include "app/ui/bindings.h"

#include "update/update_check.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// The most characters of the note, and of the address in the tooltip, that
// are shown; the rest is cut and marked with an ellipsis.
inline constexpr std::size_t notice_characters = 200;

// The longest update address that is opened, in bytes, as read and as
// encoded for the browser: a longer one opens nothing and is not shown.
inline constexpr std::size_t max_address_bytes = 2048;

// The UTF-8 text without its bidirectional formatting characters (U+202A to
// U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C).
std::string without_bidi_controls(std::string_view text);

// The UTF-8 text as one line of at most max_characters characters: line
// breaks and other control characters become blanks, bidirectional
// formatting characters are dropped, and a longer text is cut and ends with
// "…".
std::string one_line(std::string_view text, std::size_t max_characters);

// Asks the update server once, within `bounds`; shows the notice and names the
// newer version in the caption if there is one, and hides the notice
// otherwise. The notice shows the note as one line; its tooltip adds, as a
// left-to-right paragraph of its own, the address a press opens (its scheme
// and host always whole).
void check_for_update(Window main_window, const update::Endpoint& server,
                      const update::Bounds& bounds);

// Press on the notice: opens the update address with the system's handler,
// if it is an absolute http or https address with a host and without a user
// name or password, at most max_address_bytes long, once bidirectional
// formatting characters and blanks around it are dropped; characters an
// address may not hold as they are (blanks inside, {, }, |) are
// percent-encoded.
void open_update_address(Window main_window, MousePress press);

// The notice and its press handler.
const PressBindings& notice_presses();

} // namespace quorvex
