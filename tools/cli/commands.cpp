#include "cli/commands.h"

const std::vector<CliCommand>& AllCommands() {
    static const std::vector<CliCommand> commands = {};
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
