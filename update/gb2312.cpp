// GB18030 decoding by a table made at build time from the build host's own
// converter (update/gb18030_table_generator.cpp), the same on every system:
// Windows (and Wine) may lack the GB18030 code page, and the system's
// converter is never loaded at run time. tests/update/text_test.cpp holds it
// to iconv's results, replacements included.
#include "update/gb2312.h"

#include "generated/gb18030_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace update {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

enum class Outcome { character, invalid, cut_off };

struct Decoded {
    Outcome outcome = Outcome::invalid;
    std::size_t size = 0;
    std::uint32_t code_point = 0;
};

bool in(unsigned char byte, unsigned first, unsigned last) {
    return byte >= first && byte <= last;
}

std::uint32_t four_byte(std::uint32_t index) {
    const auto* run = std::upper_bound(
        std::begin(gb18030::four_byte), std::end(gb18030::four_byte), index,
        [](std::uint32_t value, const gb18030::Run& r) { return value < r.first_index; });
    if (run == std::begin(gb18030::four_byte))
        return 0;
    --run;
    return index - run->first_index < run->count
               ? run->first_code_point + (index - run->first_index)
               : 0;
}

// The character at the start of `text`, read as the converter reads it: a
// sequence whose first bytes promise more than the text holds is cut off,
// whatever those bytes are.
Decoded decode(std::string_view text) {
    const auto b1 = static_cast<unsigned char>(text[0]);
    if (b1 < 0x80)
        return {Outcome::character, 1, b1};
    if (!in(b1, 0x81, 0xFE))
        return {};
    if (text.size() < 2)
        return {Outcome::cut_off};
    const auto b2 = static_cast<unsigned char>(text[1]);
    if (in(b2, 0x30, 0x39)) {
        if (text.size() < 4)
            return {Outcome::cut_off};
        const auto b3 = static_cast<unsigned char>(text[2]);
        const auto b4 = static_cast<unsigned char>(text[3]);
        if (!in(b3, 0x81, 0xFE) || !in(b4, 0x30, 0x39))
            return {};
        const std::uint32_t index =
            (((b1 - 0x81U) * 10 + (b2 - 0x30U)) * 126 + (b3 - 0x81U)) * 10 + (b4 - 0x30U);
        const std::uint32_t code_point = four_byte(index);
        return code_point == 0 ? Decoded{} : Decoded{Outcome::character, 4, code_point};
    }
    if (!in(b2, 0x40, 0xFE))
        return {};
    const std::uint32_t code_point = gb18030::two_byte[(b1 - 0x81U) * 191 + (b2 - 0x40U)];
    return code_point == 0 ? Decoded{} : Decoded{Outcome::character, 2, code_point};
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
        out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (c >> 18U)));
        out.push_back(static_cast<char>(0x80U | ((c >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
    }
}

} // namespace

std::string gb2312_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    while (!bytes.empty()) {
        const Decoded next = decode(bytes);
        if (next.outcome == Outcome::character) {
            append_utf8(out, next.code_point);
            bytes.remove_prefix(next.size);
            continue;
        }
        out.append(replacement);
        if (next.outcome == Outcome::cut_off)
            break; // the rest is the start of a sequence the text does not finish
        bytes.remove_prefix(1);
    }
    return out;
}

} // namespace update
