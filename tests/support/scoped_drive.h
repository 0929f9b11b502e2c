#pragma once

#include <optional>
#include <string>

#include "platform/drive_map.h"

// Gives a drive letter a folder (or takes it away, with std::nullopt) for the
// life of the object, then puts back whatever the letter meant before.
class ScopedDrive {
  public:
    ScopedDrive(char letter, std::optional<std::string> folder,
                platform::DriveKind kind = platform::DriveKind::Removable);
    ~ScopedDrive();
    ScopedDrive(const ScopedDrive&) = delete;
    ScopedDrive& operator=(const ScopedDrive&) = delete;

  private:
    char letter_;
    std::optional<platform::DriveMapping> previous_;
};
