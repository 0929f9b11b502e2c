#include "pages/drive_watch.h"

#include <fstream>
#include <sstream>

#include "card/drive_survey.h"
#include "platform/drive_map.h"
#include "platform/removable_drives.h"

namespace {

// Letters for removable mounts that have none yet, from D: on.
void MapNewRemovableMounts() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream table;
    table << in.rdbuf();
    const auto mapped = platform::MappedDrives();
    for (const platform::RemovableMount& mount :
         platform::ParseRemovableMounts(table.str(), platform::IsRemovableBlockDevice)) {
        bool known = false;
        for (const platform::DriveMapping& drive : mapped) {
            known = known || drive.folder == mount.mountPoint;
        }
        if (known) {
            continue;
        }
        char letter = 'D';
        while (letter < 'Z' && platform::FindDrive(letter)) {
            ++letter;
        }
        if (letter >= 'Z') {
            return;
        }
        platform::SetDrive(letter, mount.mountPoint, platform::DriveKind::Removable);
    }
}

}  // namespace

bool RemovableDriveAvailable() {
    MapNewRemovableMounts();
    return !SurveyDrives().empty();
}
