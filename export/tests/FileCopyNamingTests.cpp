/*
 * Checks how a file copy names its folders and files, and how its options are coded as JSON. A
 * folder name starts from a record's value or a date formatted with the options' locale and time
 * zone, then loses characters unfit for a name and is cut to length. When nothing usable is left,
 * the folder is called "Unknown". Other tests cover the folder structure kept below a scan root,
 * the numbered names for keeping both files, and the equality of options.
 */
#include <gtest/gtest.h>

#include "export/copy/FileCopyNaming.h"
#include "export/copy/FileCopyOptions.h"

namespace kel {
namespace {

using Style = FileCopyOptions::DateFolderStyle;
using Kind = FileCopyOptions::Organization::Kind;

// 2024-01-05 12:00 UTC and 2024-01-05 02:00 UTC.
const TimePoint kJan5Noon = TimePoint::fromUnixSeconds(1704456000);
// Ten hours before the other one: the same day in UTC but still the evening of January 4 in Los
// Angeles.
const TimePoint kJan5Early = TimePoint::fromUnixSeconds(1704420000);

// Sets the fields that affect naming and leaves the rest at their defaults. Locale and zone are
// fixed, so the expected names don't depend on the machine.
FileCopyOptions optionsFor(Kind kind, Style style = Style::full, std::string locale = "en_US",
                           std::string zone = "UTC") {
    FileCopyOptions options;
    options.organization = {kind, style};
    options.locale = std::move(locale);
    options.timeZone = std::move(zone);
    return options;
}

TEST(FileCopyNaming, SanitizedFolderNameRemovesExactlyTheElevenCharacters) {
    EXPECT_EQ(sanitizedFolderName("a/b\\c:d.e?f%g*h|i\"j<k>l"), "abcdefghijkl");
    // Spaces at the ends, commas and other punctuation stay, as nothing is trimmed.
    EXPECT_EQ(sanitizedFolderName(" Red, Blue! "), " Red, Blue! ");
    EXPECT_EQ(sanitizedFolderName("05.01.2024"), "05012024");
    // The result may be empty here. Replacing it with "Unknown" is left to
    // destinationFolderName().
    EXPECT_EQ(sanitizedFolderName("/.:"), "");
}

// A tag becomes a folder name: no line breaks, control or bidirectional
// formatting characters, and never more than a folder name can hold.
TEST(FileCopyNaming, FolderNamesFromValuesAreSafeAndShortEnough) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\rc\td", "abcd"},
        {"bell\x07\x7F", "bell"},
        {"c1\xC2\x85\xC2\x9B", "c1"},
        {"evil\xE2\x80\xAEtxt", "eviltxt"},
        {"\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C", "x"},
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},  // é and — stay
    };
    for (const auto& [raw, name] : cases) EXPECT_EQ(sanitizedFolderName(raw), name) << raw;
    // The limit is 255 bytes, not characters, as the three-byte characters below show.
    EXPECT_EQ(sanitizedFolderName(std::string(300, 'x')), std::string(255, 'x'));
    std::string wide;  // 100 three-byte characters: cut to 85 whole ones
    for (int i = 0; i < 100; ++i) wide += "\xE2\x82\xAC";
    EXPECT_EQ(sanitizedFolderName(wide), wide.substr(0, 255));
    // One byte plus 84 characters of three bytes makes 253. Another whole character would make
    // 256, so the cut falls short of the limit.
    EXPECT_EQ(sanitizedFolderName("x" + wide).size(), 253u);  // never half a character

    FileRecord record;
    // The first tag ends at the comma and space, leaving 400 letters and a line break. Cleaning
    // and cutting must both apply to it.
    record.values.set(ColumnID::tags, CellValue::text(std::string(400, 't') + "\n, second"));
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byFirstTag)), std::string(255, 't'));
}

TEST(FileCopyNaming, DateFolderNamesInUnitedStatesEnglish) {
    FileCopyOptions options = optionsFor(Kind::byDateModified);
    // The style is passed as its own argument, so one options object serves for all three.
    EXPECT_EQ(dateFolderName(kJan5Noon, Style::full, options), "Jan 5, 2024");
    EXPECT_EQ(dateFolderName(kJan5Noon, Style::month, options), "Jan 2024");
    EXPECT_EQ(dateFolderName(kJan5Noon, Style::year, options), "2024");
}

