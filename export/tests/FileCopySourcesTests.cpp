/*
 * Checks the compact list of files that a copy run works from. Records go in through
 * FileCopySources::of together with the organization, and are read back by index to compare what
 * survived with what went in.
 */
#include <gtest/gtest.h>

#include "export/copy/FileCopySources.h"

namespace kel {
namespace {

using Kind = FileCopyOptions::Organization::Kind;

// Always sets a kind and tags, so that a column missing after the round trip was dropped by the
// list and not absent from the start.
FileRecord item(int64_t id, std::string url, std::string root, FileKind kind = FileKind::other) {
    FileRecord record;
    record.id = id;
    record.url = FilePath(std::move(url));
    record.scanRoot = FilePath(std::move(root));
    record.kind = kind;
    record.setValue(ColumnID::kind, CellValue::text("Plain text"));
    record.setValue(ColumnID::tags, CellValue::text("Red, Blue"));
    return record;
}

// Files come back in order with their URL bytes, flags and scan root;
// folders are left out, a package is kept.
TEST(FileCopySources, KeepsWhatARunReadsInOrder) {
    FileRecord package = item(3, "/a/Photos.app", "/a", FileKind::application);
    package.isDirectory = true;
    package.isPackage = true;
    // The byte E9 alone is not valid UTF-8, so the first path shows that URLs are kept as raw
    // bytes. The roots go from /a to /b and back to /a, so a root has to be tied to its own file
    // and not to the latest one seen.
    FileCopySources files = FileCopySources::of(
        {item(1, "/a/x\xe9.txt", "/a"), item(2, "/a/sub", "/a", FileKind::folder), package,
         item(4, "/b/y", "/b"), item(5, "/a/z", "/a")},
        {Kind::flat});
    // Five records go in and the plain folder drops out, so later files move up one place: id 4 is
    // at index 2.
    ASSERT_EQ(files.size(), 4u);
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {1, "/a/x\xe9.txt"}, {3, "/a/Photos.app"}, {4, "/b/y"}, {5, "/a/z"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(files.record(i).id, expected[i].first);
        EXPECT_EQ(files.record(i).url.bytes(), expected[i].second);
    }
    EXPECT_TRUE(files.record(1).isPackage && files.record(1).isDirectory);
    EXPECT_EQ(files.record(1).kind, FileKind::application);
    EXPECT_EQ(files.record(2).scanRoot.bytes(), "/b");
    EXPECT_EQ(files.record(3).scanRoot.bytes(), "/a");
}

// Only the column the organisation names folders by is kept.
TEST(FileCopySources, KeepsOnlyTheOrganisationsColumn) {
    struct Case {
        Kind kind;
        std::optional<ColumnID> kept;
    };
    for (const Case& c :
         {Case{Kind::flat, std::nullopt}, Case{Kind::byExtension, std::nullopt},
          Case{Kind::byKind, ColumnID::kind}, Case{Kind::byFirstTag, ColumnID::tags},
          Case{Kind::byDateModified, ColumnID::date}}) {
        FileRecord record = item(1, "/a/x", "/a");
        // With the date added, the record holds all three columns checked below, and at most one
        // may come back.
        record.setValue(ColumnID::date, CellValue::date(TimePoint::now()));
        const FileRecord back = FileCopySources::of({record}, {c.kind}).record(0);
        for (ColumnID column : {ColumnID::kind, ColumnID::tags, ColumnID::date}) {
            // An empty optional equals no column, so for flat and by extension all three columns
            // are expected to be gone.
            EXPECT_EQ(back.values.contains(column), c.kept == column)
                << int(c.kind) << " " << int(column);
        }
        if (c.kept) EXPECT_EQ(back.value(*c.kept), record.value(*c.kept));
    }
}

}  // namespace
}  // namespace kel
