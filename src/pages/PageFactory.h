#pragma once

#include <memory>

#include "pages/KioskDialog.h"

// Builds the page of an id (named "page<id>"): its page class, or the
// placeholder for a page that is not built yet. Null for an id no page has.
std::unique_ptr<CKioskDialog> CreatePage(int id, PageServices services, SharedRect* rect,
                                         QWidget* parent = nullptr);
