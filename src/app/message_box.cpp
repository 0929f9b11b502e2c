/*
 * Maps each box icon and button set to a fixed lowercase name.
 */
#include "app/message_box.h"

const char* BoxIconName(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::None:
            return "none";
        case BoxIcon::Stop:
            return "stop";
        case BoxIcon::Exclamation:
            return "exclamation";
        case BoxIcon::Question:
            return "question";
        case BoxIcon::Information:
            return "information";
    }
    // Reached only by a value outside the enumerators, such as one cast from an unchecked int,
    // which falls back to "none".
    return "none";
}

const char* BoxButtonsName(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return "ok";
        case BoxButtons::OkCancel:
            return "ok-cancel";
        case BoxButtons::YesNo:
            return "yes-no";
        case BoxButtons::YesNoCancel:
            return "yes-no-cancel";
        case BoxButtons::RetryCancel:
            return "retry-cancel";
        case BoxButtons::YesNoDefaultNo:
            return "yes-no-default-no";
    }
    // Likewise, an unknown button set is named "ok".
    return "ok";
}
