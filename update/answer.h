// Reading the update table's answer: which columns hold what, and the values
// of the rows in the order they arrive, the last row winning. Works on column
// names and row values alone, whatever delivered them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace update {

// What the table says. note and address are the bytes the server sent, in
// GB2312, up to the first zero byte. A failed check, a NULL value or a missing
// column leaves the defaults: version 0.0, empty texts.
struct Latest {
    double version = 0.0;
    std::string note;
    std::string address;

    friend bool operator==(const Latest&, const Latest&) = default;
};

// A value of a row: its bytes, or std::nullopt for NULL.
using Value = std::optional<std::string_view>;

// Folds the rows of one result into a Latest.
class AnswerReader {
public:
    // The result's column names, byte-exact and case-sensitive, before any row.
    void columns(std::span<const std::string_view> names);

    // One row, its values in column order; overwrites what earlier rows gave.
    // A column missing from the result keeps its value.
    void row(std::span<const Value> values);

    const Latest& latest() const { return latest_; }

private:
    std::optional<std::size_t> version_;
    std::optional<std::size_t> note_;
    std::optional<std::size_t> address_;
    Latest latest_;
};

} // namespace update
