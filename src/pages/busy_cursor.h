#pragma once

#include <QApplication>
#include <QCursor>

// The wait cursor while a page asks the update service: the request runs on
// the page's own thread, so the user sees that the page is busy.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
