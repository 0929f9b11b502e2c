#pragma once

// The wizard's string table: user-visible texts by resource id.

inline constexpr const char* kProductTitle = "QUORVA車載式導航更新精靈V2.0.0.34";

enum StringId : int {
    IDS_OLE_INIT_FAILED = 100,
    IDS_SOCKETS_INIT_FAILED = 104,
    IDS_PRODUCT_TITLE = 128,
    IDS_ABOUT_MENU = 307,
    IDS_CONFIRM_LEAVE = 315,
    IDS_CONFIRM_STOP_WORKER = 326,
    IDS_REMOVABLE_STORAGE = 324,
    IDS_NO_REMOVABLE_DRIVE = 331,
    IDS_CARD_CAPACITY = 343,
    IDS_TOOL_VERSION = 1038,
    IDS_INTERNAL_APP_ERROR = 61704,
    IDS_COMMAND_FAILED = 61705,
    // Texts the program carries without a string id.
    IDS_NO_UPDATE_FOR_VERSION = 90001,
    IDS_NEWER_WIZARD_EXISTS = 90002,
    IDS_NO_PRODUCT_ID = 90003,
    IDS_MAP_ALREADY_LATEST = 90004,
};

// The text of a string id; an empty text for an id the table does not hold.
const char* LoadString(int id);
