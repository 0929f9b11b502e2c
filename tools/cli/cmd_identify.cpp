// quorva-cli identify DIR: finds the navigation data on a card folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/wizard_state.h"
#include "card/map_identification.h"
#include "cli/commands.h"
#include "platform/drive_map.h"

namespace {

// Puts the separator only between items: {"a","b","c"} with "|" gives "a|b|c", one item gives just
// that item, and an empty list gives "".
std::string Join(const TextList& items, const char* separator) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            joined += separator;
        }
        joined += items[i];
    }
    return joined;
}

// Each field is printed as one name=value line; the int overload below covers numbers and flags
// such as "found=1".
void PrintLine(const char* name, const std::string& value) {
    std::printf("%s=%s\n", name, value.c_str());
}

void PrintLine(const char* name, int value) {
    std::printf("%s=%d\n", name, value);
}

int RunIdentify(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quorva-cli identify DIR\n");
        return 2;
    }
    std::error_code error;
    // A failure in absolute, a path that is not a directory, or an error while checking all give
    // the same "is not a folder" message and exit 2.
    const std::filesystem::path card = std::filesystem::absolute(args[0], error);
    if (error || !std::filesystem::is_directory(card, error)) {
        std::fprintf(stderr, "quorva-cli identify: \"%s\" is not a folder\n", args[0].c_str());
        return 2;
    }
    // The folder plays the card in drive E:, as the card page would choose it.
    platform::SetDrive('E', card.string());
    // Most printed fields are read back from the state that IdentifyMapData fills; Found,
    // RelativeFolder and ExtraPoiName come from its result instead.
    WizardState state;
    state.DriveRoot = "E:";
    const MapDataResult result = IdentifyMapData(state, state.DriveRoot);

    PrintLine("found", result.Found ? 1 : 0);
    PrintLine("RelativeFolder", result.RelativeFolder);
    PrintLine("ModelCode", state.ModelCode);
    PrintLine("CardMapDate", state.CardMapDate);
    PrintLine("NaviExeName", state.NaviExeName);
    PrintLine("ExtraPoiName", result.ExtraPoiName);
    PrintLine("ExtraPoiPresent", state.ExtraPoiPresent);
    PrintLine("FailReason", state.FailReason);
    PrintLine("UpdateType", state.UpdateType);
    // The DestDir list is joined with "|" so it stays on one output line.
    PrintLine("DestDir", Join(state.DestDir, "|"));
    PrintLine("NaviSubFolder", state.NaviSubFolder);
    PrintLine("MoveTSTtabToUpLevel", state.MoveTSTtabToUpLevel);
    PrintLine("MyPoiPathFormat", state.MyPoiPathFormat);
    PrintLine("RecentPathFormat", state.RecentPathFormat);
    PrintLine("ExtraPoiPathFormat", state.ExtraPoiPathFormat);
    // Exit 0 when navigation data was found, 1 when it was not, and 2 for usage or folder errors.
    return result.Found ? 0 : 1;
}

}  // namespace

static const RegisterCliCommand kRegistered{
    {"identify", "DIR  find the navigation data on a card folder (drive E:)", RunIdentify}};
