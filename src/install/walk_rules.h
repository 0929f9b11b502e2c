#pragma once

#include <string>
#include <string_view>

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

// A delete walk deletes a chosen file only when its full path holds the
// navigation folder (an empty one is held by every path) or ".apk", both
// with exact case.
bool DeleteWalkDeletesFile(std::string_view path, std::string_view naviFolder);

// After walking a folder, a delete walk removes it (when it became empty)
// only when its path holds the navigation folder.
bool DeleteWalkRemovesFolder(std::string_view path, std::string_view naviFolder);
