// Media reads of files whose content is hostile or degenerate: a large
// zero-filled (sparse) file named as audio or video is read in bounded
// memory and time, whatever its size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "metadata/MediaProbe.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

int64_t peakResidentKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(MediaMemory, ZeroFilledMediaIsProbedInBoundedMemory) {
    testing::TemporaryFolder folder;
    for (const char* name : {"silence.mp3", "nothing.mp4", "blank.wav", "empty.mkv"}) {
        SCOPED_TRACE(name);
        const FilePath file = folder.file(name);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Sparse: takes no disk space, reads as 3 GB of zeros.
        ASSERT_EQ(::ftruncate(fd, int64_t(3) << 30), 0);
        ::close(fd);
        const int64_t before = peakResidentKilobytes();
        (void)probeMedia(file);
        const int64_t grown = peakResidentKilobytes() - before;
        // An unbounded probe of such a file takes over 2 GB. The bound leaves
        // room for the sanitizers' own bookkeeping, which keeps freed memory
        // in quarantine and counts it as resident.
        EXPECT_LT(grown, 1024 * 1024) << "peak memory grew by " << grown << " KB";
        ::unlink(file.c_str());
    }
}

}  // namespace
}  // namespace kel
