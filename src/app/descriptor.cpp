/*
 * Reads the update descriptor text held in the wizard state line by line and stores each
 * recognised key's value in the state. ParseDescriptor splits ScriptText on CR LF,
 * ParseDescriptorLine picks a key from the fixed table kKeys, and ApplyKey converts the value:
 * numbers go through ReadDescriptorNumber, lists through the comma or separator splitters, and
 * card-relative paths become format strings. The two comma-list fields are emptied once per
 * descriptor and appended to by every matching line, while other fields keep the last value read.
 */
#include "app/descriptor.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {

enum class DescriptorKey {
    FileNum,
    SrcFileNames,
    DestDir,
    PlatformString,
    ProductString,
    VersionString,
    Type,
    MyPoi,
    Recent,
    MoveTSTtabToUpLevel,
    MapDate,
    RiroduMsg,
    SH4RovavoINIRestoreFailIfExists,
};

struct KeyEntry {
    std::string_view text;
    DescriptorKey key;
};

// The order in which a line is tested; the first key present decides.
constexpr KeyEntry kKeys[] = {
    {"MUP:FileNum=", DescriptorKey::FileNum},
    {"MUP:SrcFileNames=", DescriptorKey::SrcFileNames},
    {"MUP:DestDir=", DescriptorKey::DestDir},
    {"MUP:PlatformString=", DescriptorKey::PlatformString},
    {"MUP:ProductString=", DescriptorKey::ProductString},
    {"MUP:VersionString=", DescriptorKey::VersionString},
    {"MUP:TYPE=", DescriptorKey::Type},
    {"MUP:MyPOI=", DescriptorKey::MyPoi},
    {"MUP:Recent=", DescriptorKey::Recent},
    {"MUP:MoveTSTtabToUpLevel=", DescriptorKey::MoveTSTtabToUpLevel},
    {"MUP:MapDate=", DescriptorKey::MapDate},
    {"MUP:RiroduMsg=", DescriptorKey::RiroduMsg},
    {"MUP:SH4RovavoINIRestoreFailIfExists=", DescriptorKey::SH4RovavoINIRestoreFailIfExists},
};

// Items separated by ',', appended. A trailing comma adds no empty item, but
// an empty value adds one.
void AppendCommaList(std::string_view value, TextList& target) {
    // For example "a,,b," gives "a", "" and "b", and an empty value gives a single empty item.
    size_t start = 0;
    while (true) {
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) {
            target.emplace_back(value.substr(start));
            return;
        }
        target.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
        // Stops after a comma that ends the value, so nothing is added for that trailing comma.
        if (start >= value.size()) {
            return;
        }
    }
}

// Items separated by `separator`; unlike the comma list, a trailing
// separator does give a last, empty item.
TextList SplitAt(std::string_view value, char separator) {
    TextList items;
    while (true) {
        size_t at = value.find(separator);
        // The empty test ends the loop after a trailing separator: "a|b|" leaves an empty rest and
        // gives "a", "b" and "".
        if (value.empty() || at == std::string_view::npos) {
            items.emplace_back(value);
            return items;
        }
        items.emplace_back(value.substr(0, at));
        value.remove_prefix(at + 1);
    }
}

// Turns a card-relative path into a format string: each "{SDCard}\" becomes "%s", so
// "{SDCard}\X\y.dat" becomes "%sX\y.dat".
std::string ToPathFormat(std::string_view value) {
    constexpr std::string_view kRootPlaceholder = "{SDCard}\\";
    std::string result;
    size_t start = 0;
    while (true) {
        size_t at = value.find(kRootPlaceholder, start);
        if (at == std::string_view::npos) {
            result.append(value.substr(start));
            return result;
        }
        result.append(value.substr(start, at - start));
        result.append("%s");
        start = at + kRootPlaceholder.size();
    }
}

// A value such as "12/3" sets major 12 and minor 3; without a '/' right after the digits both
// become 0. With no leading digit digitsEnd is 0, so "/5" gives major 0 and minor 5.
void ApplyMapDate(std::string_view value, WizardState& state) {
    size_t digitsEnd = 0;
    int major = ReadDescriptorNumber(value, &digitsEnd);
    if (digitsEnd < value.size() && value[digitsEnd] == '/') {
        state.MapDateMajor = major;
        state.MapDateMinor = ReadDescriptorNumber(value.substr(digitsEnd + 1));
    } else {
        state.MapDateMajor = 0;
        state.MapDateMinor = 0;
    }
}

