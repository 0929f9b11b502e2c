/*
 * Reads map file names on a card: the table of map file kinds with their model codes and date
 * positions, the map date cut from a name, an atoi-like decimal reader, the test for known
 * navigation programs and ASCII upper-casing. MapDateFromName joins two two-character pieces and
 * hands them to DecimalPrefix.
 */
#include "card/map_file_names.h"

#include <climits>

#include "platform/paths.h"

namespace {

constexpr std::array<MapFileKind, 3> kMapFileKinds{{
    {"*.hdr", "TR8", 4},
    {"*VR_HD.pak", "TR27", 4},
    {"*.key", "TRV5", 5},
}};

constexpr size_t kSecondDatePiece = 8;
constexpr size_t kDatePieceLength = 2;

constexpr std::array<std::string_view, 12> kNavigationExecutables{
    "wayfinder.exe",       "WAYONE.exe",    "QuORvA.exe", "Way.exe",
    "MobileWayfinder.exe", "wincewayf.exe", "Qway3.exe",  "Qway3_5.exe",
    "Qway3_6.exe",         "GpsWay.exe",    "KT_Way.exe", "waygo.exe",
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The piece of `name` at `start`, cut short where the name ends.
std::string_view Piece(std::string_view name, size_t start) {
    // substr throws for a start past the end, so a short name gives an empty piece instead.
    if (start >= name.size()) {
        return {};
    }
    return name.substr(start, kDatePieceLength);
}

}  // namespace

const std::array<MapFileKind, 3>& MapFileKinds() {
    return kMapFileKinds;
}

int DecimalPrefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturate instead of overflowing on absurdly long digit runs.
        if (value < INT_MAX) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    // A clamped negative value gives -2147483647, never INT_MIN.
    return static_cast<int>(negative ? -value : value);
}

int MapDateFromName(std::string_view name, size_t firstDatePiece) {
    // For "ABCD24__05.hdr" at 4 the pieces are "24" and "05", giving 2405; for "ABCDE" they are
    // "E" and "", giving 0.
    std::string digits(Piece(name, firstDatePiece));
    digits += Piece(name, kSecondDatePiece);
    return DecimalPrefix(digits);
}

bool IsNavigationExecutableName(std::string_view name) {
    // The lower-case test comes first, so "WAY.EXE" is refused although it matches "Way.exe"
    // ignoring case.
    if (name.find("exe") == std::string_view::npos) {
        return false;
    }
    for (std::string_view candidate : kNavigationExecutables) {
        if (platform::EqualsIgnoreCase(name, candidate)) {
            return true;
        }
    }
    return false;
}

std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}
