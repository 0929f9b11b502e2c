#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What kind of file system the card carries and how large its clusters are.
// Cards are FAT32 up to 32 GB and exFAT above (128 KiB clusters from 64 GB):
// every file takes whole clusters, names are compared ignoring case, some
// characters cannot be stored, and FAT32 holds no file of 4 GiB or more.
struct CardFileSystem {
    enum class Kind { Fat, ExFat, Other };
    Kind kind = Kind::Other;
    std::string type;           // as the mount table names it ("vfat", "fuse.fusefat", …)
    uint64_t clusterBytes = 1;  // 1 when files take no more room than their bytes
};

// Reads the card's file system from the mount table; the cluster size from
// the file system, or, where a FUSE driver does not give it, by writing a
// one-byte file to the card (`cardRoot`, Windows form) and measuring.
CardFileSystem ExamineCardFileSystem(const std::string& cardRoot);

// The room a file of `size` bytes takes on the card.
uint64_t RoomOnCard(uint64_t size, uint64_t clusterBytes);

// The room the whole image below `source` (Windows form) takes on the card:
// each file rounded up to whole clusters, one cluster for each folder.
uint64_t ImageRoomOnCard(const std::string& source, uint64_t clusterBytes);

// A name of the image that the card cannot hold as it is.
struct ImageNameProblem {
    enum class Kind { CannotHold, SameIgnoringCase, TooLarge };
    Kind kind = Kind::CannotHold;
    std::string path;   // below the image, '\'-separated
    std::string other;  // the name it collides with (SameIgnoringCase)
};

// The first name of the image below `source` (Windows form) that a card of
// this file system would lose or merge: on FAT and exFAT, characters they
// cannot store, names that end in a dot or a space, two names that differ
// only in case, and on FAT files of 4 GiB or more. Nothing on other cards.
std::optional<ImageNameProblem> CheckImageNames(const std::string& source,
                                                const CardFileSystem& card);

// The refusal: the update did not begin and the card is untouched.
std::string ImageNameProblemText(const ImageNameProblem& problem);
