#include "update/gb2312.h"

#include <cerrno>
#include <iconv.h>

namespace update {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

} // namespace

std::string gb2312_to_utf8(std::string_view bytes) {
    // Most runs read no note at all: opening a converter loads the system's
    // GB18030 tables, for nothing.
    if (bytes.empty()) {
        return {};
    }
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter on this system: keep ASCII, mark everything else.
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out.push_back(c);
            else
                out.append(replacement);
        }
        return out;
    }

    // Two GB18030 bytes give at most three UTF-8 bytes, four give four, and
    // a replaced byte gives three.
    out.resize(bytes.size() * 3 + 4);
    char* in = const_cast<char*>(bytes.data()); // iconv does not write to it
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    while (in_left > 0) {
        char* to = out.data() + used;
        std::size_t to_left = out.size() - used;
        const std::size_t converted = iconv(cd, &in, &in_left, &to, &to_left);
        const int error = errno;
        used = out.size() - to_left;
        if (converted != static_cast<std::size_t>(-1))
            break;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (out.size() - used < replacement.size())
            out.resize(out.size() * 2);
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        if (error != EILSEQ)
            break; // EINVAL: the text ends inside a sequence
        ++in;
        --in_left;
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

} // namespace update
