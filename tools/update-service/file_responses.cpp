#include "file_responses.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "byte_range.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
// Bodies under the not-rar fault start with a ZIP signature instead.
constexpr char kForeignSignature[4] = {'P', 'K', 3, 4};

// One response body: the open file and how much of it went out.
struct BodySource {
    int fd = -1;
    std::string name;
    uint64_t size = 0;
    RequestStats* stats = nullptr;
    std::optional<uint64_t> dropAfterBytes;
    std::optional<uint32_t> slowKbps;
    std::optional<uint32_t> dripMs;
    bool notRar = false;
    uint64_t sent = 0;
    std::vector<char> buffer = std::vector<char>(kChunkBytes);

    ~BodySource() {
        if (fd >= 0) {
            close(fd);
        }
    }

    // Sends the next piece from `offset`, at most `limit` bytes. False ends
    // the response and closes the connection.
    bool SendFrom(uint64_t offset, uint64_t limit, httplib::DataSink& sink) {
        uint64_t want = std::min<uint64_t>(limit, buffer.size());
        if (slowKbps) {
            // Pieces of a tenth of a second keep the rate even.
            want = std::min<uint64_t>(want, std::max<uint64_t>(1, *slowKbps * 1024ull / 10));
        }
        if (dripMs) {
            want = 1;
        }
        if (dropAfterBytes) {
            if (sent >= *dropAfterBytes) {
                return false;
            }
            want = std::min<uint64_t>(want, *dropAfterBytes - sent);
        }
        const ssize_t got = pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        const auto count = static_cast<size_t>(got);
        if (notRar) {
            for (uint64_t at = offset; at < 4 && at < offset + count; ++at) {
                buffer[at - offset] = kForeignSignature[at];
            }
        }
        // Counted before the write, so that a client that has the bytes finds
        // them in the counts; a piece whose write fails is counted too.
        sent += count;
        stats->CountBytes(name, count);
        if (offset + count == size) {
            stats->CountCompletedBody(name);
        }
        if (!sink.write(buffer.data(), count)) {
            return false;
        }
        if (slowKbps) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(count * 1000000ull / (*slowKbps * 1024ull)));
        }
        if (dripMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(*dripMs));
        }
        return true;
    }
};

}  // namespace

void ServeFile(const CatalogFile& file, const FaultOptions& faults, bool faultsApply,
               RequestStats& stats, const httplib::Request& request, httplib::Response& response) {
    if (faultsApply && faults.htmlError) {
        response.status = 500;
        response.set_content(kServerErrorPage, "text/html; charset=utf-8");
        return;
    }
    const bool chunked = faultsApply && faults.noLength;
    // The size the response claims; the body still ends with the file.
    const uint64_t size =
        faultsApply && faults.announcedLength ? *faults.announcedLength : file.size;
    if (request.method == "HEAD" && !chunked) {
        // The server sends no body for HEAD; the provider only fixes the length.
        response.set_content_provider(size, "application/octet-stream",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    // A server without ranges never has them, whatever faulty-requests says.
    const bool rangesHonoured = !chunked && !faults.noRange;
    const RangeAsk range = rangesHonoured && request.method == "GET"
                               ? ResolveRange(request.get_header_value("Range"), size)
                               : RangeAsk{};
    if (range.kind == RangeAsk::Kind::Unsatisfiable) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    auto source = std::make_shared<BodySource>();
    source->fd = open(file.nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source->fd < 0) {
        response.status = 500;
        response.set_content(kServerErrorPage, "text/html; charset=utf-8");
        return;
    }
    source->name = file.name;
    source->size = size;
    source->stats = &stats;
    // A slow line is slow for every request, whatever faulty-requests says.
    source->slowKbps = faults.slowKbps;
    if (faultsApply) {
        source->dropAfterBytes = faults.dropAfterBytes;
        source->dripMs = faults.dripMs;
        source->notRar = faults.notRar;
    }
    if (chunked) {
        response.set_chunked_content_provider(
            "application/octet-stream", [source](size_t offset, httplib::DataSink& sink) {
                if (offset >= source->size) {
                    sink.done();
                    return true;
                }
                return source->SendFrom(offset, source->size - offset, sink);
            });
        return;
    }
    uint64_t first = 0;
    uint64_t length = size;
    if (range.kind == RangeAsk::Kind::Part) {
        first = range.first;
        length = range.last - range.first + 1;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.last) + "/" +
                                                 std::to_string(size));
    }
    response.set_content_provider(
        length, "application/octet-stream",
        [source, first](size_t offset, size_t count, httplib::DataSink& sink) {
            return source->SendFrom(first + offset, count, sink);
        });
}
