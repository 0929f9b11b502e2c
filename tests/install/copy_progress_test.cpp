// Progress arithmetic: steps per copied file and the progress bar's position.
#include "install/copy_progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>

#include "support/named_case.h"

namespace {

// One mebibyte: each started kMiB of a file is one progress step, so 3 * kMiB + 7 bytes makes 4
// steps.
constexpr uint64_t kMiB = 1 << 20;

struct StepsCase {
    uint64_t size;
    uint64_t steps;
};

// gtest finds PrintTo next to the parameter type and uses it to name a failing case by its size
// alone.
void PrintTo(const StepsCase& c, std::ostream* out) {
    *out << c.size << " bytes";
}

class ProgressSteps : public testing::TestWithParam<StepsCase> {};

TEST_P(ProgressSteps, AreOnePerStartedMebibyteAndAtLeastOne) {
    // The count is the size divided by kMiB, rounded up, with a floor of one: 0 and 1 byte both
    // give 1, kMiB gives 1, kMiB + 1 gives 2.
    EXPECT_EQ(ProgressStepsForSize(GetParam().size), GetParam().steps) << GetParam().size;
}

// The 4 GiB cases need the whole 64-bit size: (4ull << 30) + 1 bytes must give 4097 steps.
INSTANTIATE_TEST_SUITE_P(Sizes, ProgressSteps,
                         testing::Values(StepsCase{0, 1}, StepsCase{1, 1}, StepsCase{kMiB - 1, 1},
                                         StepsCase{kMiB, 1}, StepsCase{kMiB + 1, 2},
                                         StepsCase{3 * kMiB, 3}, StepsCase{3 * kMiB + 7, 4},
                                         // Beyond 32 bits the whole size counts.
                                         StepsCase{4ull << 30, 4096},
                                         StepsCase{(4ull << 30) + 1, 4097},
                                         StepsCase{5ull << 30, 5120}));

// The first string in each initializer goes to the NamedCase base by aggregate initialization, and
// CaseName() passed last to INSTANTIATE_TEST_SUITE_P turns it into the test's name.
struct PositionCase : NamedCase {
    uint64_t bytesDone;
    uint64_t totalBytes;
    int position;
};

class ProgressPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(ProgressPositions, AreTheTruncatedPercentage) {
    // The position is bytesDone * 100 / totalBytes, truncated: 999 of 1000 gives 99 and 1 of 3
    // gives 33. A zero total gives 0 whatever was reported. Positions above 100 are kept (1500 of
    // 1000 gives 150). Sizes past 32 bits must still give the right percentage (3 << 32 of 6 << 32
    // gives 50). A result too large for an int is clamped to INT_MAX.
    EXPECT_EQ(ProgressPosition(GetParam().bytesDone, GetParam().totalBytes), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProgressPositions,
    testing::Values(PositionCase{"NothingToCopy", 0, 0, 0},
                    PositionCase{"NothingToCopyButBytesReported", 500, 0, 0},
                    PositionCase{"Start", 0, 1000, 0}, PositionCase{"Truncated", 999, 1000, 99},
                    PositionCase{"OneThird", 1, 3, 33}, PositionCase{"Full", 1000, 1000, 100},
                    PositionCase{"GrownFilesPassBeyondFull", 1500, 1000, 150},
                    PositionCase{"LargeCards", 3ull << 32, 6ull << 32, 50},
                    PositionCase{"FarBeyondTheBarStaysAnInt", UINT64_MAX, 1, INT_MAX}),
    CaseName());

}  // namespace
