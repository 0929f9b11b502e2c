#include "install/walk_rules.h"

#include "install/copy_script.h"
#include "install/copy_script_names.h"

std::string JoinWalkPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += name;
    return path;
}

bool IsProtectedSoundsFolder(std::string_view name) {
    return name == "Sounds" || name == "sounds";
}

bool WalkEntersFolder(const CXCopyUtility& engine, std::string_view name, bool deleteMode) {
    if (name == "." || name == "..") {
        return false;
    }
    if (deleteMode && IsProtectedSoundsFolder(name)) {
        return false;
    }
    return !MatchesNameList(engine.ExcludedFolderNames, name) &&
           !MatchesAnyPattern(engine.ExcludedFolderPatterns, name);
}

bool WalkChoosesFile(const CXCopyUtility& engine, std::string_view name, bool includeMode) {
    if (includeMode) {
        return MatchesNameList(engine.IncludedFileNames, name) ||
               MatchesAnyPattern(engine.IncludedFilePatterns, name);
    }
    return !MatchesNameList(engine.ExcludedFileNames, name) &&
           !MatchesAnyPattern(engine.ExcludedFilePatterns, name);
}

bool DeleteWalkDeletesFile(std::string_view path, std::string_view naviFolder) {
    return path.find(naviFolder) != std::string_view::npos ||
           path.find(".apk") != std::string_view::npos;
}

bool DeleteWalkRemovesFolder(std::string_view path, std::string_view naviFolder) {
    return path.find(naviFolder) != std::string_view::npos;
}
