/*
 * Runs the demo-update command and turns its output into a DemoUpdate, then gives tests snapshots
 * of folder trees to compare before and after a wizard run. FilesOf maps each file's relative
 * path, joined with '/', to its contents, so two trees compare with ==. EntriesOf lists files and
 * folders, sorted. LeftInDataFolder is EntriesOf minus two fixed entries. Listing, copy and
 * command errors are raised as gtest failures inside the helpers, and each helper still returns
 * whatever it gathered.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_command.h"

namespace e2e {

namespace fs = std::filesystem;

DemoUpdate MakeDemoUpdate(const std::string& folder, const std::string& extraArguments) {
    // The shell's 2>&1 merges stderr into the output, so a failing run's messages show in the
    // expectation and name=value lines from either stream are parsed.
    const CommandResult made = RunCommand(std::string(QUORVA_DEMO_UPDATE_PATH) + " " +
                                          extraArguments + " " + ShellQuote(folder) + " 2>&1");
    // This is non-fatal: a failed run still returns a DemoUpdate, built from the fallback paths.
    EXPECT_EQ(made.exitCode, 0) << made.output;
    const std::map<std::string, std::string> values = ValuesOf(made.output);
    DemoUpdate demo;
    // Any key the command did not print falls back to a fixed child of `folder`, here
    // "<folder>/card".
    demo.card = values.count("card") ? values.at("card") : folder + "/card";
    demo.catalog = values.count("catalog") ? values.at("catalog") : folder + "/catalog";
    demo.image = values.count("image") ? values.at("image") : folder + "/image";
    return demo;
}

std::map<std::string, std::string> ValuesOf(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Lines without '=', or
        // starting with it, are skipped, and a repeated key keeps its last value.
        if (equals != std::string::npos && equals > 0) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

std::map<std::string, std::string> FilesOf(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code code;
    // The error_code form does not throw: the loop stops at the first error, and the check after
    // the loop reports it. A missing root gives an empty map and a failed expectation.
    for (auto it = fs::recursive_directory_iterator(root, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (it->is_regular_file()) {
            files[it->path().lexically_relative(root).generic_string()] =
                ReadFile(it->path().string());
        }
    }
    EXPECT_FALSE(code) << "cannot list " << root << ": " << code.message();
    return files;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code code;
    // Unlike FilesOf, errors here are not reported, so a missing folder yields an empty list.
    for (auto it = fs::recursive_directory_iterator(folder, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        entries.push_back(it->path().lexically_relative(folder).generic_string());
    }
    // Sorting removes the dependence on directory iteration order, so the result can be compared
    // with a sorted vector.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> LeftInDataFolder(const std::string& folder) {
    std::vector<std::string> entries = EntriesOf(folder);
    std::erase_if(entries, [](const std::string& entry) {
        // Only these two exact entries are dropped; anything below accepted-replies is still
        // listed.
        return entry == "quorva" || entry == "quorva/accepted-replies";
    });
    return entries;
}

void CopyTree(const std::string& from, const std::string& to) {
    std::error_code code;
    fs::copy(from, to, fs::copy_options::recursive, code);
    // A fatal assertion here returns only from this helper, not from the calling test.
    ASSERT_FALSE(code) << "cannot copy " << from << " to " << to << ": " << code.message();
}

std::string Join(const std::vector<std::string>& items, const std::string& separator) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before every item but the first; an empty list gives "".
        joined += (i == 0 ? "" : separator) + items[i];
    }
    return joined;
}

}  // namespace e2e
