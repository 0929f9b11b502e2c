#include "download/content_range.h"

#include <gtest/gtest.h>

#include "support/named_case.h"

namespace {

struct ContentRangeCase : NamedCase {
    const char* value;
    bool valid;
    bool satisfied;
    uint64_t first;
    uint64_t last;
    std::optional<uint64_t> size;
};

// gtest prints the case by its name.
class ContentRangeTest : public ::testing::TestWithParam<ContentRangeCase> {};

TEST_P(ContentRangeTest, ReadsThePartAndTheSize) {
    const ContentRangeCase& c = GetParam();
    const std::optional<ContentRange> range = ParseContentRange(c.value);
    // For a rejected value, the remaining fields of the case are not checked.
    ASSERT_EQ(range.has_value(), c.valid);
    if (!range) {
        return;
    }
    EXPECT_EQ(range->satisfied, c.satisfied);
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    EXPECT_EQ(range->size, c.size);
}

constexpr std::optional<uint64_t> kUnknown = std::nullopt;

// "Part" shows that a leading space and a trailing CRLF are accepted. BeyondFourGiB uses offsets
// above 4294967296, which is 2^32, so the bounds must not be cut to 32 bits. In LastPastTheSize,
// last byte 100 equals the size 100, which is one past the end.
INSTANTIATE_TEST_SUITE_P(
    Values, ContentRangeTest,
    ::testing::Values(
        ContentRangeCase{"Part", " bytes 45000-59999/60000\r\n", true, true, 45000, 59999, 60000},
        ContentRangeCase{"UnitInCapitals", "Bytes 0-0/1", true, true, 0, 0, 1},
        ContentRangeCase{"BeyondFourGiB", "bytes 4294967296-6442450943/6442450944", true, true,
                         4294967296u, 6442450943u, 6442450944u},
        ContentRangeCase{"SizeUnknown", "bytes 10-19/*", true, true, 10, 19, kUnknown},
        ContentRangeCase{"Unsatisfied", "bytes */60000", true, false, 0, 0, 60000},
        ContentRangeCase{"UnsatisfiedWithoutSize", "bytes */*", false, false, 0, 0, kUnknown},
        ContentRangeCase{"LastBeforeFirst", "bytes 20-10/100", false, false, 0, 0, kUnknown},
        ContentRangeCase{"LastPastTheSize", "bytes 0-100/100", false, false, 0, 0, kUnknown},
        ContentRangeCase{"OtherUnit", "items 0-1/2", false, false, 0, 0, kUnknown},
        ContentRangeCase{"NoSize", "bytes 0-1", false, false, 0, 0, kUnknown},
        ContentRangeCase{"Negative", "bytes -5-1/10", false, false, 0, 0, kUnknown},
        ContentRangeCase{"Empty", "", false, false, 0, 0, kUnknown}),
    CaseName());

}  // namespace
