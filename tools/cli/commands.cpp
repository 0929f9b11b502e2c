/*
 * Keeps one process-wide list of subcommands, which the static RegisterCliCommand object in each
 * command file fills before main runs. AllCommands hands out name-sorted copies of it, and main
 * and PrintUsage read those copies.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstring>

namespace {
std::vector<CliCommand>& Registry() {
    // A function-local static is built on first use, so registrations from other files' static
    // objects find the list ready whatever order the files initialise in.
    static std::vector<CliCommand> commands;
    return commands;
}
}  // namespace

RegisterCliCommand::RegisterCliCommand(const CliCommand& command) {
    Registry().push_back(command);
}

std::vector<CliCommand> AllCommands() {
    // Sorts a copy by strcmp, so the registry itself stays in registration order; for example
    // "sha1" sorts before "xml-check".
    std::vector<CliCommand> commands = Registry();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    return commands;
}

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: quorva-cli COMMAND [ARGS]\n"
                 "\n"
                 "  --version        print the version\n"
                 "  help             print this text\n");
    for (const CliCommand& command : AllCommands()) {
        std::fprintf(out, "  %-16s %s\n", command.name, command.usage);
    }
}
