#include "install/copy_script_placeholders.h"

#include "platform/paths.h"

namespace {

// The replacement of a complete capture "{...}". A name without a value at
// its index keeps its text, as an unknown name does.
std::string_view ResolveCapture(std::string_view capture, const TextList& names,
                                const TextList& values) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (platform::EqualsIgnoreCase(names[i], capture)) {
            return i < values.size() ? std::string_view(values[i]) : capture;
        }
    }
    return capture;
}

}  // namespace

size_t Utf16Length(std::string_view text) {
    size_t length = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            ++length;  // a code point starts here
        }
        if (byte >= 0xF0) {
            ++length;  // beyond the BMP: a surrogate pair
        }
    }
    return length;
}

std::optional<std::string> ExpandPlaceholderText(std::string_view line, const TextList& names,
                                                 const TextList& values) {
    std::string output;
    std::string capture;
    bool capturing = false;
    for (char c : line) {
        if (c == '{') {
            capture.assign(1, '{');
            capturing = true;
        } else if (capturing) {
            capture.push_back(c);
            if (c == '}') {
                output.append(ResolveCapture(capture, names, values));
                capturing = false;
            }
        } else {
            output.push_back(c);
        }
    }
    if (Utf16Length(output) > kMaxExpandedLineLength) {
        return std::nullopt;
    }
    return output;
}
