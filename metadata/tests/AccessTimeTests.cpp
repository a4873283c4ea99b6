// Reading a file's contents leaves its access time as it was, for its owner
// and for root; anyone else still reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "metadata/FileHasher.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/ImageProperties.h"
#include "metadata/PdfInfo.h"
#include "metadata/RegularFile.h"
#include "testing/Files.h"
#include "testing/MediaFiles.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

constexpr time_t kPastAccess = 1000000000;  // September 2001, before any modification here

void setAccessTimeInPast(const FilePath& path) {
    const struct timespec times[2] = {{kPastAccess, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t accessTime(const FilePath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_atim.tv_sec : -1;
}

// Whether a plain read moves the access time on this volume (a volume
// mounted noatime gives these tests nothing to see).
bool volumeRecordsAccess(const FilePath& probe) {
    testing::writeFile(probe, "probe");
    setAccessTimeInPast(probe);
    (void)testing::readFile(probe);
    return accessTime(probe) != kPastAccess;
}

struct Reader {
    const char* name;
    std::function<bool(const FilePath&)> read;  // true when the contents were read
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"open and read whole",
         [](const FilePath& path) {
             auto file = RegularFile::openIfRegular(path);
             return file && file->readWhole(1 << 20) == std::optional<std::string>("contents");
         }},
        {"digests",
         [](const FilePath& path) {
             return FileHasher::digestsOfFile(path, true, true).sha256.has_value();
         }},
        {"checksum",
         [](const FilePath& path) {
             return !FileHasher::checksumOfFile(path, ChecksumAlgorithm::sha1, 4096, {}, {})
                         .empty();
         }},
        {"sampled fingerprint",
         [](const FilePath& path) { return !FileHasher::sampledFingerprint(path, 4).empty(); }},
    };
    return all;
}

TEST(AccessTime, ReadingContentsLeavesTheOwnersAccessTime) {
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath file = dir.file("owned.txt");
    testing::writeFile(file, "contents");
    for (const Reader& reader : readers()) {
        setAccessTimeInPast(file);
        EXPECT_TRUE(reader.read(file)) << reader.name;
        EXPECT_EQ(accessTime(file), kPastAccess) << reader.name;
    }
}

TEST(AccessTime, RootReadingAnotherUsersFileLeavesItsAccessTime) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath file = dir.file("theirs.txt");
    testing::writeFile(file, "contents");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    for (const Reader& reader : readers()) {
        setAccessTimeInPast(file);
        EXPECT_TRUE(reader.read(file)) << reader.name;
        EXPECT_EQ(accessTime(file), kPastAccess) << reader.name;
    }
}

// A 3×2 PNG followed by padding: over the size read whole, so the image
// library reads it in place.
std::string largePng() {
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03"
        "\x00\x00\x00\x02\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44"
        "\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00\x41\xd2\x05\xfb\x87"
        "\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        73);
    return png + std::string(size_t(ImageMetadataReader::kWholeImageReadLimit) + 4096, '\0');
}

TEST(AccessTime, AnImageReadInPlaceKeepsItsAccessTime) {
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath image = dir.file("large.png");
    testing::writeFile(image, largePng());
    setAccessTimeInPast(image);
    std::optional<PropertyDictionary> properties = ImageMetadataReader::properties(image);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties->count(std::string(imagekey::pixelWidth)));
    EXPECT_EQ(accessTime(image), kPastAccess);
}

// A three-page PDF padded past the size read whole, its cross-reference
// table found again through a last "startxref".
std::string largePdf() {
    std::string pdf = testing::makePdf(3);
    const size_t at = pdf.rfind("startxref");
    const std::string offset = pdf.substr(at + 10, pdf.find('\n', at + 10) - (at + 10));
    pdf += std::string(size_t(kWholePdfReadLimit) + 4096, ' ');
    return pdf + "\nstartxref\n" + offset + "\n%%EOF\n";
}

TEST(AccessTime, ALargePdfKeepsItsAccessTime) {
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath pdf = dir.file("large.pdf");
    testing::writeFile(pdf, largePdf());
    setAccessTimeInPast(pdf);
    EXPECT_EQ(pdfPageCount(pdf), 3);
    EXPECT_EQ(accessTime(pdf), kPastAccess);
}

// The kernel refuses O_NOATIME to a reader who does not own the file; the
// reader still gets the contents.
TEST(AccessTime, AReaderWhoDoesNotOwnTheFileStillReadsIt) {
    TemporaryFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const FilePath file = dir.file("shared.txt");
    testing::writeFile(file, "contents");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // Owned by root when the tests run as root (then read as user 65534),
    // else by the user and handed to root where the system allows it.
    if (::geteuid() != 0 && ::chown(file.c_str(), 0, 0) != 0)
        GTEST_SKIP() << "cannot give the file to another owner";
    const std::optional<bool> passed = testing::checkAsOrdinaryUser([&] {
        for (const Reader& reader : readers())
            if (!reader.read(file)) return false;
        return true;
    });
    if (!passed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_TRUE(*passed);
}

}  // namespace
}  // namespace kel
