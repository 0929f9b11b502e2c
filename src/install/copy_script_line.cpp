#include "install/copy_script_line.h"

#include <algorithm>

namespace {

enum class Marker { Copy, Remove, SRemove, DeleteAllFiles, DeleteFile, SCopy, ACopy, SACopy };

struct MarkerEntry {
    std::string_view text;
    Marker marker;
};

// Search order; the first marker found anywhere in the line decides.
constexpr MarkerEntry kMarkers[] = {
    {"--[Copy]-->", Marker::Copy},        {"[Remove", Marker::Remove},
    {"[SRemove", Marker::SRemove},        {"[DeleteAllFiles]", Marker::DeleteAllFiles},
    {"[DeleteFile]", Marker::DeleteFile}, {"--[SCopy]-->", Marker::SCopy},
    {"--[ACopy", Marker::ACopy},          {"--[SACopy", Marker::SACopy},
};

constexpr std::string_view kListCopyEnd = "]-->";
// The quoted list of "[Remove"/"[SRemove" and "--[ACopy"/"--[SACopy" is
// looked for from this many characters after the marker's start.
constexpr size_t kRemoveListOffset = 7;
constexpr size_t kListCopyListOffset = 8;

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A separator is one character, which in UTF-8 may be several bytes: a
// folder named in Chinese must not lose half a character.
size_t NextCharEnd(std::string_view text, size_t pos) {
    if (pos >= text.size()) {
        return text.size();
    }
    ++pos;
    while (pos < text.size() && IsUtf8Continuation(text[pos])) {
        ++pos;
    }
    return pos;
}

size_t PreviousCharStart(std::string_view text, size_t pos) {
    if (pos == 0) {
        return 0;
    }
    --pos;
    while (pos > 0 && IsUtf8Continuation(text[pos])) {
        --pos;
    }
    return pos;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// Rule of the quoted list within the range first..last (inclusive): text
// before the first '"' is ignored; the list runs to the next '"', or to the
// end of the range when no closing quote lies in it.
std::string QuotedText(std::string_view line, size_t first, size_t last) {
    if (line.empty() || first > last || first >= line.size()) {
        return {};
    }
    std::string_view range = line.substr(first, std::min(last, line.size() - 1) - first + 1);
    size_t open = range.find('"');
    if (open == std::string_view::npos) {
        return {};
    }
    std::string_view rest = range.substr(open + 1);
    return std::string(rest.substr(0, rest.find('"')));
}

// Text before an arrow marker without its last character (the separator).
std::string SourceBefore(std::string_view line, size_t markerPos) {
    return std::string(line.substr(0, PreviousCharStart(line, markerPos)));
}

// Text after `pos`, which is the separator, to the end of the line.
std::string TextAfterSeparator(std::string_view line, size_t pos) {
    return std::string(line.substr(NextCharEnd(line, pos)));
}

ParsedLine ReadArrowCopy(std::string_view line, size_t pos, std::string_view marker,
                         ScriptCommandKind kind) {
    ParsedLine parsed{LineOutcome::Command, {}};
    parsed.command.kind = kind;
    parsed.command.sourcePath = SourceBefore(line, pos);
    parsed.command.targetPath = TextAfterSeparator(line, pos + marker.size());
    parsed.command.recursive = kind == ScriptCommandKind::Copy;
    return parsed;
}

ParsedLine ReadRemove(std::string_view line, size_t pos, bool recursive) {
    // The first ']' of the whole line closes the list; one standing before the
    // marker would make the folder text start inside the command itself.
    size_t close = line.find(']');
    if (close == std::string_view::npos || close < pos) {
        return {LineOutcome::Malformed, {}};
    }
    ParsedLine parsed{LineOutcome::Command, {}};
    parsed.command.kind = ScriptCommandKind::Remove;
    parsed.command.includeList = QuotedText(line, pos + kRemoveListOffset, close);
    parsed.command.sourcePath = TextAfterSeparator(line, close + 1);
    parsed.command.recursive = recursive;
    return parsed;
}

ParsedLine ReadDeleteAllFiles(std::string_view line, size_t pos, std::string_view marker) {
    // The character right after the marker goes whatever it is; further
    // blanks are skipped.
    size_t start = NextCharEnd(line, pos + marker.size());
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    ParsedLine parsed{LineOutcome::Command, {}};
    parsed.command.kind = ScriptCommandKind::DeleteAllFiles;
    parsed.command.sourcePath = std::string(line.substr(start));
    parsed.command.recursive = true;
    return parsed;
}

ParsedLine ReadDeleteFile(std::string_view line, size_t pos, std::string_view marker) {
    ParsedLine parsed{LineOutcome::Command, {}};
    parsed.command.kind = ScriptCommandKind::DeleteFile;
    parsed.command.deleteFileTarget = TextAfterSeparator(line, pos + marker.size());
    return parsed;
}

ParsedLine ReadListCopy(std::string_view line, size_t pos, bool recursive) {
    size_t end = line.find(kListCopyEnd, pos);
    if (end == std::string_view::npos) {
        return {LineOutcome::Malformed, {}};
    }
    ParsedLine parsed{LineOutcome::Command, {}};
    parsed.command.kind = ScriptCommandKind::ACopy;
    parsed.command.sourcePath = SourceBefore(line, pos);
    parsed.command.targetPath = TextAfterSeparator(line, end + kListCopyEnd.size());
    parsed.command.includeList = QuotedText(line, pos + kListCopyListOffset, end);
    parsed.command.recursive = recursive;
    return parsed;
}

ParsedLine ReadMarker(std::string_view line, size_t pos, const MarkerEntry& entry) {
    switch (entry.marker) {
        case Marker::Copy:
            return ReadArrowCopy(line, pos, entry.text, ScriptCommandKind::Copy);
        case Marker::SCopy:
            return ReadArrowCopy(line, pos, entry.text, ScriptCommandKind::SCopy);
        case Marker::Remove:
            return ReadRemove(line, pos, true);
        case Marker::SRemove:
            return ReadRemove(line, pos, false);
        case Marker::DeleteAllFiles:
            return ReadDeleteAllFiles(line, pos, entry.text);
        case Marker::DeleteFile:
            return ReadDeleteFile(line, pos, entry.text);
        case Marker::ACopy:
            return ReadListCopy(line, pos, true);
        case Marker::SACopy:
            return ReadListCopy(line, pos, false);
    }
    return {};
}

// A command without the path it acts on must not run: an empty folder would
// be taken as the root of the current drive.
bool LacksPath(const ScriptCommand& command) {
    switch (command.kind) {
        case ScriptCommandKind::Copy:
        case ScriptCommandKind::SCopy:
        case ScriptCommandKind::ACopy:
            return IsBlankText(command.sourcePath) || IsBlankText(command.targetPath);
        case ScriptCommandKind::Remove:
        case ScriptCommandKind::DeleteAllFiles:
            return IsBlankText(command.sourcePath);
        case ScriptCommandKind::DeleteFile:
            return IsBlankText(command.deleteFileTarget);
    }
    return true;
}

}  // namespace

bool IsCopyKind(ScriptCommandKind kind) {
    return kind == ScriptCommandKind::Copy || kind == ScriptCommandKind::SCopy ||
           kind == ScriptCommandKind::ACopy;
}

bool ChoosesByIncludeList(ScriptCommandKind kind) {
    return kind == ScriptCommandKind::ACopy || kind == ScriptCommandKind::Remove;
}

bool DeletesFiles(ScriptCommandKind kind) {
    return kind == ScriptCommandKind::Remove || kind == ScriptCommandKind::DeleteAllFiles ||
           kind == ScriptCommandKind::DeleteFile;
}

bool IsRefusedLine(LineOutcome outcome) {
    return outcome != LineOutcome::Command && outcome != LineOutcome::Comment;
}

bool IsCommentLine(std::string_view line) {
    return line.empty() || line.front() == ';';
}

ParsedLine ParseScriptLine(std::string_view expandedLine) {
    for (const MarkerEntry& entry : kMarkers) {
        size_t pos = expandedLine.find(entry.text);
        if (pos == std::string_view::npos) {
            continue;
        }
        ParsedLine parsed = ReadMarker(expandedLine, pos, entry);
        if (parsed.outcome == LineOutcome::Command && LacksPath(parsed.command)) {
            return {LineOutcome::MissingPath, {}};
        }
        return parsed;
    }
    return {LineOutcome::Unrecognised, {}};
}
