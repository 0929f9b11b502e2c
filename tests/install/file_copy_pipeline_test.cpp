// The copy threads of a walk: files come back in the order given, each with
// its own result, and nothing given is left uncopied.
#include "install/file_copy_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_error.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using Kind = FileCopyPipeline::File::Kind;

// A file that is not to be copied, as the walk gives a skipped or stopped one.
FileCopyPipeline::File NotCopied(Kind kind, const std::string& name, uint64_t size = 0) {
    // Only kind, source, target and size are filled in; from and to stay default, and the tests
    // expect such a file back in its place with nothing written on the card.
    FileCopyPipeline::File file;
    file.kind = kind;
    file.source = "S:\\" + name;
    file.target = "E:\\" + name;
    file.size = size;
    return file;
}

// Files of the sizes on drive S:, copied to drive E:.
class CopyPipeline : public testing::Test {
  protected:
    FileCopyPipeline::File FileToCopy(const std::string& name, size_t size) {
        // The contents are size copies of one letter picked from the name's length, so a copied
        // file can be compared byte for byte with its source; for "a.txt", 5 % 26 gives 'f'.
        source_.WriteFile(name, std::string(size, static_cast<char>('a' + name.size() % 26)));
        FileCopyPipeline::File file;
        file.source = "S:\\" + name;
        file.target = "E:\\" + name;
        // from and to go through the S: and E: drives the fixture maps onto its two test folders.
        file.from = platform::ToNativePath(file.source);
        file.to = platform::ToNativePath(file.target);
        file.size = size;
        return file;
    }

    // Gives the files, taking finished ones back whenever there is no room,
    // and answers them all in the order taken.
    std::vector<FileCopyPipeline::File> RunAll(std::vector<FileCopyPipeline::File> files) {
        std::vector<FileCopyPipeline::File> taken;
        FileCopyPipeline pipeline;
        for (FileCopyPipeline::File& file : files) {
            // The loop relies on a pipeline without room holding at least one file, so the waiting
            // TakeFinished(true) returns one and the dereference is never of an empty optional;
            // taking that file back frees its share of room.
            while (!pipeline.HasRoomFor(file.size)) {
                taken.push_back(*pipeline.TakeFinished(true));
            }
            pipeline.Give(std::move(file));
        }
        // Once every file is given, this drains until TakeFinished reports nothing left, so the
        // result holds each given file once, in the order the tests then compare.
        while (std::optional<FileCopyPipeline::File> file = pipeline.TakeFinished(true)) {
            taken.push_back(std::move(*file));
        }
        return taken;
    }

    // Declared before the drives, so each folder exists when its drive is mapped onto it, and the
    // drives, destroyed first, are unmapped before the folders go.
    TestFolder source_;
    TestFolder card_;
    ScopedDrive sourceDrive_{'S', source_.path()};
    ScopedDrive cardDrive_{'E', card_.path()};
};

TEST_F(CopyPipeline, GivesFilesBackInTheirOrderWhateverTheirSizes) {
    std::vector<FileCopyPipeline::File> files;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        // Large files early, so later small ones finish first.
        const size_t size = i % 7 == 0 ? (3u << 20) + static_cast<size_t>(i) : 100u + i;
        files.push_back(FileToCopy(name, size));
        names.push_back(name);
    }
    // The skipped file goes in at index 5 of both lists, so it must come back between f4.bin and
    // f5.bin like any copied file.
    files.insert(files.begin() + 5, NotCopied(Kind::Skipped, "skip"));
    names.insert(names.begin() + 5, "skip");

    const std::vector<FileCopyPipeline::File> taken = RunAll(std::move(files));

    ASSERT_EQ(taken.size(), names.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].target, "E:\\" + names[i]);
        // A skipped file is also expected back with success, not an error of its own.
        EXPECT_EQ(taken[i].error, platform::kErrorSuccess) << names[i];
        if (taken[i].kind == Kind::Copy) {
            EXPECT_EQ(card_.ReadFile(names[i]), source_.ReadFile(names[i])) << names[i];
        }
    }
    EXPECT_FALSE(card_.Exists("skip")) << "a skipped file is not copied";
}

TEST_F(CopyPipeline, AFailedFileKeepsItsOwnErrorAndTheOthersAreCopied) {
    std::vector<FileCopyPipeline::File> files = {FileToCopy("a.txt", 10), FileToCopy("b.txt", 10),
                                                 FileToCopy("c.txt", 10)};
    // The source vanished after the listing.
    files[1].from = platform::ToNativePath("S:\\gone.txt");

    const std::vector<FileCopyPipeline::File> taken = RunAll(std::move(files));

    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].error, platform::kErrorSuccess);
    EXPECT_EQ(taken[1].error, platform::kErrorFileNotFound);
    EXPECT_EQ(taken[2].error, platform::kErrorSuccess);
    EXPECT_TRUE(card_.Exists("a.txt"));
    EXPECT_FALSE(card_.Exists("b.txt"));
    EXPECT_TRUE(card_.Exists("c.txt"));
}

