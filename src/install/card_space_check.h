#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CXCopyUtility;

// Whether the card will hold the card image before anything on it is
// deleted: what is free now, plus what the delete line will remove, plus the
// card files the image replaces in place, less what the user's files that go
// back afterwards need beyond the image files they replace, must cover the image.
struct CardSpace {
    uint64_t freeBytes = 0;       // free for this user now (all, when it cannot be read)
    uint64_t removableBytes = 0;  // files the delete line removes
    uint64_t replacedBytes = 0;   // other card files that image files of the same path replace
    uint64_t imageBytes = 0;      // the card image to copy
    uint64_t putBackBytes = 0;    // what the user's files need when they go back after the copy
};

// The bytes the card can give the image (saturating, never wraps).
uint64_t AvailableBytes(const CardSpace& space);
bool CardHoldsImage(const CardSpace& space);

// A file the delete line will remove.
struct RemovedFile {
    std::string path;        // as the delete walk names it
    std::string relative;    // below the delete line's folder, '\'-separated
    std::string nativePath;  // the Linux path
    uint64_t size = 0;
};

struct CardSurvey {
    CardSpace space;
    std::vector<RemovedFile> removed;  // in walk order; links are left out
};

// Walks the card below `deleteFolder` (the folder of the delete line) with
// the rules of a delete walk of `engine`'s present lists and the navigation
// folder, and the image below `source` against it. `putBackFiles` are the
// Linux paths of the user's files that go back onto the card after the copy.
// Every card file counts whole clusters of `clusterBytes` (1: its bytes).
CardSurvey SurveyCard(const CXCopyUtility& engine, const std::string& deleteFolder,
                      const std::string& source, const std::string& naviFolder, uint64_t imageBytes,
                      const std::set<std::string>& putBackFiles, uint64_t clusterBytes = 1);

// The space figures of SurveyCard without any file to put back.
CardSpace MeasureCardSpace(const CXCopyUtility& engine, const std::string& deleteFolder,
                           const std::string& source, const std::string& naviFolder,
                           uint64_t imageBytes);

// A size for the user: "1,234,567 位元組 (1.2 MB)".
std::string ByteSizeText(uint64_t bytes);

// The message that names the image's size and the space the card can give.
std::string CardTooSmallText(const CardSpace& space);
