#pragma once

// Where the card page and the model list page put their run-time radio
// buttons: one line each from (132, 172) in the skin's coordinates, 24 apart,
// scaled to the page; the button's size (420 × 22) is not scaled.
struct ListButtonRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ListButtonRect&) const = default;
};

// Button `index` (0-based) for scale factors client size / skin size.
ListButtonRect ListButtonPlace(int index, double scaleX, double scaleY);
