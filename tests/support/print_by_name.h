// How GoogleTest prints a row of a parameterised test's table: by its name.
// Without a PrintTo of its own a row prints as its bytes, which say nothing
// and, padding included, read memory Valgrind takes for uninitialised.
//
// A test file brings it in where its rows are declared, so that GoogleTest
// finds it beside them (clang-tidy cannot see that use):
//     namespace {
//     using quorvex::test::PrintTo; // NOLINT(misc-unused-using-decls)
//     struct Case { const char* name; ... };
#pragma once

#include <ostream>

namespace quorvex::test {

template <typename Case>
concept NamedCase = requires(const Case& c, std::ostream& os) {
    os << c.name;
};

template <NamedCase Case> void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace quorvex::test
