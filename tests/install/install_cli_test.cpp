// quorva-cli run-script and quorva-cli install, run as a user would run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "install_test_support.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

// One run of the tool: its exit status, -1 until RunCli sets it, and stdout split into lines
// without their newlines.
struct CliRun {
    int exitCode = -1;
    std::vector<std::string> lines;

    // Has matches a whole line exactly, while Count counts lines that start with the prefix.
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t Count(const std::string& prefix) const {
        // rfind with start 0 only tests position 0, so this is a starts-with test: prefix "box: "
        // counts "box: 更新完成" but not "a box: x".
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// Runs the tool with the arguments (and XDG_DATA_HOME when given); stdout
// comes back as lines.
CliRun RunCli(const std::vector<std::string>& args, const std::string& appData = "") {
    std::string command;
    // With an empty appData, XDG_DATA_HOME stays as the caller's environment has it; otherwise the
    // shell's VAR=value prefix sets it for this one command only.
    if (!appData.empty()) {
        command += "XDG_DATA_HOME=" + ShellQuote(appData) + " ";
    }
    // The tool's path and each argument go through ShellQuote, as the arguments here hold
    // backslashes and other characters the shell would otherwise read.
    command += ShellQuote(QUORVA_CLI_PATH);
    for (const std::string& arg : args) {
        command += " " + ShellQuote(arg);
    }
    const CommandResult result = RunCommand(command);
    CliRun run;
    run.exitCode = result.exitCode;
    size_t start = 0;
    while (start < result.output.size()) {
        // Splits on '\n': a last line without a newline is still taken, since npos makes substr
        // take the rest, and a final newline adds no empty line; "a\nb" gives a and b, "a\n" only
        // a.
        const size_t end = result.output.find('\n', start);
        run.lines.push_back(result.output.substr(start, end - start));
        start = end == std::string::npos ? result.output.size() : end + 1;
    }
    return run;
}

TEST(CliRunScript, RunsEveryLineAndPrintsWhatThePageShows) {
    TestFolder folder;
    WriteTree(folder.path() + "/src", {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    WriteTree(folder.path() + "/card", {{"old/x.dat", "x"}});
    // LF line ends, a line the language refuses and a comment.
    const std::string script = folder.WriteFile(
        "script.txt",
        "[DeleteAllFiles] E:\\old\nnot a command\n; comment\nS:\\ --[Copy]--> E:\\new\n");

    // Each --drive maps a drive letter used in the script onto a test folder.
    const CliRun run = RunCli({"run-script", script, "--drive", "S:=" + folder.path() + "/src",
                               "--drive", "E:=" + folder.path() + "/card"});

    // The refused line yields a box but the run goes on: the other lines run, with exit status 0
    // and result=1.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "status: Delete E:\\old\\x.dat",
                             "box: 不要亂打啦><",
                             "status: Copy to E:\\new\\a.txt",
                             "status: Copy to E:\\new\\sub\\b.txt",
                             "status: 更新完成.",
                             "result=1",
                             "lines=5",
                         }));
    // Nothing of old is left, and Copy brings the source's tree, subfolder included, under E:\new.
    EXPECT_EQ(ReadTree(folder.path() + "/card"),
              (Tree{{"new/a.txt", "a"}, {"new/sub/b.txt", "b"}}));
}

TEST(CliRunScript, AFailedCommandStopsTheScript) {
    TestFolder folder;
    WriteTree(folder.path() + "/src", {{"a.txt", "a"}});
    // A folder stands where the copy of a.txt must write its file, so the first Copy fails; this
    // script uses CRLF line ends.
    folder.MakeFolder("card/one/a.txt/in-the-way");
    const std::string script =
        folder.WriteFile("script.txt", "S:\\ --[Copy]--> E:\\one\r\nS:\\ --[Copy]--> E:\\two\r\n");

    const CliRun run =
        RunCli({"run-script", script, "--navi-folder", "\\KT_Way", "--drive",
                "S:=" + folder.path() + "/src", "--drive", "E:=" + folder.path() + "/card"});

    // The failure stops the script: status 1, result=2 and lines=stopped, and the second Copy
    // never runs, so card/two is never made.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  "status: Copy to E:\\one\\a.txt",
                  "box: 複製檔案發生錯誤!(Code:5L)\\nFolder:\"E:\\one\\a.txt\"\\n存取被拒。",
                  "result=2",
                  "lines=stopped",
              }));
    EXPECT_FALSE(folder.Exists("card/two"));
}

