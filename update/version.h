// Version numbers as the update table writes them, and their comparison.
#pragma once

namespace update {

// True if latest_version names a newer version than program_version: the
// difference must exceed 0.0000001, so the nearest doubles to equal decimal
// texts never count as newer. NaN on either side, and a latest version that
// is not finite (a text such as "1e309"), give false.
bool is_newer(double program_version, double latest_version);

// Reads the decimal number a version text begins with: leading white space
// skipped, an optional sign, digits with "." as the decimal point whatever
// the locale, an optional exponent; reading stops at the first character
// that cannot continue the number. nullptr, or a text that does not begin
// with a number ("beta", "inf", "nan", full-width digits), gives 0.0.
double read_version(const char* text);

} // namespace update
