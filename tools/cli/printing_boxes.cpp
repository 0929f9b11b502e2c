/*
 * Implements the command-line message boxes: each call prints the text as one "box:" line, flushes
 * it so it appears before any later output, and returns an answer chosen from the button set
 * without waiting for input.
 */
#include "cli/printing_boxes.h"

// Carriage returns are dropped and line feeds escaped, so "a\r\nb" prints as a\nb on a single
// line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

int PrintingMessageBoxes::Show(const std::string& text, const std::string&, BoxIcon,
                               BoxButtons buttons) {
    std::fprintf(out_, "box: %s\n", OneLine(text).c_str());
    std::fflush(out_);
    switch (buttons) {
        case BoxButtons::YesNo:
        case BoxButtons::YesNoCancel:
            return questionAnswer_;
        case BoxButtons::YesNoDefaultNo:
            return kAnswerNo;  // the default answer, as a driver pressing Enter
        case BoxButtons::RetryCancel:
            return kAnswerCancel;
        case BoxButtons::Ok:
        case BoxButtons::OkCancel:
            return kAnswerOk;
    }
    return kAnswerOk;
}
