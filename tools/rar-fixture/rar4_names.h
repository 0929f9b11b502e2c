#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rarfixture {

// The name field of a RAR 4 file header and whether it needs the Unicode flag.
struct Rar4Name {
    std::string field;     // the bytes written into the header
    bool unicode = false;  // the header must carry flag 0x0200
    std::string error;     // empty when the name could be encoded
};

// How names that are not plain ASCII are stored.
enum class Rar4NameStyle {
    Unicode,  // Big5 name (lossy), a zero byte, then the encoded UTF-16 name
    Cp950,    // Big5 bytes only, without the Unicode flag; the name must be representable
};

// Encodes a UTF-8 name whose folders are separated by '/'. RAR 4 archives made
// on Windows separate folders with '\', so the separators are turned around.
Rar4Name EncodeRar4Name(std::string_view utf8Name, Rar4NameStyle style);

// UTF-8 to UTF-16 code units; false on malformed UTF-8.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& units);

// The Unicode part of a name field (after the zero byte) for the given units:
// a high byte shared by the units, then groups of four units behind a flag
// byte that gives each unit's form (low byte only, low byte with the shared
// high byte, or both bytes).
std::string EncodeRar4UnicodePart(const std::u16string& units);

}  // namespace rarfixture
