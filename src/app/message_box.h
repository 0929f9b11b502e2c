#pragma once

#include <string>

// The icons and button sets the wizard's message boxes use.
enum class BoxIcon { None, Stop, Exclamation, Question, Information };
// YesNoDefaultNo: Yes and No with No as the default (Enter, closing the box),
// for a question whose careless Yes would cost the driver something.
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoDefaultNo };

// Answers, with the Windows control ids.
enum BoxAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerRetry = 4,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

// Every message box of the wizard goes through this service. A call from a
// worker thread blocks that worker until the user has answered.
class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    // An empty caption stands for the default caption (the product title).
    virtual int Show(const std::string& text, const std::string& caption, BoxIcon icon,
                     BoxButtons buttons) = 0;
};

const char* BoxIconName(BoxIcon icon);
const char* BoxButtonsName(BoxButtons buttons);
