// The brake tests put on every file copied onto the card, read from the
// environment: only a plain number of milliseconds up to a minute counts.
#include "install/copy_brake.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/named_case.h"

namespace {

struct BrakeCase : NamedCase {
    const char* text;
    long milliseconds;
};

class CopyBrakeText : public testing::TestWithParam<BrakeCase> {};

TEST_P(CopyBrakeText, GivesTheBrakeOnlyForAPlainNumberUpToAMinute) {
    EXPECT_EQ(CopyBrakeFromText(GetParam().text),
              std::chrono::milliseconds(GetParam().milliseconds));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CopyBrakeText,
    testing::Values(BrakeCase{{"Milliseconds"}, "250", 250}, BrakeCase{{"Zero"}, "0", 0},
                    BrakeCase{{"AMinute"}, "60000", 60000},
                    BrakeCase{{"MoreThanAMinute"}, "60001", 0}, BrakeCase{{"Empty"}, "", 0},
                    BrakeCase{{"Negative"}, "-5", 0}, BrakeCase{{"WithAUnit"}, "200ms", 0},
                    BrakeCase{{"Spaces"}, " 200", 0},
                    BrakeCase{{"HugeNumber"}, "99999999999999999999999", 0}),
    CaseName());

}  // namespace
