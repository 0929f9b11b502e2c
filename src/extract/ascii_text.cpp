/*
 * Byte-level text helpers for the archive code: ASCII-only case mapping, a printf-style template
 * filler over ready-made strings, and UTF-8 walks that count, drop or validate characters.
 */
#include "extract/ascii_text.h"

#include <cctype>
#include <cstdint>

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 sequences are never in this range, so they pass unchanged.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string FillTemplate(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(format.size() + 64);
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags, width and precision up to the conversion letter.
        size_t end = i + 1;
        // Skips to the first letter: in "%.02f" the characters '.', '0' and '2' are passed and the
        // conversion ends at 'f'.
        while (end < format.size() && !std::isalpha(static_cast<unsigned char>(format[end]))) {
            ++end;
        }
        // No conversion letter follows, so the rest of the format is copied literally.
        if (end >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        if (next != values.end()) {
            out.append(*next);
            ++next;
        }
        i = end;
    }
    return out;
}

namespace {

// Bytes of the UTF-8 sequence that starts with `lead`; stray bytes count as one.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

size_t Utf16UnitCount(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // A 4-byte sequence becomes a surrogate pair: "é€" plus one emoji counts 1 + 1 + 2 = 4
        // units.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

std::string_view DropUtf16Units(std::string_view utf8, size_t units) {
    size_t i = 0;
    while (units > 0 && i < utf8.size()) {
        const size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // With one unit left and a 4-byte sequence next, the whole character is dropped and the
        // count reaches zero.
        units -= (length == 4 && units >= 2) ? 2 : 1;
        i += length;
    }
    // A truncated last sequence can push i past the end; that also gives an empty view.
    return i >= utf8.size() ? std::string_view() : utf8.substr(i);
}

bool LooksLikeUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        uint32_t code = lead;
        if (lead >= 0x80) {
            // Leads 0xC0, 0xC1 and those above 0xF4 are rejected outright; 0xC0 and 0xC1 only
            // start overlong 2-byte forms, so 2-byte values need no range check below.
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                code = lead & 0x1Fu;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                code = lead & 0x0Fu;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                code = lead & 0x07u;
            } else {
                return false;
            }
            if (i + length > text.size()) {
                return false;
            }
            for (size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0u) != 0x80u) {
                    return false;
                }
                code = (code << 6) | (next & 0x3Fu);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            if ((length == 3 && code < 0x800) ||
                (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                (code >= 0xD800 && code <= 0xDFFF)) {
                // E0 80 80 decodes to 0 and fails the 3-byte floor; ED A0 80 decodes to U+D800 and
                // fails as a surrogate.
                return false;
            }
        }
        i += length;
    }
    return true;
}
