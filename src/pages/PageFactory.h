#pragma once

#include <memory>

#include "pages/KioskDialog.h"

// Builds the page of an id (named "page<id>"). Null for an id no page has.
std::unique_ptr<CKioskDialog> CreatePage(int id, PageServices services, SharedRect* rect,
                                         QWidget* parent = nullptr);
