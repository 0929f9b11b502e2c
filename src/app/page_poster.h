#pragma once

#include <cstdint>

// Private page messages, numbered from the first user message (1024).
enum PageMessage : uint32_t {
    kUserMessage = 1024,
    kMsgNotice1 = 1025,
    kMsgNotice2 = 1026,
    kMsgNotice3 = 1027,
    kMsgNotice4 = 1028,
    kMsgRepaint = 1041,
    kMsgDeferredInit = 2025,
    kMsgCommand = 0x0111,  // WM_COMMAND: a worker ends by "pressing" a control
};

// How a worker talks to its page: Post never blocks and may be called from any
// thread; the page handles the message later on its own thread.
class PagePoster {
  public:
    virtual ~PagePoster() = default;
    virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};
