/*
 * Each Show records the box, then answers from the scripted queue in order, then from the
 * every-box answer, and otherwise fails the test; all of it runs under one mutex, so workers on
 * other threads may show boxes.
 */
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

void ScriptedMessageBoxes::Answer(int answer) {
    std::lock_guard guard(lock_);
    answers_.push_back(answer);
}

void ScriptedMessageBoxes::AnswerEveryBoxWith(int answer) {
    std::lock_guard guard(lock_);
    answerAll_ = true;
    defaultAnswer_ = answer;
}

int ScriptedMessageBoxes::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                               BoxButtons buttons) {
    std::lock_guard guard(lock_);
    shown_.push_back(Box{text, caption, icon, buttons});
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    if (answerAll_) {
        return defaultAnswer_;
    }
    ADD_FAILURE() << "unexpected message box: \"" << text << "\" (" << BoxIconName(icon) << ", "
                  << BoxButtonsName(buttons) << ")";
    // Still returns an answer, so a worker waiting on the box is not left waiting.
    return buttons == BoxButtons::YesNo ? kAnswerNo : kAnswerCancel;
}

std::vector<ScriptedMessageBoxes::Box> ScriptedMessageBoxes::boxes() const {
    std::lock_guard guard(lock_);
    return shown_;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> result;
    for (const Box& box : shown_) {
        result.push_back(box.text);
    }
    return result;
}

// A test can check this is zero to see that every scripted answer was used.
size_t ScriptedMessageBoxes::unansweredScript() const {
    std::lock_guard guard(lock_);
    return answers_.size();
}
