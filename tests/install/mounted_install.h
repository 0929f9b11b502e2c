#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "support/mounted_child.h"

// The install page run in a forked child (see mounted_child.h) on a card
// that is often a small tmpfs, with hooks that make things go wrong.

// The driver's five own files on a card whose navigation data lies in
// KT_Way: where each lies on the card and under which name the backup holds it.
struct UserFilePlace {
    std::string card;
    std::string backup;
};
const std::vector<UserFilePlace>& FiveUserFiles();

// The install in the child: the card in drive E:, the image (imageParent +
// "/SDCard") and the application-data folder made beforehand.
struct ChildInstall {
    std::string card;
    std::string imageParent;
    std::string appData;
    std::string naviFolder = "\\KT_Way";
    InstallHarness::PageMaker makePage;
    // Sees every message before the page does.
    std::function<void(const PageMessageLoop::Message&)> onMessage;

    // Report lines: "completed=", "box=" (each, one line), "status=" (the
    // last status line), "script=", "button1=", "backupid=", "card:<file>="
    // (what the card holds, also once it was taken away), "bare:<path>"
    // (what lies on the bare mount point after the card went), "appdata:<file>=".
    std::vector<std::string> operator()() const;
};

// How a report line shows a file's contents: as they are (on one line) when
// short, else as "#<size>".
std::string Shown(const std::string& contents);
std::map<std::string, std::string> Shown(const std::map<std::string, std::string>& tree);

// The "<prefix><file>=<contents>" lines of a report as a tree.
std::map<std::string, std::string> TreeOf(const ChildReport& report, const std::string& prefix);
