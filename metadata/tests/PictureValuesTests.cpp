// Values users check against exiftool and identify: a HEIF picture's shown
// size, the date taken in the photo's own zone, an SVG drawing's size, the
// PNG text chunks and the EXIF artist, from the file to the item's columns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "media/Exiv2.h"
#include "media/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MetadataExtractor.h"
#include "metadata/tests/ImageFixtures.h"
#include "testing/PictureFiles.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::fixturePath;
using imagetest::ScratchFolder;
using imagetest::ZoneScope;
using testing::HeifItem;

// Everything but the name stays at ScanProfile's defaults, so a result that differs from
// legacyPictureOptions comes from the options the two build, not from a setting made in one test.
ExtractionOptions modernPictureOptions() {
    ScanProfile profile;
    profile.name = "Test";
    return extractionOptions(profile, MetadataMode::modern);
}

// Every switch is passed as false. The tests use these options beside the modern ones on the same
// file, to pin down where the two modes must agree and where they must differ.
ExtractionOptions legacyPictureOptions() {
    return ExtractionOptions::legacy(false, false, false, false, false, false, false,
                                     LastOpenedSource::spotlight);
}

// The text form of a column's cell of the item at `path`; "-" when empty.
std::string cellText(const ExtractedItem& item, ColumnID column) {
    const CellValue* cell = item.values.find(column);
    return cell ? cell->textForm() : "-";
}

// The file's own folder is passed along with it, so an item is extracted here as one lying
// directly in the folder being looked at.
ExtractedItem extracted(const std::string& path, const ExtractionOptions& options) {
    FilePath file(path);
    return extractItem(file, false, file.parent(), options);
}

// Puts both sides in one string so that a table can state the expected size as text. It keeps two
// kinds of absence apart: no dictionary at all gives "no properties", while a dictionary that
// lacks a side, or holds something other than a number there, gives "-" for that side, as in "30 x
// -".
std::string sizeOf(const std::optional<PropertyDictionary>& properties) {
    if (!properties) return "no properties";
    auto number = [&](std::string_view key) {
        const PropertyValue* v = lookup(*properties, key);
        return v && v->number() ? v->number()->description() : std::string("-");
    };
    return number(imagekey::pixelWidth) + " x " + number(imagekey::pixelHeight);
}

