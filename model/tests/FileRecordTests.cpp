/*
 * Pins down how file records and their parts convert, compare and fall back. Kinds and identities
 * are tested at the edges of their raw and JSON forms, and issue sets through their combined raw
 * value. The record tests start from makeRecord, which sets no cells, so a name or size seen later
 * comes from the cell just set or from the path.
 */
#include <gtest/gtest.h>

#include "model/FileRecord.h"

namespace kel {
namespace {

FileRecord makeRecord() {
    FileRecord r;
    r.id = 7;
    r.url = FilePath("/data/photos/a.jpg");
    r.kind = FileKind::image;
    r.scanRoot = FilePath("/data");
    return r;
}

TEST(FileKind, RawValuesAndJson) {
    EXPECT_EQ(fileKindFromRawValue(7), FileKind::folder);
    // The raw lookup reports an unknown number as nullopt, while the JSON reader throws for one,
    // and also for a kind given by name.
    EXPECT_EQ(fileKindFromRawValue(8), std::nullopt);
    EXPECT_EQ(fileKindFromRawValue(-1), std::nullopt);
    EXPECT_EQ(fileKindFromJson(Json(6)), FileKind::pdf);
    EXPECT_THROW(fileKindFromJson(Json(9)), DecodingError);
    EXPECT_THROW(fileKindFromJson(Json("image")), DecodingError);
}

TEST(RecordIssues, SetOperationsAndExplanation) {
    RecordIssues both = RecordIssues::mediaTimedOut().unioned(RecordIssues::metadataTimedOut());
    // The two issues occupy separate bits, so their union is 1 + 2 = 3.
    EXPECT_EQ(both.rawValue, 3);
    EXPECT_TRUE(both.contains(RecordIssues::mediaTimedOut()));
    EXPECT_EQ(both.subtracting(RecordIssues::mediaTimedOut()), RecordIssues::metadataTimedOut());
    EXPECT_EQ(
        both.explanation(),
        "Its media details (such as duration and codecs) took too long to read and were skipped. "
        "Some of its details took too long to read and were skipped.");
    EXPECT_EQ(RecordIssues().explanation(), "");
}

TEST(FileIdentity, JsonOmitsAbsentVolumeAndRoundTrips) {
    FileIdentity bare{42, std::nullopt, true};
    EXPECT_EQ(bare.toJson().dump(), R"({"fileID":42,"isLocalVolume":true})");
    EXPECT_EQ(FileIdentity::fromJson(bare.toJson()), bare);
    // UINT64_MAX does not fit a signed 64-bit integer, so going through text shows that the file
    // ID stays unsigned.
    FileIdentity full{UINT64_MAX, "1234-ABCD", false};
    EXPECT_EQ(FileIdentity::fromJson(parseJson(full.toJson().dump())), full);
    // A null volumeUUID reads like a missing one, whereas a missing isLocalVolume is an error.
    EXPECT_EQ(FileIdentity::fromJson(
                  parseJson(R"({"fileID":1,"volumeUUID":null,"isLocalVolume":false})")),
              (FileIdentity{1, std::nullopt, false}));
    EXPECT_THROW(FileIdentity::fromJson(parseJson(R"({"fileID":1})")), DecodingError);
    EXPECT_FALSE(full.hasLocalVolumeUUID());
    EXPECT_TRUE((FileIdentity{1, "u", true}).hasLocalVolumeUUID());
    EXPECT_NE(bare.hash(), (FileIdentity{42, "", true}).hash());
}

TEST(FileRecord, NameAndSizeFallbacks) {
    FileRecord r = makeRecord();
    EXPECT_EQ(r.name(), "a.jpg");
    // A name cell counts only when it holds text; an integer there leaves the path's last
    // component in use.
    r.setValue(ColumnID::name, CellValue::integer(5));
    EXPECT_EQ(r.name(), "a.jpg");
    r.setValue(ColumnID::name, CellValue::text("Shown"));
    EXPECT_EQ(r.name(), "Shown");
    EXPECT_EQ(r.size(), std::nullopt);
    // A real size is rounded to a whole number, so 1023.5 gives 1024.
    r.setValue(ColumnID::size, CellValue::real(1023.5));
    EXPECT_EQ(r.size(), 1024);
    r.setValue(ColumnID::size, CellValue::text("big"));
    EXPECT_EQ(r.size(), std::nullopt);
    // A name that is not UTF-8 is shown with a replacement character.
    r.url = FilePath(std::string("/d/b\xFFz"));
    // Setting nullopt removes the cell, which brings the path-based name back.
    r.setValue(ColumnID::name, std::nullopt);
    EXPECT_EQ(r.name(), "b\xEF\xBF\xBDz");
    EXPECT_EQ(r.path(), "/d/b\xEF\xBF\xBDz");
}

TEST(FileRecord, EqualityIgnoresCellInsertionOrder) {
    FileRecord a = makeRecord(), b = makeRecord();
    a.setValue(ColumnID::size, CellValue::integer(10));
    a.setValue(ColumnID::kind, CellValue::text("JPEG image"));
    b.setValue(ColumnID::kind, CellValue::text("JPEG image"));
    b.setValue(ColumnID::size, CellValue::integer(10));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    FileRecord c = a;
    c.setValue(ColumnID::md5, std::nullopt);  // removing an absent column changes nothing
    EXPECT_EQ(c, a);
    c.issues.insert(RecordIssues::mediaTimedOut());
    EXPECT_NE(c, a);
    FileRecord d = a;
    // Identity takes part in both equality and the hash.
    d.identity = FileIdentity{1, std::nullopt, true};
    EXPECT_NE(d, a);
    EXPECT_NE(d.hash(), a.hash());
}

}  // namespace
}  // namespace kel
