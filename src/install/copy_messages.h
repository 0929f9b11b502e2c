#pragma once

#include <cstdint>

#include "app/page_poster.h"

// Window messages between the copy engine and the page that runs a script.
inline constexpr uint32_t XCM_RUNLINE = kUserMessage + 101;      // wParam: line index
inline constexpr uint32_t XCM_COMMANDDONE = kUserMessage + 102;  // the current line is finished
inline constexpr uint32_t XCM_SCRIPTDONE = kUserMessage + 103;   // wParam: lines read
inline constexpr uint32_t XCM_STATUS = kUserMessage + 105;       // the status text changed
inline constexpr uint32_t XCM_STEP = kUserMessage + 331;         // wParam: step code
