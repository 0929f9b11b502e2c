// quorva-cli xml-check FILE: runs the service-reply reader on a file and
// shows its verdict and, when it accepts, the element tree.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/win_error.h"
#include "service/xml_file.h"

namespace {

// Reads in 1 MiB chunks until a read returns zero bytes; a read error is returned at once and
// leaves contents holding only what was read so far.
uint32_t ReadWholeFile(const std::string& path, std::string& contents) {
    platform::File file;
    uint32_t error = file.Open(path, platform::File::Mode::Read);
    if (error != platform::kErrorSuccess) {
        return error;
    }
    contents.clear();
    std::vector<char> buffer(1 << 20);
    for (;;) {
        size_t done = 0;
        error = file.Read(buffer.data(), buffer.size(), done);
        if (error != platform::kErrorSuccess) {
            return error;
        }
        if (done == 0) {
            return platform::kErrorSuccess;
        }
        contents.append(buffer.data(), done);
    }
}

int RunXmlCheck(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quorva-cli xml-check FILE\n");
        return 2;
    }
    std::string contents;
    // A read error exits 1, as a rejection does; only bad usage gives 2.
    const uint32_t error = ReadWholeFile(platform::ToWindowsPath(args[0]), contents);
    if (error != platform::kErrorSuccess) {
        std::fprintf(stderr, "quorva-cli xml-check: %s: %s (%u)\n", args[0].c_str(),
                     platform::FormatMessageText(error).c_str(), error);
        return 1;
    }
    CXMLFile document;
    // Load gets the length along with the data, so the contents need no terminating NUL.
    if (!document.Load(contents.size(), contents.data())) {
        std::printf("rejected\n");
        return 1;
    }
    // Root is dereferenced only after Load has accepted the document.
    std::printf("accepted\n%s", DescribeXmlTree(*document.Root()).c_str());
    return 0;
}

const RegisterCliCommand kRegistered{
    {"xml-check", "FILE  say whether the service-reply reader accepts FILE; print its tree",
     RunXmlCheck}};

}  // namespace