// Each matching line overwrites a scalar field, while SrcFileNames and DestDir are appended to.
void ApplyKey(DescriptorKey key, std::string_view value, WizardState& state) {
    switch (key) {
        case DescriptorKey::FileNum:
            state.FileNum = ReadDescriptorNumber(value);
            break;
        case DescriptorKey::SrcFileNames:
            AppendCommaList(value, state.SrcFileNames);
            break;
        case DescriptorKey::DestDir:
            AppendCommaList(value, state.DestDir);
            break;
        case DescriptorKey::PlatformString:
            state.PlatformString = std::string(value);
            break;
        case DescriptorKey::ProductString:
            state.ProductString = SplitAt(value, '|');
            break;
        case DescriptorKey::VersionString:
            // Rebuilt as groups split on '|' and items split on '/': "a/b|c" gives
            // {{"a","b"},{"c"}}.
            state.VersionString.clear();
            for (const std::string& group : SplitAt(value, '|')) {
                state.VersionString.push_back(SplitAt(group, '/'));
            }
            break;
        case DescriptorKey::Type:
            state.UpdateType = std::string(value);
            break;
        case DescriptorKey::MyPoi:
            state.MyPoiPathFormat = ToPathFormat(value);
            break;
        case DescriptorKey::Recent:
            state.RecentPathFormat = ToPathFormat(value);
            break;
        case DescriptorKey::MoveTSTtabToUpLevel:
            state.MoveTSTtabToUpLevel = ReadDescriptorNumber(value);
            break;
        case DescriptorKey::MapDate:
            ApplyMapDate(value, state);
            break;
        case DescriptorKey::RiroduMsg:
            state.RiroduMsg = ReadDescriptorNumber(value);
            break;
        case DescriptorKey::SH4RovavoINIRestoreFailIfExists:
            state.SH4RovavoINIRestoreFailIfExists = ReadDescriptorNumber(value);
            break;
    }
}

}  // namespace

// Anything after the digits is ignored, so "12abc" gives 12.
int ReadDescriptorNumber(std::string_view value, size_t* digitsEnd) {
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        negative = value[pos] == '-';
        ++pos;
    }
    size_t firstDigit = pos;
    // Accumulated as a magnitude that stops growing past INT_MAX + 1, so a
    // long run of digits clamps instead of overflowing.
    constexpr int64_t kLimit = int64_t{INT_MAX} + 1;
    int64_t magnitude = 0;
    while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
        // Growth stops once the magnitude exceeds kLimit, so the int64 never overflows;
        // "99999999999" stops growing after ten digits and returns INT_MAX.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (value[pos] - '0');
        }
        ++pos;
    }
    if (digitsEnd != nullptr) {
        *digitsEnd = pos == firstDigit ? 0 : pos;
    }
    if (negative) {
        // kLimit is the one magnitude that fits only when negative: "-2147483648" gives INT_MIN.
        return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
    }
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

void ParseDescriptorLine(std::string_view line, WizardState& state) {
    for (const KeyEntry& entry : kKeys) {
        // The key may sit anywhere in the line. A line holding both "MUP:DestDir=" and
        // "MUP:FileNum=3" is read as FileNum, because FileNum comes first in kKeys, and the value
        // is everything after that key, here "3".
        size_t at = line.find(entry.text);
        if (at != std::string_view::npos) {
            ApplyKey(entry.key, line.substr(at + entry.text.size()), state);
            return;
        }
    }
}

void ParseDescriptor(WizardState& state) {
    state.SrcFileNames.clear();
    state.DestDir.clear();
    const std::string& text = state.ScriptText;
    size_t lineStart = 0;
    // Only CR followed by LF ends a line; a lone CR or LF stays inside the line.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') {
            std::string_view line(text.data() + lineStart, i - lineStart);
            // Lines shorter than two characters are skipped; every key is longer anyway.
            if (line.size() >= 2) {
                ParseDescriptorLine(line, state);
            }
            lineStart = i + 2;
            // Steps over the LF as well.
            ++i;
        }
    }
}
