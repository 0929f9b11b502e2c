#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/message_box.h"

// The two error boxes of the copy engine: a target folder that cannot be
// created and a file that cannot be copied.
enum class CopyErrorKind { Folder, File };

// "<title>(Code:<code>L)\nFolder:"<path>"\n<the platform's text for the code>".
std::string CopyErrorText(CopyErrorKind kind, uint32_t code, std::string_view path);

// Shows the box on the calling (worker) thread with the product title, the
// information icon and one OK button, and waits until it is closed.
void ShowCopyError(MessageBoxService& boxes, CopyErrorKind kind, uint32_t code,
                   std::string_view path);
