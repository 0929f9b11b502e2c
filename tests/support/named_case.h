#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

// The base of a table row of a parameterised test: the row's name becomes the
// test's name and is what a failure message prints for GetParam(), instead of
// a dump of the row's bytes.
//   struct SizeCase : NamedCase { int size; bool fits; };
//   INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest, testing::Values(SizeCase{"Empty", 0, true}),
//                            CaseName());
struct NamedCase {
    const char* name;
};

// Found through the base for every row type derived from it.
template <std::derived_from<NamedCase> Case>
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P, for any row with a `name`.
struct CaseName {
    template <typename Case>
    requires std::convertible_to<decltype(Case::name), std::string> std::string operator()(
        const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};
