// How each source's results land in the extractor's working record: the
// attribute table, the merge of media properties, the size rules and the
// three columns the extractor computes itself (level, location, folder).
#pragma once

#include <cstdint>
#include <string>

#include "metadata/AVInfo.h"
#include "metadata/AttributeSource.h"
#include "metadata/ExtractionOptions.h"
#include "metadata/LegacyFile.h"
#include "model/FilePath.h"
#include "model/FileRecord.h"

namespace kel {

// The attribute table in its order (everything but the keywords and the
// duration, which later steps read).
void applyAttributes(const AttributeMap& attributes, LegacyFile& record, MetadataMode mode);

// Keywords from the attributes, used only while the record has none.
void applyKeywordsAttribute(const AttributeMap& attributes, LegacyFile& record);

// The architecture rule: "arm64, x86_64" → "Universal", then arm64 → Apple
// and x86_64 → Intel.
std::string architectureText(const std::string& joinedArchitectures);

// The media merge of one audio or video item: Spotlight values first, the
// media read's where they are missing.
void mergeMedia(const AVInfo& media, const AttributeMap& attributes, LegacyFile& record,
                bool isVideo, MetadataMode mode);

// The size and file-count rules. `measure` sizes a folder (size, file
// count) and gives nothing when it failed.
struct FolderMeasure {
    int64_t size = 0;
    int64_t fileCount = 0;
};
void applySizes(LegacyFile& record, bool isDirectory, int64_t statusSize,
                const ExtractionOptions& options,
                const std::function<std::optional<FolderMeasure>()>& measure);

// The depth of `item` below `root`: the number of path components after the
// root's prefix (0 for the root itself). Without a root, or for an item
// outside it, the components of the whole path are counted.
int64_t itemLevel(const FilePath& item, const FilePath& root);

// `level`, `location` and `parentFolder` of an item.
void setExtractorColumns(CellMap& values, const FilePath& item, const FilePath& root,
                         FileKind kind);

}  // namespace kel