TEST(CliRunScript, AByteOrderMarkIsNotPartOfTheFirstLine) {
    TestFolder folder;
    WriteTree(folder.path() + "/src", {{"a.txt", "a"}});
    folder.MakeFolder("card");
    // The file starts with the UTF-8 byte order mark; the Copy line must still be read as a
    // command.
    const std::string script =
        folder.WriteFile("script.txt", "\xEF\xBB\xBFS:\\ --[Copy]--> E:\\new\r\n");

    const CliRun run = RunCli({"run-script", script, "--drive", "S:=" + folder.path() + "/src",
                               "--drive", "E:=" + folder.path() + "/card"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("status: Copy to E:\\new\\a.txt"));
    EXPECT_EQ(ReadTree(folder.path() + "/card"), (Tree{{"new/a.txt", "a"}}));
}

TEST(CliRunScript, RefusesAMissingScript) {
    const CliRun run = RunCli({"run-script", "/nonexistent/script.txt"});
    // A script that cannot be read gives status 2 and prints nothing at all.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.lines.empty());
}

TEST(CliInstall, InstallsTheImageAndKeepsTheUsersFiles) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", {{"KT_Way/Maps/ABC.hdr", "old-map"},
                                        {"KT_Way/Navi.exe", "old-exe"},
                                        {"KT_Way/Save/QVAPOI17.dat", "user-poi"},
                                        {"KT_Way/Save/Recent17.dat", "user-recent"},
                                        {"KT_Way/MGpsInfo.inf", "user-gps"}});
    WriteTree(folder.path() + "/image/SDCard", {{"KT_Way/Maps/ABC.hdr", "new-map"},
                                                {"KT_Way/Navi.exe", "new-exe"},
                                                {"KT_Way/Save/QVAPOI17.dat", "image-poi"},
                                                {"KT_Way/Save/Recent17.dat", "image-recent"}});
    const std::string appData = folder.MakeFolder("appdata");

    // --keep-recent 0 is passed; the expected card below takes the image's Recent17.dat while the
    // other user files keep the card's contents.
    const CliRun run = RunCli({"install", "--card", folder.path() + "/card", "--image",
                               folder.path() + "/image/SDCard", "--keep-recent", "0"},
                              appData);

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.lines.empty());
    // The first line reports the navigation folder found on the card.
    EXPECT_EQ(run.lines.front(), "card: found=1 folder=\\KT_Way");
    EXPECT_TRUE(run.Has("status: Ready"));
    EXPECT_TRUE(run.Has("status: Delete E:\\\\KT_Way\\Navi.exe"));
    EXPECT_TRUE(run.Has("status: Copy to E:\\KT_Way\\Navi.exe"));
    // The worker may be ahead of the page: positions can be skipped, never reversed.
    std::vector<int> positions;
    // Collects the numbers after "progress: ", which is 10 characters long, hence substr(10).
    for (const std::string& line : run.lines) {
        if (line.rfind("progress: ", 0) == 0) {
            positions.push_back(std::stoi(line.substr(10)));
        }
    }
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 100);
    // Non-decreasing from 0 to 100; equal neighbours still pass is_sorted.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Exactly one box is shown, and it is the completion message.
    EXPECT_EQ(run.Count("box: "), 1u);
    EXPECT_TRUE(run.Has("box: 更新完成"));
    // The run ends with result=1 and lines=2 as its last two lines.
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - 2, run.lines.end()),
              (std::vector<std::string>{"result=1", "lines=2"}));
    EXPECT_EQ(ReadTree(folder.path() + "/card"), (Tree{{"KT_Way/Maps/ABC.hdr", "new-map"},
                                                       {"KT_Way/Navi.exe", "new-exe"},
                                                       {"KT_Way/Save/QVAPOI17.dat", "user-poi"},
                                                       {"KT_Way/Save/Recent17.dat", "image-recent"},
                                                       {"KT_Way/MGpsInfo.inf", "user-gps"}}));
    // No folder is left under the data home after the install.
    EXPECT_TRUE(ListFolders(appData).empty());
}

TEST(CliInstall, RefusesAFolderWithoutNavigationData) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", {{"photos/holiday.jpg", "mine"}});
    WriteTree(folder.path() + "/image/SDCard", {{"KT_Way/Maps/ABC.hdr", "new-map"}});
    const std::string appData = folder.MakeFolder("appdata");

    const CliRun run = RunCli(
        {"install", "--card", folder.path() + "/card", "--image", folder.path() + "/image/SDCard"},
        appData);

    // A card without the navigation folder is refused before anything runs: status 2, no output,
    // and the card untouched.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(ReadTree(folder.path() + "/card"), (Tree{{"photos/holiday.jpg", "mine"}}));
}

