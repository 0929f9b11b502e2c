#include "app/qt/QtPagePoster.h"

QtPagePoster::QtPagePoster(QObject* page, Handler handler)
    : page_(page), handler_(std::move(handler)) {}

void QtPagePoster::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard guard(lock_);
    if (page_ == nullptr) {
        return;
    }
    Handler handler = handler_;
    QObject* page = page_;
    // The handler runs only while the page still exists: a detached poster
    // has cleared page_ before the page was destroyed.
    QMetaObject::invokeMethod(
        page,
        [this, handler, message, wParam, lParam] {
            bool attached = false;
            {
                std::lock_guard innerGuard(lock_);
                attached = page_ != nullptr;
            }
            if (attached) {
                handler(message, wParam, lParam);
            }
        },
        Qt::QueuedConnection);
}

void QtPagePoster::Detach() {
    std::lock_guard guard(lock_);
    page_ = nullptr;
}
