/*
 * Converts between a script file's text and the script view's lines, splitting only at CR LF pairs
 * and giving each lone LF a CR.
 */
#include "install/script_view_text.h"

std::vector<std::string> SplitScriptViewLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            // The rest after the last pair is always added, even when empty, so "a\r\n" gives "a"
            // and "".
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
}

std::string ToScriptViewText(std::string_view fileText) {
    std::string text;
    text.reserve(fileText.size());
    for (size_t i = 0; i < fileText.size(); ++i) {
        // An LF already preceded by CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (fileText[i] == '\n' && (i == 0 || fileText[i - 1] != '\r')) {
            text += '\r';
        }
        text += fileText[i];
    }
    return text;
}
