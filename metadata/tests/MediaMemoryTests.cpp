// Media reads of files whose content is hostile or degenerate: a large
// zero-filled (sparse) file named as audio or video is read in bounded
// memory and time, whatever its size.
#include <gtest/gtest.h>

#include "metadata/MediaProbe.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

TEST(MediaMemory, ZeroFilledMediaIsProbedInBoundedMemory) {
    testing::TemporaryFolder folder;
    for (const char* name : {"silence.mp3", "nothing.mp4", "blank.wav", "empty.mkv"}) {
        SCOPED_TRACE(name);
        const FilePath file = folder.file(name);
        testing::writeSparseFile(file, int64_t(3) << 30);  // reads as 3 GB of zeros
        const int64_t before = testing::peakResidentKilobytes();
        (void)probeMedia(file);
        const int64_t grown = testing::peakResidentKilobytes() - before;
        // An unbounded probe of such a file takes over 2 GB. The bound leaves
        // room for the sanitizers' own bookkeeping, which keeps freed memory
        // in quarantine and counts it as resident.
        EXPECT_LT(grown, 1024 * 1024) << "peak memory grew by " << grown << " KB";
        ::unlink(file.c_str());
    }
}

}  // namespace
}  // namespace kel
