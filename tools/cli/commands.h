#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One subcommand of quorva-cli.
struct CliCommand {
    const char* name;
    const char* usage;  // arguments and a short description
    int (*run)(const std::vector<std::string>& args);
};

// Every subcommand, sorted by name.
std::vector<CliCommand> AllCommands();
void PrintUsage(FILE* out);

// Each subcommand's file registers itself with a static object:
//   static const RegisterCliCommand kRegistered{{"sha1", "FILE...  print digests", RunSha1}};
struct RegisterCliCommand {
    explicit RegisterCliCommand(const CliCommand& command);
};
