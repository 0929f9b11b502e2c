// Which stored paths the extraction writes, and which it refuses.
#include "extract/entry_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the name as stored in an archive, whether SafeEntryComponents must return
// components for it, and the expected backslash-joined result, which is empty when no components
// are expected.
struct PathCase {
    const char* stored;
    bool safe;
    const char* joined;  // the Windows-form path below the destination when safe
};

class SafeEntryComponentsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SafeEntryComponentsTest, KeepsPathsInsideTheDestination) {
    const auto components = SafeEntryComponents(GetParam().stored);
    // The stored name goes into the failure message so a failing row can be found; the join is
    // compared only when components came back, so refused rows never read their empty joined
    // field.
    ASSERT_EQ(components.has_value(), GetParam().safe) << GetParam().stored;
    if (components) {
        EXPECT_EQ(JoinWindowsComponents(*components), GetParam().joined);
    }
}

// Rows cover both separators, dropped "." and empty segments, a ".." that stays below the top
// against one that climbs above it, leading separators, drive prefixes with and without a
// separator, a colon inside a name, and names that reduce to nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeEntryComponentsTest,
    ::testing::Values(PathCase{"KT_Way/Maps/x.key", true, "KT_Way\\Maps\\x.key"},
                      PathCase{"KT_Way\\Maps\\x.key", true, "KT_Way\\Maps\\x.key"},
                      PathCase{"a/./b//c.txt", true, "a\\b\\c.txt"},
                      PathCase{"a/../b.txt", true, "b.txt"},
                      PathCase{"更新/圖資.dat", true, "更新\\圖資.dat"},
                      PathCase{"../evil.txt", false, ""}, PathCase{"a/../../evil.txt", false, ""},
                      PathCase{"..\\evil.txt", false, ""}, PathCase{"/etc/passwd", false, ""},
                      PathCase{"\\Windows\\x.dll", false, ""}, PathCase{"C:x.txt", false, ""},
                      PathCase{"C:\\x.txt", false, ""}, PathCase{"a/b:stream", false, ""},
                      PathCase{"", false, ""}, PathCase{"./.", false, ""}));

}  // namespace
