/*
 * Checks how reader::apply carries a dictionary of image properties into the fields of a
 * LegacyFile, in its modern and its legacy mode. The dictionaries are built by hand, with groups
 * such as {Exif} or {GPS} nested under their own keys, and are applied to a file that is empty or
 * already holds values. Those earlier values tell the rules apart: some fields are filled only
 * when empty, some keep their value when the image gives none, and some are assigned and so can be
 * cleared. Several tests run the same input in both modes to show where they agree or part.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "metadata/ImageMetadataReader.h"
#include "metadata/tests/ImageFixtures.h"

namespace kel {
namespace {

namespace reader = ImageMetadataReader;
using imagetest::ZoneScope;
using Dict = PropertyDictionary;
using List = PropertyValue::List;

PropertyValue integer(int64_t v) {
    return PropertyValue(NumberValue::integer(v));
}
PropertyValue real(double v) {
    return PropertyValue(NumberValue::real(v));
}
PropertyValue text(const char* v) {
    return PropertyValue(std::string(v));
}

// The file is taken by value, so a test can apply several dictionaries to the same starting file
// without one result leaking into the next.
LegacyFile applied(const Dict& properties, bool modern, LegacyFile file = {}) {
    reader::apply(properties, file, modern);
    return file;
}

Dict withExif(Dict exif) {
    return Dict{{"{Exif}", PropertyValue(std::move(exif))}};
}

TEST(ImageApply, ExposureTimeTexts) {
    struct Case {
        PropertyValue value;
        const char* expected;
    };
    // The denominator is 1 divided by the time, rounded to a whole number with halves away from
    // zero: 0.004 gives 250, and 0.3 gives 3.33 and so 3. The brackets hold the time itself,
    // unrounded, so 1/3 shows all its digits.
    const Case cases[] = {
        {real(0.004), "1/250 (0.004 sec)"},
        {real(2), "1/1 (2 sec)"},  // 1/2 = 0.5 rounds away from zero
        {real(0.3), "1/3 (0.3 sec)"},
        {real(1.0 / 3), "1/3 (0.3333333333333333 sec)"},
        {integer(4), "1/0 (4 sec)"},  // 0.25 rounds to 0
        {real(0.0015625), "1/640 (0.0015625 sec)"},
    };
    for (const Case& c : cases) {
        for (bool modern : {true, false}) {
            LegacyFile file = applied(withExif({{"ExposureTime", c.value}}), modern);
            EXPECT_EQ(file.exposureTime, std::optional<std::string>(c.expected)) << c.expected;
        }
    }
    // No number: the field keeps what it had.
    LegacyFile before;
    // A text is not parsed as a number even when it looks like an exposure time, so the earlier
    // value stays. A missing {Exif} group has the same effect.
    before.exposureTime = "kept";
    EXPECT_EQ(applied(withExif({{"ExposureTime", text("1/250")}}), true, before).exposureTime,
              "kept");
    EXPECT_EQ(applied({}, false, before).exposureTime, "kept");
}

TEST(ImageApply, FlashTextsPerMode) {
    struct Case {
        std::optional<int64_t> flash;
        std::optional<std::string> modern;
        std::optional<std::string> legacy;
    };
    // The table is looked up by the hex form of the number. 25 is hex 19 and 89 is hex 59, digits
    // only, so both modes find them; 13 is hex D and 77 is hex 4D, so legacy mode misses them and
    // shows the decimal number. 2 has no entry in either mode. With no flash value, modern mode
    // clears the text and legacy mode writes the text for 0.
    const Case cases[] = {
        {16, "Off, Did not fire", "Off, Did not fire"},
        {25, "Auto, Fired", "Auto, Fired"},
        {0, "No Flash", "No Flash"},
        // Hex forms with a letter miss the table in the legacy (upper-case) lookup.
        {13, "On, Return not detected", "13"},
        {15, "On, Return detected", "15"},
        {29, "Auto, Fired, Return not detected", "29"},
        {31, "Auto, Fired, Return detected", "31"},
        {77, "On, Red-eye reduction, Return not detected", "77"},
        {79, "On, Red-eye reduction, Return detected", "79"},
        {93, "Auto, Fired, Red-eye reduction, Return not detected", "93"},
        {95, "Auto, Fired, Red-eye reduction, Return detected", "95"},
        {89, "Auto, Fired, Red-eye reduction", "Auto, Fired, Red-eye reduction"},
        {2, "2", "2"},
        {std::nullopt, std::nullopt, "No Flash"},
    };
    for (const Case& c : cases) {
        Dict exif;
        if (c.flash) exif.emplace("Flash", integer(*c.flash));
        LegacyFile before;
        // An earlier text that must not survive in either mode, even when the image has no flash
        // value.
        before.flashString = "stale";
        // The -1 only labels a failure for the case without a flash value; it is never applied.
        EXPECT_EQ(applied(withExif(exif), true, before).flashString, c.modern)
            << c.flash.value_or(-1);
        EXPECT_EQ(applied(withExif(exif), false, before).flashString, c.legacy)
            << c.flash.value_or(-1);
    }
    EXPECT_EQ(reader::flashTexts().size(), 27u);
}

TEST(ImageApply, OrientationTextsPerMode) {
    struct Case {
        std::optional<int64_t> orientation;
        std::optional<std::string> modern;
        std::optional<std::string> legacy;
    };
    // For a number outside 1 to 8, modern mode shows the bare number while legacy mode writes a
    // single space. Legacy mode writes that space for a missing orientation too, where modern mode
    // leaves the text empty.
    const Case cases[] = {
        {1, "1 (Normal)", "1 (Normal)"},
        {3, "3 (Rotated 180°)", "3 (Rotated 180°)"},
        {6, "6 (Rotated 90° CCW)", "6 (Rotated 90° CCW)"},
        {8, "8 (Rotated 90° CW)", "8 (Rotated 90° CW)"},
        {9, "9", " "},
        {0, "0", " "},
        {std::nullopt, std::nullopt, " "},
    };
    for (const Case& c : cases) {
        Dict tiff;
        if (c.orientation) tiff.emplace("Orientation", integer(*c.orientation));
        Dict properties{{"{TIFF}", PropertyValue(tiff)}};
        EXPECT_EQ(applied(properties, true).orientationString, c.modern);
        EXPECT_EQ(applied(properties, false).orientationString, c.legacy);
        // The number is stored even when it has no text of its own, as with 9 and 0; only a
        // missing entry leaves it empty.
        EXPECT_EQ(applied(properties, true).orientation.has_value(), c.orientation.has_value());
    }
    EXPECT_EQ(reader::orientationTexts().size(), 8u);
}

TEST(ImageApply, GpsSignsAndReferences) {
    struct Case {
        PropertyValue latitude;
        std::optional<PropertyValue> reference;
        const char* expected;
    };
    // The reference sets the sign and does not flip it: -37.5 with S stays -37.5. Anything but the
    // exact N, a missing reference included, gives a negative latitude. An integer is written
    // without a decimal point, so 12 gives 12.
    const Case cases[] = {
        {real(37.5), text("S"), "-37.5"},    {real(37.5), text("N"), "37.5"},
        {real(37.5), std::nullopt, "-37.5"}, {real(-37.5), text("S"), "-37.5"},
        {real(37.5), text("n"), "-37.5"},   // only the exact text "N" is north
        {real(37.5), integer(1), "-37.5"},  // a reference that is not a text
        {integer(12), text("N"), "12"},
    };
    for (const Case& c : cases) {
        // The longitude is the same in all cases, so checking it shows that the latitude reference
        // has no effect on it.
        Dict gps{
            {"Latitude", c.latitude}, {"Longitude", real(151.2093)}, {"LongitudeRef", text("E")}};
        if (c.reference) gps.emplace("LatitudeRef", *c.reference);
        for (bool modern : {true, false}) {
            LegacyFile file = applied(Dict{{"{GPS}", PropertyValue(gps)}}, modern);
            EXPECT_EQ(file.latitude, std::optional<std::string>(c.expected));
            EXPECT_EQ(file.longitude, "151.2093");
        }
    }
    // West longitude, and a coordinate computed with binary noise.
    Dict gps{{"Longitude", real(151.20929999999998)}, {"LongitudeRef", text("W")}};
    LegacyFile before;
    before.latitude = "1.5";
    LegacyFile file = applied(Dict{{"{GPS}", PropertyValue(gps)}}, true, before);
    // The coordinate is rounded when written, so the noise in the last digits goes away; the
    // exposure time above keeps its digits in full.
    EXPECT_EQ(file.longitude, "-151.2093");
    EXPECT_EQ(file.latitude, "1.5");  // no latitude number: unchanged
    // The link joins the two texts as they stand in the file, here the latitude it already had and
    // the longitude just applied.
    EXPECT_EQ(file.mapsLink(), std::string(kMapsSearchPrefix) + "1.5,-151.2093");
    // Without a GPS dictionary nothing changes; a GPS entry that is not a
    // dictionary counts as absent.
    EXPECT_EQ(applied({}, true, before).latitude, "1.5");
    EXPECT_EQ(applied(Dict{{"{GPS}", text("x")}}, true, before).latitude, "1.5");
}

TEST(ImageApply, DimensionsAndTotalPixels) {
    Dict photo{{"PixelWidth", integer(4032)}, {"PixelHeight", integer(3024)}};
    for (bool modern : {true, false}) {
        LegacyFile file = applied(photo, modern);
        EXPECT_EQ(file.dimensions, "4032 x 3024");
        ASSERT_TRUE(file.totalPixels);
        // The total is a real number although both sizes are integers; here it is 12192768.
        EXPECT_TRUE(file.totalPixels->isReal());
        EXPECT_EQ(file.totalPixels->doubleValue(), 4032.0 * 3024.0);
    }
    LegacyFile none = applied({}, true);
    EXPECT_FALSE(none.dimensions);
    EXPECT_FALSE(none.totalPixels);
    // With no sizes at all, legacy mode still writes both fields: each missing size appears as
    // (null) and the total is 0. Modern mode leaves them empty.
    LegacyFile legacy = applied({}, false);
    EXPECT_EQ(legacy.dimensions, "(null) x (null)");
    ASSERT_TRUE(legacy.totalPixels);
    EXPECT_EQ(legacy.totalPixels->doubleValue(), 0.0);
    LegacyFile half = applied(Dict{{"PixelWidth", integer(10)}}, false);
    EXPECT_EQ(half.dimensions, "10 x (null)");

    // EXIF pixel sizes come first; sizes already known are kept.
    Dict both{{"PixelWidth", integer(100)},
              {"PixelHeight", integer(50)},
              {"{Exif}", PropertyValue(Dict{{"PixelXDimension", integer(80)}})}};
    // Each side is chosen by itself: the width comes from the EXIF entry, 80, while the height has
    // none there and falls back to the top-level 50.
    LegacyFile file = applied(both, true);
    EXPECT_EQ(file.pixelWidth, NumberValue::integer(80));
    EXPECT_EQ(file.pixelHeight, NumberValue::integer(50));
    LegacyFile known;
    known.pixelWidth = NumberValue::integer(7);
    // A dimensions text already present is kept as it is and not rebuilt from the sizes.
    known.dimensions = "given";
    file = applied(both, true, known);
    EXPECT_EQ(file.pixelWidth, NumberValue::integer(7));
    EXPECT_EQ(file.dimensions, "given");
}

TEST(ImageApply, TopLevelEntriesOnlyFill) {
    Dict properties{{"ProfileName", text("sRGB IEC61966-2.1")},
                    {"ColorModel", text("RGB")},
                    {"DPIWidth", integer(72)},
                    {"DPIHeight", real(72.5)},
                    {"HasAlpha", integer(1)}};
    LegacyFile file = applied(properties, true);
    EXPECT_EQ(file.colorProfile, "sRGB IEC61966-2.1");
    EXPECT_EQ(file.colorSpace, "RGB");
    EXPECT_EQ(file.widthDPI, NumberValue::integer(72));
    EXPECT_EQ(file.heightDPI, NumberValue::real(72.5));
    EXPECT_EQ(file.alphaChannel, NumberValue::integer(1));

    LegacyFile known;
    known.colorSpace = "Gray";
    // Zero is a known value, not a missing one, so the image's 1 must not replace it.
    known.alphaChannel = NumberValue::integer(0);
    file = applied(properties, false, known);
    EXPECT_EQ(file.colorSpace, "Gray");
    EXPECT_EQ(file.alphaChannel, NumberValue::integer(0));
    // A value of the wrong kind counts as absent.
    EXPECT_FALSE(applied(Dict{{"ColorModel", integer(3)}}, true).colorSpace);
}

TEST(ImageApply, TiffTextsAreAssigned) {
    LegacyFile before;
    before.copyright = "from the attribute source";
    before.cameraMake = "old";
    Dict tiff{{"Make", text("Kelcam")}, {"Model", text("K-1")}, {"Software", integer(5)}};
    LegacyFile file = applied(Dict{{"{TIFF}", PropertyValue(tiff)}}, true, before);
    EXPECT_EQ(file.cameraMake, "Kelcam");
    EXPECT_EQ(file.cameraModelName, "K-1");
    EXPECT_FALSE(file.software);   // wrong kind
    EXPECT_FALSE(file.copyright);  // assigned: the image gives none
}

TEST(ImageApply, IptcOnlyWhenPresent) {
    LegacyFile before;
    before.keywords = "from the attribute source";
    before.caption = "old caption";
    // Without an {IPTC} group, the fields stay untouched.
    EXPECT_EQ(applied({}, true, before).keywords, "from the attribute source");
    EXPECT_EQ(applied({}, true, before).caption, "old caption");

    // Once the group is there, even with a single entry, its fields are assigned together, so the
    // earlier keywords and caption go although the image names neither.
    Dict noKeywords{{"Credit", text("Kel Press")}};
    LegacyFile file = applied(Dict{{"{IPTC}", PropertyValue(noKeywords)}}, true, before);
    EXPECT_FALSE(file.keywords);
    EXPECT_FALSE(file.caption);
    EXPECT_EQ(file.credit, "Kel Press");

    Dict full{{"Keywords", PropertyValue(List{text("sea"), text("sky"), integer(3)})},
              {"Caption/Abstract", text("Harbour")},
              {"Category", text("TRV")}};
    file = applied(Dict{{"{IPTC}", PropertyValue(full)}}, false, before);
    // The items are joined with a comma and a space, and the number in the list is written as text
    // and not dropped.
    EXPECT_EQ(file.keywords, "sea, sky, 3");
    EXPECT_EQ(file.caption, "Harbour");
    EXPECT_EQ(file.category, "TRV");
    EXPECT_FALSE(file.credit);
    // Keywords given as a text, not a list, count as absent.
    file = applied(Dict{{"{IPTC}", PropertyValue(Dict{{"Keywords", text("sea")}})}}, false, before);
    EXPECT_FALSE(file.keywords);
}

TEST(ImageApply, IsoList) {
    EXPECT_EQ(
        applied(withExif({{"ISOSpeedRatings", PropertyValue(List{integer(100), integer(200)})}}),
                true)
            .iso,
        "100, 200");
    // An empty list and a bare number both leave the earlier value alone, whereas keywords of the
    // wrong kind clear theirs.
    LegacyFile before;
    before.iso = "kept";
    EXPECT_EQ(applied(withExif({{"ISOSpeedRatings", PropertyValue(List{})}}), true, before).iso,
              "kept");
    EXPECT_EQ(applied(withExif({{"ISOSpeedRatings", integer(100)}}), true, before).iso, "kept");
}

TEST(ImageApply, DateTakenIsLocalWallClock) {
    // The text carries no time zone, so the moment it stands for depends on the machine's zone.
    Dict good = withExif({{"DateTimeOriginal", text("2023:07:14 18:03:22")}});
    {
        ZoneScope zone("America/New_York");  // EDT, UTC-4 in July
        // 18:03:22 in New York is 22:03:22 UTC.
        EXPECT_EQ(applied(good, true).dateTimeOriginal, TimePoint::fromUnixSeconds(1689372202));
    }
    {
        // The first zone was put back at the end of its block, before this one is set. The same
        // text now means 16:03:22 UTC, 6 hours or 21600 seconds earlier than in New York.
        ZoneScope zone("Europe/Berlin");  // CEST, UTC+2
        EXPECT_EQ(applied(good, false).dateTimeOriginal, TimePoint::fromUnixSeconds(1689350602));
    }
    ZoneScope zone("UTC");
    LegacyFile before;
    // The two dates differ so that the result shows its source: after an unreadable text, legacy
    // mode copies the creation date, 1000, and modern mode keeps the date taken, 5.
    before.dateCreated = TimePoint::fromUnixSeconds(1000);
    before.dateTimeOriginal = TimePoint::fromUnixSeconds(5);
    // The form must match exactly: dashes or a trailing space are enough to reject it, and month
    // 13 is refused and not carried over into the next year.
    for (const char* bad : {"2023-07-14 18:03:22", "2023:07:14 18:03:22 ", "0000:00:00 00:00:00",
                            "2023:13:14 18:03:22", "", "garbage"}) {
        Dict properties = withExif({{"DateTimeOriginal", text(bad)}});
        EXPECT_EQ(applied(properties, false, before).dateTimeOriginal,
                  TimePoint::fromUnixSeconds(1000))
            << bad;
        EXPECT_EQ(applied(properties, true, before).dateTimeOriginal, TimePoint::fromUnixSeconds(5))
            << bad;
    }
    EXPECT_EQ(applied({}, false).dateTimeOriginal,
              std::nullopt);  // legacy copies an empty dateCreated
}

TEST(ImageApply, OwnerLensAndSerialNumbers) {
    Dict aux{{"OwnerName", text("Aux Owner")},
             {"SerialNumber", text("AUX-BODY")},
             {"LensMake", text("AuxLens")},
             {"LensSerialNumber", text("AUX-LENS")}};
    Dict exif{{"CameraOwnerName", text("Exif Owner")},
              {"LensModel", text("Exif Model")},
              {"LensMake", text("ExifLens")},
              {"LensSerialNumber", text("EXIF-LENS")},
              {"BodySerialNumber", text("EXIF-BODY")}};

    // With the auxiliary block: it wins; EXIF only fills the gaps.
    Dict both{{"{ExifAux}", PropertyValue(aux)}, {"{Exif}", PropertyValue(exif)}};
    // The auxiliary block has no lens model, so that one field comes from EXIF. Its SerialNumber
    // also keeps the EXIF body serial out, in both modes.
    for (bool modern : {true, false}) {
        LegacyFile file = applied(both, modern);
        EXPECT_EQ(file.ownerName, "Aux Owner");
        EXPECT_EQ(file.serialNumber, "AUX-BODY");
        EXPECT_EQ(file.lensModel, "Exif Model");
        EXPECT_EQ(file.lensMake, "AuxLens");
        EXPECT_EQ(file.lensSerialNumber, "AUX-LENS");  // legacy: lens make known, aux serial kept
    }

    // EXIF only.
    LegacyFile modern = applied(withExif(exif), true);
    EXPECT_EQ(modern.ownerName, "Exif Owner");
    EXPECT_EQ(modern.lensSerialNumber, "EXIF-LENS");
    // Modern mode falls back to the EXIF body serial when there is no auxiliary one.
    EXPECT_EQ(modern.serialNumber, "EXIF-BODY");
    LegacyFile legacy = applied(withExif(exif), false);
    EXPECT_EQ(legacy.lensMake, "ExifLens");
    EXPECT_FALSE(legacy.lensSerialNumber);  // lens make known: the EXIF serial is not read
    EXPECT_FALSE(legacy.serialNumber);      // the body serial is not read in legacy mode

    // Legacy without a lens make: the EXIF lens serial, or empty.
    Dict noMake = exif;
    // Legacy mode reads the EXIF lens serial only while the lens make is unknown, so removing the
    // make is what lets the serial through.
    noMake.erase("LensMake");
    EXPECT_EQ(applied(withExif(noMake), false).lensSerialNumber, "EXIF-LENS");
    noMake.erase("LensSerialNumber");
    LegacyFile before;
    // With neither a make nor a serial in the image, legacy mode clears the field and does not
    // keep the earlier value.
    before.lensSerialNumber = "stale";
    EXPECT_FALSE(applied(withExif(noMake), false, before).lensSerialNumber);
}

TEST(ImageApply, ExposureNumbers) {
    Dict exif{{"FNumber", real(2.8)},
              {"Flash", integer(16)},
              {"ShutterSpeedValue", real(7.965784284662087)},
              {"FocalLength", integer(35)}};
    LegacyFile file = applied(withExif(exif), true);
    EXPECT_EQ(file.fNumber, NumberValue::real(2.8));
    EXPECT_EQ(file.flash, NumberValue::integer(16));
    EXPECT_EQ(file.focalLength, NumberValue::integer(35));
    ASSERT_TRUE(file.shutterSpeed);
    // The shutter speed passes through single precision, so the stored value differs from the one
    // given in its later digits. Comparing with the original double would fail.
    EXPECT_EQ(file.shutterSpeed->doubleValue(), double(float(7.965784284662087)));

    LegacyFile before;
    // Even without an {Exif} group, the f-number is assigned and so cleared, while the exposure
    // time keeps its earlier value in that case.
    before.fNumber = NumberValue::real(4);
    EXPECT_FALSE(applied({}, true, before).fNumber);  // assigned
}

}  // namespace
}  // namespace kel
