/*
 * Finds the release notes of the installed update and decodes them into UTF-8.
 * ReleaseNoteCandidates builds Windows-style paths from the wizard state, and drops any that are
 * not absolute. ReadReleaseNote then opens them in order and reads the first one that opens.
 * DecodeReleaseNote chooses an encoding from a byte-order mark, then from UTF-8 validity, and
 * otherwise converts from CP950. The helpers re-encode UTF-16 and repair UTF-8, putting U+FFFD in
 * place of each bad unit and cutting the text at its first NUL.
 */
#include "pages/release_note.h"

#include <cstdint>

#include "platform/code_page.h"
#include "platform/file_system.h"

namespace {

// The user-POI path is cut to this many characters before "SAVE\" is searched for.
constexpr size_t kMaxPathCharacters = 260;
constexpr char kNoReleaseNote[] = "無法取得有效的圖資更新內容說明文件!";

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
    // Only lead bytes are counted (not continuation bytes of the form 10xxxxxx), so no character
    // is split. For example, "ab中" with count 2 stops at the third lead byte and gives "ab".
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == count) {
                return text.substr(0, i);
            }
            ++characters;
        }
    }
    return text;
}

bool IsAbsoluteWindowsPath(const std::string& path) {
    // This checks only the form "X:\" or "X:/"; the first character is not tested to be a letter.
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

void AppendUtf8(std::string& out, uint32_t code) {
    // The code point is encoded in 1 to 4 bytes by range. Callers pass at most U+10FFFF.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    // This reads the two bytes at i as one code unit; every caller first checks that i + 1 is in
    // range.
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    size_t i = 0;
    while (i + 1 < bytes.size()) {
        const uint32_t first = unit(i);
        i += 2;
        // A high surrogate followed by a low one combines into one code point. For example, D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (first >= 0xD800 && first <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                const uint32_t second = unit(i);
                if (second >= 0xDC00 && second <= 0xDFFF) {
                    i += 2;
                    AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                    continue;
                }
            }
            // For an unpaired high surrogate, the unit after it is not consumed, so the next loop
            // pass reads it on its own.
            AppendUtf8(out, kReplacement);
        } else if (first >= 0xDC00 && first <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, first);
        }
    }
    // A byte count that is odd leaves one last byte, which becomes U+FFFD.
    if (i < bytes.size()) {
        AppendUtf8(out, kReplacement);  // an odd byte at the end
    }
    return out;
}

// The length of the well-formed UTF-8 sequence at `i`, or 0.
size_t Utf8SequenceAt(std::string_view bytes, size_t i) {
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF give 0. For E0, ED, F0 and F4 the allowed range of
    // the second byte is narrowed.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input is malformed.
    if (i + length > bytes.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max) {
            return 0;
        }
    }
    return length;
}

// UTF-8 with every malformed byte replaced, for a file that says it is UTF-8.
std::string RepairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    // A bad byte is replaced one byte at a time. For example, a 3-byte sequence cut to "E4 B8" at
    // the end gives two U+FFFD.
    while (i < bytes.size()) {
        const size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0) {
            AppendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string CutAtNul(std::string text) {
    // The text ends at its first NUL. A text with no NUL is returned whole.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    // This uses the same rules as RepairUtf8, but stops at the first bad sequence.
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::string> PackageDataRoot(const WizardState& state) {
    // Only the first "%s" is replaced. A format without one is used as it stands.
    const std::string root = state.ExtractRoot + state.SDCardFolder + "\\";
    std::string path = state.MyPoiPathFormat;
    const size_t slot = path.find("%s");
    if (slot != std::string::npos) {
        path.replace(slot, 2, root);
    }
    // The path is cut first, then ASCII letters are made upper case, so the search matches "save\"
    // in any case. For example, "%sData\save\poi" with root "C:\x\card\" gives "C:\X\CARD\DATA\".
    path = FirstCharacters(path, kMaxPathCharacters);
    for (char& c : path) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const size_t save = path.find("SAVE\\");
    if (save == std::string::npos) {
        return std::nullopt;
    }
    return path.substr(0, save);
}

std::vector<std::string> ReleaseNoteCandidates(const WizardState& state) {
    std::vector<std::string> candidates;
    // This candidate is always added. Of DestDir, only its first entry is used.
    candidates.push_back(state.FirstExtractFolder + "Release Note.txt");
    if (!state.DestDir.empty()) {
        candidates.push_back(state.ExtractRoot + state.SDCardFolder + state.DestDir.front() +
                             "TW\\Release Note.txt");
    }
    if (const auto root = PackageDataRoot(state)) {
        candidates.push_back(*root + "Maps\\Release Note.txt");
        candidates.push_back(*root + "Maps\\TW\\Release Note.txt");
    }
    // For example, an empty FirstExtractFolder leaves the bare "Release Note.txt", which is
    // removed here.
    std::erase_if(candidates, [](const std::string& path) { return !IsAbsoluteWindowsPath(path); });
    return candidates;
}

std::string DecodeReleaseNote(std::string_view bytes) {
    // Marks are checked in the order UTF-8, UTF-16 little-endian, UTF-16 big-endian, and the mark
    // itself is dropped. Plain ASCII passes the UTF-8 check and is kept as it is.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return CutAtNul(RepairUtf8(bytes.substr(3)));
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return CutAtNul(Utf16ToUtf8(bytes.substr(2), false));
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return CutAtNul(Utf16ToUtf8(bytes.substr(2), true));
    }
    if (IsValidUtf8(bytes)) {
        return CutAtNul(std::string(bytes));
    }
    // The CP950 conversion puts '?' in place of each byte it cannot convert.
    return CutAtNul(platform::Cp950ToUtf8(bytes));
}

ReleaseNote ReadReleaseNote(const WizardState& state) {
    for (const std::string& path : ReleaseNoteCandidates(state)) {
        platform::File file;
        // A nonzero result from Open means that file is skipped and the next candidate is tried.
        if (file.Open(path, platform::File::Mode::Read) != 0) {
            continue;
        }
        std::string bytes;
        char buffer[65536];
        size_t done = 0;
        // The file is read in 64 KiB chunks until Read fails or returns nothing, and a failure
        // midway keeps what was read. An empty file that opens gives empty text, not the fallback
        // message.
        while (file.Read(buffer, sizeof buffer, done) == 0 && done > 0) {
            bytes.append(buffer, done);
        }
        return {DecodeReleaseNote(bytes), path};
    }
    // When no candidate opens, the fixed message is returned with an empty path.
    return {kNoReleaseNote, {}};
}
