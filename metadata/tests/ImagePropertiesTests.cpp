/*
 * Checks how an image file becomes a dictionary of properties and how that dictionary fills a
 * LegacyFile. Most tests take a fixture or a scratch copy of one, edit the copy through Exiv2
 * where they need other metadata, and look up what reader::properties returns. Several then hand
 * the dictionary to reader::apply and compare the texts in the record. General entries such as the
 * pixel size sit at the top level, the rest in nested dictionaries named in braces, and absent
 * data is expected as a missing key rather than an empty value.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "media/Exiv2.h"
#include "media/ImageLibrary.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/tests/ImageFixtures.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::fixturePath;
using imagetest::ScratchFolder;

// Throws on a missing key, so the test ends with the key's name in the message instead of
// dereferencing null. The reference is what lookup points at, so the dictionary must stay alive
// while it is used.
const PropertyValue& entry(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* value = lookup(dictionary, key);
    if (!value) throw std::runtime_error("missing entry " + std::string(key));
    return *value;
}

// Same contract as entry, for a dictionary inside a dictionary: a test that expects the group to
// be absent has to call lookup itself.
const PropertyDictionary& nested(const PropertyDictionary& properties, std::string_view key) {
    const PropertyDictionary* dictionary = lookupDictionary(properties, key);
    if (!dictionary) throw std::runtime_error("missing dictionary " + std::string(key));
    return *dictionary;
}

// An entry of another kind gives a marker text instead of an exception, so the comparison fails
// and prints the marker. A missing key still throws through entry.
std::string textOf(const PropertyDictionary& dictionary, std::string_view key) {
    const std::string* text = entry(dictionary, key).text();
    return text ? *text : "<not a text>";
}

// The fallback is a number that no test here expects, so an entry that is not a number fails its
// comparison. The value is compared as a double, which hides whether it was stored as an integer;
// isIntegerEntry checks that.
double numberOf(const PropertyDictionary& dictionary, std::string_view key) {
    const NumberValue* number = entry(dictionary, key).number();
    return number ? number->doubleValue() : -12345;
}

// Tells an integer 8 from a floating-point 8.0, which numberOf cannot. A value that is not a
// number counts as false, and a missing key throws.
bool isIntegerEntry(const PropertyDictionary& dictionary, std::string_view key) {
    const NumberValue* number = entry(dictionary, key).number();
    return number && number->isInteger();
}

// Writes metadata into an image file with the metadata library.
template <typename Edit>
void editImage(const std::string& path, Edit edit) {
    // Exiv2 must be set up before the image is opened, and a test may reach this helper before any
    // other code has done so.
    initializeImageLibrary();
    auto image = Exiv2::ImageFactory::open(path);
    // writeMetadata stores the metadata the image object holds, so the existing blocks have to be
    // read first; without this the edit would replace them instead of adding to them.
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// Values below are what `exiftool -n` reports for the fixtures.
TEST(ImageProperties, CameraJpeg) {
    auto properties = reader::properties(FilePath(fixturePath("photo.jpg")));
    ASSERT_TRUE(properties);
    const PropertyDictionary& p = *properties;
    EXPECT_EQ(numberOf(p, "PixelWidth"), 8);
    EXPECT_EQ(numberOf(p, "PixelHeight"), 6);
    EXPECT_TRUE(isIntegerEntry(p, "PixelWidth"));
    // The resolution is expected at the top level in dots per inch, beside the pixel size.
    EXPECT_EQ(numberOf(p, "DPIWidth"), 240);
    EXPECT_EQ(numberOf(p, "DPIHeight"), 240);
    EXPECT_EQ(textOf(p, "ColorModel"), "RGB");
    EXPECT_EQ(numberOf(p, "HasAlpha"), 0);
    // Without an embedded profile the key is absent altogether, not present with an empty text.
    EXPECT_EQ(lookup(p, "ProfileName"), nullptr);

    const PropertyDictionary& tiff = nested(p, "{TIFF}");
    EXPECT_EQ(textOf(tiff, "Make"), "Kelcam");
    EXPECT_EQ(textOf(tiff, "Model"), "K-1 Mark II");
    EXPECT_EQ(textOf(tiff, "Software"), "Kelvane Tests 1.0");
    EXPECT_EQ(textOf(tiff, "ImageDescription"), "A blue rectangle");
    EXPECT_EQ(textOf(tiff, "Copyright"), "(c) Kelvane tests");
    EXPECT_EQ(numberOf(tiff, "Orientation"), 6);
    EXPECT_TRUE(isIntegerEntry(tiff, "Orientation"));

    const PropertyDictionary& exif = nested(p, "{Exif}");
    // An exposure of 1/250 second is 0.004 as a decimal; the record's text further down shows both
    // forms.
    EXPECT_DOUBLE_EQ(numberOf(exif, "ExposureTime"), 0.004);
    EXPECT_DOUBLE_EQ(numberOf(exif, "FNumber"), 2.8);
    EXPECT_DOUBLE_EQ(numberOf(exif, "FocalLength"), 35);
    // This is the exposure on a logarithmic scale: log2(250) is about 7.965784, the counterpart of
    // 1/250 second. The file stores it as a fraction, hence the tolerance.
    EXPECT_NEAR(numberOf(exif, "ShutterSpeedValue"), 7.96578428466209, 1e-6);
    EXPECT_EQ(numberOf(exif, "Flash"), 25);
    EXPECT_TRUE(isIntegerEntry(exif, "Flash"));
    EXPECT_EQ(numberOf(exif, "PixelXDimension"), 8);
    EXPECT_EQ(numberOf(exif, "PixelYDimension"), 6);
    EXPECT_EQ(textOf(exif, "DateTimeOriginal"), "2023:07:14 18:03:22");
    EXPECT_EQ(textOf(exif, "CameraOwnerName"), "Ada Owner");
    EXPECT_EQ(textOf(exif, "BodySerialNumber"), "BODY123");
    EXPECT_EQ(textOf(exif, "LensMake"), "KelLens");
    EXPECT_EQ(textOf(exif, "LensModel"), "KL 35mm F2.8");
    EXPECT_EQ(textOf(exif, "LensSerialNumber"), "LENS456");
    // Sensitivity is a list even when it holds a single number, so numberOf would give its
    // fallback here. The record flattens it to the text "100".
    EXPECT_EQ(entry(exif, "ISOSpeedRatings"),
              PropertyValue(PropertyValue::List{PropertyValue(NumberValue::integer(100))}));

    // This number differs from BODY123 in the {Exif} dictionary. The record's serialNumber is
    // expected to be AUX999, so this one takes precedence there.
    EXPECT_EQ(textOf(nested(p, "{ExifAux}"), "SerialNumber"), "AUX999");

    const PropertyDictionary& gps = nested(p, "{GPS}");
    // Coordinates are stored as magnitudes without a sign, and the reference letter carries the
    // direction. S and W turn into the minus signs that the record's texts show below.
    EXPECT_NEAR(numberOf(gps, "Latitude"), 33.8688, 1e-9);
    EXPECT_EQ(textOf(gps, "LatitudeRef"), "S");
    EXPECT_NEAR(numberOf(gps, "Longitude"), 151.2093, 1e-9);
    EXPECT_EQ(textOf(gps, "LongitudeRef"), "W");

    const PropertyDictionary& iptc = nested(p, "{IPTC}");
    // description() joins the list's items with a comma and a space, the same form the record's
    // keywords take.
    EXPECT_EQ(entry(iptc, "Keywords").description(), "sea, sky");
    EXPECT_EQ(textOf(iptc, "Caption/Abstract"), "Harbour view");
    EXPECT_EQ(textOf(iptc, "Category"), "TRV");
    EXPECT_EQ(textOf(iptc, "Credit"), "Kel Press");

    // The texts the record gets, matching exiftool's signed coordinates.
    for (bool modern : {true, false}) {
        // A new record for each mode, so that values filled in by the first pass cannot satisfy
        // the checks of the second.
        LegacyFile file;
        reader::apply(p, file, modern);
        EXPECT_EQ(file.latitude, "-33.8688");
        EXPECT_EQ(file.longitude, "-151.2093");
        EXPECT_EQ(file.exposureTime, "1/250 (0.004 sec)");
        EXPECT_EQ(file.flashString, "Auto, Fired");
        EXPECT_EQ(file.orientationString, "6 (Rotated 90° CCW)");
        EXPECT_EQ(file.keywords, "sea, sky");
        EXPECT_EQ(file.dimensions, "8 x 6");
        EXPECT_EQ(file.iso, "100");
        EXPECT_EQ(file.serialNumber, "AUX999");
        // The link is the prefix followed by the signed latitude and longitude, so a sign lost in
        // either text would point to another place.
        EXPECT_EQ(file.mapsLink(), std::string(kMapsSearchPrefix) + "-33.8688,-151.2093");
    }
}

// The position the fixture writer of the tests and tools stores reads back
// with its signs in the references.
TEST(ImageProperties, GpsOfTheFixtureWriter) {
    // The inputs are signed and the expected letters are spelled out: -33.8688 must come back as
    // 33.8688 with "S", 48.858370 as itself with "N". One case covers both positive directions,
    // the other both negative ones.
    struct Case {
        double latitude, longitude;
        const char *latitudeRef, *longitudeRef;
    };
    const Case cases[] = {
        {48.858370, 2.294481, "N", "E"},
        {-33.8688, -151.2093, "S", "W"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        // Adds the latitude to each failure message in the loop, as the checks themselves do not
        // say which case they belong to.
        SCOPED_TRACE(c.latitude);
        const std::string path = folder.file("gps.jpg");
        testing::writeFile(
            path, testing::withExifGps(testing::readFile(fixturePath("plain-gray.jpg")), c.latitude,
                                       c.longitude));
        auto properties = reader::properties(FilePath(path));
        ASSERT_TRUE(properties);
        const PropertyDictionary& gps = nested(*properties, "{GPS}");
        // The sign is removed from the expected value because the dictionary keeps only the
        // magnitude. The small tolerance allows for the trip through the fractions in which EXIF
        // stores an angle.
        EXPECT_NEAR(numberOf(gps, "Latitude"), std::fabs(c.latitude), 1e-9);
        EXPECT_EQ(textOf(gps, "LatitudeRef"), c.latitudeRef);
        EXPECT_NEAR(numberOf(gps, "Longitude"), std::fabs(c.longitude), 1e-9);
        EXPECT_EQ(textOf(gps, "LongitudeRef"), c.longitudeRef);
    }
    // The writer refuses bytes it cannot place a GPS block in, so a test with a wrong fixture
    // fails loudly instead of running on an unchanged file.
    EXPECT_THROW(testing::withExifGps("not a picture", 1, 2), std::invalid_argument);
}

// A group with nothing in it is left out of the dictionary, so callers can take the presence of a
// group as a sign that it has data.
TEST(ImageProperties, PlainJpegHasNoMetadataDictionaries) {
    auto properties = reader::properties(FilePath(fixturePath("plain-gray.jpg")));
    ASSERT_TRUE(properties);
    EXPECT_EQ(numberOf(*properties, "PixelWidth"), 5);
    EXPECT_EQ(numberOf(*properties, "PixelHeight"), 3);
    EXPECT_EQ(textOf(*properties, "ColorModel"), "Gray");
    EXPECT_EQ(lookup(*properties, "DPIWidth"), nullptr);  // JFIF aspect ratio only
    for (const char* key : {"{TIFF}", "{Exif}", "{ExifAux}", "{IPTC}", "{GPS}"})
        EXPECT_EQ(lookup(*properties, key), nullptr) << key;

    LegacyFile file;
    // Filled in beforehand to show that apply leaves a field alone when the image has nothing for
    // it, so an earlier source's value survives.
    file.keywords = "from the attribute source";
    reader::apply(*properties, file, true);
    EXPECT_EQ(file.keywords, "from the attribute source");
    EXPECT_FALSE(file.latitude);
}

TEST(ImageProperties, PngWithAlpha) {
    auto properties = reader::properties(FilePath(fixturePath("alpha.png")));
    ASSERT_TRUE(properties);
    EXPECT_EQ(numberOf(*properties, "PixelWidth"), 4);
    EXPECT_EQ(numberOf(*properties, "PixelHeight"), 2);
    EXPECT_EQ(numberOf(*properties, "HasAlpha"), 1);
    EXPECT_EQ(textOf(*properties, "ColorModel"), "RGB");
    // PNG stores pixels per metre, and an inch is 0.0254 metres: 2835 * 0.0254 = 72.009. The
    // result is not rounded to 72.
    EXPECT_DOUBLE_EQ(numberOf(*properties, "DPIWidth"), 2835 * 0.0254);
    EXPECT_DOUBLE_EQ(numberOf(*properties, "DPIHeight"), 2835 * 0.0254);
}

TEST(ImageProperties, TiffWithResolution) {
    auto properties = reader::properties(FilePath(fixturePath("page.tif")));
    ASSERT_TRUE(properties);
    EXPECT_EQ(numberOf(*properties, "PixelWidth"), 6);
    EXPECT_EQ(numberOf(*properties, "PixelHeight"), 4);
    EXPECT_EQ(numberOf(*properties, "DPIWidth"), 300);
    EXPECT_EQ(numberOf(*properties, "DPIHeight"), 300);
    EXPECT_EQ(textOf(*properties, "ColorModel"), "Gray");
    EXPECT_EQ(numberOf(*properties, "HasAlpha"), 0);
    EXPECT_EQ(textOf(nested(*properties, "{TIFF}"), "ImageDescription"), "Scanned page");
    EXPECT_EQ(numberOf(nested(*properties, "{TIFF}"), "Orientation"), 1);
}

// Both fixtures have the same size and transparency, so one set of expectations serves two
// formats. The fixture name is added to each check to tell them apart.
TEST(ImageProperties, GifAndWebpHeaders) {
    for (const char* fixture : {"clear.gif", "alpha.webp"}) {
        auto properties = reader::properties(FilePath(fixturePath(fixture)));
        ASSERT_TRUE(properties) << fixture;
        EXPECT_EQ(numberOf(*properties, "PixelWidth"), 3) << fixture;
        EXPECT_EQ(numberOf(*properties, "PixelHeight"), 2) << fixture;
        EXPECT_EQ(textOf(*properties, "ColorModel"), "RGB") << fixture;
        EXPECT_EQ(numberOf(*properties, "HasAlpha"), 1) << fixture;
    }
}

// Builds a real ICC profile in memory, so no profile has to be kept as a fixture.
std::string srgbProfileBytes() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer Little CMS only reports the size needed. The second call then writes into
    // a string of exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    // The handle belongs to this function and the bytes are already copied out, so it can be
    // closed before they are returned.
    cmsCloseProfile(profile);
    return bytes;
}

TEST(ImageProperties, EmbeddedColourProfileName) {
    ScratchFolder folder;
    std::string profile = srgbProfileBytes();
    // JPEG keeps a profile in application segments and PNG in a chunk of its own, so each format
    // exercises a different path to the same name.
    for (const char* fixture : {"plain-gray.jpg", "alpha.png"}) {
        std::string path = folder.copyOf(fixture, std::string("icc-") + fixture);
        editImage(path, [&](Exiv2::Image& image) {
            // The buffer takes a copy of the profile bytes; the cast is needed because Exiv2 works
            // with unsigned bytes.
            Exiv2::DataBuf buffer(reinterpret_cast<const Exiv2::byte*>(profile.data()),
                                  long(profile.size()));
            image.setIccProfile(buffer);
        });
        auto properties = reader::properties(FilePath(path));
        ASSERT_TRUE(properties) << fixture;
        // This is the description Little CMS writes into its built-in sRGB profile, so the name
        // comes from inside the profile, not from the file.
        EXPECT_EQ(textOf(*properties, "ProfileName"), "sRGB built-in") << fixture;
        LegacyFile file;
        reader::apply(*properties, file, true);
        EXPECT_EQ(file.colorProfile, "sRGB built-in");
    }
}

// The base image has no EXIF or IPTC data, so each value found must have come from XMP and been
// moved to the dictionary and key its EXIF or IPTC counterpart would use.
TEST(ImageProperties, XmpFillsWhatExifAndIptcLack) {
    ScratchFolder folder;
    std::string path = folder.copyOf("plain-gray.jpg", "xmp.jpg");
    editImage(path, [](Exiv2::Image& image) {
        Exiv2::XmpData& xmp = image.xmpData();
        xmp["Xmp.tiff.Make"] = "XmpCam";
        // XMP stores values as text, yet "8" has to arrive as a number, since the record's
        // orientation text is derived from it.
        xmp["Xmp.tiff.Orientation"] = "8";
        xmp["Xmp.exif.ExposureTime"] = "1/125";
        // The expected result uses the EXIF layout with the clock time unchanged at 18:03:22: the
        // +02:00 offset is dropped, not applied.
        xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T18:03:22+02:00";
        // The aux name differs from the key it ends up under: it is expected as LensModel in
        // {ExifAux}, and from there in the record's lensModel.
        xmp["Xmp.aux.Lens"] = "AuxZoom";
        Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
        // Each read call appends one item to the bag, so the two calls give two keywords in this
        // order.
        bag.read("harbour");
        bag.read("boats");
        xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), &bag);
    });
    auto properties = reader::properties(FilePath(path));
    ASSERT_TRUE(properties);
    EXPECT_EQ(textOf(nested(*properties, "{TIFF}"), "Make"), "XmpCam");
    EXPECT_EQ(numberOf(nested(*properties, "{TIFF}"), "Orientation"), 8);
    EXPECT_DOUBLE_EQ(numberOf(nested(*properties, "{Exif}"), "ExposureTime"), 0.008);
    EXPECT_EQ(textOf(nested(*properties, "{Exif}"), "DateTimeOriginal"), "2023:07:14 18:03:22");
    EXPECT_EQ(textOf(nested(*properties, "{ExifAux}"), "LensModel"), "AuxZoom");
    EXPECT_EQ(entry(nested(*properties, "{IPTC}"), "Keywords").description(), "harbour, boats");

    LegacyFile file;
    reader::apply(*properties, file, true);
    EXPECT_EQ(file.cameraMake, "XmpCam");
    EXPECT_EQ(file.exposureTime, "1/125 (0.008 sec)");
    EXPECT_EQ(file.orientationString, "8 (Rotated 90° CW)");
    EXPECT_EQ(file.lensModel, "AuxZoom");
    EXPECT_EQ(file.keywords, "harbour, boats");
}

// The fixture already holds a Make in EXIF and a Credit in IPTC. The edit adds competing XMP
// values, which must lose in both groups.
TEST(ImageProperties, ExifAndIptcWinOverXmp) {
    ScratchFolder folder;
    std::string path = folder.copyOf("photo.jpg", "both.jpg");
    editImage(path, [](Exiv2::Image& image) {
        image.xmpData()["Xmp.tiff.Make"] = "XmpCam";
        image.xmpData()["Xmp.photoshop.Credit"] = "Xmp Press";
    });
    auto properties = reader::properties(FilePath(path));
    ASSERT_TRUE(properties);
    EXPECT_EQ(textOf(nested(*properties, "{TIFF}"), "Make"), "Kelcam");
    EXPECT_EQ(textOf(nested(*properties, "{IPTC}"), "Credit"), "Kel Press");
}

TEST(ImageProperties, Latin1TextsBecomeUtf8) {
    ScratchFolder folder;
    std::string path = folder.copyOf("plain-gray.jpg", "latin1.jpg");
    editImage(path, [](Exiv2::Image& image) {
        // A lone E9 byte at the end is not valid UTF-8, so the text has to be taken as Latin-1,
        // where it is é.
        image.iptcData()["Iptc.Application2.Caption"] = std::string("Caf\xE9");
        // The hex escape ends at the r, which is not a hex digit, so exactly one byte stands
        // between "Cam" and "ra".
        image.exifData()["Exif.Image.Make"] = std::string("Cam\xE9ra");
    });
    auto properties = reader::properties(FilePath(path));
    ASSERT_TRUE(properties);
    EXPECT_EQ(textOf(nested(*properties, "{IPTC}"), "Caption/Abstract"), "Café");
    EXPECT_EQ(textOf(nested(*properties, "{TIFF}"), "Make"), "Caméra");
    // The {IPTC} dictionary exists here because of the caption, but a key without data is still
    // left out of it.
    EXPECT_EQ(lookup(nested(*properties, "{IPTC}"), "Keywords"), nullptr);
}

TEST(ImageProperties, NoPropertiesForWhatIsNotAReadableImage) {
    ScratchFolder folder;
    std::string text = folder.file("notes.jpg");
    testing::writeFile(text, "just some text, not an image");
    std::string empty = folder.file("empty.jpg");
    testing::writeFile(empty, "");
    std::string truncated = folder.file("truncated.jpg");
    // Three bytes hold the JPEG start marker and the first byte of the next one, so the file looks
    // like a JPEG but has no header to read.
    testing::writeFile(truncated, testing::readFile(fixturePath("photo.jpg")).substr(0, 3));
    std::string fifo = folder.file("pipe.jpg");
    // Opening a pipe for reading normally blocks until something writes to it, and nothing does
    // here. A reader that opened it like a regular file would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {text, empty, truncated, fifo, folder.file("missing.jpg"), folder.file("")})
        EXPECT_FALSE(reader::properties(FilePath(path))) << path;
}

// Both outcomes are accepted, some properties or none at all. The test only demands that no
// exception leaves the reader, and that whatever was salvaged can be applied in both modes.
TEST(ImageProperties, DamagedMetadataNeverThrows) {
    ScratchFolder folder;
    std::string bytes = testing::readFile(fixturePath("photo.jpg"));
    // Scribble over the EXIF block (it starts right after the JFIF header).
    for (size_t i = 40; i < 400 && i < bytes.size(); i += 7) bytes[i] = char(0xFF);
    std::string path = folder.file("damaged.jpg");
    testing::writeFile(path, bytes);
    std::optional<PropertyDictionary> properties;
    EXPECT_NO_THROW(properties = reader::properties(FilePath(path)));
    if (properties) {
        LegacyFile file;
        EXPECT_NO_THROW(reader::apply(*properties, file, true));
        EXPECT_NO_THROW(reader::apply(*properties, file, false));
    }
}

TEST(ImageProperties, ConcurrentReadsAgree) {
    // Setup is done once on this thread before any other thread starts, so the workers do not race
    // to initialize the library.
    initializeImageLibrary();
    // Read before the threads start, this result is the reference that each worker's dictionary is
    // compared with as a whole.
    const auto expected = reader::properties(FilePath(fixturePath("photo.jpg")));
    ASSERT_TRUE(expected);
    std::vector<std::thread> threads;
    // Atomic because all the workers add to it. They only count, and the single check runs on the
    // main thread afterwards.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Mixing formats makes different parsers run at the same time. With the comparison
                // below, each thread does 20 rounds of 4 reads, 640 reads in all.
                for (const char* fixture : {"photo.jpg", "alpha.png", "page.tif"}) {
                    auto properties = reader::properties(FilePath(fixturePath(fixture)));
                    if (!properties) ++mismatches;
                }
                if (reader::properties(FilePath(fixturePath("photo.jpg"))) != expected)
                    ++mismatches;
            }
        });
    }
    // The workers hold references to locals of this test, so they must finish before the counter
    // is read and before those locals go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kel
