#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"

// The volume a card was on when an install began. A card taken out of its
// reader leaves its mount point bare, or another card may stand in its
// drive: from then on nothing may be written there, as it would land on the
// PC's own disk or on a card that is not the driver's.
class CardVolume {
  public:
    // Remembers the volume that holds `root` (Windows form); false, and
    // nothing remembered, when it cannot be read.
    bool Remember(std::string_view root);
    void Forget() { remembered_ = false; }
    bool IsRemembered() const { return remembered_; }

    // 0 while the root still lies on the remembered volume (or nothing is
    // remembered); kErrorMediaChanged when it cannot be read any more or
    // another volume stands there.
    uint32_t Check() const;
    // Whether an existing Linux path lies on the remembered volume.
    bool Holds(const std::string& nativePath) const;

  private:
    bool remembered_ = false;
    platform::NativePath root_;
    uint64_t id_ = 0;
};
