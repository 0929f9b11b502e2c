#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

class CXCopyUtility;

// The choices the copy engine's folder walk makes for one entry. The space
// check before an install uses the same rules, so both agree on what a
// delete line removes.

// "S\N" for a folder S, or "SN" when S already ends with a backslash.
std::string JoinWalkPath(std::string_view folder, std::string_view name);

// Delete walks never enter these folders: the unit's voice files survive an
// update. Only the two spellings are protected, as the unit writes them.
bool IsProtectedSoundsFolder(std::string_view name);

// Whether a walk enters a sub-folder of this name: never "." or "..", never a
// protected sound folder when deleting, never one the folder lists exclude.
// Recursion itself is the walk's business.
bool WalkEntersFolder(const CXCopyUtility& engine, std::string_view name, bool deleteMode);

// Whether a walk acts on a file of this name: in include mode only the names
// and patterns of the include lists; otherwise every file the exclude lists
// do not name. An include list without patterns chooses by its names alone.
bool WalkChoosesFile(const CXCopyUtility& engine, std::string_view name, bool includeMode);

// Whether a Windows name can hold this Linux name: no backslash, none of
// :*?"<>| and no control character. Other names are never walked: a name
// like "..\Photos\trip.jpg" would be read as a path into another folder.
bool IsWindowsName(std::string_view name);

// The entries of a folder (Windows form) as a walk sees them: in listing
// order, without the names a Windows name cannot hold.
void ListWalkEntries(std::string_view folder, std::vector<platform::FindData>& entries);

// A linked file or folder: it stands for something outside the tree.
bool IsLinkEntry(const platform::FindData& entry);

// A delete walk deletes a chosen file only when its full path holds the
// navigation folder as whole folder names (the folder followed by a
// backslash; an empty navigation folder is held by every path) or when the
// file's extension is ".apk"; both with exact case. The mark of a running
// update in the card's root is never deleted.
bool DeleteWalkDeletesFile(std::string_view path, std::string_view naviFolder);

// After walking a folder, a delete walk removes it (when it became empty)
// only when it is the navigation folder or lies below it.
bool DeleteWalkRemovesFolder(std::string_view path, std::string_view naviFolder);
