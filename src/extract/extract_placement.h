#pragma once

#include "extract/archive_report.h"

class DecompressSession;
struct WizardState;

// The work folder used when the program's folder cannot be written.
inline constexpr const char* kAwayWorkFolderName = ".qva_{F5942734-76DF-411d-B9B7-1E1C9F2E3410}";

enum class PackageKind { Downloaded, User };

// Chooses ExtractRoot (and WorkFolder, WorkFolderName) and clears an old card
// image before extraction. A downloaded package goes beside the downloads
// when their folder (DownloadParentFolder) is writable and to the
// application-data work folder otherwise; false when no such folder exists. A
// user package goes to UserPackageImageParent (ExeFolder for a portable
// copy), keeping an image extracted earlier today.
bool PrepareExtractRoot(WizardState& state, PackageKind kind);

// Moves the files of the maps folder's TSTtab folder (DestDir entry 0) one
// level up, reporting each move; answers Cancelled when the page asked the
// worker to stop.
EntryReport MoveTSTtabUp(DecompressSession& session);
