/*
 * Parses the dialog-templates text, line by line, into DialogTemplate records. Each line is split
 * into bare words and quoted texts, and lines that are empty or begin with an unquoted '#' are
 * skipped. DIALOG opens a template, control lines add to the open one, and END closes it. Numbers,
 * kinds and flags pass through small lookups that reject anything else. The first bad line empties
 * the whole answer, and the error names that line.
 */
#include "pages/DialogTemplate.h"

#include <charconv>
#include <optional>
#include <set>

namespace {

// `quoted` marks text that was taken from between quotes, so a quoted "7" or "#" is never read as
// a number, comment or flag.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted texts"; false on an unclosed quote.
bool Tokenise(std::string_view line, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Blanks, tabs and carriage returns only separate tokens, so CRLF files parse the same as
        // LF ones.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            // There are no escapes: the text runs to the next quote. For `"Next" 5` the token is
            // Next, marked quoted, and scanning resumes after the closing quote.
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        tokens.push_back({std::string(line.substr(i, end - i)), false});
        i = end;
    }
    return true;
}

std::optional<int> Number(const Token& token) {
    if (token.quoted) {
        return std::nullopt;
    }
    int value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    // from_chars accepts a leading minus, so -1 ids parse, but it accepts no plus sign and no
    // spaces.
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole token must be consumed. "12px" stops at 'p' and is rejected, and a value outside
    // int fails with an error.
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<ControlKind> KindOf(const std::string& word) {
    static const std::pair<const char*, ControlKind> kinds[] = {
        {"DEFPUSHBUTTON", ControlKind::DefPushButton},
        {"PUSHBUTTON", ControlKind::PushButton},
        {"EDITTEXT", ControlKind::Edit},
        {"LTEXT", ControlKind::Static},
        {"CTEXT", ControlKind::CentredStatic},
        {"ICON", ControlKind::Icon},
        {"PROGRESS", ControlKind::Progress},
        {"OWNERDRAW", ControlKind::OwnerDraw},
        {"LINKBUTTON", ControlKind::LinkButton},
        {"LINK", ControlKind::Link},
    };
    for (const auto& [name, kind] : kinds) {
        if (word == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<ControlFlag> FlagOf(const std::string& word) {
    static const std::pair<const char*, ControlFlag> flags[] = {
        {"DISABLED", kFlagDisabled}, {"HIDDEN", kFlagHidden},   {"MULTILINE", kFlagMultiLine},
        {"READONLY", kFlagReadOnly}, {"VSCROLL", kFlagVScroll}, {"HSCROLL", kFlagHScroll},
        {"BORDER", kFlagBorder},     {"NOWRAP", kFlagNoWrap},   {"SUNKEN", kFlagSunken},
    };
    for (const auto& [name, flag] : flags) {
        if (word == name) {
            return flag;
        }
    }
    return std::nullopt;
}

}  // namespace

PixelRect DialogUnitsToPixels(const DialogUnits& units) {
    return {DialogUnitsToPixelsX(units.x), DialogUnitsToPixelsY(units.y),
            DialogUnitsToPixelsX(units.width), DialogUnitsToPixelsY(units.height)};
}

const ControlTemplate* DialogTemplate::Find(int controlId) const {
    for (const ControlTemplate& control : controls) {
        if (control.id == controlId) {
            return &control;
        }
    }
    return nullptr;
}

std::vector<DialogTemplate> ParseDialogTemplates(std::string_view text, std::string& error) {
    std::vector<DialogTemplate> templates;
    std::optional<DialogTemplate> open;
    std::set<int> dialogIds;
    std::set<int> controlIds;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return std::vector<DialogTemplate>{};
    };

    size_t start = 0;
    // The test uses <= so that text without a final newline still yields its last line. Text
    // ending in a newline yields one extra empty line, which is then skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The count starts at 1, so errors name lines the way an editor numbers them.
        ++lineNumber;

        std::vector<Token> tokens;
        if (!Tokenise(line, tokens)) {
            return fail("a quoted text is not closed");
        }
        // Only a bare first word starting with '#' makes a comment. A '#' later on a control line
        // fails as an unknown flag.
        if (tokens.empty() || (!tokens[0].quoted && tokens[0].text.starts_with('#'))) {
            continue;
        }
        const std::string& word = tokens[0].text;
        if (word == "DIALOG") {
            if (open) {
                return fail("DIALOG inside another DIALOG");
            }
            // A dialog line needs exactly five tokens: DIALOG 100 284 192 "Title" passes, while a
            // missing or unquoted caption fails.
            if (tokens.size() != 5 || !tokens[4].quoted) {
                return fail("expected DIALOG id width height \"caption\"");
            }
            const auto id = Number(tokens[1]);
            const auto width = Number(tokens[2]);
            const auto height = Number(tokens[3]);
            if (!id || !width || !height || *width <= 0 || *height <= 0) {
                return fail("DIALOG needs a numeric id and a positive size");
            }
            // Dialog ids are unique across the file. Control ids are cleared for each dialog, so
            // two dialogs may reuse a control id.
            if (!dialogIds.insert(*id).second) {
                return fail("dialog " + std::to_string(*id) + " is defined twice");
            }
            open = DialogTemplate{*id, *width, *height, tokens[4].text, {}};
            controlIds.clear();
            continue;
        }
        if (word == "END") {
            if (!open) {
                return fail("END without DIALOG");
            }
            templates.push_back(std::move(*open));
            open.reset();
            continue;
        }
        // The kind is checked before the open dialog, so an unknown word outside a DIALOG is
        // reported as an unknown kind.
        const auto kind = KindOf(word);
        if (!kind) {
            return fail("unknown control kind " + word);
        }
        if (!open) {
            return fail("control outside a DIALOG");
        }
        if (tokens.size() < 7 || !tokens[2].quoted) {
            return fail("expected KIND id \"text\" x y width height [flags]");
        }
        ControlTemplate control;
        control.kind = *kind;
        const auto id = Number(tokens[1]);
        const auto x = Number(tokens[3]);
        const auto y = Number(tokens[4]);
        const auto width = Number(tokens[5]);
        const auto height = Number(tokens[6]);
        if (!id || !x || !y || !width || !height) {
            return fail("control id and place must be numbers");
        }
        // Any number of controls may use -1 for "no id"; every other id must be unique within its
        // dialog.
        if (*id != -1 && !controlIds.insert(*id).second) {
            return fail("control " + std::to_string(*id) + " appears twice");
        }
        control.id = *id;
        control.text = tokens[2].text;
        control.units = {*x, *y, *width, *height};
        // Tokens after the seventh are flags ORed together, so a repeated flag is harmless. A
        // quoted word fails even if it spells a flag.
        for (size_t i = 7; i < tokens.size(); ++i) {
            const auto flag = FlagOf(tokens[i].text);
            if (tokens[i].quoted || !flag) {
                return fail("unknown flag " + tokens[i].text);
            }
            control.flags |= *flag;
        }
        open->controls.push_back(std::move(control));
    }
    // If the text ends inside a dialog, the error names that dialog rather than a line.
    if (open) {
        error = "dialog " + std::to_string(open->id) + " has no END";
        return {};
    }
    error.clear();
    return templates;
}
