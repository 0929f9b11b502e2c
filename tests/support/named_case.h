#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

// The base of a table row of a parameterised test: the row's name becomes the
// test's name and is what a failure message prints for GetParam(), instead of
// a dump of the row's bytes. A base cannot be named by a designated
// initialiser, so a row of many fields keeps them in member structs that can:
//   struct SizeCase : NamedCase { int size; bool fits; };
//   INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest, testing::Values(SizeCase{"Empty", 0, true}),
//                            CaseName());
//   struct CheckCase : NamedCase { Scene scene; Outcome expected; };
//   CheckCase{"TooLarge", {.size = 9}, {.fits = false}}
struct NamedCase {
    const char* name;
};

// Found through the base for every row type derived from it.
template <std::derived_from<NamedCase> Case>
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// A row with a name: derived from NamedCase, or a row of its own with a
// `name` member.
template <typename Case>
concept NamedRow = requires(const Case& row) {
    { row.name } -> std::convertible_to<std::string>;
};

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <NamedRow Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};
