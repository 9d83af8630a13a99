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

// The UTF-8 text as one line of at most max_characters characters: line
// breaks and other control characters become blanks, and a longer text is
// cut and ends with "…".
std::string one_line(std::string_view text, std::size_t max_characters);

// Asks the update server once; shows the notice and names the newer version
// in the caption if there is one, and hides the notice otherwise. The notice
// shows the note as one line; its tooltip adds the address a press opens.
void check_for_update(Window main_window, const update::Endpoint& server);

// Press on the notice: opens the update address with the system's handler,
// if it is an absolute http or https address with a host once blanks around
// it are dropped; characters an address may not hold as they are (blanks
// inside, {, }, |) are percent-encoded.
void open_update_address(Window main_window, MousePress press);

// The notice and its press handler.
const PressBindings& notice_presses();

} // namespace quorvex
