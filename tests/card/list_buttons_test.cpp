/*
 * Checks where the card page places its list buttons. x is 132 × scaleX and y is (172 + 24 ×
 * index) × scaleY, both cut to whole pixels, while width 420 and height 22 never scale. For
 * example, index 9 unscaled gives y = 172 + 216 = 388.
 */
#include "card/list_buttons.h"

#include <gtest/gtest.h>

#include "support/named_case.h"

namespace {

struct PlaceCase : NamedCase {
    int index;
    double scaleX;
    double scaleY;
    ListButtonRect expected;
};

class ListButtons : public testing::TestWithParam<PlaceCase> {};

TEST_P(ListButtons, StepDownFromTheOriginAndKeepTheirSize) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(ListButtonPlace(c.index, c.scaleX, c.scaleY), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ListButtons,
    testing::Values(
        PlaceCase{"FirstOnTheSkinsOwnSize", 0, 1.0, 1.0, {132, 172, 420, 22}},
        PlaceCase{"TenthOnTheSkinsOwnSize", 9, 1.0, 1.0, {132, 388, 420, 22}},
        // The pages are 639 pixels wide for a 640-pixel skin: 131.79 is cut to 131.
        PlaceCase{
            "PageOneNarrowerThanTheSkinTruncates", 1, 639.0 / 640.0, 1.0, {131, 196, 420, 22}},
        PlaceCase{"TwiceTheSizeScalesThePlaceNotTheSize", 2, 2.0, 2.0, {264, 440, 420, 22}}),
    CaseName());

}  // namespace
