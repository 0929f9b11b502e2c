#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/wizard_state.h"
#include "install/update_journal.h"

// What the identification answers besides the wizard state it writes.
struct MapDataResult {
    bool Found = false;          // a folder holding "Maps" was found
    std::string RelativeFolder;  // that folder after the drive's ':', "" or "\KT_Way"
    // Upper-case name of the extra POI file met during this search, or empty.
    // Page 4 keeps it as its ExtraPoiName.
    std::string ExtraPoiName;
};

// Looks for the card's navigation data below `folderPath` (a drive such as
// "E:", no trailing backslash): depth first and pre-order, the first folder
// that holds a "Maps" folder wins. Writes ModelCode, CardMapDate, NaviExeName,
// ExtraPoiPresent and FailReason as met, and on success the descriptor
// defaults (UpdateType, DestDir, NaviSubFolder, MoveTSTtabToUpLevel) and the
// three user-data path formats.
//
// Symbolic links to folders are not entered and neither are folders whose
// path would reach 260 UTF-16 characters, so link loops and runaway depth
// end the search instead of hanging it.
MapDataResult IdentifyMapData(WizardState& state, std::string_view folderPath);

// A card that carries the mark of an interrupted update is identified by
// what the update recorded: its navigation folder, model code, map date
// before the update and product id. The half-deleted or half-copied card
// may show none of them or the new ones. Answers the record, or nothing
// when the card has no such mark (`result` is then untouched).
std::optional<UpdateJournalRecord> IdentifyInterruptedUpdate(WizardState& state,
                                                             MapDataResult& result);
