#pragma once

#include <functional>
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

// Answers whether the place named by components below the destination is
// an existing symbolic link.
using ExistingLinkTest = std::function<bool(const std::vector<std::string>&)>;

// Whether a symbolic link stored at `linkComponents` that points at `target`
// stays inside the destination: the target must be relative, hold no drive,
// must not climb above the destination from the link's folder, and must not
// pass through a link already there (which could lead anywhere).
bool LinkStaysInside(const std::vector<std::string>& linkComponents, std::string_view target,
                     const ExistingLinkTest& isExistingLink);
