#pragma once

#include "app/message_box.h"

// Message boxes as QMessageBox. A call from a worker thread is carried over to
// the user-interface thread and blocks the worker until the user answers.
class QtMessageBoxService : public MessageBoxService {
  public:
    int Show(const std::string& text, const std::string& caption, BoxIcon icon,
             BoxButtons buttons) override;
};
