// Content digests: known SHA-256 values, the partial digest's layout, errors
// and cancellation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "analysis/duplicates/ContentHasher.h"
#include "metadata/DigestState.h"
#include "scanner/tests/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// Hashes bytes held in memory, so the expected digests below don't depend on the file reading
// under test.
std::string sha256Of(const std::string& bytes) {
    DigestState state(ChecksumAlgorithm::sha256);
    state.update(bytes);
    return state.finishHex();
}

// The size suffix of a partial digest: eight bytes, lowest first. 10000 is 0x2710, so it starts
// with 0x10, 0x27 and goes on with six zeros. The shift is done on the unsigned value, which keeps
// it well defined for a negative input too.
std::string littleEndian(int64_t value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = char(uint64_t(value) >> (8 * i));
    return bytes;
}

TEST(ContentHasherTest, WholeDigestOfKnownContents) {
    TempTree tree;
    FilePath empty = tree.file("empty");
    FilePath abc = tree.file("abc", "abc");
    ContentDigest e = ContentHasher::sha256(empty);
    EXPECT_EQ(e.digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(e.bytesRead, 0);
    ContentDigest a = ContentHasher::sha256(abc);
    EXPECT_EQ(a.digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(a.bytesRead, 3);
}

TEST(ContentHasherTest, WholeDigestSpansSeveralBlocks) {
    TempTree tree;
    // Two full blocks and a rest of 17 bytes make the read loop go round several times and end on
    // a short block.
    std::string bytes(size_t(ContentHasher::kChunkSize) * 2 + 17, '\0');
    // Varying bytes instead of zeros: 31 and 251 share no factor, so the pattern repeats only
    // after 251 bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 % 251);
    FilePath big = tree.file("big", bytes);
    ContentDigest d = ContentHasher::sha256(big);
    EXPECT_EQ(d.digest, sha256Of(bytes));
    EXPECT_EQ(d.bytesRead, int64_t(bytes.size()));
}

TEST(ContentHasherTest, PartialDigestIsHeadTailAndSize) {
    TempTree tree;
    std::string bytes(10000, 'x');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 199);
    FilePath file = tree.file("f", bytes);
    const int64_t chunk = 4096;
    ContentDigest d = ContentHasher::partialSHA256(file, 10000, chunk);
    // Head is bytes 0 to 4095 and tail bytes 5904 to 9999; the 1808 bytes between them don't enter
    // the digest. The size follows as the last eight bytes.
    std::string expected = bytes.substr(0, 4096) + bytes.substr(10000 - 4096) + littleEndian(10000);
    EXPECT_EQ(d.digest, sha256Of(expected));
    // Just bytes read from the file are counted, so the size suffix isn't in the 8192.
    EXPECT_EQ(d.bytesRead, 8192);
    EXPECT_EQ(ContentHasher::partialDigest(file, 10000, chunk), d.digest);
}

TEST(ContentHasherTest, PartialDigestCasesOfSizeAndChunk) {
    TempTree tree;
    FilePath small = tree.file("small", "hello");
    // size at most chunk: head and tail are both the whole file.
    ContentDigest d = ContentHasher::partialSHA256(small, 5, 4096);
    EXPECT_EQ(d.digest, sha256Of("hellohello" + littleEndian(5)));
    // Head and tail are read separately even when they are the same bytes, so a file of 5 bytes
    // counts 10.
    EXPECT_EQ(d.bytesRead, 10);
    // A size beyond the data: the tail read finds nothing, no error.
    ContentDigest beyond = ContentHasher::partialSHA256(small, 100000, 4096);
    // The size hashed is the one the caller passed, not the file's real length. The tail would
    // start at 100000 - 4096 = 95904, past the end, so just the five bytes of the head go in.
    EXPECT_EQ(beyond.digest, sha256Of("hello" + littleEndian(100000)));
    EXPECT_EQ(beyond.bytesRead, 5);
    // Equal bytes, other size: another digest.
    EXPECT_NE(ContentHasher::partialDigest(small, 6, 4096), d.digest);
}

TEST(ContentHasherTest, DigestTextIsLowerCaseHex) {
    unsigned char bytes[32];
    // The values run 7, 15, 23 up to 255. The small ones check that a leading zero is kept, the
    // ones above 127 that the high bit does no harm.
    for (int i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>(i * 8 + 7);
    std::string text = ContentHasher::hexString(bytes);
    ASSERT_EQ(text.size(), 64u);
    EXPECT_EQ(text.substr(0, 6), "070f17");
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ContentHasherTest, MissingFileIsUnreadableWithSystemText) {
    TempTree tree;
    FilePath missing = tree.path("nothing here");
    try {
        ContentHasher::sha256(missing);
        // FAIL records the failure and returns from the test; it doesn't throw, so the handler
        // below can't swallow it.
        FAIL() << "expected HashError";
    } catch (const HashError& e) {
        EXPECT_EQ(e.kind(), HashError::Kind::unreadable);
        EXPECT_EQ(e.path(), missing);
        EXPECT_EQ(e.errorNumber(), ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  "Cannot read " + missing.text() + ": " + std::strerror(ENOENT));
    }
    EXPECT_THROW(ContentHasher::partialSHA256(missing, 10, 4096), HashError);
}

TEST(ContentHasherTest, FifoAndFolderAreRefusedWithoutBlocking) {
    TempTree tree;
    FilePath fifo = tree.path("pipe");
    // A FIFO without a writer would make a plain open for reading wait for ever, so a test that
    // hangs here means the open has become a blocking one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_THROW(ContentHasher::sha256(fifo), HashError);
    EXPECT_THROW(ContentHasher::partialSHA256(fifo, 10, 4096), HashError);
    FilePath folder = tree.dir("folder");
    try {
        ContentHasher::sha256(folder);
        FAIL();
    } catch (const HashError& e) {
        // A folder is reported with the error number a read of a directory gives.
        EXPECT_EQ(e.errorNumber(), EISDIR);
    }
}

TEST(ContentHasherTest, CancelledTokenStopsAfterTheOpen) {
    TempTree tree;
    FilePath file = tree.file("f", "data");
    CancellationSource source;
    // The token is cancelled before the call, so the outcome shows the order of the checks: a file
    // that opens gives CancellationError, a missing one HashError.
    source.cancel();
    EXPECT_THROW(ContentHasher::sha256(file, source.token()), CancellationError);
    // An unopenable file still reports the open failure.
    EXPECT_THROW(ContentHasher::sha256(tree.path("missing"), source.token()), HashError);
}

}  // namespace
}  // namespace kel
