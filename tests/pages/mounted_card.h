#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A card that is a small tmpfs (read-only, or too small), mounted in a child
// process inside its own mount namespace, so that nothing outlives the child.
// The child then runs one test of this program (a page on that card) in a
// fresh process, since a forked copy of a program with a running Qt must not
// paint; the test writes its report lines for the parent.
struct MountedCardReport {
    uint32_t setup = ~0u;  // kReady (0) when the card was made
    std::vector<std::string> lines;

    // The lines that begin with `key`, without it.
    std::vector<std::string> Values(const std::string& key) const;
};

// Mounts the card at `mountPoint` with `files` (remounted read-only when
// `locked`), then runs the test `childTest` with `environment` added.
MountedCardReport RunOnMountedCard(const std::string& mountPoint, const char* size, bool locked,
                                   const std::map<std::string, std::string>& files,
                                   const std::string& childTest,
                                   const std::map<std::string, std::string>& environment);

// In the child's test: whether it runs as such a child, the value of a
// variable the parent gave, and the report.
bool RunsOnMountedCard();
std::string MountedCardValue(const std::string& name);
void ReportFromMountedCard(const std::vector<std::string>& lines);
