#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/card_space_check.h"
#include "install/user_data_backup.h"

// The delete line removes every file of the navigation data, and with the
// data in the card's root that is every file but the voice folders: photos
// and music too. Files the new image has no place for are kept in a folder
// on the PC, which the last message names.

// The removed files whose top folder (or name, in the card's root) is not
// among the top-level names of the image below `source`, compared ignoring
// case as the card does. The user's files that go back are left out.
std::vector<RemovedFile> FilesToKeep(const std::vector<RemovedFile>& removed,
                                     const std::string& source,
                                     const std::set<std::string>& putBackFiles);

// The driver's other files inside the image's folders, which the delete
// line would remove without the image bringing them back: a trip log in the
// save folder, music in a folder of its own. They are the removed files
// whose top folder the image has (FilesToKeep takes the others), whose own
// path the image does not hold, that are not among `putBackFiles` nor in the
// table of the driver's files (`table.files`, also the rows the settings
// leave out: those are left out on purpose), and that lie in a folder the
// image lacks or in one of `table.folders`. Paths in `table` lie below the
// delete line's folder, '\'-separated. Old map data in the image's own
// folders is not kept.
struct DriverTablePlaces {
    std::set<std::string> files;
    std::set<std::string> folders;  // but the navigation data's root
};
std::vector<RemovedFile> DriversOtherFiles(const std::vector<RemovedFile>& removed,
                                           const std::string& source,
                                           const std::set<std::string>& putBackFiles,
                                           const DriverTablePlaces& table);

// A folder for them below `base` that does not exist yet:
// "<base>\QUORVA保留的儲存卡檔案\<date> <time>\".
std::string NewKeptFolder(const std::string& base);

// Copies each file into `folder` by its path below the delete line's folder
// and checks it; stops at the first that fails and answers it.
std::optional<FileFailure> SaveKeptFiles(const std::vector<RemovedFile>& files,
                                         const std::string& folder);
