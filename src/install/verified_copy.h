#pragma once

#include <functional>
#include <optional>
#include <string>

#include "install/card_volume.h"
#include "install/user_data_backup.h"

// One of the driver's files copied so that it is either wholly there or not
// at all, and known to be the same bytes: it is written to a temporary file
// beside its place, flushed, renamed into place (a file already there is
// never truncated and rewritten, which some card drivers get wrong), and
// read back and compared by digest with the original. Links are never
// followed on either end.
struct VerifiedCopy {
    // The volume `to` must lie on (the card); checked before anything is
    // written, and the folders made are checked to lie on it: a pulled card
    // leaves a bare mount point on the PC's own disk. Null: not checked.
    const CardVolume* card = nullptr;
    bool makeFolders = true;
    // Called once the copy is in its place, before it is read back.
    std::function<void(const std::string& to)> placed;

    // Nothing when `to` now holds exactly the bytes of `from`.
    std::optional<FileFailure> operator()(const std::string& from, const std::string& to) const;
};
