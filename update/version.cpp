#include "update/version.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <system_error>

namespace update {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// strtod in the "C" locale, for the rare decimal text std::from_chars reports
// out of range: it gives ±HUGE_VAL for overflow and the nearest value for
// underflow, as the C library's reading of a number does.
double read_out_of_range(const char* first, const char* last) {
    const std::string text(first, last);
#ifdef _WIN32
    static localeinfo_struct* const c_locale = _create_locale(LC_ALL, "C");
    if (c_locale == nullptr)
        return 0.0;
    return _strtod_l(text.c_str(), nullptr, c_locale);
#else
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr))
        return 0.0;
    return strtod_l(text.c_str(), nullptr, c_locale);
#endif
}

} // namespace

bool is_newer(double program_version, double latest_version) {
    // A version too large for a double (its text reads as infinity) names no
    // version at all.
    return std::isfinite(latest_version) && program_version - latest_version < -0.0000001;
}

double read_version(const char* text) {
    if (text == nullptr)
        return 0.0;
    const char* p = text;
    while (is_space(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Only a digit, or a point followed by a digit, starts a number: this
    // keeps out "inf", "nan" and a second sign, which from_chars would take.
    if (!(is_digit(*p) || (*p == '.' && is_digit(p[1]))))
        return 0.0;
    const char* last = p + std::strlen(p);
    double value = 0.0;
    const auto [end, error] = std::from_chars(p, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = read_out_of_range(p, end);
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

} // namespace update
