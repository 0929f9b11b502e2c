// quorva-cli: the wizard's logic from a shell, one subcommand per subsystem.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    // The first argument picks the command; the rest are passed on to it.
    const std::string command = args.front();
    args.erase(args.begin());
    // The version and help words are matched before the registered commands, so they always win
    // over a registered name.
    if (command == "--version" || command == "version") {
        std::printf("quorva-cli %s\n", QUORVA_VERSION_TEXT);
        return 0;
    }
    if (command == "help" || command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    for (const CliCommand& entry : AllCommands()) {
        if (command == entry.name) {
            // The first command whose name matches exactly runs, and its return value becomes the
            // exit code.
            return entry.run(args);
        }
    }
    // An unknown command gets the usage text on stderr and exit 2, as no arguments do.
    std::fprintf(stderr, "quorva-cli: unknown command \"%s\"\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
