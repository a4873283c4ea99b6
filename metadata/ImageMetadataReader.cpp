// Applies an image's property dictionary to the item's record. The order of
// the steps matters: later steps read fields that earlier ones wrote, and
// "fill" steps only write a field that is still empty, so values the
// extractor found earlier (file system, attribute source) survive.
#include "metadata/ImageMetadataReader.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace kel::ImageMetadataReader {
namespace {

using Text = LegacyFile::Text;
using Number = LegacyFile::Number;

Text textEntry(const PropertyDictionary* dictionary, std::string_view key) {
    if (!dictionary) return std::nullopt;
    const PropertyValue* value = lookup(*dictionary, key);
    if (!value || !value->text()) return std::nullopt;
    return *value->text();
}

Number numberEntry(const PropertyDictionary* dictionary, std::string_view key) {
    if (!dictionary) return std::nullopt;
    const PropertyValue* value = lookup(*dictionary, key);
    if (!value || !value->number()) return std::nullopt;
    return *value->number();
}

const PropertyValue::List* listEntry(const PropertyDictionary* dictionary, std::string_view key) {
    if (!dictionary) return nullptr;
    const PropertyValue* value = lookup(*dictionary, key);
    return value ? value->list() : nullptr;
}

// The text of a number as the previous version printed it: an integer's
// digits, a floating value with at most 16 significant digits, so that a
// coordinate computed from degrees, minutes and seconds reads 151.2093
// rather than 151.20929999999998. Independent of the process locale.
std::string numberText(const NumberValue& number) {
    if (number.isInteger()) return number.description();
    double value = number.doubleValue();
    if (!std::isfinite(value)) return number.description();
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, result.ptr);
}

std::string elementText(const PropertyValue& value) {
    if (const NumberValue* number = value.number()) return numberText(*number);
    return value.description();
}

template <typename T>
void fill(std::optional<T>& field, const std::optional<T>& value) {
    if (!field) field = value;
}

std::string joined(const PropertyValue::List& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        out += elementText(list[i]);
    }
    return out;
}

// "1/250 (0.004 sec)": the reciprocal in single precision, rounded half away
// from zero, then the stored value itself.
std::string exposureText(const NumberValue& seconds) {
    float reciprocal = std::round(1.0f / float(seconds.doubleValue()));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.f", double(reciprocal));
    return "1/" + std::string(buffer) + " (" + numberText(seconds) + " sec)";
}

// The EXIF date format of this thread, in the current default time zone,
// or in UTC. Making a date format costs far more than parsing with one, and
// images are read on a few threads over and over.
icu::SimpleDateFormat* exifDateFormat(bool utc) {
    thread_local std::unique_ptr<icu::SimpleDateFormat> formats[2];
    std::unique_ptr<icu::SimpleDateFormat>& format = formats[utc ? 1 : 0];
    std::unique_ptr<icu::TimeZone> zone(utc ? icu::TimeZone::getGMT()->clone()
                                            : icu::TimeZone::createDefault());
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString("yyyy:MM:dd HH:mm:ss", -1, US_INV), icu::Locale("en_US"), status);
        if (U_FAILURE(status)) return nullptr;
        made->setLenient(false);
        format = std::move(made);
    }
    if (zone && format->getTimeZone() != *zone) format->setTimeZone(*zone);
    return format.get();
}

// An EXIF time offset ("+09:00", "-05:30") in seconds east of UTC; nothing
// for any other text (an unknown offset is written "   :  ").
std::optional<int> exifOffsetSeconds(const Text& text) {
    if (!text || text->size() != 6) return std::nullopt;
    const std::string& t = *text;
    auto digit = [&](size_t i) { return t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1; };
    if ((t[0] != '+' && t[0] != '-') || t[3] != ':') return std::nullopt;
    int h1 = digit(1), h2 = digit(2), m1 = digit(4), m2 = digit(5);
    if (h1 < 0 || h2 < 0 || m1 < 0 || m2 < 0) return std::nullopt;
    int hours = h1 * 10 + h2, minutes = m1 * 10 + m2;
    if (hours > 23 || minutes > 59) return std::nullopt;
    int seconds = hours * 3600 + minutes * 60;
    return t[0] == '-' ? -seconds : seconds;
}

// EXIF date-time text as a wall-clock time: of the zone `offset` seconds
// east of UTC when given, else of the machine's time zone. The text must
// match the pattern whole.
std::optional<TimePoint> parseExifDate(const std::string& text, std::optional<int> offset) {
    icu::SimpleDateFormat* format = exifDateFormat(offset.has_value());
    if (!format) return std::nullopt;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    UDate date = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return TimePoint::fromUnixSeconds(date / 1000.0 - offset.value_or(0));
}

std::string hexKey(uint64_t value, bool upperCase) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, upperCase ? "0x%llX" : "0x%llx",
                  static_cast<unsigned long long>(value));
    return buffer;
}

