#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders and name of an archive entry below the destination, or nothing
// when the stored path would write outside it: an absolute path, a drive or
// any other colon, or ".." climbing above the destination. Both '/' and '\'
// separate; empty and "." components vanish.
std::optional<std::vector<std::string>> SafeEntryComponents(std::string_view storedPath);

// The components joined with backslashes, for appending to a Windows-form folder.
std::string JoinWindowsComponents(const std::vector<std::string>& components);
