#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Tests on small file systems (full cards, cards taken away, backup places
// that fail) run in a forked child in a mount namespace of its own, so that
// nothing mounted outlives the child. The child sends back report lines.

struct ChildReport {
    uint32_t setup = ~0u;  // a Setup value of support/private_tmpfs.h
    std::vector<std::string> lines;

    // The lines that begin with `key`, without it.
    std::vector<std::string> Values(const std::string& key) const;
};

// Forks; the child runs `prepare` (which makes the mounts and answers
// kReady or why it could not) and, when ready, `body`, whose lines come back.
ChildReport RunInChild(const std::function<uint32_t()>& prepare,
                       const std::function<std::vector<std::string>()>& body);

// In a child already in its own mount namespace: mounts one more tmpfs with
// the options ("size=64k", "size=1m,nr_inodes=5"), read-only when asked.
// Answers kReady or kNoMount.
uint32_t MountMoreTmpfs(const std::string& mountPoint, const std::string& options,
                        bool readOnly = false);

// Fills the file system that holds `folder` with one file until it is full.
bool FillUp(const std::string& folder);

// Takes a mounted file system away as a card pulled out of its reader: the
// mount point stays, bare, and what was open stays usable.
bool TakeAway(const std::string& mountPoint);