template <typename Edit>
void editImage(const std::string& path, Edit edit) {
    initializeImageLibrary();
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// ---- HEIF

TEST(PictureValues, HeifSizeIsThePrimaryItemsShownSize) {
    using namespace testing;
    // `primary` is the id of the item whose size must be shown, wherever it stands in `items`.
    // Each item carries its properties in the order they are listed. An aperture is given as two
    // fractions, width then height: 139/2 by 92/2 is 69.5 by 46, which must come out as 70 x 46.
    // An aperture larger than the picture must not enlarge it, and an odd number of quarter turns
    // swaps the sides, so 70 x 46 becomes 46 x 70.
    struct Case {
        const char* what;
        uint32_t primary;
        std::vector<HeifItem> items;
        const char* size;
    };
    // Item 1 is a coded tile padded to whole blocks, item 2 the picture.
    const Case cases[] = {
        {"a padded tile listed first",
         2,
         {{1, {heifExtent(70, 64)}}, {2, {heifExtent(70, 46)}}},
         "70 x 46"},
        {"a tile one row taller",
         2,
         {{1, {heifExtent(100, 76)}}, {2, {heifExtent(100, 75)}}},
         "100 x 75"},
        {"the tile as the primary item",
         1,
         {{1, {heifExtent(70, 64)}}, {2, {heifExtent(70, 46)}}},
         "70 x 64"},
        {"a clean aperture",
         1,
         {{1, {heifExtent(80, 64), heifCleanAperture(70, 1, 46, 1)}}},
         "70 x 46"},
        {"a clean aperture of halves",
         1,
         {{1, {heifExtent(80, 64), heifCleanAperture(139, 2, 92, 2)}}},
         "70 x 46"},
        {"an aperture larger than the picture",
         1,
         {{1, {heifExtent(70, 46), heifCleanAperture(100, 1, 50, 1)}}},
         "70 x 46"},
        {"a quarter turn", 1, {{1, {heifExtent(70, 46), heifRotation(1)}}}, "46 x 70"},
        {"a half turn", 1, {{1, {heifExtent(70, 46), heifRotation(2)}}}, "70 x 46"},
        {"three quarter turns", 1, {{1, {heifExtent(70, 46), heifRotation(3)}}}, "46 x 70"},
        {"cropped, then turned",
         1,
         {{1, {heifExtent(80, 64), heifCleanAperture(70, 1, 46, 1), heifRotation(3)}}},
         "46 x 70"},
    };
    for (const Case& c : cases) {
        // Each case is built twice, with the short and the long forms of the boxes, and both must
        // give the same size.
        for (bool wide : {false, true}) {
            std::string file = heifHeader(c.primary, c.items, wide);
            EXPECT_EQ(sizeOf(reader::propertiesOfBytes(file)), c.size)
                << c.what << (wide ? " (long forms)" : "");
        }
    }
}

// Follows one header along two routes: through an open descriptor for a file above the limit, and
// through the whole extraction down to the columns for a small one. The primary item is the
// second, so a reader that took the first item's extent would show 70 x 64 in either.
TEST(PictureValues, HeifSizeReachesTheColumnsReadInPlaceAsInMemory) {
    ScratchFolder folder;
    using namespace testing;
    std::string header = heifHeader(2, {{1, {heifExtent(70, 64)}}, {2, {heifExtent(70, 46)}}});
    // A picture above the whole-read limit is read in place.
    std::string large = folder.file("large.heic");
    // The payload alone is as long as the limit, so the header and the box's own header push the
    // file past it.
    writeFile(large, header + isoBox("mdat", std::string(reader::kWholeImageReadLimit, '\0')));
    int fd = ::open(large.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sizeOf(reader::propertiesOfOpenFile(fd)), "70 x 46");
    ::close(fd);

    std::string small = folder.file("IMG_0001.HEIC");
    // The header is written without any picture data: the size has to come from the boxes alone,
    // with nothing decoded.
    writeFile(small, header);
    ExtractedItem item = extracted(small, modernPictureOptions());
    EXPECT_EQ(cellText(item, ColumnID::pixelWidth), "70");
    EXPECT_EQ(cellText(item, ColumnID::pixelHeight), "46");
    EXPECT_EQ(cellText(item, ColumnID::dimensions), "70 x 46");
}

// The first part cuts the header at every length from zero to one byte short of whole. The results
// are dropped on purpose, since a cut may leave enough to give a size or may not; what counts is
// that each call returns. The second part names item 3 as primary while only 1 and 2 exist, so no
// shown size can be worked out and the first item's 70 x 64 is expected.
TEST(PictureValues, DamagedHeifBoxesGiveTheLibrarysSizeOrNothing) {
    using namespace testing;
    std::string good = heifHeader(2, {{1, {heifExtent(70, 64)}}, {2, {heifExtent(70, 46)}}});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::string damaged = good.substr(0, cut);
        (void)reader::propertiesOfBytes(damaged);  // never throws nor reads past the end
    }
    // A primary item without a spatial extent: the library's answer stands.
    std::string noExtent = heifHeader(3, {{1, {heifExtent(70, 64)}}, {2, {heifExtent(70, 46)}}});
    EXPECT_EQ(sizeOf(reader::propertiesOfBytes(noExtent)), "70 x 64");
}

// ---- Date taken

constexpr int64_t kTokyoNewYearsEve = 1640962799;  // 2021-12-31 23:59:59 +09:00
// Both constants are the same clock reading in two zones. Tokyo is nine hours ahead, so its
// instant comes 9 * 3600 = 32400 seconds earlier.
constexpr int64_t kUtcNewYearsEve = 1640995199;    // 2021-12-31 23:59:59 UTC

