/*
 * Checks how scan profiles are read from and written to JSON, and how profiles, progress values
 * and folder structures compare and hash. One compact document is the base for the profile tests,
 * which parse it, change or remove a member and decode the result. Values that compare equal
 * though written differently must also hash alike, or hashed containers would treat them as
 * distinct.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/ScanProfile.h"

namespace kel {
namespace {

// The order of the members and the lack of spaces matter: the round trip compares its output with
// this string byte for byte.
const char* kPhotos =
    R"({"name":"Photos","includeSubfolders":true,"includeFolders":false,"scanPackages":false,)"
    R"("calculateFolderSizes":false,"quickScan":false,"calculateChecksums":true,"includeHidden":false,)"
    R"("kindFilter":1,"columns":["name","size","md5"]})";

TEST(ScanProfile, JsonRoundTripKeepsFieldOrderAndColumns) {
    ScanProfile p = ScanProfile::fromJson(parseJson(kPhotos));
    EXPECT_EQ(p.name, "Photos");
    EXPECT_EQ(p.kindFilter, KindFilter::image);
    ASSERT_TRUE(p.columns);
    EXPECT_EQ(p.columns->size(), 3u);
    // Holds only while the JSON type keeps insertion order; sorted keys would put
    // calculateChecksums first.
    EXPECT_EQ(p.toJson().dump(), kPhotos);
    EXPECT_TRUE(p.wants(ColumnID::md5));
    EXPECT_FALSE(p.wants(ColumnID::sha256));
}

// Without a list even sha256 is wanted, while an empty list is a selection of its own and is
// written back as []. A null list decodes like an absent one.
TEST(ScanProfile, AbsentAndEmptyColumnListsDiffer) {
    Json withoutColumns = parseJson(kPhotos);
    withoutColumns.erase("columns");
    ScanProfile absent = ScanProfile::fromJson(withoutColumns);
    EXPECT_FALSE(absent.columns);
    EXPECT_TRUE(absent.wants(ColumnID::sha256));
    EXPECT_FALSE(absent.toJson().contains("columns"));

    Json emptyColumns = withoutColumns;
    emptyColumns["columns"] = Json::array();
    ScanProfile empty = ScanProfile::fromJson(emptyColumns);
    ASSERT_TRUE(empty.columns);
    EXPECT_NE(absent, empty);
    EXPECT_EQ(empty.toJson()["columns"], Json::array());

    Json nullColumns = withoutColumns;
    nullColumns["columns"] = nullptr;
    EXPECT_EQ(ScanProfile::fromJson(nullColumns), absent);
}

TEST(ScanProfile, DecodingFailures) {
    // The kind of error tells the stages apart: the number 8 has the right JSON type but is no
    // known filter, so it is dataCorrupted, while "image" is a typeMismatch. The number 1 is not
    // accepted as a boolean.
    struct Case {
        const char* member;
        Json value;  // null: remove the member
        DecodingError::Kind kind;
    } cases[] = {
        {"quickScan", nullptr, DecodingError::Kind::keyNotFound},
        {"name", nullptr, DecodingError::Kind::keyNotFound},
        {"kindFilter", nullptr, DecodingError::Kind::keyNotFound},
        {"kindFilter", 8, DecodingError::Kind::dataCorrupted},
        {"kindFilter", "image", DecodingError::Kind::typeMismatch},
        {"columns", Json::array({"name", "Name"}), DecodingError::Kind::dataCorrupted},
        {"includeHidden", 1, DecodingError::Kind::typeMismatch},
    };
    for (const Case& c : cases) {
        Json doc = parseJson(kPhotos);
        if (c.value.is_null()) {
            doc.erase(c.member);
        } else {
            doc[c.member] = c.value;
        }
        try {
            ScanProfile::fromJson(doc);
            // FAIL leaves the whole test, so later cases don't run once a document decodes that
            // shouldn't.
            FAIL() << c.member;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.member << ": " << e.what();
        }
    }
}

TEST(ScanProfile, EqualityAndHash) {
    ScanProfile a = ScanProfile::fromJson(parseJson(kPhotos));
    ScanProfile b = a;
    // The order of the columns is part of a profile's identity.
    std::swap((*b.columns)[0], (*b.columns)[1]);
    EXPECT_NE(a, b);
    ScanProfile c = a;
    // An é as one code point here and as e plus a combining accent in d: canonically equal, though
    // the bytes differ.
    c.name = "Caf\xC3\xA9";
    ScanProfile d = a;
    d.name = "Cafe\xCC\x81";
    EXPECT_EQ(c, d);
    EXPECT_EQ(c.hash(), d.hash());
    EXPECT_EQ(kindFilterFromRawValue(0), KindFilter::any);
    EXPECT_EQ(rawValue(KindFilter::image), rawValue(FileKind::image));
}

TEST(ScanProgress, PhasesAndEquality) {
    EXPECT_EQ(scanPhaseFromRawValue("folderSizes"), ScanProgress::Phase::folderSizes);
    EXPECT_EQ(scanPhaseFromRawValue("FolderSizes"), std::nullopt);
    EXPECT_EQ(scanPhaseFromRawValue("done"), std::nullopt);
    ScanProgress a, b;
    a.examined = b.examined = 3;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    a.estimatedSecondsRemaining = std::nan("");
    EXPECT_FALSE(a == a);
    // Both zeros compare equal but differ in their bits, so the hash can't simply use the raw
    // bits.
    a.estimatedSecondsRemaining = -0.0;
    b.estimatedSecondsRemaining = 0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ScanStructure, FolderPathsCompareCanonically) {
    ScannedFolder nfc{FilePath("/r/caf\xC3\xA9"), 0, false};
    ScannedFolder nfd{FilePath("/r/cafe\xCC\x81"), 0, false};
    EXPECT_EQ(nfc, nfd);
    EXPECT_EQ(nfc.hash(), nfd.hash());
    ScanStructure s1{{{FilePath("/r"), true}}, {nfc}, {}};
    ScanStructure s2{{{FilePath("/r"), true}}, {nfd}, {}};
    EXPECT_EQ(s1, s2);
    s2.unreadableFolders.push_back("/r/x");
    EXPECT_NE(s1, s2);
}

}  // namespace
}  // namespace kel