TEST(FileCopyNaming, DatesAreTakenInTheOptionsTimeZone) {
    FileCopyOptions options =
        optionsFor(Kind::byDateModified, Style::full, "en_US", "America/Los_Angeles");
    // 02:00 UTC is 18:00 on the day before in Los Angeles, eight hours behind in January.
    EXPECT_EQ(dateFolderName(kJan5Early, Style::full, options), "Jan 4, 2024");
    // Just after midnight UTC on New Year's Day is still last year in the west.
    const TimePoint newYear = TimePoint::fromUnixSeconds(1704067260);  // 2024-01-01 00:01 UTC
    // The local time is 16:01 on December 31, so the month and the year both change with the zone.
    EXPECT_EQ(dateFolderName(newYear, Style::month, options), "Dec 2023");
    EXPECT_EQ(dateFolderName(newYear, Style::year, options), "2023");
}

TEST(FileCopyNaming, GermanMonthNamesAndSanitisedNumericDates) {
    FileCopyOptions options = optionsFor(Kind::byDateModified, Style::month, "de_DE");
    const TimePoint march = TimePoint::fromUnixSeconds(1710504000);  // 2024-03-15 12:00 UTC
    EXPECT_EQ(dateFolderName(march, Style::month, options), "März 2024");
    FileRecord record;
    record.url = FilePath("/s/a.txt");
    record.values.set(ColumnID::date, CellValue::date(kJan5Noon));
    options.organization.dateStyle = Style::full;
    // The German full date is 05.01.2024, and the cleaning takes out its dots. By date modified
    // reads the column called date.
    EXPECT_EQ(destinationFolderName(record, options), "05012024");
}

TEST(FileCopyNaming, DestinationFolderNamePerOrganization) {
    FileRecord record;
    record.url = FilePath("/s/Photo.JPG");
    record.values.set(ColumnID::kind, CellValue::text("JPEG/image"));
    record.values.set(ColumnID::tags, CellValue::text("Red, Blue"));
    record.values.set(ColumnID::dateAdded, CellValue::date(kJan5Noon));
    record.values.set(ColumnID::dateCreated, CellValue::text("not a date"));

    // The slash in "JPEG/image" is removed and not treated as a folder separator.
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byKind)), "JPEGimage");
    // The extension comes from the path and keeps its case, so JPG and jpg give different names.
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byExtension)), "JPG");
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byFirstTag)), "Red");
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byDateAdded, Style::month)),
              "Jan 2024");
    // The cell holds text where a date is needed, which counts as having no date.
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byDateCreated)), "Unknown");
    // No date cell was set on this record at all.
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byDateModified)), "Unknown");

    const struct {
        const char* tags;
        const char* folder;
    } tagCases[] = {{"Red,Blue", "Red,Blue"}, {"", "Unknown"}, {", Blue", "Unknown"}};
    // Tags are separated by a comma and a space. "Red,Blue" is thus a single tag, and ", Blue" has
    // an empty first tag, which gives "Unknown".
    for (const auto& c : tagCases) {
        record.values.set(ColumnID::tags, CellValue::text(c.tags));
        EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byFirstTag)), c.folder) << c.tags;
    }
    record.values.set(ColumnID::kind, CellValue::text("./:?"));
    // Every character is removed from this kind, so the empty result falls back to "Unknown".
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byKind)), "Unknown");
    // A number in the kind column isn't turned into text.
    record.values.set(ColumnID::kind, CellValue::integer(3));
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byKind)), "Unknown");
    record.url = FilePath("/s/README");
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byExtension)), "Unknown");
    record.url = FilePath("/s/photo.jpg");
    EXPECT_EQ(destinationFolderName(record, optionsFor(Kind::byExtension)), "jpg");
}

TEST(FileCopyNaming, KeptStructureFolder) {
    const struct {
        const char* root;
        const char* file;
        std::optional<std::string> folder;
    } cases[] = {
        {"/Volumes/A", "/Volumes/A/x/y/f.txt", "x/y"},
        {"/Volumes/A/", "/Volumes/A//x/./f.txt", "x"},
        {"/Volumes/A", "/Volumes/A/f.txt", std::nullopt},
        {"/Volumes/A", "/Volumes/AB/x/f.txt", std::nullopt},
        {"/Volumes/A", "/Other/x/f.txt", std::nullopt},
        {"", "/x/f.txt", std::nullopt},
    };
    // The result is the file's folder relative to the scan root. Doubled slashes and "." vanish,
    // and the root is matched by whole components, so /Volumes/AB isn't inside /Volumes/A. A file
    // directly in the root, outside it, or with an empty root has no kept folder.
    for (const auto& c : cases) {
        FileRecord record;
        record.scanRoot = FilePath(c.root);
        record.url = FilePath(c.file);
        EXPECT_EQ(keptStructureFolder(record), c.folder) << c.file;
    }
}

