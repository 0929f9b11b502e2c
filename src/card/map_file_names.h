#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A kind of map file whose presence in a Maps folder tells the card's model
// code, and whose name carries the map date.
struct MapFileKind {
    const char* pattern;    // wildcard below the Maps folder
    const char* modelCode;  // ModelCode the kind stands for
    size_t firstDatePiece;  // position of the date's first two characters
};

// The kinds in the order they are tried; a later kind that is present
// overrides an earlier one, so ".key" beats "VR_HD.pak", which beats ".hdr".
const std::array<MapFileKind, 3>& MapFileKinds();

// The map date in a map file name: the two characters at `firstDatePiece`
// followed by the two at position 8, read as a decimal prefix. Characters
// beyond the end of the name are simply missing; no digits give 0.
int MapDateFromName(std::string_view name, size_t firstDatePiece);

// Reads a decimal integer prefix the way the C library's atoi does: leading
// blanks, an optional sign, then digits up to the first other character.
int DecimalPrefix(std::string_view text);

// True for one of the twelve navigation programs (ignoring case), provided
// the name also holds the lower-case text "exe".
bool IsNavigationExecutableName(std::string_view name);

// Upper-cases ASCII letters only; other bytes stay as they are.
std::string ToUpperAscii(std::string_view text);
