#pragma once

#include <string>

// What a shell command printed on standard output and how it ended.
struct CommandResult {
    std::string output;
    int exitCode = -1;  // -1 when it could not run or did not exit normally
};

// Runs a command through the shell; a command that cannot start fails the test.
CommandResult RunCommand(const std::string& command);

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);
