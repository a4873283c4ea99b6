/*
 * Checks the digest that identifies an image by its content without its metadata, and the
 * stripping step that removes the metadata. Input that is not a readable image gives no stripped
 * data and one fixed digest. For real images the tests reopen the stripped bytes with Exiv2, and
 * edit a scratch copy's metadata to see that its digest stays the same.
 */
#include <gtest/gtest.h>

#include "media/Exiv2.h"
#include "media/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/tests/ImageFixtures.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::fixturePath;
using imagetest::ScratchFolder;

// The MD5 of zero bytes, which stands for "no image" in the results, so a real image must never be
// expected to have it.
constexpr const char* kEmptyMD5 = "d41d8cd98f00b204e9800998ecf8427e";

TEST(LegacyImageMD5, NotAnImageOrUnreadableIsTheDigestOfNothing) {
    ScratchFolder folder;
    std::string text = folder.file("notes.png");
    testing::writeFile(text, "not an image");
    std::string fifo = folder.file("pipe.png");
    // A pipe without a writer would block a plain open, so the file type has to be noticed first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {text, fifo, folder.file("missing.png"), folder.file("")})
        EXPECT_EQ(reader::legacyImageMD5(FilePath(path)), kEmptyMD5) << path;
    // Here failure is an absent value, while legacyImageMD5 turns the same failure into the fixed
    // digest.
    EXPECT_FALSE(reader::strippedImageData("not an image"));
    EXPECT_FALSE(reader::strippedImageData(""));
}

TEST(LegacyImageMD5, StrippedImageKeepsPixelsAndDropsMetadata) {
    initializeImageLibrary();
    for (const char* fixture : {"photo.jpg", "alpha.png", "page.tif", "plain-gray.jpg"}) {
        std::string original = testing::readFile(fixturePath(fixture));
        std::optional<std::string> stripped = reader::strippedImageData(original);
        ASSERT_TRUE(stripped && !stripped->empty()) << fixture;
        // The image is parsed from the string's own memory, so stripped has to outlive it; being
        // declared earlier, it does.
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(stripped->data()), long(stripped->size()));
        image->readMetadata();
        auto before = Exiv2::ImageFactory::open(fixturePath(fixture));
        before->readMetadata();
        EXPECT_EQ(image->pixelWidth(), before->pixelWidth()) << fixture;
        EXPECT_EQ(image->pixelHeight(), before->pixelHeight()) << fixture;
        EXPECT_TRUE(image->iptcData().empty()) << fixture;
        EXPECT_TRUE(image->xmpData().empty()) << fixture;
        // A TIFF keeps its image-structure tags, which live among the EXIF tags.
        if (std::string(fixture) != "page.tif") {
            EXPECT_TRUE(image->exifData().empty()) << fixture;
        }
    }
}

TEST(LegacyImageMD5, IndependentOfTheMetadata) {
    ScratchFolder folder;
    std::string path = folder.copyOf("photo.jpg", "photo.jpg");
    std::string digest = reader::legacyImageMD5(FilePath(path));
    // Sixteen digest bytes written as two hex digits each.
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_NE(digest, kEmptyMD5);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);

    initializeImageLibrary();
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    image->iptcData()["Iptc.Application2.Caption"] = std::string("A different caption");
    image->exifData()["Exif.Image.Make"] = std::string("Another make");
    image->xmpData()["Xmp.dc.title"] = "Title";
    image->writeMetadata();
    // Shows that the edit really changed the file; otherwise the equal digest below would prove
    // nothing.
    EXPECT_NE(testing::readFile(path), testing::readFile(fixturePath("photo.jpg")));
    EXPECT_EQ(reader::legacyImageMD5(FilePath(path)), digest);
}

}  // namespace
}  // namespace kel
