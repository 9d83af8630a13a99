// The update check's readings of the server's texts: version numbers and
// their comparison, GB2312 decoding.
#include "update/gb2312.h"
#include "update/version.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#ifndef _WIN32
#include <cerrno>
#include <iconv.h>
#include <string_view>
#endif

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
                      Encoded{"OnlyInvalid", "\x80\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      // The edges of the four-byte ranges, and two-byte codes
                      // beyond the Basic Multilingual Plane.
                      Encoded{"LastFourByteOfTheBmp", "\x84\x31\xA4\x39", "\xEF\xBF\xBF"},
                      Encoded{"PastTheBmpRange", "\x84\x31\xA5\x30x",
                              "\xEF\xBF\xBD"
                              "1\xEF\xBF\xBD"},
                      Encoded{"FirstSupplementary", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},
                      Encoded{"LastSupplementary", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
                      Encoded{"TwoByteSupplementary", "\xFE\x51", "\xF0\xA0\x82\x87"},
                      Encoded{"EuroSign", "\xA2\xE3", "€"},
                      // Three bytes that begin a four-byte sequence cut off
                      // by the end: one replacement for all of them.
                      Encoded{"CutOffFourByteOfInvalidThird", "a\x81\x30\x41", "a\xEF\xBF\xBD"},
                      Encoded{"FourByteWithInvalidThird", "\x81\x30\x41\x30",
                              "\xEF\xBF\xBD\x30\x41\x30"}),
    [](const ::testing::TestParamInfo<Encoded>& info) { return std::string(info.param.name); });

TEST(Gb2312ToUtf8Large, EveryByteOfAMegabyteOfInvalidBytesIsReplaced) {
    const std::string invalid(1 << 20, '\xFF');
    const std::string utf8 = update::gb2312_to_utf8(invalid);
    ASSERT_EQ(utf8.size(), invalid.size() * 3);
    EXPECT_EQ(utf8.substr(utf8.size() - 3), "\xEF\xBF\xBD");
}

#ifndef _WIN32
// The decoding table against the system's converter it was made from, read
// the way the check once read every note (iconv, an invalid byte replaced
// and skipped, a cut-off sequence replaced and the rest dropped).
class SystemConverter {
public:
    SystemConverter() : cd_(iconv_open("UTF-8", "GB18030")) {}
    ~SystemConverter() {
        if (usable())
            iconv_close(cd_);
    }
    SystemConverter(const SystemConverter&) = delete;
    SystemConverter& operator=(const SystemConverter&) = delete;
    bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::string decode(const std::string& text) {
        std::string bytes = text;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 4 + 8, '\0');
        char* in = bytes.data();
        std::size_t in_left = bytes.size();
        char* to = out.data();
        std::size_t to_left = out.size();
        while (in_left > 0) {
            if (iconv(cd_, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1))
                break;
            const int error = errno;
            for (const char byte : std::string_view("\xEF\xBF\xBD"))
                *to++ = byte;
            to_left -= 3;
            if (error != EILSEQ)
                break;
            ++in;
            --in_left;
        }
        out.resize(out.size() - to_left);
        return out;
    }

private:
    iconv_t cd_;
};

TEST(Gb2312ToUtf8Table, AgreesWithTheSystemConverter) {
    SystemConverter iconv_reference;
    ASSERT_TRUE(iconv_reference.usable()) << "this system's iconv has no GB18030";
    int differences = 0;
    const auto check = [&](const std::string& bytes) {
        const std::string expected = iconv_reference.decode(bytes);
        if (update::gb2312_to_utf8(bytes) != expected && ++differences <= 10)
            ADD_FAILURE() << "differs from iconv for " << ::testing::PrintToString(bytes);
    };
    // Every text of one and two bytes.
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            check({static_cast<char>(a), static_cast<char>(b)});
    }
    // Four-byte sequences around every range of the first byte (the Basic
    // Multilingual Plane's, the gap, the supplementary planes', beyond),
    // whole, with a byte out of range, and cut off.
    for (const int first : {0x81, 0x82, 0x84, 0x85, 0x8F, 0x90, 0x91, 0xE3, 0xE4, 0xFE}) {
        for (int second = 0x2F; second <= 0x3A; ++second) {
            for (int third = 0x80; third <= 0xFF; ++third) {
                for (int fourth = 0x2F; fourth <= 0x3A; ++fourth)
                    check({static_cast<char>(first), static_cast<char>(second),
                           static_cast<char>(third), static_cast<char>(fourth)});
                check({static_cast<char>(first), static_cast<char>(second),
                       static_cast<char>(third)});
            }
        }
    }
    // Texts of the bytes that matter, mixed (a fixed sequence: the same on
    // every run).
    const std::string alphabet = "a0\x30\x39\x3A\x40\x7F\x80\x81\x84\x90\xA1\xD3\xE3\xFE\xFF";
    std::mt19937 random(20261213);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int i = 0; i < 200'000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text)
            c = alphabet[pick(random)];
        check(text);
    }
    EXPECT_EQ(differences, 0);
}
#endif

} // namespace
