// What the image reader reports about the first image of a file: a
// dictionary from text keys to values, in the shape of the usual image
// property dictionaries ("{TIFF}", "{Exif}", "{GPS}" and so on inside a
// top-level dictionary). Consumers look a key up and use the value only when
// it has the kind they expect, so a writer that stored a tag with an odd type
// never reaches a field as a wrong value.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "metadata/MetadataValue.h"
#include "model/Json.h"

namespace kel {

class PropertyValue {
  public:
    using List = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue, std::less<>>;

    PropertyValue(NumberValue number) : value_(number) {}
    PropertyValue(std::string text) : value_(std::move(text)) {}
    PropertyValue(List list) : value_(std::move(list)) {}
    PropertyValue(Dictionary dictionary) : value_(std::move(dictionary)) {}

    // The value when it has the asked kind, else nullptr.
    const NumberValue* number() const { return std::get_if<NumberValue>(&value_); }
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const List* list() const { return std::get_if<List>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    // The value's own text: a text as is, a number's description, a list's
    // element texts joined by ", ", a dictionary as "{…}".
    std::string description() const;

    // Numbers as JSON numbers (integers stay integers), texts as strings,
    // lists as arrays, dictionaries as objects in key order.
    Json toJson() const;

    bool operator==(const PropertyValue&) const = default;

  private:
    std::variant<NumberValue, std::string, List, Dictionary> value_;
};

using PropertyDictionary = PropertyValue::Dictionary;

// The entry `key` of `dictionary` when present, else nullptr.
const PropertyValue* lookup(const PropertyDictionary& dictionary, std::string_view key);
// The entry `key` when it is a dictionary, else nullptr.
const PropertyDictionary* lookupDictionary(const PropertyDictionary& dictionary,
                                           std::string_view key);

// The keys the reader writes. The nested dictionaries and the top-level
// entries first, then the entries of each nested dictionary.
namespace imagekey {
inline constexpr std::string_view tiff = "{TIFF}";
inline constexpr std::string_view exif = "{Exif}";
inline constexpr std::string_view exifAux = "{ExifAux}";
inline constexpr std::string_view iptc = "{IPTC}";
inline constexpr std::string_view gps = "{GPS}";
inline constexpr std::string_view png = "{PNG}";

inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view dpiWidth = "DPIWidth";
inline constexpr std::string_view dpiHeight = "DPIHeight";
inline constexpr std::string_view hasAlpha = "HasAlpha";
inline constexpr std::string_view profileName = "ProfileName";
inline constexpr std::string_view colorModel = "ColorModel";

// {TIFF}
inline constexpr std::string_view imageDescription = "ImageDescription";
inline constexpr std::string_view copyright = "Copyright";
inline constexpr std::string_view software = "Software";
inline constexpr std::string_view make = "Make";
inline constexpr std::string_view model = "Model";
inline constexpr std::string_view orientation = "Orientation";
inline constexpr std::string_view artist = "Artist";

// {Exif}
inline constexpr std::string_view pixelXDimension = "PixelXDimension";
inline constexpr std::string_view pixelYDimension = "PixelYDimension";
inline constexpr std::string_view exposureTime = "ExposureTime";
inline constexpr std::string_view fNumber = "FNumber";
inline constexpr std::string_view flash = "Flash";
inline constexpr std::string_view shutterSpeedValue = "ShutterSpeedValue";
inline constexpr std::string_view focalLength = "FocalLength";
inline constexpr std::string_view dateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view cameraOwnerName = "CameraOwnerName";
inline constexpr std::string_view lensModel = "LensModel";
inline constexpr std::string_view lensMake = "LensMake";
inline constexpr std::string_view lensSerialNumber = "LensSerialNumber";
inline constexpr std::string_view bodySerialNumber = "BodySerialNumber";
inline constexpr std::string_view isoSpeedRatings = "ISOSpeedRatings";
// The zone of DateTimeOriginal ("+09:00"); an XMP date's own zone lands here
// too when the EXIF block has none. OffsetTime is that of the modify date.
inline constexpr std::string_view offsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr std::string_view offsetTime = "OffsetTime";

// {ExifAux} (besides lensModel, lensMake and lensSerialNumber)
inline constexpr std::string_view ownerName = "OwnerName";
inline constexpr std::string_view serialNumber = "SerialNumber";

// {IPTC}
inline constexpr std::string_view keywords = "Keywords";
inline constexpr std::string_view captionAbstract = "Caption/Abstract";
inline constexpr std::string_view category = "Category";
inline constexpr std::string_view credit = "Credit";

// {PNG}: the text chunks (besides software)
inline constexpr std::string_view title = "Title";
inline constexpr std::string_view author = "Author";

// {GPS}
inline constexpr std::string_view latitude = "Latitude";
inline constexpr std::string_view latitudeRef = "LatitudeRef";
inline constexpr std::string_view longitude = "Longitude";
inline constexpr std::string_view longitudeRef = "LongitudeRef";
}  // namespace imagekey

}  // namespace kel
