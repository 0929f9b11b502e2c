/*
 * Checks the SHA-1 code against fixed answers and outside references. Known digests go through
 * each engine, the portable and extension engines are compared on many random lengths, and
 * streaming in odd chunk sizes must give the one-shot result. File digests are compared with the
 * system sha1sum, failing paths must report Windows error codes without writing the digest, hex
 * text is matched strictly, and the command-line sha1 tool must print as sha1sum does. Random
 * inputs come from seeded generators, so a failing size gives the same bytes on every run.
 */
#include "download/sha1.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/win_error.h"
#include "support/run_command.h"
#include "support/test_folder.h"

namespace {

// Seeding mt19937 with the caller's number makes the bytes the same on every run; each byte keeps
// the low 8 bits of one 32-bit output.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(generator());
    }
    return bytes;
}

// The digest of text through the given engine, as 40 hex digits, ready to compare with the
// published strings.
std::string HexOf(std::string_view text, Sha1Engine engine) {
    return Sha1Hex(ComputeSha1(text.data(), text.size(), engine));
}

// Runs sha1sum on a file and returns its 40 digits.
std::string Sha1sumOf(const std::string& path) {
    // Single quotes keep a path with spaces as one shell argument.
    const std::string command = "sha1sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    // sha1sum prints the digest, two spaces and the path on one line; fgets reads only that first
    // line, at most 255 characters of it.
    char line[256] = {};
    const bool gotLine = std::fgets(line, sizeof(line), pipe) != nullptr;
    const int status = pclose(pipe);
    // Any failure gives an empty string, which the caller's check for 40 characters catches.
    if (!gotLine || status != 0) {
        return {};
    }
    // The first 40 characters of the line are the digest.
    return std::string(line).substr(0, 40);
}

struct KnownAnswer {
    // Printed beside a failing expectation to tell which answer failed.
    const char* name;
    std::string message;
    const char* digest;
};

