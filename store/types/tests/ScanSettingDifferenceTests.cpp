// Scan-setting differences between two profiles, and the messages of the
// scan-history errors.
#include <gtest/gtest.h>

#include "store/types/HistoryError.h"
#include "store/types/ScanSettingDifference.h"

namespace kel {
namespace {

using D = ScanSettingDifference;

// The table fixes the order of kAllScanSettingDifferences as well as the strings, so a new case
// needs a row here at the same position, or the size check or an index check fails.
TEST(ScanSettingDifference, CasesRawValuesTitlesAndListing) {
    struct Case {
        D difference;
        const char* raw;
        const char* title;
        bool changesListedFiles;
    };
    const Case cases[] = {
        {D::kindFilter, "kindFilter", "kind filter", true},
        {D::includeSubfolders, "includeSubfolders", "all subfolders", true},
        {D::scanPackages, "scanPackages", "scan packages", true},
        {D::includeHidden, "includeHidden", "hidden files", true},
        {D::quickScan, "quickScan", "quick scan", true},
        {D::includeFolders, "includeFolders", "include folders", false},
        {D::calculateChecksums, "calculateChecksums", "checksums", false},
        {D::calculateFolderSizes, "calculateFolderSizes", "folder sizes", false},
        {D::unknownSettings, "unknownSettings", "unknown settings", false},
    };
    // Asserted rather than expected: the loop indexes both tables with one i, so a shorter
    // kAllScanSettingDifferences would be read past its end.
    ASSERT_EQ(std::size(cases), kAllScanSettingDifferences.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kAllScanSettingDifferences[i], c.difference) << c.raw;
        EXPECT_EQ(rawValue(c.difference), c.raw);
        EXPECT_EQ(title(c.difference), c.title);
        EXPECT_EQ(changesListedFiles(c.difference), c.changesListedFiles) << c.raw;
        EXPECT_EQ(scanSettingDifferenceFromRawValue(c.raw), c.difference);
        EXPECT_EQ(toJson(c.difference), Json(c.raw));
        EXPECT_EQ(scanSettingDifferenceFromJson(Json(c.raw)), c.difference);
        // The hash is taken over the raw value, so changing a raw value changes the hash with it.
        EXPECT_EQ(std::hash<D>()(c.difference), std::hash<std::string_view>()(c.raw));
    }
    // The match is exact: other capitals, a title in place of the raw value, a mere prefix and a
    // trailing space all find nothing.
    for (const char* other : {"", "KindFilter", "kind filter", "unknown", "kindFilter "})
        EXPECT_FALSE(scanSettingDifferenceFromRawValue(other).has_value()) << other;
    // Decoding from JSON throws where the raw-value lookup returns nothing, both for an unknown
    // string and for a value that is no string.
    EXPECT_THROW(scanSettingDifferenceFromJson(Json("hidden")), DecodingError);
    EXPECT_THROW(scanSettingDifferenceFromJson(Json(3)), DecodingError);
}

TEST(ScanSettingDifference, BetweenComparesTheListingSwitchesInOrder) {
    ScanProfile base;
    base.name = "Photos";

    // Name and columns are not scan settings, so a copy that differs only in them shows no
    // difference.
    ScanProfile renamed = base;
    renamed.name = "Other";
    renamed.columns = std::vector<ColumnID>{ColumnID::name, ColumnID::size};
    EXPECT_TRUE(scanSettingDifferencesBetween(base, renamed).empty());
    EXPECT_TRUE(scanSettingDifferencesBetween(base, base).empty());

    // One missing profile gives the single entry unknownSettings, whichever side it is on; two
    // missing profiles count as equal.
    EXPECT_EQ(scanSettingDifferencesBetween(base, std::nullopt),
              std::vector<D>{D::unknownSettings});
    EXPECT_EQ(scanSettingDifferencesBetween(std::nullopt, base),
              std::vector<D>{D::unknownSettings});
    EXPECT_TRUE(scanSettingDifferencesBetween(std::nullopt, std::nullopt).empty());

    // These are fixed values, not negations of base, so the expected list also relies on the
    // defaults: includeHidden and calculateChecksums off, and a kind filter other than image. A
    // changed default would drop its entry from the result.
    ScanProfile some = base;
    some.kindFilter = KindFilter::image;
    some.includeHidden = true;
    some.calculateChecksums = true;
    // Only the settings that differ are listed, in the order of kAllScanSettingDifferences.
    EXPECT_EQ(scanSettingDifferencesBetween(base, some),
              (std::vector<D>{D::kindFilter, D::includeHidden, D::calculateChecksums}));

    // Each switch is negated from base, so it differs whatever its default is. The kind filter is
    // no switch and counts as different only while base does not already use pdf.
    ScanProfile all = base;
    all.kindFilter = KindFilter::pdf;
    all.includeSubfolders = !base.includeSubfolders;
    all.scanPackages = !base.scanPackages;
    all.includeHidden = !base.includeHidden;
    all.quickScan = !base.quickScan;
    all.includeFolders = !base.includeFolders;
    all.calculateChecksums = !base.calculateChecksums;
    all.calculateFolderSizes = !base.calculateFolderSizes;
    // The entry left off the end is unknownSettings, which stands for a missing profile. Two
    // profiles that are both present can therefore differ in at most the eight before it.
    std::vector<D> eight(kAllScanSettingDifferences.begin(), kAllScanSettingDifferences.end() - 1);
    EXPECT_EQ(scanSettingDifferencesBetween(base, all), eight);
    // The arguments are swapped on purpose: a difference has no direction, so the same eight come
    // back in the same order.
    EXPECT_EQ(compareScanSettings(all, base), eight);
    // Keeps the five that the first test's table marks as changing the listed files, in their
    // order; include folders, checksums and folder sizes drop out.
    EXPECT_EQ(listingDifferences(eight),
              (std::vector<D>{D::kindFilter, D::includeSubfolders, D::scanPackages,
                              D::includeHidden, D::quickScan}));
}

TEST(HistoryError, Messages) {
    struct Case {
        HistoryError error;
        HistoryError::Kind kind;
        const char* message;
    };
    // rootMismatch takes the tracked folder first and the listed root second, while its message
    // names them the other way round: list 4 is given B, then A, and reads "scanned A, not the
    // tracked folder B". The state given to baseNotComparable picks the wording: cancelled stays
    // "cancelled", scanning becomes "unfinished".
    const Case cases[] = {
        {HistoryError::trackedFolderNotFound(TrackedFolderID(12)),
         HistoryError::Kind::trackedFolderNotFound, "No tracked folder 12 in the store."},
        {HistoryError::notAFolderScan(ListID(3)), HistoryError::Kind::notAFolderScan,
         "list 3 is not a scan of a single folder (several roots, dropped files or a query "
         "result)."},
        {HistoryError::rootMismatch(ListID(4), "/Users/u/B", "/Users/u/A"),
         HistoryError::Kind::rootMismatch,
         "list 4 scanned /Users/u/A, not the tracked folder /Users/u/B."},
        {HistoryError::settingsMismatch({D::kindFilter, D::includeHidden, D::calculateChecksums}),
         HistoryError::Kind::settingsMismatch,
         "The scans used different settings (kind filter, hidden files, checksums), so they list "
         "different files."},
        {HistoryError::baseNotComparable(ListID(7), KelvaneInfo::State::cancelled),
         HistoryError::Kind::baseNotComparable,
         "list 7 is a cancelled scan and cannot be the base of a comparison."},
        {HistoryError::baseNotComparable(ListID(7), KelvaneInfo::State::scanning),
         HistoryError::Kind::baseNotComparable,
         "list 7 is an unfinished scan and cannot be the base of a comparison."},
        {HistoryError::targetStillScanning(ListID(1234567)),
         HistoryError::Kind::targetStillScanning, "list 1234567 is still being scanned."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.message);
        // what() is a C string, so it is compared by content and not by pointer; it must carry the
        // same text as message().
        EXPECT_STREQ(c.error.what(), c.message);
    }
    // Paths that are not UTF-8 are shown lossily; the payload keeps the bytes.
    HistoryError bytes = HistoryError::rootMismatch(ListID(1), "/f\xff", "/l");
    // The byte FF can't occur in UTF-8, so the message shows the replacement character U+FFFD,
    // whose three bytes are EF BF BD.
    EXPECT_EQ(bytes.message(), "list 1 scanned /l, not the tracked folder /f\xEF\xBF\xBD.");
    EXPECT_EQ(bytes.rootMismatchPaths()->folder, "/f\xff");
}

// Each payload is read back from an error of a kind that carries it, then equality is tried by
// changing one thing at a time.
TEST(HistoryError, PayloadsAndEquality) {
    HistoryError mismatch = HistoryError::rootMismatch(ListID(4), "/B", "/A");
    EXPECT_EQ(mismatch.listID(), ListID(4));
    EXPECT_EQ(mismatch.rootMismatchPaths()->folder, "/B");
    EXPECT_EQ(mismatch.rootMismatchPaths()->listedRoot, "/A");
    EXPECT_EQ(HistoryError::baseNotComparable(ListID(5), KelvaneInfo::State::cancelled).baseState(),
              KelvaneInfo::State::cancelled);
    EXPECT_EQ(HistoryError::settingsMismatch({D::quickScan}).differences(),
              std::vector<D>{D::quickScan});
    EXPECT_EQ(HistoryError::trackedFolderNotFound(TrackedFolderID(9)).trackedFolderID(),
              TrackedFolderID(9));

    EXPECT_EQ(mismatch, HistoryError::rootMismatch(ListID(4), "/B", "/A"));
    // The same two paths in swapped roles make a different error, so equality compares folder with
    // folder and root with root.
    EXPECT_NE(mismatch, HistoryError::rootMismatch(ListID(4), "/A", "/B"));
    // Texts compare as Unicode text: precomposed and decomposed é are equal.
    EXPECT_EQ(HistoryError::rootMismatch(ListID(1), "/caf\xC3\xA9", "/x"),
              HistoryError::rootMismatch(ListID(1), "/cafe\xCC\x81", "/x"));
    // The three pairs from here on differ in one respect each: the kind with the same list, the
    // list with the same kind, and the state with the same kind and list.
    EXPECT_NE(HistoryError::notAFolderScan(ListID(1)),
              HistoryError::targetStillScanning(ListID(1)));
    EXPECT_NE(HistoryError::notAFolderScan(ListID(1)), HistoryError::notAFolderScan(ListID(2)));
    EXPECT_NE(HistoryError::baseNotComparable(ListID(1), KelvaneInfo::State::cancelled),
              HistoryError::baseNotComparable(ListID(1), KelvaneInfo::State::scanning));
}

}  // namespace
}  // namespace kel