// `-` before the value unless the reference is exactly `positive`; a value
// that already carries its sign does not get a second one.
Text signedCoordinate(const NumberValue& value, const Text& reference, std::string_view positive) {
    std::string text = numberText(value);
    if (reference && *reference == positive) return text;
    std::string withSign = "-" + text;
    std::string out;
    for (size_t i = 0; i < withSign.size(); ++i) {
        if (withSign.compare(i, 2, "--") == 0) {
            out += '-';
            ++i;
        } else {
            out += withSign[i];
        }
    }
    return out;
}

}  // namespace

const std::map<int64_t, std::string>& orientationTexts() {
    static const std::map<int64_t, std::string> texts = {
        {1, "1 (Normal)"},
        {2, "2 (Flipped horizontally)"},
        {3, "3 (Rotated 180°)"},
        {4, "4 (Flipped vertically)"},
        {5, "5 (Rotated 90° CCW and flipped vertically)"},
        {6, "6 (Rotated 90° CCW)"},
        {7, "7 (Rotated 90° CW and flipped vertically)"},
        {8, "8 (Rotated 90° CW)"},
    };
    return texts;
}

const std::map<std::string, std::string, std::less<>>& flashTexts() {
    static const std::map<std::string, std::string, std::less<>> texts = {
        {"0x0", "No Flash"},
        {"0x1", "Fired"},
        {"0x5", "Fired, Return not detected"},
        {"0x7", "Fired, Return detected"},
        {"0x8", "On, Did not fire"},
        {"0x9", "On, Fired"},
        {"0xd", "On, Return not detected"},
        {"0xf", "On, Return detected"},
        {"0x10", "Off, Did not fire"},
        {"0x14", "Off, Did not fire, Return not detected"},
        {"0x18", "Auto, Did not fire"},
        {"0x19", "Auto, Fired"},
        {"0x1d", "Auto, Fired, Return not detected"},
        {"0x1f", "Auto, Fired, Return detected"},
        {"0x20", "No flash function"},
        {"0x30", "Off, No flash function"},
        {"0x41", "Fired, Red-eye reduction"},
        {"0x45", "Fired, Red-eye reduction, Return not detected"},
        {"0x47", "Fired, Red-eye reduction, Return detected"},
        {"0x49", "On, Red-eye reduction"},
        {"0x4d", "On, Red-eye reduction, Return not detected"},
        {"0x4f", "On, Red-eye reduction, Return detected"},
        {"0x50", "Off, Red-eye reduction"},
        {"0x58", "Auto, Did not fire, Red-eye reduction"},
        {"0x59", "Auto, Fired, Red-eye reduction"},
        {"0x5d", "Auto, Fired, Red-eye reduction, Return not detected"},
        {"0x5f", "Auto, Fired, Red-eye reduction, Return detected"},
    };
    return texts;
}

