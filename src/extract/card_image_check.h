#pragma once

#include <string>

class DecompressSession;

// Looks for the navigation program's folder (the one holding "Organic") below
// `folder` (ending with a backslash), depth first, filling the session's
// FoundNaviDir and FoundNaviExe; on its way it removes a surplus extra POI
// file and lower-cases the maps folder where the platform wants that.
bool FindNaviFolder(DecompressSession& session, const std::string& folder);

// Moves the found navigation folder to where the card keeps it (NaviFolder)
// and gives the executable the card's name. Does nothing when no folder, or
// the extraction root itself, was found.
void AlignNaviFolder(DecompressSession& session);

// Moves the tree `source` (ending with a backslash) into `target`, reporting
// each moved file; folders on the way to the navigation folder stay.
void MoveTree(DecompressSession& session, const std::string& source, const std::string& target);

// The check at the page's Next: the card image holds navigation data this tool
// can install. Also fails after an extraction that failed, so that a broken
// or partial image never reaches the card.
bool CheckExtractedImage(DecompressSession& session);
