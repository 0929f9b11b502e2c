#pragma once

#include <QApplication>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/page_loop.h"
#include "app/wizard_state.h"
#include "pages/KioskDialog.h"
#include "support/scripted_boxes.h"

// The application object every page test needs (offscreen platform).
QApplication& App();

// One page built through the real page factory, with its own wizard state,
// scripted message boxes and shared rectangle.
struct PageUnderTest {
    WizardState state;
    ScriptedMessageBoxes boxes;
    SharedRect rect;
    std::unique_ptr<CKioskDialog> page;

    // Builds page `id` from the state as the test has set it.
    void Build(int id);
};

// The result word a page never ends with; the watchdog ends a page with it
// when a test forgot to end it.
inline constexpr uint32_t kStillOpen = 0xDEADBEEF;

// Runs the page modally; `act` runs once it shows, from its own event loop.
// A page still open after `limitMs` is ended with kStillOpen and the test fails.
uint32_t RunPage(CKioskDialog& page, const std::function<void(CKioskDialog&)>& act,
                 int limitMs = 15000);

// Runs `step` on the page's event loop after `ms` milliseconds.
void Later(CKioskDialog& page, int ms, const std::function<void()>& step);

// User actions on a running page.
void Press(CKioskDialog& page,
           int controlId);              // clicks the control (it must be visible and enabled)
void Key(QWidget& target, int key);     // a key press and release
void Key(CKioskDialog& page, int key);  // to the focused control, or the page
void MouseClick(QWidget& target);       // left button down and up in the middle

// The texts a test compares, as UTF-8.
std::string Utf8(const QString& text);
