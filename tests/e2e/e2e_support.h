#pragma once

#include <map>
#include <string>
#include <vector>

// Helpers of the end-to-end tests: demo updates, command output, folder trees.
namespace e2e {

// Where quorva-demo-update put a demo update.
struct DemoUpdate {
    std::string card;
    std::string catalog;
    std::string image;
};

// Runs quorva-demo-update into `folder` (new) with extra arguments; a failure
// fails the test.
DemoUpdate MakeDemoUpdate(const std::string& folder, const std::string& extraArguments = "");

// The "name=value" lines of a command's output.
std::map<std::string, std::string> ValuesOf(const std::string& output);

// Every file below `root` with its contents, by path relative to `root`
// with '/'. Folders are not listed.
std::map<std::string, std::string> FilesOf(const std::string& root);

std::string ReadFile(const std::string& path);
// Every entry below `folder` (files and folders), relative, sorted.
std::vector<std::string> EntriesOf(const std::string& folder);
// What the wizard left in its data folder but for the record of accepted
// replies, which is meant to stay.
std::vector<std::string> LeftInDataFolder(const std::string& folder);
void CopyTree(const std::string& from, const std::string& to);

// Joins texts with a separator.
std::string Join(const std::vector<std::string>& items, const std::string& separator);

}  // namespace e2e
