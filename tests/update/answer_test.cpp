// Reading the update table's answer from column names and row values alone.
#include "update/answer.h"

#include "tests/support/print_by_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GoogleTest finds it beside the rows (argument-dependent lookup).
using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)

using namespace std::string_literals;
using update::Latest;
using update::Value;

// One case: the column names, the rows handed to the reader in order, and the Latest expected once
// all of them are read.
struct AnswerCase {
    const char* name;
    std::vector<std::string_view> columns;
    std::vector<std::vector<Value>> rows;
    Latest expected;
};
class AnswerReading : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerReading, FoldsTheRowsInOrder) {
    const AnswerCase& c = GetParam();
    update::AnswerReader reader;
    reader.columns(c.columns);
    for (const auto& row : c.rows)
        reader.row(row);
    EXPECT_EQ(reader.latest(), c.expected);
}

// Only ver, note and upaddress reach Latest; id and mark are passed over.
const std::vector<std::string_view> kStandard = {"id", "mark", "ver", "note", "upaddress"};
// Built with the s suffix so that the string keeps all five bytes, the zero included; from a plain
// literal it would stop at "ab" before the reader saw it.
const std::string kNulNote = "ab\0cd"s;

// Each case's name becomes its test's name. In ColumnsFoundByName, " 1.2beta" gives 1.2: the
// leading space is skipped and the number ends at "b".
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerReading,
    ::testing::Values(AnswerCase{"NoRows", kStandard, {}, {}},
                      AnswerCase{"LastRowWins",
                                 kStandard,
                                 {{"1", "1", "1.05", "n1", "a1"}, {"2", "1", "1.0", "n2", "a2"}},
                                 {1.0, "n2", "a2"}},
                      AnswerCase{"NullsInTheLastRowWin",
                                 kStandard,
                                 {{"1", "1", "1.05", "n1", "a1"},
                                  {"2", "1", std::nullopt, std::nullopt, std::nullopt}},
                                 {0.0, "", ""}},
                      AnswerCase{"ColumnsFoundByName",
                                 {"upaddress", "ver", "other", "note"},
                                 {{"a", " 1.2beta", "x", "n"}},
                                 {1.2, "n", "a"}},
                      // Byte for byte, case included: "VER" is not "ver".
                      AnswerCase{"NamesAreCaseSensitive",
                                 {"VER", "Note", "upaddress"},
                                 {{"1.02", "n", "a"}},
                                 {0.0, "", "a"}},
                      AnswerCase{"MissingColumnsKeepTheirDefaults", {"mark"}, {{"1"}}, {}},
                      AnswerCase{"ZeroByteEndsAText",
                                 kStandard,
                                 {{"1", "1", "1.02", Value(kNulNote), "x"}},
                                 {1.02, "ab", "x"}},
                      // A row shorter than the column list leaves the rest as they were.
                      AnswerCase{"ShortRow",
                                 kStandard,
                                 {{"1", "1", "1.02", "n", "a"}, {"2", "1", "1.03"}},
                                 {1.03, "n", "a"}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
