#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/message_box.h"

// What a page would show, written as text lines: the command-line tool's
// way of running the engine and the install without a window.

// One line of output: the text with line ends written as "\r" and "\n" and a
// single final line feed left off.
std::string OneLine(std::string_view text);

// Writes every box as "box: <text>" and answers it without asking: OK, Yes
// for a question (the work goes on), Cancel for Retry/Cancel (no endless retry).
class TextReportBoxes : public MessageBoxService {
  public:
    explicit TextReportBoxes(FILE* out) : out_(out) {}
    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override;

    // The answer given to a box of these buttons.
    static int AnswerFor(BoxButtons buttons);

  private:
    FILE* out_;
};