// Pins the order in which a zone is looked for: the original date's offset, then the other offset
// tag, then the zone of an XMP date with the same clock time, and last the machine's zone. An XMP
// date of another time lends nothing.
TEST(PictureValues, DateTakenIsInThePhotosOwnZone) {
    // A null field means that the tag is not written. The two expected instants are equal when the
    // photo itself settles the zone, and differ only in the cases where the machine's zone
    // decides.
    struct Case {
        const char* what;
        const char* exifDate;
        const char* offsetOriginal;
        const char* offset;
        const char* xmpDate;
        int64_t takenUnderUtc;
        int64_t takenUnderTokyo;
    };
    // A zone west of UTC reaches the same clock time later, so its offset is added: 23:59:59 at
    // -05:30 is kUtcNewYearsEve + 19800 seconds.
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
        // Each case starts from a fresh copy of the fixture. Editing the previous file further
        // would leave its offset tags in place, and the cases that need them absent would pass or
        // fail for the wrong reason.
        std::string path = folder.copyOf("plain-gray.jpg", "taken.jpg");
        editImage(path, [&](Exiv2::Image& image) {
            if (c.exifDate) image.exifData()["Exif.Photo.DateTimeOriginal"] = c.exifDate;
            if (c.offsetOriginal)
                image.exifData()["Exif.Photo.OffsetTimeOriginal"] = c.offsetOriginal;
            if (c.offset) image.exifData()["Exif.Photo.OffsetTime"] = c.offset;
            if (c.xmpDate) image.xmpData()["Xmp.exif.DateTimeOriginal"] = c.xmpDate;
        });
        for (const char* zone : {"UTC", "Asia/Tokyo"}) {
            // The scope lasts for one turn of the loop, and the extraction has to happen inside
            // it. The file is not written again between zones, so only the machine's zone changes.
            ZoneScope scope(zone);
            ExtractedItem item = extracted(path, modernPictureOptions());
            const CellValue* taken = item.values.find(ColumnID::dateTimeOriginal);
            ASSERT_TRUE(taken && taken->dateValue()) << c.what << " under " << zone;
            int64_t expected =
                std::string_view(zone) == "UTC" ? c.takenUnderUtc : c.takenUnderTokyo;
            // The comparison is exact, so the quarter second in the "XMP date in UTC" case must be
            // dropped: a taken date holds whole seconds.
            EXPECT_EQ(*taken->dateValue(), TimePoint::fromUnixSeconds(double(expected)))
                << c.what << " under " << zone;
        }
    }
}

// The tags are those of the first case above, which modern mode reads as kTokyoNewYearsEve. Legacy
// mode must pass over the offset and read the clock time in the machine's zone, here UTC.
TEST(PictureValues, LegacyModeKeepsTheMachinesZone) {
    ScratchFolder folder;
    std::string path = folder.copyOf("plain-gray.jpg", "taken.jpg");
    editImage(path, [&](Exiv2::Image& image) {
        image.exifData()["Exif.Photo.DateTimeOriginal"] = "2021:12:31 23:59:59";
        image.exifData()["Exif.Photo.OffsetTimeOriginal"] = "+09:00";
    });
    ZoneScope scope("UTC");
    ExtractedItem item = extracted(path, legacyPictureOptions());
    const CellValue* taken = item.values.find(ColumnID::dateTimeOriginal);
    ASSERT_TRUE(taken && taken->dateValue());
    EXPECT_EQ(*taken->dateValue(), TimePoint::fromUnixSeconds(double(kUtcNewYearsEve)));
}

// ---- SVG

