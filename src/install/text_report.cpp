/*
 * Renders message boxes as single text lines and answers them from their button set alone, so the
 * tool runs without anyone at the keyboard.
 */
#include "install/text_report.h"

std::string OneLine(std::string_view text) {
    // Only one trailing LF is dropped, before escaping, so "a\n\n" comes out as a followed by the
    // two characters backslash and n.
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    return line;
}

int TextReportBoxes::AnswerFor(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
        case BoxButtons::OkCancel:
            return kAnswerOk;
        case BoxButtons::YesNo:
        case BoxButtons::YesNoCancel:
            return kAnswerYes;
        case BoxButtons::YesNoDefaultNo:
            // The one question whose default is No is answered No, unlike the other Yes/No sets.
            return kAnswerNo;
        case BoxButtons::RetryCancel:
            return kAnswerCancel;
    }
    // Reached only for a value outside the listed buttons, which then gets OK.
    return kAnswerOk;
}

int TextReportBoxes::Show(const std::string& text, const std::string& /*caption*/, BoxIcon /*icon*/,
                          BoxButtons buttons) {
    std::fprintf(out_, "box: %s\n", OneLine(text).c_str());
    // Flushed at each box so the line is out before whatever the run writes next.
    std::fflush(out_);
    return AnswerFor(buttons);
}
