/*
 * Pins down how a scan profile and a metadata mode turn into extraction options, and how the
 * enumerations, options and extracted items behave as values. The enumerations are checked through
 * their raw texts and JSON forms. Options and items are changed one field at a time, and equality
 * and hash must follow each step together.
 */
#include "metadata/ExtractedItem.h"
#include "metadata/ExtractionOptions.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(MetadataMode, RawValuesAreExact) {
    EXPECT_EQ(metadataModeFromRawValue("modern"), MetadataMode::modern);
    EXPECT_EQ(metadataModeFromRawValue("legacy"), MetadataMode::legacy);
    // Matching is exact: another case, a leading space or an empty text gives no mode, and nothing
    // falls back to a default.
    for (const char* text : {"Modern", "MODERN", "", " modern", "Legacy"})
        EXPECT_EQ(metadataModeFromRawValue(text), std::nullopt) << text;
    EXPECT_EQ(toJson(MetadataMode::modern), Json("modern"));
    EXPECT_EQ(metadataModeFromJson(Json("legacy")), MetadataMode::legacy);
    // Through JSON the same mismatch throws instead of giving an empty result, and so does a value
    // that is not a string.
    EXPECT_THROW(metadataModeFromJson(Json("Legacy")), DecodingError);
    EXPECT_THROW(metadataModeFromJson(Json(1)), DecodingError);
    EXPECT_NE(hashValue(MetadataMode::legacy), hashValue(MetadataMode::modern));
}

TEST(LastOpenedSource, RawValuesAreExact) {
    EXPECT_EQ(lastOpenedSourceFromRawValue("lastUsedDateAttribute"),
              LastOpenedSource::lastUsedDateAttribute);
    EXPECT_EQ(lastOpenedSourceFromRawValue("spotlight"), LastOpenedSource::spotlight);
    EXPECT_EQ(lastOpenedSourceFromRawValue("Spotlight"), std::nullopt);
    EXPECT_EQ(toJson(LastOpenedSource::lastUsedDateAttribute), Json("lastUsedDateAttribute"));
    EXPECT_EQ(lastOpenedSourceFromJson(Json("spotlight")), LastOpenedSource::spotlight);
    EXPECT_THROW(lastOpenedSourceFromJson(Json("x")), DecodingError);
}

TEST(ExtractionOptions, ChecksumSwitchesFollowTheColumnList) {
    struct Case {
        std::optional<std::vector<ColumnID>> columns;
        bool md5, sha256;
    };
    // No column list at all means both digests, whereas an empty list means neither. With a list,
    // each digest is on only when its own column is named.
    const Case cases[] = {
        {std::nullopt, true, true},
        {std::vector<ColumnID>{}, false, false},
        {std::vector<ColumnID>{ColumnID::md5}, true, false},
        {std::vector<ColumnID>{ColumnID::name, ColumnID::sha256}, false, true},
    };
    for (const Case& c : cases) {
        ScanProfile profile;
        profile.columns = c.columns;
        ExtractionOptions o = extractionOptions(profile, MetadataMode::modern);
        EXPECT_EQ(o.md5, c.md5);
        EXPECT_EQ(o.sha256, c.sha256);
    }
}

TEST(ExtractionOptions, ProfileFlagsAndFixedSettings) {
    ScanProfile profile;
    profile.quickScan = true;
    profile.calculateChecksums = true;
    profile.calculateFolderSizes = true;
    profile.includeHidden = true;
    profile.includeFolders = true;
    // The profile's switches must come through alike in both modes, and the settings that the
    // profile does not supply must have the same fixed values.
    for (MetadataMode mode : {MetadataMode::legacy, MetadataMode::modern}) {
        ExtractionOptions o = extractionOptions(profile, mode);
        EXPECT_EQ(o.mode, mode);
        EXPECT_TRUE(o.quickScan);
        EXPECT_TRUE(o.calculateChecksums);
        EXPECT_TRUE(o.calculateFolderSizes);
        EXPECT_TRUE(o.includeHidden);
        EXPECT_TRUE(o.legacyImageMD5);
        EXPECT_FALSE(o.supplementalMetadata);
        EXPECT_EQ(o.lastOpenedSource, LastOpenedSource::spotlight);
        EXPECT_EQ(o.mediaTimeout, 15.0);
        EXPECT_EQ(o.blockingCallTimeout, 15.0);
        EXPECT_EQ(o.maxConcurrentMedia, std::nullopt);
    }
    // An untouched profile leaves the switches off, while legacyImageMD5 stays on because it does
    // not come from them.
    ExtractionOptions plain = extractionOptions(ScanProfile(), MetadataMode::legacy);
    EXPECT_FALSE(plain.quickScan);
    EXPECT_FALSE(plain.includeHidden);
    EXPECT_TRUE(plain.legacyImageMD5);
}

TEST(ExtractionOptions, LegacyConstructor) {
    // The seven booleans are positional and two are false, matching md5 and legacyImageMD5 below;
    // the five true ones match the fields expected to be true. Check these expectations when
    // changing the parameter order.
    ExtractionOptions o = ExtractionOptions::legacy(true, true, false, true, true, false, true,
                                                    LastOpenedSource::lastUsedDateAttribute);
    EXPECT_EQ(o.mode, MetadataMode::legacy);
    EXPECT_TRUE(o.quickScan);
    EXPECT_TRUE(o.calculateChecksums);
    EXPECT_FALSE(o.md5);
    EXPECT_TRUE(o.sha256);
    EXPECT_TRUE(o.calculateFolderSizes);
    EXPECT_FALSE(o.legacyImageMD5);
    EXPECT_TRUE(o.supplementalMetadata);
    EXPECT_EQ(o.lastOpenedSource, LastOpenedSource::lastUsedDateAttribute);
    EXPECT_FALSE(o.includeHidden);
    EXPECT_EQ(o.mediaTimeout, 15.0);
    EXPECT_EQ(o.blockingCallTimeout, 15.0);
    EXPECT_EQ(o.maxConcurrentMedia, std::nullopt);
}

TEST(ExtractionOptions, EqualityAndHashing) {
    ExtractionOptions a, b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The two zeros compare equal but differ in their bits, so hashing the raw bytes would give
    // equal options different hashes.
    b.mediaTimeout = -0.0;
    a.mediaTimeout = 0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // A limit of 0 is not the same as no limit set, for equality and for the hash.
    b.maxConcurrentMedia = 0;
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
    a.maxConcurrentMedia = 0;
    EXPECT_EQ(a.hash(), b.hash());
    a.lastOpenedSource = LastOpenedSource::lastUsedDateAttribute;
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
}

TEST(ExtractedItem, IdentityIsOptionalAndComparedFieldwise) {
    ExtractedItem a;
    EXPECT_FALSE(a.fileNumber);
    EXPECT_FALSE(a.device);
    ExtractedItem b = a;
    b.values.set(ColumnID::name, CellValue::text("x"));
    EXPECT_NE(a, b);
    a.values.set(ColumnID::name, CellValue::text("x"));
    // The items become equal again only once the values, file number and device all agree, and
    // then their hashes must agree too.
    a.fileNumber = 12;
    a.device = 3;
    b.fileNumber = 12;
    b.device = 3;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // With everything else equal, one recorded issue is enough to make the items differ.
    b.issues.insert(RecordIssues::mediaTimedOut());
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
}

}  // namespace
}  // namespace kel
