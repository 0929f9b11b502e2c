/*
 * Turns a UTF-8 entry name into the bytes of a RAR 4 file header's name field. EncodeRar4Name
 * swaps '/' for '\\', checks the UTF-8 by decoding it with Utf8ToUtf16, and then picks one of
 * three outputs. Pure ASCII names go in as they are, Cp950 style stores only the code page 950
 * bytes, and Unicode style stores those bytes, a zero byte and the compact UTF-16 form built by
 * EncodeRar4UnicodePart. Failures come back as text in the result's error field, not as a separate
 * status.
 */
#include "rar4_names.h"

#include <array>

#include "platform/code_page.h"

namespace rarfixture {
namespace {

// Forms of a unit in the Unicode part, as two bits of a flag byte.
constexpr unsigned kLowByteOnly = 0;
// Form 1 writes only the low byte, with the high byte taken from the first byte of the part; the
// code here writes forms 0 to 2 only.
constexpr unsigned kWithSharedHighByte = 1;
constexpr unsigned kBothBytes = 2;

// True for an empty view as well; any byte at 0x80 or above belongs to a multi-byte UTF-8
// sequence.
bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Copies the name and turns every '/' into '\\'; every other byte, including a '\\' already there,
// stays as it is.
std::string WithBackslashes(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

}  // namespace

// Decodes one sequence per loop. The lead byte gives the length and its payload bits, and each
// following byte must be 10xxxxxx and adds six bits. On a failure it returns at once, and units
// keeps what was decoded so far. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& units) {
    units.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code = 0;
        size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1Fu;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0Fu;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07u;
            length = 4;
        } else {
            return false;
        }
        if (i + length > utf8.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // kSmallest is indexed by length, so overlong forms fail: C0 80 decodes to 0, which is
        // below the 2-byte minimum of 0x80. Values past U+10FFFF and encoded surrogates are also
        // rejected.
        constexpr std::array<uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        // Above the BMP a surrogate pair is written. U+1F600 becomes 0xF600 after the subtraction,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FFu));
        } else {
            units += static_cast<char16_t>(code);
        }
        i += length;
    }
    return true;
}

// Only non-zero high bytes are counted, so counts[0] stays 0. The strict '>' keeps the lowest high
// byte among equal counts. With no such units sharedHigh stays 0 and every unit takes the
// low-byte-only form.
std::string EncodeRar4UnicodePart(const std::u16string& units) {
    // The most frequent non-zero high byte saves one byte per unit that has it.
    std::array<size_t, 256> counts{};
    for (const char16_t unit : units) {
        if ((unit >> 8) != 0) {
            ++counts[unit >> 8];
        }
    }
    unsigned sharedHigh = 0;
    for (unsigned high = 1; high < 256; ++high) {
        if (counts[high] > counts[sharedHigh]) {
            sharedHigh = high;
        }
    }
    std::string out;
    out += static_cast<char>(sharedHigh);
    // Example with units 'A', U+4E2D, U+4E2D, U+6587: sharedHigh is 0x4E, the flag byte is 0x00 |
    // 0x10 | 0x04 | 0x02 = 0x16, and the output is 4E 16 41 2D 2D 87 65.
    for (size_t group = 0; group < units.size(); group += 4) {
        const size_t flagsAt = out.size();
        unsigned flags = 0;
        // The flag byte is reserved ahead of its units and filled in at flagsAt once they are
        // known. Slots past the end of a short last group keep zero bits.
        out += '\0';
        for (size_t slot = 0; slot < 4 && group + slot < units.size(); ++slot) {
            const char16_t unit = units[group + slot];
            const unsigned high = unit >> 8;
            const auto low = static_cast<char>(unit & 0xFF);
            unsigned form = kBothBytes;
            if (high == 0) {
                form = kLowByteOnly;
            } else if (high == sharedHigh) {
                form = kWithSharedHighByte;
            }
            // Slot 0 takes the top two bits and slot 3 the lowest two.
            flags |= form << (6 - 2 * slot);
            out += low;
            if (form == kBothBytes) {
                out += static_cast<char>(high);
            }
        }
        out[flagsAt] = static_cast<char>(flags);
    }
    return out;
}

// The separators are swapped before anything else, so the ASCII, UTF-8 and code page checks, and
// the error texts, all see the backslash form.
Rar4Name EncodeRar4Name(std::string_view utf8Name, Rar4NameStyle style) {
    Rar4Name result;
    const std::string name = WithBackslashes(utf8Name);
    if (name.empty()) {
        result.error = "empty name";
        return result;
    }
    std::u16string units;
    // Both styles reject malformed UTF-8, but only the Unicode style uses the decoded units.
    if (!Utf8ToUtf16(name, units)) {
        result.error = "name is not valid UTF-8: " + name;
        return result;
    }
    // ASCII names get neither the code page conversion nor the Unicode flag, whatever the style.
    if (IsAscii(name)) {
        result.field = name;
        return result;
    }
    bool lossless = false;
    const std::string big5 = platform::Utf8ToCp950(name, &lossless);
    // In Cp950 style there is no Unicode part to fall back on, so a conversion that reports loss
    // is an error.
    if (style == Rar4NameStyle::Cp950) {
        if (!lossless) {
            result.error = "name cannot be written in code page 950: " + name;
            return result;
        }
        result.field = big5;
        return result;
    }
    // The possibly lossy code page bytes come first, then a zero byte, then the Unicode part.
    result.unicode = true;
    result.field = big5;
    result.field += '\0';
    result.field += EncodeRar4UnicodePart(units);
    return result;
}

}  // namespace rarfixture
