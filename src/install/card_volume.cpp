/*
 * Reads the volume id behind a card root once and compares later reads against it. Until Remember
 * succeeds, Check reports success and Holds reports true, so nothing is refused.
 */
#include "install/card_volume.h"

#include "platform/file_system.h"
#include "platform/win_error.h"

bool CardVolume::Remember(std::string_view root) {
    remembered_ = false;
    root_ = platform::ToNativePath(root);
    remembered_ = platform::GetVolumeId(root_, id_) == platform::kErrorSuccess;
    return remembered_;
}

uint32_t CardVolume::Check() const {
    if (!remembered_) {
        return platform::kErrorSuccess;
    }
    uint64_t id = 0;
    if (platform::GetVolumeId(root_, id) != platform::kErrorSuccess || id != id_) {
        return platform::kErrorMediaChanged;
    }
    return platform::kErrorSuccess;
}

bool CardVolume::Holds(const std::string& nativePath) const {
    if (!remembered_) {
        return true;
    }
    platform::NativePath path;
    path.path = nativePath;
    uint64_t id = 0;
    // A path whose volume id cannot be read counts as not lying on the card.
    return platform::GetVolumeId(path, id) == platform::kErrorSuccess && id == id_;
}
