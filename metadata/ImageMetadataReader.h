// The image metadata reader: what an image file says about itself (pixel
// size, resolution, colour model and profile, alpha, camera and exposure
// fields, the date taken and its zone, lens and owner, IPTC keywords and
// captions, GPS position) read into a property dictionary, and that
// dictionary applied to an item's LegacyFile record with the texts users
// see for flash and orientation. Also the legacy image checksum: the MD5 of
// the image rewritten without its metadata, so that editing tags does not
// change it.
//
// Nothing here throws: an unreadable or damaged image gives no properties,
// and a damaged metadata block gives no values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/ImageProperties.h"
#include "metadata/LegacyFile.h"
#include "model/FilePath.h"

namespace kel::ImageMetadataReader {

// The properties of the first image of the file at `path`, or nothing when
// it is not a regular file, not an image the reader knows, or unreadable.
// Blocks while the file is read.
std::optional<PropertyDictionary> properties(const FilePath& path);

// What `properties` gave for `path` in the extraction of that item (for the
// revision the extraction found), without touching the file; empty when
// the item is not in scope or not read yet. It never blocks.
std::optional<std::optional<PropertyDictionary>> propertiesAlreadyRead(const FilePath& path);

// Files up to this size are read whole, in one call, and parsed in memory;
// larger ones (where only the first blocks matter) are read in place.
inline constexpr int64_t kWholeImageReadLimit = 1024 * 1024;

// The same for an image file's bytes held in memory, and for an open file
// read in place: for the same bytes both give the same answer.
std::optional<PropertyDictionary> propertiesOfBytes(std::string_view bytes);
std::optional<PropertyDictionary> propertiesOfOpenFile(int fd);

// Writes the image fields of `file` from `properties`; `modern` selects the
// current behaviour, otherwise the previous version's texts and fallbacks.
void apply(const PropertyDictionary& properties, LegacyFile& file, bool modern);

// The bytes of the same image rewritten without its EXIF, IPTC, XMP and
// comment blocks (pixel data and colour profile kept). Nothing when the
// bytes are not an image; empty when the format cannot be rewritten.
std::optional<std::string> strippedImageData(std::string_view bytes);

// The MD5 (32 lower-case hex digits) of strippedImageData of the file; the
// MD5 of no bytes when the file cannot be read or is not an image.
std::string legacyImageMD5(const FilePath& path);

// EXIF orientation 1-8 to its text, e.g. 6 → "6 (Rotated 90° CCW)".
const std::map<int64_t, std::string>& orientationTexts();
// "0x" + lower-case hex of an EXIF flash value to its text, e.g. "0x19" →
// "Auto, Fired".
const std::map<std::string, std::string, std::less<>>& flashTexts();

}  // namespace kel::ImageMetadataReader
