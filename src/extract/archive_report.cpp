/*
 * Writes the extraction log through a DecompressSession: one line per extracted or moved file,
 * each counted and followed by a refresh, and one line per failed archive.
 */
#include "extract/archive_report.h"

#include "app/strings.h"
#include "app/wizard_state.h"
#include "extract/ascii_text.h"
#include "extract/decompress_session.h"

std::string ArchiveCodeText(int code) {
    // Codes 1 to 10 and 255 have a string at IDS_ARCHIVE_CODE_BASE plus the code; 0 and any other
    // value give empty text.
    const bool inTable =
        (code >= kArchiveWarning && code <= kArchiveVolumeCheck) || code == kArchiveUserBreak;
    return inTable ? LoadString(IDS_ARCHIVE_CODE_BASE + code) : std::string();
}

std::string ShownPath(const DecompressSession& session, std::string_view path) {
    const WizardState& state = session.state();
    // Both folders are measured in UTF-16 units to match DropUtf16Units: ExtractRoot "C:\x\" and
    // SDCardFolder "SD\" hide the first 8 units, and a path no longer than that shows as empty.
    const size_t hidden = Utf16UnitCount(state.ExtractRoot) + Utf16UnitCount(state.SDCardFolder);
    return std::string(DropUtf16Units(path, hidden));
}

EntryReport ReportArchiveEntry(DecompressSession& session, std::string_view path, bool isExtraction,
                               std::optional<std::string_view> oldPath,
                               const platform::EventHandle& cancel) {
    std::string line;
    if (isExtraction) {
        line = FillTemplate(LoadString(IDS_EXTRACT_LINE), {ShownPath(session, path)});
    } else {
        line = FillTemplate(
            LoadString(IDS_MOVE_LINE),
            {ShownPath(session, oldPath.value_or(std::string_view())), ShownPath(session, path)});
    }
    line += "\r\n";
    session.AppendLog(line);
    ++session.state().ExtractedFileCount;
    session.PostRefreshWhenDue();
    // Tested after the line and the count, so a file reported when the stop arrives is still
    // logged; a null event never cancels.
    if (cancel && cancel->IsSet()) {
        return EntryReport::Cancelled;
    }
    return EntryReport::Continue;
}

void ReportArchiveError(DecompressSession& session, int code, std::string_view reason) {
    if (code == kArchiveOk) {
        return;
    }
    std::string line;
    // The volume-size check always gets its fixed reason; any passed reason is not used.
    if (code == kArchiveVolumeCheck) {
        line = FillTemplate(LoadString(IDS_ARCHIVE_ERROR_REASON_LINE),
                            {ArchiveCodeText(code), LoadString(IDS_VOLUME_SIZE_CHECK_FAILED)});
    } else if (!reason.empty()) {
        line = FillTemplate(LoadString(IDS_ARCHIVE_ERROR_REASON_LINE),
                            {ArchiveCodeText(code), reason});
    } else {
        line = FillTemplate(LoadString(IDS_ARCHIVE_ERROR_LINE), {ArchiveCodeText(code)});
    }
    session.AppendLog(line);
    session.PostRefresh();
}
