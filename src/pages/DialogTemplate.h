#pragma once

#include <string>
#include <string_view>
#include <vector>

// The wizard's dialog templates as data (res/dialogs.txt): every control's
// id, kind, text and place in dialog units. Pages are built from them.

enum class ControlKind {
    DefPushButton,  // the button Enter presses
    PushButton,
    Edit,
    Static,  // left-aligned text
    CentredStatic,
    Icon,  // the application icon
    Progress,
    OwnerDraw,  // a button the page draws itself (the image check boxes)
    LinkButton,
    Link,
};

enum ControlFlag : unsigned {
    kFlagDisabled = 1u << 0,
    kFlagHidden = 1u << 1,
    kFlagMultiLine = 1u << 2,
    kFlagReadOnly = 1u << 3,
    kFlagVScroll = 1u << 4,
    kFlagHScroll = 1u << 5,
    kFlagBorder = 1u << 6,
    kFlagNoWrap = 1u << 7,
    kFlagSunken = 1u << 8,
};

// A place and size in dialog units.
struct DialogUnits {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The one conversion from dialog units to pixels: 9/4 pixel across and 20/8
// down, so a 284 × 192 template is a 639 × 480 page for the 640 × 480 skins.
constexpr int DialogUnitsToPixelsX(int x) {
    return x * 9 / 4;
}
constexpr int DialogUnitsToPixelsY(int y) {
    return y * 20 / 8;
}
PixelRect DialogUnitsToPixels(const DialogUnits& units);

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1;       // -1: a control without an id
    std::string text;  // UTF-8
    DialogUnits units;
    unsigned flags = 0;
    bool Has(ControlFlag flag) const { return (flags & flag) != 0; }
};

struct DialogTemplate {
    int id = 0;
    int width = 0;  // dialog units
    int height = 0;
    std::string caption;
    std::vector<ControlTemplate> controls;  // in tab order

    const ControlTemplate* Find(int controlId) const;
};

// Reads the templates file. On a malformed line the answer is empty and
// `error` names the line and what is wrong with it.
std::vector<DialogTemplate> ParseDialogTemplates(std::string_view text, std::string& error);
