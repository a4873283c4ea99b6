// The 71 metadata columns: identifiers, value types, groups and the fixed
// registry of their titles. A column's raw value is its stable text in every
// stored or exchanged form (documents, query JSON, database column names).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Json.h"

namespace kel {

// The order is significant: it is the registry order and the default order
// of columns everywhere; the number of a column is its position.
enum class ColumnID : uint8_t {
    name,
    date,
    dateCreated,
    dateLastOpened,
    dateAdded,
    kind,
    size,
    folderFilesCount,
    path,
    parentFolder,
    location,
    comments,
    description,
    tags,
    whereFrom,
    version,
    numberOfPages,
    authors,
    title,
    creator,
    album,
    trackNumber,
    genre,
    year,
    duration,
    audioBitRate,
    audioBitDepth,
    audioEncodingApplication,
    audioSampleRate,
    audioChannels,
    dimensions,
    pixelWidth,
    pixelHeight,
    totalPixels,
    heightDPI,
    widthDPI,
    colorSpace,
    colorProfile,
    alphaChannel,
    videoBitRate,
    totalBitRate,
    codecs,
    level,
    duplicateGroup,
    md5,
    sha256,
    cameraMake,
    imageDescription,
    cameraModelName,
    ownerName,
    serialNumber,
    copyright,
    software,
    dateTimeOriginal,
    lensMake,
    lensModel,
    lensSerialNumber,
    iso,
    fNumber,
    focalLength,
    flash,
    shutterSpeed,
    exposureTime,
    orientation,
    latitude,
    longitude,
    mapsLink,
    category,
    keywords,
    credit,
    caption
};

inline constexpr size_t kColumnCount = 71;

enum class ColumnValueType : uint8_t { text, integer, decimal, date, boolean, bytes, duration };
inline constexpr size_t kColumnValueTypeCount = 7;

enum class ColumnGroup : uint8_t {
    general,
    document,
    audio,
    image,
    video,
    structure,
    analysis,
    checksum,
    exif,
    gps,
    iptc
};
inline constexpr size_t kColumnGroupCount = 11;

struct ColumnDescriptor {
    ColumnID id;
    std::string_view title;
    std::optional<std::string_view> legacyExportTitle;
    ColumnValueType type;
    ColumnGroup group;

    bool operator==(const ColumnDescriptor&) const = default;
};

// Raw values and their exact, case-sensitive parses.
std::string_view rawValue(ColumnID id);
std::string_view rawValue(ColumnValueType type);
std::string_view rawValue(ColumnGroup group);
std::optional<ColumnID> columnIDFromRawValue(std::string_view text);

inline constexpr size_t index(ColumnID id) {
    return static_cast<size_t>(id);
}

// The fixed table; lookups are array indexing by the column's number.
struct ColumnRegistry {
    static const std::array<ColumnDescriptor, kColumnCount>& all();
    static const std::array<ColumnID, kColumnCount>& allColumns();
    static const std::array<ColumnGroup, kColumnGroupCount>& allGroups();
    static const ColumnDescriptor& columnDescriptor(ColumnID id) { return all()[index(id)]; }
    static std::string_view columnTitle(ColumnID id) { return columnDescriptor(id).title; }
    static ColumnValueType valueType(ColumnID id) { return columnDescriptor(id).type; }
    static ColumnGroup group(ColumnID id) { return columnDescriptor(id).group; }
};

uint64_t hashValue(const ColumnDescriptor& d);

// JSON forms: the raw value as a string; an unknown name is dataCorrupted.
Json toJson(ColumnID id);
Json toJson(ColumnValueType type);
Json toJson(ColumnGroup group);
ColumnID columnIDFromJson(const Json& value);
ColumnValueType columnValueTypeFromJson(const Json& value);
ColumnGroup columnGroupFromJson(const Json& value);

}  // namespace kel
