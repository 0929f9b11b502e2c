#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/message_box.h"

// A message-box service for tests: records every box and answers from a
// script. A box nobody scripted fails the test and is answered with Cancel
// (or No for yes/no boxes), so a worker waiting on it never hangs.
class ScriptedMessageBoxes : public MessageBoxService {
  public:
    struct Box {
        std::string text;
        std::string caption;
        BoxIcon icon;
        BoxButtons buttons;
    };

    void Answer(int answer);
    // Boxes are allowed without a script; they get this answer.
    void AnswerEveryBoxWith(int answer);

    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override;

    std::vector<Box> boxes() const;
    std::vector<std::string> texts() const;
    size_t unansweredScript() const;

  private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<Box> shown_;
    bool answerAll_ = false;
    int defaultAnswer_ = kAnswerOk;
};