TEST_F(CopyPipeline, EveryFileGivenIsCopiedEvenWhenNoneIsTakenBack) {
    {
        // The pipeline is destroyed at the end of this block with no file taken back, so its
        // destructor must finish all four copies before the reads below.
        FileCopyPipeline pipeline;
        for (int i = 0; i < 4; ++i) {
            FileCopyPipeline::File file = FileToCopy("g" + std::to_string(i), 1 << 20);
            // Four files of 1 MiB each fit without taking any back.
            ASSERT_TRUE(pipeline.HasRoomFor(file.size));
            pipeline.Give(std::move(file));
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(card_.ReadFile("g" + std::to_string(i)).size(), 1u << 20);
    }
}

TEST_F(CopyPipeline, HoldsOnlyALittleBeyondTheFilesBeingCopied) {
    FileCopyPipeline pipeline;
    EXPECT_FALSE(pipeline.TakeFinished(true)) << "nothing given, nothing to wait for";
    // Each thread may always have a file, however large.
    constexpr uint64_t kHuge = 1ull << 40;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pipeline.HasRoomFor(kHuge));
        pipeline.Give(NotCopied(Kind::Stopped, "x", kHuge));
    }
    FileCopyPipeline::File copied = FileToCopy("big", 100);
    copied.size = kHuge;  // counts as held until taken back
    pipeline.Give(std::move(copied));
    // Three files held, the third counted at its huge size until taken back, leave no room even
    // for one byte.
    EXPECT_FALSE(pipeline.HasRoomFor(1));
    EXPECT_TRUE(pipeline.Writes(platform::ToNativePath("E:\\big").path));
    EXPECT_FALSE(pipeline.Writes(platform::ToNativePath("E:\\x").path)) << "not a copy";

    // Draining every file back releases all room and ends the pipeline's write to E:\big.
    while (pipeline.TakeFinished(true)) {
    }
    EXPECT_TRUE(pipeline.HasRoomFor(kHuge));
    EXPECT_FALSE(pipeline.Writes(platform::ToNativePath("E:\\big").path));
}

TEST_F(CopyPipeline, AfterAHaltNoFurtherFileIsCopied) {
    FileCopyPipeline pipeline;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("h" + std::to_string(i));
        if (i == 3) {
            // The halt comes after h0 to h2 are given and before h3, so h3 to h5 must come back
            // NotTried, while each of the first three may have been copied or not begun in time.
            pipeline.Halt();
        }
        pipeline.Give(FileToCopy(names.back(), 1000));
    }
    EXPECT_TRUE(pipeline.Halted());

    for (size_t i = 0; i < names.size(); ++i) {
        const std::optional<FileCopyPipeline::File> file = pipeline.TakeFinished(true);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->target, "E:\\" + names[i]);
        if (i >= 3) {
            EXPECT_EQ(file->kind, Kind::NotTried) << names[i];
            EXPECT_FALSE(card_.Exists(names[i])) << names[i];
        } else if (file->kind == Kind::Copy) {
            EXPECT_EQ(file->error, platform::kErrorSuccess) << names[i];
            EXPECT_TRUE(card_.Exists(names[i])) << names[i];
        } else {
            EXPECT_EQ(file->kind, Kind::NotTried) << "begun after the halt: " << names[i];
            EXPECT_FALSE(card_.Exists(names[i])) << names[i];
        }
    }
    EXPECT_TRUE(pipeline.HasRoomFor(1ull << 40)) << "files not tried hold no room";
}

TEST_F(CopyPipeline, ARefusedFileComesBackInItsPlaceUncopied) {
    std::vector<FileCopyPipeline::File> files = {FileToCopy("a.txt", 10), FileToCopy("b.txt", 10),
                                                 FileToCopy("c.txt", 10)};
    // A file given as Refused must come back with both its kind and the error set here.
    files[1].kind = Kind::Refused;
    files[1].error = platform::kErrorCantAccessFile;

    const std::vector<FileCopyPipeline::File> taken = RunAll(std::move(files));

    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].target, "E:\\b.txt");
    EXPECT_EQ(taken[1].kind, Kind::Refused);
    EXPECT_EQ(taken[1].error, platform::kErrorCantAccessFile);
    EXPECT_TRUE(card_.Exists("a.txt"));
    EXPECT_FALSE(card_.Exists("b.txt"));
    EXPECT_TRUE(card_.Exists("c.txt"));
}

}  // namespace

namespace {

// A brake holds every copied file back for at least its time, two files at
// once, and the files are still copied whole.
TEST_F(CopyPipeline, ABrakeHoldsBackEveryFileCopiedAndStillCopiesIt) {
    constexpr auto kBrake = std::chrono::milliseconds(100);
    const auto started = std::chrono::steady_clock::now();
    {
        FileCopyPipeline pipeline(nullptr, kBrake);
        for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
            pipeline.Give(FileToCopy(name, 1000));
        }
        int taken = 0;
        while (std::optional<FileCopyPipeline::File> file = pipeline.TakeFinished(true)) {
            EXPECT_EQ(file->error, platform::kErrorSuccess) << file->target;
            ++taken;
        }
        EXPECT_EQ(taken, 4);
    }
    // Four files on two threads: two brakes one after the other at least.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2 * kBrake);
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
        EXPECT_EQ(card_.ReadFile(name), source_.ReadFile(name)) << name;
    }
}

// Ending the pipeline still copies every file given, without waiting out
// the brake.
TEST_F(CopyPipeline, EndingThePipelineCopiesTheFilesGivenWithoutWaitingOutTheBrake) {
    const auto started = std::chrono::steady_clock::now();
    {
        // A one-minute brake: destroying the pipeline right after giving the file must still copy
        // it, while the 30 second bound below shows the destructor does not sit out the brake.
        FileCopyPipeline pipeline(nullptr, std::chrono::minutes(1));
        pipeline.Give(FileToCopy("held.bin", 10));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(card_.ReadFile("held.bin"), source_.ReadFile("held.bin"));
}

}  // namespace
