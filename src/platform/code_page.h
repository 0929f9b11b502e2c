#pragma once

#include <string>
#include <string_view>

namespace platform {

// Big5 (code page 950) to UTF-8 and back through iconv. Bytes that cannot be
// converted become '?', as the Windows conversions substitute a default
// character; `lossless` (when given) tells whether that happened.
std::string Cp950ToUtf8(std::string_view big5, bool* lossless = nullptr);
std::string Utf8ToCp950(std::string_view utf8, bool* lossless = nullptr);

}  // namespace platform
