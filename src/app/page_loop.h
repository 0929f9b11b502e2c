#pragma once

#include <cstdint>

#include "app/wizard_state.h"

// The window rectangle handed from page to page (screen coordinates).
struct SharedRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Builds and runs the page of an id; the loop never sees a window.
class PageFactory {
  public:
    virtual ~PageFactory() = default;
    // Constructs the page `id`, gives it `rect`, runs it modally, destroys it
    // and answers its result word.
    virtual uint32_t RunPage(int id, SharedRect& rect) = 0;
};

struct CKioskLoop {
    virtual ~CKioskLoop() = default;
    int NextPage = 1;
    int Done = 0;
    SharedRect Rect;
};

// Runs pages until one asks for page 0 or less, ends with Cancel (2), or
// names an id no page has; then deletes WorkFolder with everything in it.
void RunPageLoop(CKioskLoop& loop, PageFactory& factory, WizardState& state);
