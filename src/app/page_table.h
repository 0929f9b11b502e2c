#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Control ids that end pages.
enum PageControl : int {
    kControlOk = 1,
    kControlCancel = 2,
    kControlSecond = 1000,
    kControlLeave = 1015,
};

// A page's result word: next page id in the high half, control id in the low.
constexpr uint32_t MakeResult(int nextPage, int control) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(nextPage)) << 16) |
           static_cast<uint16_t>(control);
}

// The next page a result word names: the high half read as a signed number.
constexpr int ResultNextPage(uint32_t result) {
    return static_cast<int16_t>(static_cast<uint16_t>(result >> 16));
}
constexpr int ResultControl(uint32_t result) {
    return static_cast<int>(result & 0xFFFF);
}

// The result word of a page that ends the wizard: no next page.
inline constexpr uint32_t kResultEndsWizard = kControlCancel;

struct PageInfo {
    int id;
    const char* className;
    int dialogTemplate;
};

// The page of an id, or null for an id no page has (9, 0, above 14, ...).
const PageInfo* FindPage(int id);
const std::vector<PageInfo>& AllPages();

// Every way a page ends, one row each of the wizard's transition table; the
// pages end with the result word their row holds.
enum class PageEnd {
    WelcomeNext,
    WelcomeCancel,
    LicenceAccept,
    LicenceBack,
    LicenceCancel,
    NoticeNext,
    NoticeBack,
    CardToModelList,
    CardToTrv5Offer,
    CardToFailure,
    CardBackWithoutDrives,
    CardBack,
    CardFailureLeave,
    ModelListAlreadyLatest,
    ModelListNext,
    ModelListBack,
    DownloadNext,
    DownloadBack,
    DownloadLeave,
    ExtractionNext,
    ExtractionCannotUpdate,
    ExtractionCancel,
    ExtractionClose,
    UpdateNotesFinish,
    OptionsNext,
    InsertCardNext,
    InstallUpdateContents,
    InstallLeave,
    InstallStopped,
    Trv5Yes,
    Trv5No,
};
inline constexpr size_t kPageEndCount = static_cast<size_t>(PageEnd::Trv5No) + 1;

// One row of the wizard's transition table: what a page does on an event.
struct PageTransition {
    PageEnd end;
    int page;
    const char* event;      // the control's caption
    const char* condition;  // when this row applies
    uint32_t result;        // the result word the page ends with
};

// The row of a way to end a page, and its result word.
const PageTransition& TransitionOf(PageEnd end);
uint32_t ResultOf(PageEnd end);

// The rows that end the page, in table order.
std::vector<PageTransition> TransitionsOf(int page);
