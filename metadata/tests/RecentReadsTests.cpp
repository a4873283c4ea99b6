/*
 * Checks that results of earlier reads are handed out again only while a file is unchanged. A
 * FileRevision, taken from an open descriptor, is the key under which RecentReads stores a result.
 * The tests go from the store alone, to the revisions of a real file, to the image reader, where
 * an outdated result would show as wrong properties.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "metadata/ImageMetadataReader.h"
#include "metadata/RecentReads.h"
#include "metadata/tests/ImageFixtures.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Gives nothing when the file can't be opened, so callers check the result before comparing
// revisions.
std::optional<FileRevision> revisionOfPath(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<FileRevision> revision = FileRevision::of(fd);
    ::close(fd);
    return revision;
}

TEST(RecentReads, AnswersOnlyTheSameRevisionAndKeepsTheLatestOnes) {
    RecentReads<int> recent;
    FileRevision a{1, 10, 100, 5, 6};
    FileRevision b = a;
    // One step in a single field is enough to make a different key.
    b.modified += 1;
    recent.store(a, 7);
    EXPECT_EQ(recent.find(a), 7);
    EXPECT_EQ(recent.find(b), std::nullopt);

    // None of these equals `a`, whose first field is 1, so kCapacity new entries fill the store.
    for (int i = 0; i < int(RecentReads<int>::kCapacity); ++i)
        recent.store(FileRevision{2, ino_t(i), 0, 0, 0}, i);
    EXPECT_EQ(recent.find(a), std::nullopt);  // the oldest made room
    EXPECT_EQ(recent.find(FileRevision{2, 3, 0, 0, 0}), 3);
}

TEST(RecentReads, ARewrittenFileIsANewRevision) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "note.txt";
    testing::writeFile(path, "first");
    auto before = revisionOfPath(path);
    testing::writeFile(path, "other");  // same size
    auto after = revisionOfPath(path);
    ASSERT_TRUE(before && after);
    EXPECT_NE(*before, *after);
}

TEST(RecentReads, AnImageReplacedInPlaceIsReadAfresh) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "picture.png";
    testing::writeFile(path, testing::readFile(imagetest::fixturePath("alpha.png")));
    auto first = ImageMetadataReader::properties(FilePath(path));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ImageMetadataReader::properties(FilePath(path)), first);

    // The path and its .png ending stay the same while the content becomes a JPEG, so a result
    // remembered by path alone would be returned again.
    testing::writeFile(path, testing::readFile(imagetest::fixturePath("plain-gray.jpg")));
    auto second = ImageMetadataReader::properties(FilePath(path));
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace kel
