#include "card/list_buttons.h"

namespace {
constexpr double kLeft = 132;
constexpr double kTop = 172;
constexpr double kStep = 24;
constexpr int kWidth = 420;
constexpr int kHeight = 22;
}  // namespace

ListButtonRect ListButtonPlace(int index, double scaleX, double scaleY) {
    // Truncated toward zero, as the pages have always placed them.
    return ListButtonRect{static_cast<int>(kLeft * scaleX),
                          static_cast<int>((kTop + kStep * index) * scaleY), kWidth, kHeight};
}
