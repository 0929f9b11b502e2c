#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>

#include "app/page_poster.h"

// Carries a worker's posted messages to its page on the user-interface thread.
// The page detaches it before it goes away; later posts are dropped.
class QtPagePoster : public PagePoster {
  public:
    using Handler = std::function<void(uint32_t, uintptr_t, intptr_t)>;

    QtPagePoster(QObject* page, Handler handler);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void Detach();

  private:
    std::mutex lock_;
    QObject* page_;
    Handler handler_;
};
