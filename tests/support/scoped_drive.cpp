/*
 * Records the letter's previous mapping before changing it; the destructor sets that mapping back,
 * or removes the letter when there was none.
 */
#include "support/scoped_drive.h"

ScopedDrive::ScopedDrive(char letter, std::optional<std::string> folder, platform::DriveKind kind)
    : letter_(letter), previous_(platform::FindDrive(letter)) {
    if (folder) {
        platform::SetDrive(letter, *folder, kind);
    } else {
        platform::RemoveDrive(letter);
    }
}

ScopedDrive::~ScopedDrive() {
    if (previous_) {
        platform::SetDrive(previous_->letter, previous_->folder, previous_->kind);
    } else {
        platform::RemoveDrive(letter_);
    }
}
