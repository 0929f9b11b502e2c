#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/wizard_state.h"
#include "service/service_outcome.h"

// What the model list page keeps while it is shown.
struct ModelListPageMembers {
    int PageCount = 0;
    int CurrentPage = 0;
    int UpdateMapDate = 0;
};

inline constexpr int kModelsPerListPage = 10;

// List-page arithmetic of the model list page.
int ModelListPageCount(int modelCount);
bool PreviousListPageVisible(const ModelListPageMembers& page);
bool NextListPageVisible(const ModelListPageMembers& page);
bool ListPageIndicatorVisible(const ModelListPageMembers& page);
std::string ListPageIndicatorText(const ModelListPageMembers& page);
// Whether radio button `button` (0-based) shows on the current list page.
bool ModelButtonVisible(const ModelListPageMembers& page, int button, int modelCount);
// The label of the model a button shows: "【Brand 】 Model".
std::string ModelButtonLabel(const tagModel& model);
// The ModelList index behind button `button` on the current list page.
int ModelIndexOfButton(const ModelListPageMembers& page, int button);

// After the list is built: whether the page presses Next by itself (one entry,
// or the "KLTRU27" product, which also fixes SelectedModelIndex). Never for
// an empty list.
bool ChooseModelAutomatically(WizardState& state);

// The file names of the update start with a prefix; the map date sits in the
// first volume's characters 11-12 and 15-16.
int MapDateFromPartName(const std::string& name);

// One hash and uri pair of an update-list reply, with the file's size.
struct UpdateListRecord {
    std::string hash;
    std::string uri;
    uint64_t size = 0;  // 0: the list gives none
};

// The records of a reply in order: the n-th hash element with the n-th uri
// element, until either runs out. Sizes are taken only when every record has
// a size element holding a plain decimal number.
std::vector<UpdateListRecord> UpdateListRecords(const std::string& text);

// QueryUpdateList: asks the service for the chosen model's files. Answers the
// result word the page ends with, or nothing when the page stays open (the
// request could not be made). `checkedButton` is -1 when none is checked;
// `postedByPage` picks the fallback error text.
std::optional<uint32_t> QueryUpdateList(WizardState& state, MessageBoxService& boxes,
                                        ModelListPageMembers& page, int checkedButton,
                                        bool postedByPage);

// The reading of a reply's records. Answers (7, 1), or 2 when the user chose
// to leave because the card's maps are already the latest.
uint32_t ApplyUpdateListReply(WizardState& state, MessageBoxService& boxes,
                              ModelListPageMembers& page, const std::string& text);

// Whether the chosen update's maps (known from its first volume's name) are
// older than the card's, and the question that asks before they are taken.
bool OffersOlderMaps(const WizardState& state, const ModelListPageMembers& page);
std::string OlderMapsQuestion(int cardMapDate, int updateMapDate);

std::string UpdateListUrl(const std::string& base, const tagModel& model,
                          const std::string& modelCode, const std::string& productId);
// Where the signature of that list is: the same query on the .sig page.
std::string UpdateListSignatureUrl(const std::string& base, const tagModel& model,
                                   const std::string& modelCode, const std::string& productId);
