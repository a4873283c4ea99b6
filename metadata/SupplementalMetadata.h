// Metadata read without the attribute source: extended attributes that
// other systems leave on copied files (serialized property lists under
// "user.com.apple.metadata:" + name), the freedesktop.org tag, comment and
// origin attributes, application bundles' versions, and PDF page counts.
// `fill` completes a working record from them where it is still empty.
#pragma once

#include <optional>
#include <string_view>

#include "metadata/LegacyFile.h"
#include "metadata/PropertyList.h"
#include "model/FileKind.h"
#include "model/FilePath.h"

namespace kel {

namespace SupplementalMetadata {

inline constexpr std::string_view kAttributePrefix = "com.apple.metadata:";

// The decoded property list of the attribute for `attributeName` (such as
// "kMDItemWhereFroms"), or nothing.
std::optional<PropertyList> attribute(const FilePath& item, std::string_view attributeName);

// Fills, in this order and only where the record is empty: the page count
// of a PDF (when given), else an application bundle's version; the tags;
// the where-from addresses; the comment.
void fill(LegacyFile& record, const FilePath& item, FileKind kind,
          std::optional<int64_t> pageCount);

}  // namespace SupplementalMetadata

// The version of an application bundle from its Contents/Info.plist: the
// short version string, else the bundle version when it is a text.
std::optional<std::string> bundleVersion(const FilePath& bundle);

}  // namespace kel
