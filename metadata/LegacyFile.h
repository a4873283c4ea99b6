// The extractor's working record of one item: one optional field per piece
// of metadata, filled step by step from the file system, the attribute
// source, the media and image readers and the supplemental sources, then
// converted once into the item's cells by column.
#pragma once

#include <optional>
#include <string>

#include "metadata/MetadataValue.h"
#include "model/Column.h"
#include "model/FileRecord.h"
#include "model/TimePoint.h"

namespace kel {

// The host of the map-search link made from a photo's coordinates.
inline constexpr std::string_view kMapsSearchPrefix =
    "https://www.google.com/maps/search/?api=1&query=";

class LegacyFile {
  public:
    using Text = std::optional<std::string>;
    using Date = std::optional<TimePoint>;
    using Number = std::optional<NumberValue>;

    // Every field empty except audioBitDepth, which starts as the integer 0.
    LegacyFile() = default;

    Text name;
    Text path;
    Text type;
    Date date;
    Date dateCreated;
    Date dateAdded;
    Date dateAccessed;  // fills the dateLastOpened column
    Number size;
    Number folderFileCount;
    Text comments;
    Text tags;
    Text desc;
    Text whereFrom;
    Text version;
    Number numberOfPages;
    Text authors;
    Text title;
    Text creator;
    Text album;
    Number trackNumber;
    Text genre;
    Number year;
    Number duration;
    Number audioBitRate;
    Number audioBitDepth = NumberValue::integer(0);
    Text audioEncodingApplication;
    Number audioSampleRate;
    Number audioChannels;
    Text dimensions;
    Number pixelWidth;
    Number pixelHeight;
    Number totalPixels;
    Number heightDPI;
    Number widthDPI;
    Text colorSpace;
    Text colorProfile;
    Number alphaChannel;
    Number videoBitRate;
    Number totalBitRate;
    Text codecs;
    Text md5;
    Text sha256;
    Text cameraMake;
    Text imageDescription;
    Text cameraModelName;
    Text ownerName;
    Text serialNumber;
    Text copyright;
    Text software;
    Date dateTimeOriginal;
    Text lensMake;
    Text lensModel;
    Text lensSerialNumber;
    Text iso;
    Number fNumber;
    Number focalLength;
    Number flash;  // kept for the record; the flash column takes flashString
    Text flashString;
    Number shutterSpeed;
    Text exposureTime;
    Number orientation;  // kept for the record; the column takes orientationString
    Text orientationString;
    Text latitude;
    Text longitude;
    Text category;
    Text keywords;
    Text credit;
    Text caption;

    // The cells of the record in column order; an empty field, or one whose
    // value does not convert to its column's type, has no cell. mapsLink is
    // derived; parentFolder, location, level and duplicateGroup are never
    // filled from here.
    CellMap values() const;

    // The map-search link of latitude and longitude, when both are present.
    std::optional<std::string> mapsLink() const;
};

// One gathered value as the cell of a column of `type`:
// - text: a text as is, any other value by its description;
// - integer, bytes: a number rounded half away from zero (nothing when not
//   finite or beyond int64), a text by its leading integer (0 without one);
// - decimal, duration: a number's double, a text's leading number;
// - date: a date; bool: a number, true when non-zero.
// Anything else gives no cell.
std::optional<CellValue> cellValue(const std::optional<MetadataValue>& value, ColumnValueType type);

// Stores cellValue(value, the column's type) under `column` when there is one.
void setColumn(ColumnID column, const std::optional<MetadataValue>& value, CellMap& cells);

}  // namespace kel
