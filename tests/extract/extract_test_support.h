#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/wizard_state.h"
#include "extract/decompress_session.h"
#include "rar4_writer.h"
#include "support/recording_poster.h"
#include "support/scripted_boxes.h"

// Archives, folders and a decompress session for the extraction tests.
namespace extracttest {

std::string ReadAll(const std::string& linuxPath);
void WriteAll(const std::string& linuxPath, const std::string& bytes);
// The Windows form of a Linux path, with a final backslash for a folder.
std::string Windows(const std::string& linuxPath);
std::string WindowsFolder(const std::string& linuxPath);
std::string RandomBytes(size_t size, unsigned seed);

// Writes an archive with the fixture writer (store mode, RAR 4) and answers
// the volume files written; an error fails the test.
std::vector<std::string> WriteArchive(const std::string& outPath,
                                      const std::vector<rarfixture::Rar4Entry>& entries,
                                      const rarfixture::Rar4Options& options = {});
rarfixture::Rar4Entry FileEntry(const std::string& name, const std::string& data);
rarfixture::Rar4Entry FolderEntry(const std::string& name);

// One entry of a RAR 4 archive made on Unix, written here byte by byte so that
// tests can store what the fixture writer never would: links.
struct UnixEntry {
    std::string name;
    std::string data;  // a link's target
    bool isLink = false;
    bool isDirectory = false;
};
std::string UnixRar4Archive(const std::vector<UnixEntry>& entries);

// The file system redirections a RAR 5 file header can carry.
enum class Rar5Redirection {
    None = 0,
    UnixSymlink = 1,
    WindowsSymlink = 2,
    Junction = 3,
    HardLink = 4,
    FileCopy = 5,
};

// One stored entry of a RAR 5 archive written here byte by byte.
struct Rar5Entry {
    std::string name;
    std::string data;
    Rar5Redirection redirection = Rar5Redirection::None;
    std::string target;  // of the redirection
};
std::string Rar5Archive(const std::vector<Rar5Entry>& entries);

// A wizard state, scripted boxes, a recording page and the session over them.
struct SessionRig {
    explicit SessionRig(DecompressSession::TickSource ticks = DecompressSession::TickSource());
    WizardState state;
    ScriptedMessageBoxes boxes;
    std::shared_ptr<RecordingPoster> page = std::make_shared<RecordingPoster>();
    std::shared_ptr<DecompressSession> session;

    // How many messages numbered `message` the page has received.
    size_t Count(uint32_t message) const;
};

}  // namespace extracttest
