#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "app/program_layout.h"

struct WizardState;

// Every folder the wizard keeps files in is decided here and nowhere else.
//
// A portable copy keeps the downloads ("更新精靈") and the card image beside
// the program, and the backups of the driver's files in the application-data
// folder, as the wizard always did. An installed program never writes beside
// itself, whoever may write there (root can write /usr/bin): downloads and the
// card image go to $XDG_CACHE_HOME/quorva/, backups and kept card files to
// $XDG_DATA_HOME/quorva/. The update journal and the record of accepted
// replies live in $XDG_DATA_HOME/quorva/ for both.

// The file whose presence beside the program makes a copy portable. The build
// writes it beside the built programs; an install never has one.
inline constexpr const char* kPortableMarkerName = "portable";

// What the layout is decided from.
struct LayoutInputs {
    std::string programFile{};       // Linux path of the running executable
    bool portableMarker = false;     // kPortableMarkerName lies beside it
    std::string installBinFolder{};  // the install prefix's bin folder, as built
};

// Installed when the program lies in the install prefix's bin folder or no
// portable marker lies beside it; never decided by what can be written.
ProgramLayout DecideLayout(const LayoutInputs& inputs);

// The inputs of the running process: /proc/self/exe and the marker beside it.
LayoutInputs CurrentLayoutInputs();

// The environment the per-user folders come from. Relative values of the
// XDG variables are ignored, as the XDG rules ask. Root whose HOME belongs to
// another user (sudo -E) gets root's own home and no XDG variables.
struct UserFolderInputs {
    std::string home{};           // $HOME, else the password entry's home
    std::string xdgCacheHome{};   // as set, or empty
    std::string xdgDataHome{};    // as set, or empty
    std::string xdgConfigHome{};  // as set, or empty
    std::string xdgRuntimeDir{};  // as set, or empty
};
UserFolderInputs CurrentUserFolderInputs();

// The per-user folders as Linux paths without a trailing '/'; empty when
// neither the variable nor a home folder is known.
std::string UserCacheFolder(const UserFolderInputs& inputs);   // $XDG_CACHE_HOME/quorva
std::string UserDataFolder(const UserFolderInputs& inputs);    // $XDG_DATA_HOME/quorva
std::string UserConfigFolder(const UserFolderInputs& inputs);  // $XDG_CONFIG_HOME/quorva
// The application-data folder a portable copy keeps its backups in:
// $XDG_DATA_HOME (or ~/.local/share), else /var/lib.
std::string PortableDataFolder(const UserFolderInputs& inputs);

// The folder the downloads folder lies in, in Windows form with a trailing
// backslash: ExeFolder for a portable copy, the user's cache folder for an
// installed program (empty when no home is known).
std::string DownloadParentFolder(const WizardState& state);

// `parent` followed by the downloads folder "更新精靈\".
std::string DownloadFolderIn(const std::string& parent);

// DownloadParentFolder followed by "更新精靈\": downloads land there and the
// extraction reads them there.
std::string DownloadFolder(const WizardState& state);

// Where the backups of the driver's files and the kept card files go, in
// Windows form without a trailing backslash; empty when none is known.
std::string BackupBaseFolder(const WizardState& state);

// The folders a user package is looked for in, in order (Windows form,
// trailing backslash): ExeFolder, and for an installed program the user's
// data folder too.
std::vector<std::string> UserPackageFolders(const WizardState& state);

// Where an extracted user package's card image goes: ExeFolder for a portable
// copy, the user's cache folder for an installed program.
std::string UserPackageImageParent(const WizardState& state);

// The update journal's folder, in Windows form with a trailing backslash:
// $XDG_DATA_HOME/quorva/journal\ ; empty when no home is known.
std::string UpdateJournalFolder();

// The record of accepted service replies, in Windows form:
// $XDG_DATA_HOME/quorva/accepted-replies ; empty when no home is known.
std::string AcceptedRepliesFile();

// The wizard.conf files, Linux paths: the system's and the user's
// ($XDG_CONFIG_HOME/quorva/wizard.conf; empty when no home is known).
inline constexpr const char* kSystemConfigFile = "/etc/quorva/wizard.conf";
std::string UserConfigFile(const UserFolderInputs& inputs);

// A folder of the user's alone (mode 0700, owned by `uid`) for the
// one-wizard-per-user socket: $XDG_RUNTIME_DIR when it is such a folder, else
// "run" in the user's cache folder, made so. Empty when neither can be had.
std::string PrivateRuntimeFolder(const UserFolderInputs& inputs, uid_t uid);

// A folder this run must write but cannot: the folder (as the user reads it)
// and the reason, in the user's words.
struct FolderProblem {
    std::string folder;
    std::string reason;
};

// Tries a file in each folder this run writes (the downloads' folder, the
// backups', the journal's), or in the nearest existing parent of one not made
// yet; the first that fails. Nothing is left behind. Run at start-up, so the
// user hears of it at once and not pages later.
std::optional<FolderProblem> FirstUnwritableFolder(const WizardState& state);
