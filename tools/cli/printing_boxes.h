#pragma once

#include <cstdio>
#include <string>

#include "app/message_box.h"

// Message boxes for the command line: each box is printed as one line,
// "box: <text>" (line breaks in the text written as "\n"), and answered
// without asking: OK, or `questionAnswer` for yes/no questions.
class PrintingMessageBoxes : public MessageBoxService {
  public:
    explicit PrintingMessageBoxes(int questionAnswer = kAnswerNo, FILE* out = stdout)
        : questionAnswer_(questionAnswer), out_(out) {}

    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override;

  private:
    int questionAnswer_;
    FILE* out_;
};

// One printed line's worth of text: line breaks become "\n".
std::string OneLine(const std::string& text);
