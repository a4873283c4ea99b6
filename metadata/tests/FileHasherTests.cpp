/*
 * Checks file digests, the sampled fingerprint and in-memory digests against coreutils, known
 * digests and inputs put together here. A hashing call opens a regular file and reads it block by
 * block; before a block it can be stopped by the stop test or the cancellation token, and after it
 * the callback gets the number of bytes read. The tests use these points to count blocks, cancel,
 * or change the file during the read. Failures arrive as HashError, cancellation as
 * CancellationError, and digestsOrEmpty turns both into empty texts.
 */
#include "metadata/FileHasher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using FileHasher::HashError;
using testing::commandOutput;
using testing::TemporaryFolder;
using testing::writeFile;

// The first field of a coreutils checksum line.
std::string coreutilsDigest(const std::string& tool, const std::string& path) {
    // The path is put in single quotes for the shell, so it must not contain one itself.
    std::string out = commandOutput(tool + " '" + path + "'");
    return out.substr(0, out.find(' '));
}

const char* coreutilsTool(ChecksumAlgorithm a) {
    switch (a) {
        case ChecksumAlgorithm::md5:
            return "md5sum";
        case ChecksumAlgorithm::sha1:
            return "sha1sum";
        case ChecksumAlgorithm::sha256:
            return "sha256sum";
        case ChecksumAlgorithm::sha512:
            return "sha512sum";
    }
    return "";
}

// Runs the call and returns a copy of its HashError, so that a test can check kind, number and
// path together. If nothing is thrown, the failure is recorded and a made-up error returned so the
// test can go on; another exception type passes through to GoogleTest.
template <class F>
HashError expectHashError(F&& f) {
    try {
        f();
    } catch (const HashError& e) {
        return e;
    }
    ADD_FAILURE() << "no HashError";
    return HashError(HashError::Kind::readFailed, FilePath(""), 0);
}

TEST(FileHasher, DigestsEqualCoreutilsAcrossSizesAndBlockSizes) {
    TemporaryFolder dir;
    // The sizes lie on and next to block limits: 4096 is the small block used below and 1048576 is
    // one MiB. The last, 3145745 bytes, is 768 blocks of 4096 and a rest of 17, so a short final
    // block is covered too.
    const size_t sizes[] = {0,     1,       4095,    4096,    4097,
                            65536, 1048575, 1048576, 1048577, 3 * 1048576 + 17};
    for (size_t size : sizes) {
        const std::string path = dir / ("f" + std::to_string(size));
        writeFile(path, testing::patternBytes(size, unsigned(size)));
        SCOPED_TRACE(size);
        for (ChecksumAlgorithm a : kAllChecksumAlgorithms) {
            const std::string expected = coreutilsDigest(coreutilsTool(a), path);
            EXPECT_EQ(FileHasher::checksumOfFile(FilePath(path), a, FileHasher::kDefaultBlockSize,
                                                 {}, {}),
                      expected)
                << rawValue(a);
            EXPECT_EQ(FileHasher::checksumOfFile(FilePath(path), a, 4096, {}, {}), expected)
                << rawValue(a);
        }
        const auto both = FileHasher::digestsOfFile(FilePath(path), true, true);
        EXPECT_EQ(both.md5, coreutilsDigest("md5sum", path));
        EXPECT_EQ(both.sha256, coreutilsDigest("sha256sum", path));
    }
}