void apply(const PropertyDictionary& properties, LegacyFile& file, bool modern) {
    const PropertyDictionary* top = &properties;
    const PropertyDictionary* tiff = lookupDictionary(properties, imagekey::tiff);
    const PropertyDictionary* exif = lookupDictionary(properties, imagekey::exif);
    const PropertyDictionary* exifAux = lookupDictionary(properties, imagekey::exifAux);
    const PropertyDictionary* iptc = lookupDictionary(properties, imagekey::iptc);
    const PropertyDictionary* gps = lookupDictionary(properties, imagekey::gps);
    const PropertyDictionary* png = lookupDictionary(properties, imagekey::png);

    // 1. TIFF texts replace what was there.
    file.imageDescription = textEntry(tiff, imagekey::imageDescription);
    file.copyright = textEntry(tiff, imagekey::copyright);
    file.software = textEntry(tiff, imagekey::software);
    file.cameraMake = textEntry(tiff, imagekey::make);
    file.cameraModelName = textEntry(tiff, imagekey::model);
    // A PNG keeps the software that wrote it in a text chunk.
    if (modern) fill(file.software, textEntry(png, imagekey::software));

    // 2. Pixel sizes: the EXIF ones first, then the image's own.
    fill(file.pixelWidth, numberEntry(exif, imagekey::pixelXDimension));
    fill(file.pixelWidth, numberEntry(top, imagekey::pixelWidth));
    fill(file.pixelHeight, numberEntry(exif, imagekey::pixelYDimension));
    fill(file.pixelHeight, numberEntry(top, imagekey::pixelHeight));

    // 3. Profile, colour model and resolution.
    fill(file.colorProfile, textEntry(top, imagekey::profileName));
    fill(file.colorSpace, textEntry(top, imagekey::colorModel));
    fill(file.widthDPI, numberEntry(top, imagekey::dpiWidth));
    fill(file.heightDPI, numberEntry(top, imagekey::dpiHeight));

    // 4. Total pixels and the dimensions text.
    const Number& w = file.pixelWidth;
    const Number& h = file.pixelHeight;
    if (modern) {
        if (!file.totalPixels && w && h)
            file.totalPixels = NumberValue::real(w->doubleValue() * h->doubleValue());
        if (!file.dimensions && w && h) file.dimensions = numberText(*w) + " x " + numberText(*h);
    } else {
        if (!file.totalPixels)
            file.totalPixels =
                NumberValue::real((w ? w->doubleValue() : 0.0) * (h ? h->doubleValue() : 0.0));
        if (!file.dimensions)
            file.dimensions =
                (w ? numberText(*w) : "(null)") + " x " + (h ? numberText(*h) : "(null)");
    }

    // 5. Alpha.
    fill(file.alphaChannel, numberEntry(top, imagekey::hasAlpha));

    // 6. Exposure time text.
    if (Number t = numberEntry(exif, imagekey::exposureTime)) file.exposureTime = exposureText(*t);

    // 7. IPTC, only when the image has an IPTC dictionary.
    if (iptc) {
        const PropertyValue::List* keywords = listEntry(iptc, imagekey::keywords);
        file.keywords = keywords ? Text(joined(*keywords)) : std::nullopt;
        file.caption = textEntry(iptc, imagekey::captionAbstract);
        file.category = textEntry(iptc, imagekey::category);
        file.credit = textEntry(iptc, imagekey::credit);
    }

    // 8. Date taken: in the photo's own zone when it gives one (the
    // original date's offset, else the modify date's), else the machine's.
    // The previous version always took the machine's.
    std::optional<TimePoint> taken;
    if (Text original = textEntry(exif, imagekey::dateTimeOriginal)) {
        std::optional<int> offset;
        if (modern) {
            offset = exifOffsetSeconds(textEntry(exif, imagekey::offsetTimeOriginal));
            if (!offset) offset = exifOffsetSeconds(textEntry(exif, imagekey::offsetTime));
        }
        taken = parseExifDate(*original, offset);
    }
    if (taken)
        file.dateTimeOriginal = taken;
    else if (!modern)
        file.dateTimeOriginal = file.dateCreated;

    // 9. Auxiliary EXIF, only when present.
    if (exifAux) {
        file.ownerName = textEntry(exifAux, imagekey::ownerName);
        file.serialNumber = textEntry(exifAux, imagekey::serialNumber);
        file.lensModel = textEntry(exifAux, imagekey::lensModel);
        file.lensMake = textEntry(exifAux, imagekey::lensMake);
        file.lensSerialNumber = textEntry(exifAux, imagekey::lensSerialNumber);
    }

    // 10. EXIF owner and lens fill what the auxiliary block left empty.
    fill(file.ownerName, textEntry(exif, imagekey::cameraOwnerName));
    fill(file.lensModel, textEntry(exif, imagekey::lensModel));
    fill(file.lensMake, textEntry(exif, imagekey::lensMake));

    // 11. Serial numbers.
    if (modern) {
        fill(file.lensSerialNumber, textEntry(exif, imagekey::lensSerialNumber));
        fill(file.serialNumber, textEntry(exif, imagekey::bodySerialNumber));
    } else if (!file.lensMake) {
        file.lensSerialNumber = textEntry(exif, imagekey::lensSerialNumber);
    }

    // 12. Exposure numbers and orientation.
    file.fNumber = numberEntry(exif, imagekey::fNumber);
    file.flash = numberEntry(exif, imagekey::flash);
    Number shutter = numberEntry(exif, imagekey::shutterSpeedValue);
    file.shutterSpeed =
        shutter ? Number(NumberValue::real(float(shutter->doubleValue()))) : std::nullopt;
    file.focalLength = numberEntry(exif, imagekey::focalLength);
    file.orientation = numberEntry(tiff, imagekey::orientation);

    // 13. ISO.
    if (const PropertyValue::List* iso = listEntry(exif, imagekey::isoSpeedRatings);
        iso && !iso->empty())
        file.iso = joined(*iso);

    // 14. Orientation text.
    {
        int64_t value = file.orientation ? file.orientation->int64Value() : 0;
        auto row = orientationTexts().find(value);
        if (row != orientationTexts().end())
            file.orientationString = row->second;
        else if (modern)
            file.orientationString =
                file.orientation ? Text(numberText(*file.orientation)) : std::nullopt;
        else
            file.orientationString = " ";
    }

    // 15. Flash text. The previous version looked the table up with
    // upper-case hex digits, so values with a letter miss it there.
    if (modern && !file.flash) {
        file.flashString = std::nullopt;
    } else {
        uint64_t value = file.flash ? uint64_t(file.flash->int64Value()) : 0;
        auto row = flashTexts().find(hexKey(value, !modern));
        if (row != flashTexts().end())
            file.flashString = row->second;
        else
            file.flashString = file.flash ? Text(numberText(*file.flash)) : std::nullopt;
    }

    // 16. GPS position as signed texts.
    if (!gps) return;
    if (Number latitude = numberEntry(gps, imagekey::latitude))
        file.latitude = signedCoordinate(*latitude, textEntry(gps, imagekey::latitudeRef), "N");
    if (Number longitude = numberEntry(gps, imagekey::longitude))
        file.longitude = signedCoordinate(*longitude, textEntry(gps, imagekey::longitudeRef), "E");
}

}  // namespace kel::ImageMetadataReader
