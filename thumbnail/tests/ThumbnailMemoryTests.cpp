// Thumbnails of hostile or degenerate media: a large zero-filled (sparse)
// file named as audio or video is rendered (to nothing) in bounded memory
// and time, whatever its size, as the media probe reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "testing/TemporaryFolder.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

int64_t peakResidentKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ThumbnailMemory, ZeroFilledMediaIsRenderedInBoundedMemoryAndTime) {
    testing::TemporaryFolder folder;
    for (const char* name : {"silence.mp3", "nothing.mp4", "blank.mov", "empty.mkv"}) {
        SCOPED_TRACE(name);
        const FilePath file = folder.file(name);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Sparse: takes no disk space, reads as 3 GB of zeros.
        ASSERT_EQ(::ftruncate(fd, int64_t(3) << 30), 0);
        ::close(fd);
        const int64_t before = peakResidentKilobytes();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(renderThumbnail(file, 128, 128, 1, ThumbnailFormat::png()));
        const int64_t grown = peakResidentKilobytes() - before;
        // An unbounded read of such a file takes gigabytes. The bound leaves
        // room for the sanitizers' own bookkeeping, which keeps freed memory
        // in quarantine and counts it as resident.
        EXPECT_LT(grown, 1024 * 1024) << "peak memory grew by " << grown << " KB";
        // Far above what a bounded read takes; an unbounded one reads on
        // for minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        ::unlink(file.c_str());
    }
}

TEST(ThumbnailMemory, MediaSmallEnoughToReadWholeIsNotHeldInMemory) {
    testing::TemporaryFolder folder;
    const FilePath file = folder.file("quiet.mov");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Below the size up to which pictures and PDFs are read whole.
    ASSERT_EQ(::ftruncate(fd, int64_t(240) << 20), 0);
    ::close(fd);
    const int64_t before = peakResidentKilobytes();
    EXPECT_FALSE(renderThumbnail(file, 128, 128, 1, ThumbnailFormat::png()));
    const int64_t grown = peakResidentKilobytes() - before;
    // Only its first bytes tell it is neither picture nor PDF; reading it
    // whole would hold all 240 MB.
    EXPECT_LT(grown, 160 * 1024) << "peak memory grew by " << grown << " KB";
}

}  // namespace
}  // namespace kel
