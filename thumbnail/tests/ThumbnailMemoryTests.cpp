// Thumbnails of hostile or degenerate media: a large zero-filled (sparse)
// file named as audio or video is rendered (to nothing) in bounded memory
// and time, whatever its size, as the media probe reads it.
#include <gtest/gtest.h>

#include <chrono>

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

TEST(ThumbnailMemory, ZeroFilledMediaIsRenderedInBoundedMemoryAndTime) {
    testing::TemporaryFolder folder;
    for (const char* name : {"silence.mp3", "nothing.mp4", "blank.mov", "empty.mkv"}) {
        SCOPED_TRACE(name);
        const FilePath file = folder.file(name);
        testing::writeSparseFile(file, int64_t(3) << 30);  // reads as 3 GB of zeros
        const int64_t before = testing::peakResidentKilobytes();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(renderThumbnail(file, 128, 128, 1, ThumbnailFormat::png()));
        const int64_t grown = testing::peakResidentKilobytes() - before;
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
    // Below the size up to which pictures and PDFs are read whole.
    testing::writeSparseFile(file, int64_t(240) << 20);
    const int64_t before = testing::peakResidentKilobytes();
    EXPECT_FALSE(renderThumbnail(file, 128, 128, 1, ThumbnailFormat::png()));
    const int64_t grown = testing::peakResidentKilobytes() - before;
    // Only its first bytes tell it is neither picture nor PDF; reading it
    // whole would hold all 240 MB.
    EXPECT_LT(grown, 160 * 1024) << "peak memory grew by " << grown << " KB";
}

}  // namespace
}  // namespace kel
