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

// Every subcommand, in the order `help` lists them.
const std::vector<CliCommand>& AllCommands();
void PrintUsage(FILE* out);
