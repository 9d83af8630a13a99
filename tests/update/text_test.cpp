// The update check's readings of the server's texts: version numbers and
// their comparison, GB2312 decoding.
#include "update/gb2312.h"
#include "update/version.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

using namespace std::string_literals;

// 有新版本 in GB2312.
const std::string kNewVersionGb = "\xD3\xD0\xD0\xC2\xB0\xE6\xB1\xBE";

// ---------------------------------------------------------------- read_version

struct VersionText {
    const char* text;
    double expected;
};

class ReadVersion : public ::testing::TestWithParam<VersionText> {};

TEST_P(ReadVersion, ReadsTheLeadingDecimalNumber) {
    const VersionText& c = GetParam();
    const double got = update::read_version(c.text);
    if (std::isinf(c.expected)) {
        EXPECT_EQ(got, c.expected);
    } else {
        EXPECT_DOUBLE_EQ(got, c.expected);
        EXPECT_FALSE(std::isnan(got));
    }
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadVersion,
    ::testing::Values(
        VersionText{"1.02", 1.02}, VersionText{" 1.2beta", 1.2}, VersionText{"beta", 0.0},
        VersionText{"", 0.0}, VersionText{"\t\n\v\f\r 7", 7.0}, VersionText{"+1.5", 1.5},
        VersionText{"-2", -2.0}, VersionText{".5", 0.5}, VersionText{"5.", 5.0},
        VersionText{"0001.0100", 1.01}, VersionText{"1e2", 100.0}, VersionText{"1e", 1.0},
        VersionText{"1.5.3", 1.5}, VersionText{"1,5", 1.0}, VersionText{".", 0.0},
        VersionText{"-", 0.0}, VersionText{"--1", 0.0}, VersionText{"+-1", 0.0},
        VersionText{"- 1", 0.0}, VersionText{"inf", 0.0}, VersionText{"-infinity", 0.0},
        VersionText{"nan", 0.0}, VersionText{"0x1A", 0.0},
        // A full-width digit is no digit: GB2312 "１" (A3 B1), UTF-8 "１".
        VersionText{"\xA3\xB1", 0.0}, VersionText{"1\xA3\xB1", 1.0},
        VersionText{"\xEF\xBC\x91", 0.0},
        // The GB2312 ideographic space is not white space.
        VersionText{"\xA1\xA1"
                    "1",
                    0.0},
        // Out of range as the C library reads it.
        VersionText{"1e999", kInf}, VersionText{"-1e999", -kInf}, VersionText{"1e-999", 0.0}));

TEST(ReadVersionNull, NullptrGivesZero) {
    EXPECT_EQ(update::read_version(nullptr), 0.0);
}

// -------------------------------------------------------------------- is_newer

struct Versions {
    double program;
    double latest;
    bool newer;
};
// Printers keep gtest from dumping the structs' raw bytes (padding included).
void PrintTo(const Versions& v, std::ostream* os) {
    *os << v.program << " vs " << v.latest;
}

class IsNewer : public ::testing::TestWithParam<Versions> {};

TEST_P(IsNewer, NeedsMoreThanTheTolerance) {
    const Versions& c = GetParam();
    EXPECT_EQ(update::is_newer(c.program, c.latest), c.newer) << c.program << " vs " << c.latest;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, IsNewer,
    ::testing::Values(Versions{1.01, 1.02, true}, Versions{1.01, 1.01, false},
                      // The difference of the two doubles lies just past the tolerance ...
                      Versions{1.01, 1.0100001, true},
                      // ... and just inside it.
                      Versions{1.01, 1.01000009, false}, Versions{1.01, 0.9, false},
                      Versions{1.01, 0.0, false}, Versions{1.01, std::nan(""), false},
                      Versions{std::nan(""), 2.0, false},
                      // A version text past the doubles ("1e309") is no version.
                      Versions{1.01, kInf, false}, Versions{1.01, -kInf, false}));

// -------------------------------------------------------------- gb2312_to_utf8

struct Encoded {
    const char* name;
    std::string gb;
    std::string utf8;
};
class Gb2312ToUtf8 : public ::testing::TestWithParam<Encoded> {};

TEST_P(Gb2312ToUtf8, Decodes) {
    EXPECT_EQ(update::gb2312_to_utf8(GetParam().gb), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Gb2312ToUtf8,
    ::testing::Values(Encoded{"Empty", "", ""},
                      Encoded{"Ascii", "http://a.b/c?d=1&e", "http://a.b/c?d=1&e"},
                      Encoded{"Chinese", kNewVersionGb, "有新版本"},
                      Encoded{"FullWidthBrackets", "\xA3\xA8\xA3\xA9", "（）"},
                      Encoded{"NulKept", "a\0b"s, "a\0b"s},
                      // A GB18030 four-byte sequence: GB2312 text decoded as its superset.
                      Encoded{"FourByte", "\x81\x30\x81\x30", "\xC2\x80"},
                      Encoded{"InvalidByte",
                              "a\xFF"
                              "b",
                              "a\xEF\xBF\xBD"
                              "b"},
                      Encoded{"InvalidBetweenChinese", "\xD3\xD0\xFF\xD0\xC2", "有\xEF\xBF\xBD新"},
                      Encoded{"LeadByteThenAscii", "\xD3 x", "\xEF\xBF\xBD x"},
                      Encoded{"CutOffAtEnd", "ab\xD3", "ab\xEF\xBF\xBD"},
                      Encoded{"CutOffFourByte", "\x81\x30\x81", "\xEF\xBF\xBD"},
                      Encoded{"OnlyInvalid", "\x80\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<Encoded>& info) { return std::string(info.param.name); });

TEST(Gb2312ToUtf8Large, EveryByteOfAMegabyteOfInvalidBytesIsReplaced) {
    const std::string invalid(1 << 20, '\xFF');
    const std::string utf8 = update::gb2312_to_utf8(invalid);
    ASSERT_EQ(utf8.size(), invalid.size() * 3);
    EXPECT_EQ(utf8.substr(utf8.size() - 3), "\xEF\xBF\xBD");
}

} // namespace
