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
    IDS_SOURCE_FOLDER_MISSING = 327,
    IDS_FOLDER_CREATE_ERROR = 328,
    IDS_FILE_COPY_ERROR = 329,
    IDS_REMOVABLE_STORAGE = 324,
    IDS_NO_REMOVABLE_DRIVE = 331,
    IDS_CARD_CAPACITY = 343,
    IDS_CARD_NOT_WRITABLE = 355,
    // Extraction: status texts, log lines and the error code table.
    IDS_PREPARING_DATA = 316,
    IDS_EXTRACTING_FILE = 317,
    IDS_ALL_FILES_EXTRACTED = 318,
    IDS_EXTRACT_LINE = 319,
    IDS_MOVE_LINE = 320,
    IDS_EXTRACT_SUMMARY = 321,
    IDS_NO_VALID_ARCHIVE = 322,
    IDS_UNSUPPORTED_PACKAGE = 345,
    IDS_EXTRACT_FAILED_BOX = 346,
    IDS_EXTRACT_FAILED_STATUS = 347,
    IDS_ARCHIVE_ERROR_LINE = 349,
    IDS_ARCHIVE_ERROR_REASON_LINE = 350,
    IDS_VOLUME_SIZE_CHECK_FAILED = 351,
    IDS_ARCHIVE_CODE_BASE = 500,  // + the error code (1 to 10, 255)
    IDS_TOOL_VERSION = 1038,
    IDS_INTERNAL_APP_ERROR = 61704,
    IDS_COMMAND_FAILED = 61705,
    // Texts the program carries without a string id.
    IDS_NO_UPDATE_FOR_VERSION = 90001,
    IDS_NEWER_WIZARD_EXISTS = 90002,
    IDS_NO_PRODUCT_ID = 90003,
    IDS_MAP_ALREADY_LATEST = 90004,
    // Secure connections and signed update lists.
    IDS_SERVICE_CERTIFICATE_FAILED = 90005,
    IDS_UPDATE_LIST_INSECURE_ADDRESS = 90006,
    IDS_CARD_TOO_SMALL = 90101,
    IDS_UPDATE_INCOMPLETE = 90102,
    IDS_UPDATE_INCOMPLETE_NO_BACKUP = 90103,
    IDS_CANNOT_UPDATE_VERSION = 90200,
    // Reasons in the extraction error line.
    IDS_REASON_CRC = 90201,
    IDS_REASON_CREATE = 90202,
    IDS_REASON_WRITE = 90203,
    IDS_REASON_UNSAFE_PATH = 90204,
    IDS_REASON_UNSAFE_LINK = 90205,
    IDS_REASON_PASSWORD = 90206,
    IDS_REASON_DAMAGED = 90207,
    // The PC's disk cannot hold the extracted files.
    IDS_EXTRACT_NO_ROOM = 90208,
    IDS_EXTRACT_DISK_FULL = 90209,
    IDS_REASON_NO_ROOM = 90210,
};

// The text of a string id; an empty text for an id the table does not hold.
const char* LoadString(int id);