TEST(FileHasher, EmptyFileGivesTheDigestsOfNoInput) {
    TemporaryFolder dir;
    writeFile(dir / "empty", "");
    // Sums the callback's reports, so the check holds whether the callback is not called or is
    // called with 0. The call also passes a block size of 0.
    int64_t reported = 0;
    const std::string sha512 =
        FileHasher::checksumOfFile(FilePath(dir / "empty"), ChecksumAlgorithm::sha512, 0, {},
                                   [&](int64_t n) { reported += n; });
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(sha512.size(), 128u);
    const auto d = FileHasher::digestsOfFile(FilePath(dir / "empty"), true, true);
    EXPECT_EQ(d.md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(d.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The two flags ask for MD5 and SHA-256 in that order. A digest not asked for stays without a
// value, which differs from an empty text.
TEST(FileHasher, OnlyTheAskedDigestsAreGiven) {
    TemporaryFolder dir;
    writeFile(dir / "a", "abc");
    EXPECT_EQ(FileHasher::digestsOfFile(FilePath(dir / "a"), true, false),
              (FileHasher::Digests{"900150983cd24fb0d6963f7d28e17f72", std::nullopt}));
    EXPECT_EQ(
        FileHasher::digestsOfFile(FilePath(dir / "a"), false, true),
        (FileHasher::Digests{std::nullopt,
                             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}));
    // Asked for nothing, the file is not even opened.
    EXPECT_EQ(FileHasher::digestsOfFile(FilePath(dir / "missing"), false, false),
              FileHasher::Digests{});
}

TEST(FileHasher, SmallBlockSizesReadInPagesAndGiveTheSameResult) {
    TemporaryFolder dir;
    writeFile(dir / "f", testing::patternBytes(10000));
    // Block sizes below 4096, even zero and negative ones, are raised to 4096. The 10000 bytes
    // therefore arrive as 4096 + 4096 + 1808, and no read of 0 bytes is reported at the end.
    for (int64_t block : {-5, 0, 1, 4095}) {
        std::vector<int64_t> reads;
        FileHasher::checksumOfFile(FilePath(dir / "f"), ChecksumAlgorithm::sha1, block, {},
                                   [&](int64_t n) { reads.push_back(n); });
        EXPECT_EQ(reads, (std::vector<int64_t>{4096, 4096, 1808})) << block;
    }
}

TEST(FileHasher, MissingFileCannotBeOpened) {
    TemporaryFolder dir;
    const HashError e =
        expectHashError([&] { FileHasher::digestsOfFile(FilePath(dir / "missing"), true, true); });
    EXPECT_EQ(e.kind(), HashError::Kind::cannotOpen);
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_EQ(e.path(), FilePath(dir / "missing"));
}

TEST(FileHasher, ItemsThatAreNotRegularFilesAreRefusedAtOnce) {
    TemporaryFolder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
    struct Case {
        std::string path;
        int errorNumber;
    };
    // The link to the FIFO gives the same number as the FIFO itself, so the type is judged after
    // following the link. A folder has its own number, EISDIR, while the other kinds here share
    // EINVAL.
    const Case cases[] = {
        {dir / "fifo", EINVAL}, {dir / "link-to-fifo", EINVAL}, {"/dev/zero", EINVAL},
        {"/dev/null", EINVAL},  {dir / "folder", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A FIFO without a writer or an endless device would never return;
        // run the call aside so a regression fails instead of hanging.
        auto outcome = std::async(std::launch::async, [&] {
            return expectHashError(
                [&] { FileHasher::digestsOfFile(FilePath(c.path), true, true); });
        });
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const HashError e = outcome.get();
        EXPECT_EQ(e.kind(), HashError::Kind::cannotOpen);
        EXPECT_EQ(e.errorNumber(), c.errorNumber);
        EXPECT_EQ(expectHashError([&] {
                      FileHasher::sampledFingerprint(FilePath(c.path), 16);
                  }).errorNumber(),
                  c.errorNumber);
    }
}

TEST(FileHasher, SymbolicLinksToFilesAreFollowed) {
    TemporaryFolder dir;
    writeFile(dir / "f", "abc");
    ASSERT_EQ(::symlink("f", (dir / "link").c_str()), 0);
    EXPECT_EQ(FileHasher::digestsOfFile(FilePath(dir / "link"), true, false).md5,
              "900150983cd24fb0d6963f7d28e17f72");
}

// The stop test returns true to go on and is asked before each block. Here the first answer is
// true, so 4096 bytes are read and reported; the second is false, and the call throws with two
// blocks of the file left.
TEST(FileHasher, StopTestEndsTheCallBeforeTheRefusedBlock) {
    TemporaryFolder dir;
    writeFile(dir / "f", testing::patternBytes(3 * 4096));
    int asked = 0;
    std::vector<int64_t> reported;
    EXPECT_THROW(FileHasher::checksumOfFile(
                     FilePath(dir / "f"), ChecksumAlgorithm::sha256, 4096,
                     [&] { return ++asked == 1; }, [&](int64_t n) { reported.push_back(n); }),
                 CancellationError);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(reported, std::vector<int64_t>{4096});
}

TEST(FileHasher, CancelledWorkStopsBeforeReading) {
    TemporaryFolder dir;
    writeFile(dir / "f", testing::patternBytes(5000));
    CancellationSource source;
    source.cancel();
    EXPECT_THROW(FileHasher::digestsOfFile(FilePath(dir / "f"), true, true, 4096, source.token()),
                 CancellationError);

    // Cancelled while running: the current block finishes, the next read does not happen.
    CancellationSource later;
    std::vector<int64_t> reported;
    // The 5000 bytes make a block of 4096 and one of 904. The callback cancels after the first, so
    // the token is seen before the second and a single report remains.
    EXPECT_THROW(FileHasher::checksumOfFile(
                     FilePath(dir / "f"), ChecksumAlgorithm::md5, 4096, {},
                     [&](int64_t n) {
                         reported.push_back(n);
                         later.cancel();
                     },
                     later.token()),
                 CancellationError);
    EXPECT_EQ(reported, std::vector<int64_t>{4096});
    // With the token cancelled at the start of this test, digestsOrEmpty gives two empty texts
    // instead of throwing.
    EXPECT_EQ(FileHasher::digestsOrEmpty(FilePath(dir / "f"), true, true, source.token()),
              (std::pair<std::string, std::string>{}));
}

TEST(FileHasher, FileThatChangesSizeWhileReadIsAFailedRead) {
    TemporaryFolder dir;
    const std::string path = dir / "growing";
    writeFile(path, testing::patternBytes(2 * 4096));
    // The callback appends four bytes after the first block, so the file no longer has the 8192
    // bytes it was opened with. That must be an error, as the digest would match neither the old
    // contents nor the new.
    const HashError grown = expectHashError([&] {
        FileHasher::checksumOfFile(
            FilePath(path), ChecksumAlgorithm::sha256, 4096, {},
            [&](int64_t) { std::ofstream(path, std::ios::app | std::ios::binary) << "more"; });
    });
    EXPECT_EQ(grown.kind(), HashError::Kind::readFailed);
    EXPECT_EQ(grown.errorNumber(), FileHasher::kChangedWhileReadingError);

    writeFile(path, testing::patternBytes(3 * 4096));
    // Cutting the file to 4096 bytes after the first block leaves the next read at the end of the
    // file, with 8192 expected bytes gone.
    const HashError shrunk = expectHashError([&] {
        FileHasher::checksumOfFile(FilePath(path), ChecksumAlgorithm::sha256, 4096, {},
                                   [&](int64_t) { ::truncate(path.c_str(), 4096); });
    });
    EXPECT_EQ(shrunk.kind(), HashError::Kind::readFailed);
}

TEST(FileHasher, DigestsOrEmptyTurnsFailuresIntoEmptyTexts) {
    TemporaryFolder dir;
    writeFile(dir / "f", "abc");
    // The digest not asked for is an empty text here, so callers cannot tell it from one that
    // failed.
    EXPECT_EQ(FileHasher::digestsOrEmpty(FilePath(dir / "f"), true, false),
              (std::pair<std::string, std::string>{"900150983cd24fb0d6963f7d28e17f72", ""}));
    EXPECT_EQ(FileHasher::digestsOrEmpty(FilePath(dir / "missing"), true, true),
              (std::pair<std::string, std::string>{}));
}

// Builds the expected fingerprints from bytes in memory, apart from the code that reads and
// samples files.
std::string sha256Of(const std::string& bytes) {
    DigestState s(ChecksumAlgorithm::sha256);
    s.update(bytes);
    return s.finishHex();
}

// Writes the lowest byte first, whatever the byte order of the machine: 1000 is 0x3E8 and becomes
// E8 03 followed by six zero bytes.
std::string littleEndian64(uint64_t v) {
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[size_t(i)] = char(v >> (8 * i));
    return out;
}

TEST(FileHasher, SampledFingerprintCoversSizeAndSamples) {
    TemporaryFolder dir;
    // The fingerprint is the SHA-256 of the size as eight bytes and then the samples. With 1000
    // bytes, a sample of 500 still takes the whole file, as 1000 is not more than 2 * 500; with
    // 499 the samples cover 998 bytes, and bytes 499 and 500 are left out.
    const std::string content = testing::patternBytes(1000);
    writeFile(dir / "f", content);
    const FilePath f(dir / "f");
    // No larger than twice the sample: the whole file.
    EXPECT_EQ(FileHasher::sampledFingerprint(f, 500), sha256Of(littleEndian64(1000) + content));
    EXPECT_EQ(FileHasher::sampledFingerprint(f, 4096), sha256Of(littleEndian64(1000) + content));
    // Larger: the first and the last sample.
    EXPECT_EQ(FileHasher::sampledFingerprint(f, 499),
              sha256Of(littleEndian64(1000) + content.substr(0, 499) + content.substr(501)));
    EXPECT_EQ(FileHasher::sampledFingerprint(f, 10),
              sha256Of(littleEndian64(1000) + content.substr(0, 10) + content.substr(990)));
    // No sample: the size alone.
    EXPECT_EQ(FileHasher::sampledFingerprint(f, 0), sha256Of(littleEndian64(1000)));
    writeFile(dir / "empty", "");
    // Even an empty file feeds eight zero bytes for its size, so the result is not the digest of
    // no input.
    EXPECT_EQ(FileHasher::sampledFingerprint(FilePath(dir / "empty"), 0),
              sha256Of(littleEndian64(0)));
    EXPECT_EQ(expectHashError([&] {
                  FileHasher::sampledFingerprint(FilePath(dir / "missing"), 8);
              }).kind(),
              HashError::Kind::cannotOpen);
}

TEST(FileHasher, InMemoryDigests) {
    EXPECT_EQ(FileHasher::md5OfData(std::nullopt), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileHasher::md5OfData(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
    DigestState md5(ChecksumAlgorithm::md5);
    FileHasher::updateMD5("a", md5);
    FileHasher::updateMD5("bc", md5);
    EXPECT_EQ(md5.finishHex(), "900150983cd24fb0d6963f7d28e17f72");
    // The length must be given because the text begins with a NUL byte, at which string_view would
    // otherwise stop. Leading zeros are kept, so each byte gives two digits.
    EXPECT_EQ(FileHasher::hexDigest(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

TEST(ChecksumAlgorithm, NamesLengthsAndParsing) {
    struct Row {
        ChecksumAlgorithm algorithm;
        std::string_view raw, display;
        int hexLength;
    };
    // The hex length is the digest's bits divided by four, for example 256 / 4 = 64. The lengths
    // all differ, which is what lets a length alone identify the algorithm.
    const Row rows[] = {
        {ChecksumAlgorithm::md5, "md5", "MD5", 32},
        {ChecksumAlgorithm::sha1, "sha1", "SHA-1", 40},
        {ChecksumAlgorithm::sha256, "sha256", "SHA-256", 64},
        {ChecksumAlgorithm::sha512, "sha512", "SHA-512", 128},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rawValue(r.algorithm), r.raw);
        EXPECT_EQ(displayName(r.algorithm), r.display);
        EXPECT_EQ(hexLength(r.algorithm), r.hexLength);
        EXPECT_EQ(checksumAlgorithmFromRawValue(r.raw), r.algorithm);
        EXPECT_EQ(checksumAlgorithmForHexLength(r.hexLength), r.algorithm);
        EXPECT_EQ(checksumAlgorithmFromJson(toJson(r.algorithm)), r.algorithm);
    }
    // Parsing takes the exact raw name: neither capitals nor the hyphen of the display name are
    // accepted.
    EXPECT_EQ(checksumAlgorithmFromRawValue("SHA256"), std::nullopt);
    EXPECT_EQ(checksumAlgorithmFromRawValue("sha-256"), std::nullopt);
    EXPECT_EQ(checksumAlgorithmForHexLength(48), std::nullopt);
    // JSON holds the raw name as well. A wrong name throws here, while
    // checksumAlgorithmFromRawValue returns no value for one.
    EXPECT_THROW(checksumAlgorithmFromJson(Json("SHA-1")), DecodingError);
    EXPECT_EQ(kChecksumAlgorithmsStrongestFirst.front(), ChecksumAlgorithm::sha512);
}

}  // namespace
}  // namespace kel
