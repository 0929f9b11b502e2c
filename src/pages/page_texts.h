#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/wizard_state.h"

// Texts and choices of the simple pages, kept apart from the widgets so that
// they can be checked without a window. Texts are UTF-8.

// The notice page (page 3).
extern const char* const kNoticeTitle;
extern const char* const kNoticeBody;

// The card failure page (page 5): its first line, and the reason shown under
// it for a FailReason (empty for a value the wizard does not produce).
extern const char* const kCardFailureHeading;
const char* FailReasonText(int failReason);

// The Trivanta V5 question (page 14), and what each answer does.
extern const char* const kTrv5Question;
extern const char* const kTrv5Explanation;

// The version code page 14 takes for an answer: the text of the first
// VersionList entry numbered `wanted` (1 for Yes, 0 for No). The walk stops
// without a code at the end of the list or at an entry with an empty text.
std::optional<std::string> VersionCodeNumbered(const std::vector<tagVersion>& versions, int wanted);

// What the pictures of the skins say, for screen readers (the text is part
// of the image).
extern const char* const kWelcomePictureText;
extern const char* const kInsertCardPictureText;
