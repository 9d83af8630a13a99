// The update table's texts arrive in GB2312.
#pragma once

#include <string>
#include <string_view>

namespace update {

// Decodes GB2312 (read as GB18030, its superset) into UTF-8. Every invalid
// byte and a sequence cut off by the end of the text become U+FFFD.
std::string gb2312_to_utf8(std::string_view bytes);

} // namespace update