TEST(PictureValues, SvgSizeFromItsRootElement) {
    struct Case {
        const char* what;
        const char* text;
        const char* size;
    };
    // Absolute units are converted at 96 pixels to the inch and rounded to the nearest whole: 10mm
    // is 10 / 25.4 * 96 = 37.8, so 38, while 72pt is one inch, so 96, and 1pc is a sixth of it, so
    // 16. Percentages and em depend on surroundings the file doesn't give, so they count as no
    // size. A start tag without its closing bracket gives nothing, even though both sides can
    // already be read.
    const Case cases[] = {
        {"plain numbers", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"/>)",
         "120 x 80"},
        {"after a declaration, a comment and a document type",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [ <!ENTITY a \"b\"> ]>\n"
         "<svg\n  version='1.1'\n  width = '64px' height='48px'><rect/></svg>",
         "64 x 48"},
        {"physical units at 96 to the inch", R"(<svg width="2in" height="10mm"></svg>)",
         "192 x 38"},
        {"points and picas", R"(<svg width="72pt" height="1pc"></svg>)", "96 x 16"},
        {"fractions and exponents", R"(<svg width="12.4" height="1e2"></svg>)", "12 x 100"},
        {"a prefixed root", R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" width="5"
          height="7"/>)",
         "5 x 7"},
        {"relative lengths", R"(<svg width="100%" height="2em"></svg>)", "no properties"},
        {"a view box alone", R"(<svg viewBox="0 0 30 20"></svg>)", "no properties"},
        {"one side", R"(<svg width="30"></svg>)", "30 x -"},
        {"not a drawing", R"(<html width="30" height="20"></html>)", "no properties"},
        {"a start tag cut off", R"(<svg width="30" height="20")", "no properties"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeOf(reader::propertiesOfBytes(c.text)), c.size) << c.what;

    ScratchFolder folder;
    std::string path = folder.file("logo.svg");
    // Picked by position: this is the case with a declaration and a document type before the root.
    // A case inserted ahead of it would change the file written here and break the 64 x 48
    // expected below.
    testing::writeFile(path, cases[1].text);
    ExtractedItem item = extracted(path, modernPictureOptions());
    EXPECT_EQ(cellText(item, ColumnID::pixelWidth), "64");
    EXPECT_EQ(cellText(item, ColumnID::pixelHeight), "48");
    EXPECT_EQ(cellText(item, ColumnID::dimensions), "64 x 48");
}

// ---- Authors, title and software

TEST(PictureValues, PngTextChunksFillTitleAuthorsAndSoftware) {
    using testing::PngTextKind;
    const std::string png = testing::readFile(fixturePath("alpha.png"));
    struct Case {
        const char* what;
        std::string file;
    };
    // Plain chunks hold Latin-1, so the single byte EB must become the two-byte UTF-8 form of ë;
    // international chunks already hold UTF-8. Both cases therefore expect the same author. The
    // last argument of the second case places the chunks behind the image data, so a reader that
    // stops at the pixels would miss them.
    const Case cases[] = {
        {"plain texts before the image data",
         testing::withPngChunks(
             png, testing::pngTextChunk(PngTextKind::plain, "Title", "Harbour at dusk") +
                      testing::pngTextChunk(PngTextKind::plain, "Author", "Zo\xEB Kelvin") +
                      testing::pngTextChunk(PngTextKind::plain, "Software", "KelPaint 2"))},
        {"compressed and international texts after it",
         testing::withPngChunks(
             png,
             testing::pngTextChunk(PngTextKind::compressed, "Title", "Harbour at dusk") +
                 testing::pngTextChunk(PngTextKind::international, "Author", "Zoë Kelvin") +
                 testing::pngTextChunk(PngTextKind::compressed, "Software", "KelPaint 2"),
             true)},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.file("texts.png");
        testing::writeFile(path, c.file);
        for (const ExtractionOptions& options : {modernPictureOptions(), legacyPictureOptions()}) {
            ExtractedItem item = extracted(path, options);
            EXPECT_EQ(cellText(item, ColumnID::title), "Harbour at dusk") << c.what;
            EXPECT_EQ(cellText(item, ColumnID::authors), "Zoë Kelvin") << c.what;
            // The picture's own values must still be read with the extra chunks in place.
            EXPECT_EQ(cellText(item, ColumnID::pixelWidth), "4") << c.what;
        }
        // The previous version read no software from a PNG.
        EXPECT_EQ(cellText(extracted(path, modernPictureOptions()), ColumnID::software),
                  "KelPaint 2")
            << c.what;
        EXPECT_EQ(cellText(extracted(path, legacyPictureOptions()), ColumnID::software), "-")
            << c.what;
    }
    // Other keywords and empty texts fill nothing.
    std::string other = folder.file("other.png");
    // The author is a single space rather than a text of no length, so a blank value has to count
    // as empty too.
    testing::writeFile(other,
                       testing::withPngChunks(
                           png, testing::pngTextChunk(PngTextKind::plain, "Comment", "Harbour") +
                                    testing::pngTextChunk(PngTextKind::plain, "Author", " ")));
    ExtractedItem item = extracted(other, modernPictureOptions());
    EXPECT_EQ(cellText(item, ColumnID::title), "-");
    EXPECT_EQ(cellText(item, ColumnID::authors), "-");
}

TEST(PictureValues, ExifArtistIsTheAuthor) {
    ScratchFolder folder;
    std::string path = folder.copyOf("photo.jpg", "artist.jpg");
    editImage(path,
              [](Exiv2::Image& image) { image.exifData()["Exif.Image.Artist"] = "Ada Lovelace"; });
    for (const ExtractionOptions& options : {modernPictureOptions(), legacyPictureOptions()}) {
        ExtractedItem item = extracted(path, options);
        EXPECT_EQ(cellText(item, ColumnID::authors), "Ada Lovelace");
        // The edit sets no software: this value comes from photo.jpg itself and shows that adding
        // the artist left the other tags alone.
        EXPECT_EQ(cellText(item, ColumnID::software), "Kelvane Tests 1.0");
    }
    // XMP alone, as some editors write it.
    std::string xmp = folder.copyOf("plain-gray.jpg", "xmp-artist.jpg");
    editImage(xmp,
              [](Exiv2::Image& image) { image.xmpData()["Xmp.tiff.Artist"] = "Grace Hopper"; });
    EXPECT_EQ(cellText(extracted(xmp, modernPictureOptions()), ColumnID::authors), "Grace Hopper");
}

}  // namespace
}  // namespace kel