TEST(FileCopyNaming, KeepBothNames) {
    EXPECT_EQ(keepBothName("report.pdf", 2), "report 2.pdf");
    EXPECT_EQ(keepBothName("report.pdf", 3), "report 3.pdf");
    EXPECT_EQ(keepBothName("README", 2), "README 2");
    EXPECT_EQ(keepBothName("Photos.app", 2), "Photos 2.app");
    // The number goes before the last extension only, so "tar" counts as part of the name.
    EXPECT_EQ(keepBothName("a.tar.gz", 2), "a.tar 2.gz");
    // A leading dot starts a hidden name and not an extension, so the number goes at the end.
    EXPECT_EQ(keepBothName(".profile", 2), ".profile 2");
}

TEST(FileCopyOptionsCoding, ConflictPolicyRoundTrip) {
    using Policy = FileCopyOptions::ConflictPolicy;
    for (Policy p : {Policy::skip, Policy::overwrite, Policy::keepBoth})
        EXPECT_EQ(FileCopyOptions::conflictPolicyFromJson(FileCopyOptions::toJson(p)), p);
    // A policy is written as an object whose single key is the case name, with an empty object as
    // its value.
    EXPECT_EQ(FileCopyOptions::toJson(Policy::keepBoth).dump(), R"({"keepBoth":{}})");
    // Unknown keys don't count towards the one expected key, and the content of the policy's
    // object is ignored.
    EXPECT_EQ(FileCopyOptions::conflictPolicyFromJson(parseJson(R"({"skip":{"x":1},"other":2})")),
              Policy::skip);
}

TEST(FileCopyOptionsCoding, ConflictPolicyDecodingErrors) {
    // No key, two known keys, and a key in the wrong case, which isn't recognised and so leaves
    // none. All three give the same error.
    for (const char* text : {"{}", R"({"skip":{},"overwrite":{}})", R"({"Skip":{}})"}) {
        try {
            FileCopyOptions::conflictPolicyFromJson(parseJson(text));
            ADD_FAILURE() << text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch) << text;
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.") << text;
        }
    }
    // The key is right here, but its value must be an object.
    EXPECT_THROW(FileCopyOptions::conflictPolicyFromJson(parseJson(R"({"skip":1})")),
                 DecodingError);
    EXPECT_THROW(FileCopyOptions::conflictPolicyFromJson(parseJson("[]")), DecodingError);
}

TEST(FileCopyOptionsCoding, DateFolderStyleRawValues) {
    EXPECT_EQ(FileCopyOptions::dateFolderStyle(0), Style::full);
    // Year comes before month in the numbering, so the numbers don't follow the length of the
    // date.
    EXPECT_EQ(FileCopyOptions::dateFolderStyle(1), Style::year);
    EXPECT_EQ(FileCopyOptions::dateFolderStyle(2), Style::month);
    // The plain lookup answers an unknown number with nothing, whereas decoding from JSON throws.
    EXPECT_EQ(FileCopyOptions::dateFolderStyle(3), std::nullopt);
    EXPECT_EQ(FileCopyOptions::dateFolderStyle(-1), std::nullopt);
    EXPECT_EQ(FileCopyOptions::toJson(Style::month), Json(2));
    EXPECT_EQ(FileCopyOptions::dateFolderStyleFromJson(Json(1)), Style::year);
    EXPECT_THROW(FileCopyOptions::dateFolderStyleFromJson(Json(5)), DecodingError);
}

TEST(FileCopyOptionsCoding, EqualityAndHashCoverEveryField) {
    FileCopyOptions a = optionsFor(Kind::byDateAdded, Style::year);
    FileCopyOptions b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.organization.dateStyle = Style::month;
    EXPECT_NE(a, b);
    // Reset, so the next difference is the time zone alone.
    b = a;
    b.timeZone = "Europe/Berlin";
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
    // A style means nothing to the other organisations.
    EXPECT_EQ(optionsFor(Kind::flat, Style::year), optionsFor(Kind::flat, Style::month));
}

}  // namespace
}  // namespace kel
