// Values users check against exiftool: the date taken in the photo's own
// zone, from the file to the item's columns.
#include <gtest/gtest.h>

#include "media/Exiv2.h"
#include "media/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MetadataExtractor.h"
#include "metadata/tests/ImageFixtures.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::ScratchFolder;
using imagetest::ZoneScope;

ExtractionOptions modernOptions() {
    ScanProfile profile;
    profile.name = "Test";
    return extractionOptions(profile, MetadataMode::modern);
}

ExtractionOptions legacyOptions() {
    return ExtractionOptions::legacy(false, false, false, false, false, false, false,
                                     LastOpenedSource::spotlight);
}

// The text form of a column's cell of the item at `path`; "-" when empty.
std::string cellText(const ExtractedItem& item, ColumnID column) {
    const CellValue* cell = item.values.find(column);
    return cell ? cell->textForm() : "-";
}

ExtractedItem extracted(const std::string& path, const ExtractionOptions& options) {
    FilePath file(path);
    return extractItem(file, false, file.parent(), options);
}

template <typename Edit>
void editImage(const std::string& path, Edit edit) {
    initializeImageLibrary();
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// ---- Date taken

constexpr int64_t kTokyoNewYearsEve = 1640962799;  // 2021-12-31 23:59:59 +09:00
constexpr int64_t kUtcNewYearsEve = 1640995199;    // 2021-12-31 23:59:59 UTC

TEST(PictureValues, DateTakenIsInThePhotosOwnZone) {
    struct Case {
        const char* what;
        const char* exifDate;
        const char* offsetOriginal;
        const char* offset;
        const char* xmpDate;
        int64_t takenUnderUtc;
        int64_t takenUnderTokyo;
    };
    const Case cases[] = {
        {"the original date's offset", "2021:12:31 23:59:59", "+09:00", nullptr, nullptr,
         kTokyoNewYearsEve, kTokyoNewYearsEve},
        {"a zone west of UTC", "2021:12:31 23:59:59", "-05:30", nullptr, nullptr,
         kUtcNewYearsEve + 5 * 3600 + 1800, kUtcNewYearsEve + 5 * 3600 + 1800},
        {"the modify date's offset", "2021:12:31 23:59:59", nullptr, "+09:00", nullptr,
         kTokyoNewYearsEve, kTokyoNewYearsEve},
        {"the original's offset before the modify date's", "2021:12:31 23:59:59", "+09:00",
         "+01:00", nullptr, kTokyoNewYearsEve, kTokyoNewYearsEve},
        {"an XMP date alone", nullptr, nullptr, nullptr, "2021-12-31T23:59:59+09:00",
         kTokyoNewYearsEve, kTokyoNewYearsEve},
        {"an XMP date in UTC", nullptr, nullptr, nullptr, "2021-12-31T23:59:59.25Z",
         kUtcNewYearsEve, kUtcNewYearsEve},
        {"the XMP zone of the same date", "2021:12:31 23:59:59", nullptr, nullptr,
         "2021-12-31T23:59:59+09:00", kTokyoNewYearsEve, kTokyoNewYearsEve},
        {"an XMP date of another time", "2021:12:31 23:59:59", nullptr, nullptr,
         "2021-12-31T20:00:00+09:00", kUtcNewYearsEve, kTokyoNewYearsEve},
        {"no zone: the machine's", "2021:12:31 23:59:59", nullptr, nullptr, nullptr,
         kUtcNewYearsEve, kTokyoNewYearsEve},
        {"an unknown offset: the machine's", "2021:12:31 23:59:59", "   :  ", nullptr, nullptr,
         kUtcNewYearsEve, kTokyoNewYearsEve},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.copyOf("plain-gray.jpg", "taken.jpg");
        editImage(path, [&](Exiv2::Image& image) {
            if (c.exifDate) image.exifData()["Exif.Photo.DateTimeOriginal"] = c.exifDate;
            if (c.offsetOriginal)
                image.exifData()["Exif.Photo.OffsetTimeOriginal"] = c.offsetOriginal;
            if (c.offset) image.exifData()["Exif.Photo.OffsetTime"] = c.offset;
            if (c.xmpDate) image.xmpData()["Xmp.exif.DateTimeOriginal"] = c.xmpDate;
        });
        for (const char* zone : {"UTC", "Asia/Tokyo"}) {
            ZoneScope scope(zone);
            ExtractedItem item = extracted(path, modernOptions());
            const CellValue* taken = item.values.find(ColumnID::dateTimeOriginal);
            ASSERT_TRUE(taken && taken->dateValue()) << c.what << " under " << zone;
            int64_t expected =
                std::string_view(zone) == "UTC" ? c.takenUnderUtc : c.takenUnderTokyo;
            EXPECT_EQ(*taken->dateValue(), TimePoint::fromUnixSeconds(double(expected)))
                << c.what << " under " << zone;
        }
    }
}

TEST(PictureValues, LegacyModeKeepsTheMachinesZone) {
    ScratchFolder folder;
    std::string path = folder.copyOf("plain-gray.jpg", "taken.jpg");
    editImage(path, [&](Exiv2::Image& image) {
        image.exifData()["Exif.Photo.DateTimeOriginal"] = "2021:12:31 23:59:59";
        image.exifData()["Exif.Photo.OffsetTimeOriginal"] = "+09:00";
    });
    ZoneScope scope("UTC");
    ExtractedItem item = extracted(path, legacyOptions());
    const CellValue* taken = item.values.find(ColumnID::dateTimeOriginal);
    ASSERT_TRUE(taken && taken->dateValue());
    EXPECT_EQ(*taken->dateValue(), TimePoint::fromUnixSeconds(double(kUtcNewYearsEve)));
}

}  // namespace
}  // namespace kel