// FIPS 180 examples and a few short texts with published digests.
std::vector<KnownAnswer> KnownAnswers() {
    return {
        {"Empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"Abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"FourHundredFortyEightBits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"MillionA", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"QuickBrownFox", "The quick brown fox jumps over the lazy dog",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        // 55, 56 and 64 bytes sit on the padding boundaries.
        {"FiftyFiveBytes", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {"FiftySixBytes", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {"SixtyFourBytes", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
}

// Runs every known answer through the engine given as the parameter.
class Sha1KnownAnswerTest : public ::testing::TestWithParam<Sha1Engine> {};

TEST_P(Sha1KnownAnswerTest, MatchesPublishedDigests) {
    // Skips any engine Sha1EngineAvailable rejects on this processor.
    if (!Sha1EngineAvailable(GetParam())) {
        GTEST_SKIP() << "this processor has no SHA extensions";
    }
    for (const KnownAnswer& answer : KnownAnswers()) {
        EXPECT_EQ(HexOf(answer.message, GetParam()), answer.digest) << answer.name;
    }
}

// The third argument names each instance; Automatic's case breaks out of the switch, so every path
// still ends in a return.
INSTANTIATE_TEST_SUITE_P(Engines, Sha1KnownAnswerTest,
                         ::testing::Values(Sha1Engine::Portable, Sha1Engine::ShaExtensions,
                                           Sha1Engine::Automatic),
                         [](const ::testing::TestParamInfo<Sha1Engine>& engineInfo) {
                             switch (engineInfo.param) {
                                 case Sha1Engine::Portable:
                                     return std::string("Portable");
                                 case Sha1Engine::ShaExtensions:
                                     return std::string("ShaExtensions");
                                 case Sha1Engine::Automatic:
                                     break;
                             }
                             return std::string("Automatic");
                         });

// Automatic must resolve to ShaExtensions exactly when CpuHasShaExtensions reports them, and
// Portable must stay Portable even where they exist.
TEST(Sha1EngineTest, AutomaticUsesExtensionsExactlyWhenTheProcessorHasThem) {
    EXPECT_EQ(Sha1(Sha1Engine::Automatic).engine(),
              CpuHasShaExtensions() ? Sha1Engine::ShaExtensions : Sha1Engine::Portable);
    EXPECT_EQ(Sha1(Sha1Engine::Portable).engine(), Sha1Engine::Portable);
}

// Lengths 0 to 300 put the message's end at every position of a 64-byte block across several
// blocks; the large odd sizes add many whole blocks and a ragged end. Seeding with the size gives
// each length its own bytes.
TEST(Sha1EngineTest, BothEnginesAgreeOnEveryLengthUpTo300AndLargeOddSizes) {
    if (!Sha1EngineAvailable(Sha1Engine::ShaExtensions)) {
        GTEST_SKIP() << "this processor has no SHA extensions";
    }
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 300; ++size) {
        sizes.push_back(size);
    }
    for (size_t size : {4097u, 65537u, 1000003u, 3333331u}) {
        sizes.push_back(size);
    }
    for (size_t size : sizes) {
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<uint32_t>(size));
        EXPECT_EQ(ComputeSha1(bytes.data(), bytes.size(), Sha1Engine::Portable),
                  ComputeSha1(bytes.data(), bytes.size(), Sha1Engine::ShaExtensions))
            << "size " << size;
    }
}

// The portable one-shot digest is the reference; Automatic must reach it by streaming, whichever
// engine it picks.
TEST(Sha1StreamingTest, OddChunkSizesGiveTheOneShotDigest) {
    const std::vector<uint8_t> bytes = RandomBytes(200003, 7);
    for (Sha1Engine engine : {Sha1Engine::Portable, Sha1Engine::Automatic}) {
        const Sha1Digest expected = ComputeSha1(bytes.data(), bytes.size(), Sha1Engine::Portable);
        // Chunks of 63, 64, 65 and 127 bytes fall just around the 64-byte block, and chunks of 1
        // and 3 split every block.
        for (size_t chunk : {1u, 3u, 63u, 64u, 65u, 127u, 1000u, 4099u}) {
            Sha1 sha(engine);
            for (size_t offset = 0; offset < bytes.size(); offset += chunk) {
                // std::min trims the last chunk: with 200003 bytes and chunks of 1000, the last
                // call passes 3 bytes.
                sha.Update(bytes.data() + offset, std::min(chunk, bytes.size() - offset));
            }
            EXPECT_EQ(sha.Final(), expected) << "chunk " << chunk;
        }
    }
}

// After Final the same object must hash a new message from scratch: "abc" must give its published
// digest, unaffected by the earlier text.
TEST(Sha1StreamingTest, FinalStartsANewMessage) {
    Sha1 sha;
    sha.Update("some earlier message");
    sha.Final();
    sha.Update("abc");
    EXPECT_EQ(Sha1Hex(sha.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1FileTest, FileDigestsMatchSha1sumForOddSizes) {
    TestFolder folder;
    // Sizes around the 1 MiB read size as well as small ones.
    for (size_t size : {0u, 1u, 63u, 1000u, 1048575u, 1048576u, 1048577u, 3145739u}) {
        // Seeds are the size plus 11, so they differ from those of the engine test at the shared
        // small sizes.
        const std::vector<uint8_t> bytes = RandomBytes(size, static_cast<uint32_t>(size) + 11);
        const std::string path = folder.WriteFile("file-" + std::to_string(size) + ".bin",
                                                  std::string(bytes.begin(), bytes.end()));
        Sha1Digest digest{};
        // ComputeFileSha1 takes a Windows-style path and returns a Windows error code,
        // kErrorSuccess when the digest was written.
        ASSERT_EQ(ComputeFileSha1(platform::ToWindowsPath(path), digest), platform::kErrorSuccess);
        const std::string reference = Sha1sumOf(path);
        // An empty reference means sha1sum did not run, which stops the case instead of failing on
        // a wrong comparison.
        ASSERT_EQ(reference.size(), 40u) << "sha1sum did not run";
        EXPECT_EQ(Sha1Hex(digest), reference) << "size " << size;
    }
}

TEST(Sha1FileTest, UnreadableFilesReportWindowsErrors) {
    TestFolder folder;
    folder.MakeFolder("sub");
    Sha1Digest digest{};
    // Filling the digest with 0xAB lets the last check see whether either failing call wrote to
    // it.
    digest.fill(0xAB);
    const Sha1Digest untouched = digest;
    EXPECT_EQ(ComputeFileSha1(platform::ToWindowsPath(folder.path() + "/missing.rar"), digest),
              platform::kErrorFileNotFound);
    // A folder read as a file only has to fail; no particular code is required.
    EXPECT_NE(ComputeFileSha1(platform::ToWindowsPath(folder.path() + "/sub"), digest),
              platform::kErrorSuccess);
    EXPECT_EQ(digest, untouched);
}

TEST(DigestMatchesTextTest, ReadsTheExpectedTextStrictly) {
    const Sha1Digest abc = ComputeSha1("abc");
    const Sha1Digest zeros{};
    struct Case {
        const char* name;
        // A reference: abc and zeros outlive the vector that refers to them.
        const Sha1Digest& digest;
        std::string expected;
        bool matches;
    };
    // A text matches only when its first 40 characters are hex digits, in either case, equal to
    // the digest; anything after the fortieth is ignored, while shorter text, a leading blank or
    // any non-digit among the 40 fails, even against the all-zero digest.
    const std::vector<Case> cases = {
        {"LowerCase", abc, "a9993e364706816aba3e25717850c26c9cd0d89d", true},
        {"UpperCase", abc, "A9993E364706816ABA3E25717850C26C9CD0D89D", true},
        {"MixedCase", abc, "a9993E364706816aba3e25717850C26C9cd0d89D", true},
        {"TextAfterTheFortiethCharacterIsNotRead", abc,
         "a9993e364706816aba3e25717850c26c9cd0d89d\r\n", true},
        {"OneDigitDiffers", abc, "a9993e364706816aba3e25717850c26c9cd0d89e", false},
        {"FirstDigitDiffers", abc, "b9993e364706816aba3e25717850c26c9cd0d89d", false},
        {"ShorterText", abc, "a9993e364706816aba3e25717850c26c9cd0d89", false},
        {"EmptyText", zeros, "", false},
        {"ShortZeros", zeros, "0000", false},
        // Read digit by digit with non-digits as 0 these would equal a zero digest.
        {"FortyNonDigits", zeros, std::string(40, 'z'), false},
        {"FortyBlanks", zeros, std::string(40, ' '), false},
        {"ZerosWithOneStrayCharacter", zeros, std::string(39, '0') + "g", false},
        {"FortyZeros", zeros, std::string(40, '0'), true},
        {"LeadingBlank", abc, " a9993e364706816aba3e25717850c26c9cd0d89d", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestMatchesText(c.digest, c.expected), c.matches) << c.name;
    }
}

TEST(Sha1HexTest, WritesFortyLowerCaseDigits) {
    Sha1Digest digest;
    for (size_t i = 0; i < digest.size(); ++i) {
        // Byte i is 0x0F + 0x10 × i cut to 8 bits: from 0x0F up to 0xFF at i = 15, then 0x10F
        // wraps to 0x0F at i = 16, so the text ends by repeating 0f1f2f3f.
        digest[i] = static_cast<uint8_t>(0x0F + 0x10 * i);
    }
    EXPECT_EQ(Sha1Hex(digest), "0f1f2f3f4f5f6f7f8f9fafbfcfdfefff0f1f2f3f");
}

// Runs the tool three ways: several files with one missing, the missing one alone with only its
// errors kept, and one good file.
TEST(Sha1CliTest, PrintsLikeSha1sumAndFailsAfterTryingEveryFile) {
    TestFolder folder;
    const std::vector<uint8_t> bytes = RandomBytes(1048579, 3);
    const std::string big = folder.WriteFile("big.bin", std::string(bytes.begin(), bytes.end()));
    const std::string small = folder.WriteFile("small.txt", "abc");
    const std::string missing = folder.path() + "/missing.bin";

    // The missing file sits between the two good ones and its errors are discarded; standard
    // output must equal sha1sum's lines for the two good files in order, so the file after the
    // missing one is still hashed, and exit code 1 reports the failure.
    const CommandResult ours = RunCommand(std::string("'") + QUORVA_CLI_PATH + "' sha1 '" + big +
                                          "' '" + missing + "' '" + small + "' 2>/dev/null");
    const CommandResult reference = RunCommand("sha1sum '" + big + "' '" + small + "'");
    ASSERT_EQ(reference.exitCode, 0);
    EXPECT_EQ(ours.output, reference.output);
    EXPECT_EQ(ours.exitCode, 1);

    // 2>&1 before >/dev/null sends errors to the captured output and discards standard output, so
    // the output holds only the error text, which must name the path.
    const CommandResult errors =
        RunCommand(std::string("'") + QUORVA_CLI_PATH + "' sha1 '" + missing + "' 2>&1 >/dev/null");
    EXPECT_NE(errors.output.find(missing), std::string::npos) << errors.output;
    EXPECT_EQ(errors.exitCode, 1);

    const CommandResult good =
        RunCommand(std::string("'") + QUORVA_CLI_PATH + "' sha1 '" + small + "'");
    // The sha1sum format: 40 lower-case digits, two spaces, the path as given and a newline.
    EXPECT_EQ(good.output, "a9993e364706816aba3e25717850c26c9cd0d89d  " + small + "\n");
    EXPECT_EQ(good.exitCode, 0);
}

}  // namespace
