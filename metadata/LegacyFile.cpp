/*
 * Converts a filled record into typed cells keyed by column. values() passes each field through
 * boxed, which turns it into an optional MetadataValue; setColumn then looks up the column's type
 * and cellValue makes the conversion. The column's type, not the field's, decides the kind of
 * cell. Absence travels the whole way as an empty optional, so an empty field ends as no cell.
 */
#include "metadata/LegacyFile.h"

#include <cmath>

namespace kel {

namespace {

// Gives text, date and number fields one common type, so that a single conversion serves them all.
template <typename T>
std::optional<MetadataValue> boxed(const std::optional<T>& field) {
    if (!field) return std::nullopt;
    return MetadataValue(*field);
}

}  // namespace

std::optional<CellValue> cellValue(const std::optional<MetadataValue>& value,
                                   ColumnValueType type) {
    if (!value) return std::nullopt;
    // A value holds one alternative, so at most one of these three pointers is non-null, and the
    // cases below test them to learn what they were given.
    const auto* text = std::get_if<std::string>(&*value);
    const auto* number = std::get_if<NumberValue>(&*value);
    const auto* date = std::get_if<TimePoint>(&*value);
    switch (type) {
        case ColumnValueType::text:
            // This case gives a cell for any present value, since whatever is not text is
            // described.
            return CellValue::text(text ? *text : describe(*value));
        case ColumnValueType::integer:
        case ColumnValueType::bytes:
            if (number) {
                // Integers skip the route through double, which cannot hold each integer beyond
                // 2^53: 9007199254740993 would come back as 9007199254740992.
                if (number->isInteger()) return CellValue::integer(number->int64Value());
                // Beyond int64 there is no faithful integer: no cell.
                if (auto rounded = roundedInt64(number->doubleValue()))
                    return CellValue::integer(*rounded);
                return std::nullopt;
            }
            // A text that has no leading integer still makes a cell, holding 0, unlike a number
            // that cannot be converted.
            if (text) return CellValue::integer(leadingInt64(*text));
            return std::nullopt;
        case ColumnValueType::decimal:
        case ColumnValueType::duration:
            if (number) return CellValue::real(number->doubleValue());
            if (text) return CellValue::real(leadingDouble(*text));
            return std::nullopt;
        case ColumnValueType::date:
            // Dates are not parsed from text or built from numbers.
            if (date) return CellValue::date(*date);
            return std::nullopt;
        case ColumnValueType::boolean:
            if (number) return CellValue::boolean(number->boolValue());
            return std::nullopt;
    }
    return std::nullopt;
}

// When the value does not convert, the map is left untouched, so a cell already stored under the
// column stays.
void setColumn(ColumnID column, const std::optional<MetadataValue>& value, CellMap& cells) {
    if (auto cell = cellValue(value, ColumnRegistry::valueType(column)))
        cells.set(column, std::move(*cell));
}

std::optional<std::string> LegacyFile::mapsLink() const {
    // One coordinate alone gives no link, and so no mapsLink cell.
    if (!latitude || !longitude) return std::nullopt;
    std::string link(kMapsSearchPrefix);
    // Latitude must come first. The stored texts are added as they are: "48.5" and "2.25" end the
    // link with 48.5,2.25.
    link += *latitude;
    link += ',';
    link += *longitude;
    return link;
}

// Field and column names do not always match: type fills kind, desc fills description, and flash
// and orientation take their text fields. A new field reaches the cells only through a line here.
// Because audioBitDepth starts at 0 and not empty, it is passed on even when no reader has set it.
CellMap LegacyFile::values() const {
    CellMap cells;
    // The generic parameter lets boxed be instantiated for each field's own type, and lets the
    // temporary from mapsLink() be passed like a stored field.
    auto set = [&cells](ColumnID column, const auto& field) {
        setColumn(column, boxed(field), cells);
    };
    using C = ColumnID;
    set(C::name, name);
    set(C::date, date);
    set(C::dateCreated, dateCreated);
    set(C::dateLastOpened, dateAccessed);
    set(C::dateAdded, dateAdded);
    set(C::kind, type);
    set(C::size, size);
    set(C::folderFilesCount, folderFileCount);
    set(C::path, path);
    set(C::comments, comments);
    set(C::description, desc);
    set(C::tags, tags);
    set(C::whereFrom, whereFrom);
    set(C::version, version);
    set(C::numberOfPages, numberOfPages);
    set(C::authors, authors);
    set(C::title, title);
    set(C::creator, creator);
    set(C::album, album);
    set(C::trackNumber, trackNumber);
    set(C::genre, genre);
    set(C::year, year);
    set(C::duration, duration);
    set(C::audioBitRate, audioBitRate);
    set(C::audioBitDepth, audioBitDepth);
    set(C::audioEncodingApplication, audioEncodingApplication);
    set(C::audioSampleRate, audioSampleRate);
    set(C::audioChannels, audioChannels);
    set(C::dimensions, dimensions);
    set(C::pixelWidth, pixelWidth);
    set(C::pixelHeight, pixelHeight);
    set(C::totalPixels, totalPixels);
    set(C::heightDPI, heightDPI);
    set(C::widthDPI, widthDPI);
    set(C::colorSpace, colorSpace);
    set(C::colorProfile, colorProfile);
    set(C::alphaChannel, alphaChannel);
    set(C::videoBitRate, videoBitRate);
    set(C::totalBitRate, totalBitRate);
    set(C::codecs, codecs);
    set(C::md5, md5);
    set(C::sha256, sha256);
    set(C::cameraMake, cameraMake);
    set(C::imageDescription, imageDescription);
    set(C::cameraModelName, cameraModelName);
    set(C::ownerName, ownerName);
    set(C::serialNumber, serialNumber);
    set(C::copyright, copyright);
    set(C::software, software);
    set(C::dateTimeOriginal, dateTimeOriginal);
    set(C::lensMake, lensMake);
    set(C::lensModel, lensModel);
    set(C::lensSerialNumber, lensSerialNumber);
    set(C::iso, iso);
    set(C::fNumber, fNumber);
    set(C::focalLength, focalLength);
    set(C::flash, flashString);
    set(C::shutterSpeed, shutterSpeed);
    set(C::exposureTime, exposureTime);
    set(C::orientation, orientationString);
    set(C::latitude, latitude);
    set(C::longitude, longitude);
    set(C::mapsLink, mapsLink());
    set(C::category, category);
    set(C::keywords, keywords);
    set(C::credit, credit);
    set(C::caption, caption);
    return cells;
}

}  // namespace kel
