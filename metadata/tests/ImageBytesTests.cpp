// Small images are parsed from memory, large ones in place: both ways must
// give the same properties for the same bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "metadata/ImageHeader.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/tests/ImageFixtures.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::fixturePath;
using imagetest::ScratchFolder;

const char* const kFixtures[] = {"photo.jpg", "plain-gray.jpg", "alpha.png",
                                 "page.tif",  "clear.gif",      "alpha.webp"};

// The properties of `bytes` read in place from a file holding them.
std::optional<PropertyDictionary> inPlace(const std::string& path, const std::string& bytes) {
    // The same path is overwritten for each image, so the file has to be closed again before the
    // next call replaces its bytes.
    testing::writeFile(path, bytes);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Not an ASSERT, because a fatal assertion returns without a value and so works only in
    // functions that return void.
    EXPECT_GE(fd, 0);
    auto properties = reader::propertiesOfOpenFile(fd);
    ::close(fd);
    return properties;
}

TEST(ImageBytes, MemoryAndInPlaceReadsAgree) {
    ScratchFolder folder;
    std::string path = folder.file("image");
    // A fixed seed gives the same sequence of changes on every run, so a reported round can be
    // reached again.
    std::mt19937 random(20240611);
    for (const char* fixture : kFixtures) {
        const std::string original = testing::readFile(fixturePath(fixture));
        auto whole = reader::propertiesOfBytes(original);
        // Without this check, two reads that both found nothing would compare equal and the test
        // would pass on no data.
        ASSERT_TRUE(whole) << fixture;
        EXPECT_EQ(inPlace(path, original), whole) << fixture;
        // Cut anywhere, or with bytes changed, the two still agree.
        for (size_t length = 0; length < original.size(); length += 1 + original.size() / 40) {
            // The step is 1 plus a fortieth of the size, so an image of 4000 bytes is cut at 0,
            // 101, 202 and so on to 3939, which makes 40 cuts. The added 1 keeps the loop moving
            // for images under 40 bytes.
            std::string cut = original.substr(0, length);
            EXPECT_EQ(inPlace(path, cut), reader::propertiesOfBytes(cut))
                << fixture << " cut at " << length;
        }
        for (int round = 0; round < 40; ++round) {
            std::string bytes = original;
            // The same position may be drawn twice and a drawn byte may equal the old one, so up
            // to four bytes change.
            for (int i = 0; i < 4; ++i) bytes[random() % bytes.size()] = char(random());
            EXPECT_EQ(inPlace(path, bytes), reader::propertiesOfBytes(bytes))
                << fixture << " round " << round;
        }
    }
}

TEST(ImageBytes, FilesBelowAndAboveTheLimitGiveTheirProperties) {
    ScratchFolder folder;
    for (const char* fixture : {"photo.jpg", "alpha.png"}) {
        const std::string original = testing::readFile(fixturePath(fixture));
        auto expected = reader::propertiesOfBytes(original);
        ASSERT_TRUE(expected);
        std::string small = folder.copyOf(fixture, std::string("small-") + fixture);
        EXPECT_EQ(reader::properties(FilePath(small)), expected) << fixture;

        // Padding after the image's end makes the file too large to read
        // whole; its properties are the image's all the same.
        std::string padded = original + std::string(size_t(reader::kWholeImageReadLimit), '\0');
        // As many zero bytes as the limit are added to an image that is not empty, so the total
        // exceeds the limit whatever the fixture's size.
        std::string large = folder.file(std::string("large-") + fixture);
        testing::writeFile(large, padded);
        EXPECT_EQ(reader::properties(FilePath(large)), expected) << fixture;
        EXPECT_EQ(reader::propertiesOfBytes(padded), expected) << fixture;
    }
}

TEST(ImageBytes, ReadsStopAtTheEndInMemoryAsOnDisk) {
    ScratchFolder folder;
    std::string path = folder.file("bytes");
    const std::string content = "0123456789";
    testing::writeFile(path, content);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The braces matter: with round brackets, the second declarator would declare a function
    // taking a string_view named content.
    ImageBytes onDisk(fd), inMemory{std::string_view(content)};
    // The offsets are the start, the middle, the last byte, the end, past the end and before the
    // start. With 10 bytes of content, offset 3 and size 7 end exactly at the end, while offset 9
    // and size 7 run over it.
    for (off_t offset : {off_t(0), off_t(3), off_t(9), off_t(10), off_t(11), off_t(-1)}) {
        for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(10), size_t(11)}) {
            char a[16] = {}, b[16] = {};
            bool disk = onDisk.read(offset, a, size);
            EXPECT_EQ(inMemory.read(offset, b, size), disk) << offset << " " << size;
            if (disk) {
                // The buffers are compared only after a successful read; what a failed read leaves
                // in them is not tested.
                EXPECT_EQ(std::string(a, size), std::string(b, size));
            }
        }
    }
    ::close(fd);
}

}  // namespace
}  // namespace kel