TEST(CliInstall, FillsAnEmptyCardFolder) {
    TestFolder folder;
    folder.MakeFolder("card");
    WriteTree(folder.path() + "/image/SDCard", {{"KT_Way/Maps/ABC.hdr", "new-map"}});
    const std::string appData = folder.MakeFolder("appdata");

    const CliRun run = RunCli(
        {"install", "--card", folder.path() + "/card", "--image", folder.path() + "/image/SDCard"},
        appData);

    EXPECT_EQ(run.exitCode, 0);
    // found=0 with an empty folder name, yet the image is still written onto the empty card.
    EXPECT_EQ(run.lines.front(), "card: found=0 folder=");
    EXPECT_EQ(ReadTree(folder.path() + "/card"), (Tree{{"KT_Way/Maps/ABC.hdr", "new-map"}}));
}

TEST(CliInstall, AMissingImageEndsWithTheSourceBox) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", {{"KT_Way/Maps/ABC.hdr", "old-map"}});
    const std::string appData = folder.MakeFolder("appdata");

    const CliRun run = RunCli({"install", "--card", folder.path() + "/card", "--image",
                               folder.path() + "/nothing/SDCard"},
                              appData);

    EXPECT_EQ(run.exitCode, 1);
    // Exactly one box begins with the missing-source text, and the card keeps its old map.
    EXPECT_EQ(run.Count("box: \\n找不到來源檔案目錄:\""), 1u);
    EXPECT_TRUE(run.Has("lines=stopped"));
    EXPECT_EQ(ReadTree(folder.path() + "/card"), (Tree{{"KT_Way/Maps/ABC.hdr", "old-map"}}));
}

// A link in the image is not followed: what it points at never reaches the
// card, the link is reported like a file that cannot be copied, and the run
// does not end with "更新完成".
TEST(CliInstall, ALinkInTheImageIsNotFollowedAndTheRunFails) {
    TestFolder folder;
    WriteTree(folder.path() + "/card",
              {{"KT_Way/Maps/ABC.hdr", "old-map"}, {"KT_Way/Save/QVAPOI17.dat", "user-poi"}});
    WriteTree(folder.path() + "/image/SDCard", {{"KT_Way/Maps/ABC.hdr", "new-map"}});
    WriteTree(folder.path() + "/elsewhere", {{"shadow", "secret"}});
    // The link points at a file outside the image.
    std::filesystem::create_symlink(folder.path() + "/elsewhere/shadow",
                                    folder.path() + "/image/SDCard/KT_Way/shadow");
    const std::string appData = folder.MakeFolder("appdata");

    const CliRun run = RunCli(
        {"install", "--card", folder.path() + "/card", "--image", folder.path() + "/image/SDCard"},
        appData);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.Has("box: 複製檔案發生錯誤!(Code:1920L)\\nFolder:\"E:\\KT_Way\\shadow\"\\n"
                "系統無法存取此檔案。"));
    EXPECT_EQ(run.Count("box: 更新完成"), 0u);
    Tree card = ReadTree(folder.path() + "/card");
    // The update did not complete: its mark stays for the next run.
    EXPECT_EQ(card.erase(".quorva-update"), 1u);
    // The map beside the link was still replaced and the user's POI file kept; nothing named
    // shadow reaches the card.
    EXPECT_EQ(card,
              (Tree{{"KT_Way/Maps/ABC.hdr", "new-map"}, {"KT_Way/Save/QVAPOI17.dat", "user-poi"}}));
}

// The navigation folder is matched as a whole folder name and ".apk" as an
// extension: the driver's own backup folder and notes stay.
TEST(CliInstall, KeepsFoldersThatOnlyBeginLikeTheNavigationFolder) {
    TestFolder folder;
    const Tree own = {{"KT_Way_Backup/QVAPOI17_2019.dat", "old poi"},
                      {"Photos/notes.apk.txt", "notes"}};
    Tree card = own;
    card["KT_Way/Maps/ABC.hdr"] = "old-map";
    // The card holds the navigation folder plus a folder whose name only starts with it and a file
    // with .apk inside its name, not as its extension.
    WriteTree(folder.path() + "/card", card);
    WriteTree(folder.path() + "/image/SDCard", {{"KT_Way/Maps/ABC.hdr", "new-map"}});
    const std::string appData = folder.MakeFolder("appdata");

    const CliRun run = RunCli(
        {"install", "--card", folder.path() + "/card", "--image", folder.path() + "/image/SDCard"},
        appData);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("box: 更新完成"));
    Tree expected = own;
    expected["KT_Way/Maps/ABC.hdr"] = "new-map";
    // Only the map inside KT_Way changes; the other two files are expected as they were.
    EXPECT_EQ(ReadTree(folder.path() + "/card"), expected);
}

}  // namespace
