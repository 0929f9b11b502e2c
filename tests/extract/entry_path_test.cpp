// Which stored paths and link targets the extraction writes, and which it refuses.
#include "extract/entry_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct PathCase {
    const char* stored;
    bool safe;
    const char* joined;  // the Windows-form path below the destination when safe
};

class SafeEntryComponentsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SafeEntryComponentsTest, KeepsPathsInsideTheDestination) {
    const auto components = SafeEntryComponents(GetParam().stored);
    ASSERT_EQ(components.has_value(), GetParam().safe) << GetParam().stored;
    if (components) {
        EXPECT_EQ(JoinWindowsComponents(*components), GetParam().joined);
    }
}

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

struct LinkCase {
    std::vector<std::string> link;
    const char* target;
    bool inside;
};

class LinkStaysInsideTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkStaysInsideTest, RefusesTargetsOutsideTheDestination) {
    const auto noLinks = [](const std::vector<std::string>&) { return false; };
    EXPECT_EQ(LinkStaysInside(GetParam().link, GetParam().target, noLinks), GetParam().inside)
        << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStaysInsideTest,
                         ::testing::Values(LinkCase{{"testlink"}, "test.txt", true},
                                           LinkCase{{"d", "link"}, "../test.txt", true},
                                           LinkCase{{"d", "link"}, "..", true},
                                           LinkCase{{"link"}, "..", false},
                                           LinkCase{{"d", "link"}, "../../x", false},
                                           LinkCase{{"link"}, "/etc/passwd", false},
                                           LinkCase{{"link"}, "C:\\Windows", false},
                                           LinkCase{{"link"}, "", false}));

TEST(LinkStaysInside, RefusesATargetThatPassesThroughAnExistingLink) {
    // "a" already points at the destination itself; "a/.." would then be its parent.
    const std::set<std::vector<std::string>> links = {{"a"}};
    const auto isLink = [&links](const std::vector<std::string>& place) {
        return links.count(place) != 0;
    };
    EXPECT_FALSE(LinkStaysInside({"b"}, "a/..", isLink));
    EXPECT_FALSE(LinkStaysInside({"b"}, "a/x.txt", isLink));
    EXPECT_TRUE(LinkStaysInside({"b"}, "c/x.txt", isLink));
}

}  // namespace
