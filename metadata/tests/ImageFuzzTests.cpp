// Truncated and mutated images must give fewer values, never a crash, a
// hang or an exception (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <random>

#include "metadata/ImageMetadataReader.h"
#include "metadata/tests/ImageFixtures.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::fixturePath;
using imagetest::ScratchFolder;

// Both arguments must describe the same image: the properties are read from the file at the path,
// the stripped data is made from the bytes. Callers therefore write the bytes to the path first.
void readEverything(const std::string& path, const std::string& bytes) {
    std::optional<PropertyDictionary> properties = reader::properties(FilePath(path));
    if (properties) {
        // One file per mode, because apply keeps some values that are already there and the second
        // call would otherwise start from the results of the first.
        LegacyFile modern, legacy;
        reader::apply(*properties, modern, true);
        reader::apply(*properties, legacy, false);
        (void)modern.values();
        (void)legacy.values();
    }
    (void)reader::strippedImageData(bytes);
}

const char* const kFuzzedImages[] = {"photo.jpg", "plain-gray.jpg", "alpha.png",
                                     "page.tif",  "clear.gif",      "alpha.webp"};

TEST(ImageFuzz, TruncatedImages) {
    ScratchFolder folder;
    std::string path = folder.file("cut");
    for (const char* fixture : kFuzzedImages) {
        std::string bytes = testing::readFile(fixturePath(fixture));
        // Every length near the start and end, and a stride through the middle.
        for (size_t length = 0; length < bytes.size();
             length += (length < 96 || length + 96 > bytes.size()) ? 1 : 13) {
            // For an image of 1000 bytes the lengths are 0 to 96 one by one, then 109, 122 and so
            // on to 915, and from there one by one to 999.
            std::string cut = bytes.substr(0, length);
            testing::writeFile(path, cut);
            EXPECT_NO_THROW(readEverything(path, cut)) << fixture << " cut at " << length;
        }
    }
}

TEST(ImageFuzz, MutatedImages) {
    ScratchFolder folder;
    std::string path = folder.file("mutant");
    // The generator runs on from one fixture to the next, so the bytes of a round depend on all
    // the draws before it. Reproducing a reported round means running from the start with the same
    // list of fixtures.
    std::mt19937 random(20231216);
    for (const char* fixture : kFuzzedImages) {
        const std::string original = testing::readFile(fixturePath(fixture));
        for (int round = 0; round < 250; ++round) {
            std::string bytes = original;
            // Between 1 and 8 changes, whose positions may coincide.
            int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i) {
                size_t at = random() % bytes.size();
                switch (random() % 3) {
                    case 0:
                        bytes[at] = char(random());
                        break;
                    case 1:
                        bytes[at] = char(0xFF);
                        // This byte introduces markers in JPEG data and makes length and count
                        // fields large.
                        break;
                    default:
                        // Flips a single bit, so the byte always changes, unlike in the random
                        // case above.
                        bytes[at] ^= char(1u << (random() % 8));
                        break;
                }
            }
            testing::writeFile(path, bytes);
            EXPECT_NO_THROW(readEverything(path, bytes)) << fixture << " round " << round;
        }
    }
}

}  // namespace
}  // namespace kel
