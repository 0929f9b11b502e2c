#pragma once

#include <locale.h>

// libarchive converts names into the locale's character set; a UTF-8 locale
// for this thread alone gives UTF-8 names without touching the process locale.
class ThreadUtf8Locale {
  public:
    ThreadUtf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
        if (locale_ != static_cast<locale_t>(0)) {
            previous_ = uselocale(locale_);
        }
    }
    ~ThreadUtf8Locale() {
        if (locale_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
    ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

  private:
    locale_t locale_;
    locale_t previous_ = static_cast<locale_t>(0);
};
