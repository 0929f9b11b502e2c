#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wizard_state.h"

// The release notes of the installed update, as the update-note page finds
// and reads them. No Qt here: the rules run without a window.

// The text before "SAVE\" in the user-POI path of the extracted card image,
// upper case: MyPoiPathFormat with ExtractRoot + SDCardFolder + "\" for its
// "%s". None when MyPoiPathFormat holds no "SAVE\".
std::optional<std::string> PackageDataRoot(const WizardState& state);

// The files tried, in order: FirstExtractFolder + "Release Note.txt"; the
// card image's first DestDir entry + "TW\Release Note.txt"; the data root's
// "Maps\Release Note.txt" and "Maps\TW\Release Note.txt". A candidate that
// is not an absolute path (its folder item still empty) is left out, so no
// file of the current folder is ever shown as release notes.
std::vector<std::string> ReleaseNoteCandidates(const WizardState& state);

// The text of a release note file: a UTF-8 or UTF-16 byte-order mark, or
// valid UTF-8 throughout, is read as such; anything else as Big5. The text
// ends at its first NUL character.
std::string DecodeReleaseNote(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

struct ReleaseNote {
    std::string text;  // UTF-8
    std::string path;  // the file shown, empty when none could be opened
};

// The first candidate that opens, read and decoded; without one, the text
// "無法取得有效的圖資更新內容說明文件!".
ReleaseNote ReadReleaseNote(const WizardState& state);
