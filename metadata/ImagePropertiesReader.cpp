// The image property reads: the file opened once, without following a
// link and without moving its access time, read whole when small, and the
// reading itself done by the media module (media/ImagePropertiesReading.cpp),
// which holds the metadata and colour libraries so that programs start
// without them. Without the module an image gives no properties.
#include "metadata/ExtractionScope.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MediaModule.h"
#include "metadata/RecentReads.h"
#include "metadata/RegularFile.h"

namespace kel::ImageMetadataReader {
namespace {

// Never destroyed: detached readers may still use it at exit.
RecentReads<std::optional<PropertyDictionary>>& recentProperties() {
    static auto* recent = new RecentReads<std::optional<PropertyDictionary>>();
    return *recent;
}

}  // namespace

std::optional<PropertyDictionary> properties(const FilePath& path) {
    // An extraction asks twice (for the item's attributes and for its image
    // fields); the revision it found answers the second time unopened.
    if (auto known = propertiesAlreadyRead(path)) return std::move(*known);
    // Only a regular file is read: a FIFO or a device could block forever.
    auto opened = RegularFile::open(path);
    const auto* file = std::get_if<RegularFile>(&opened);
    if (!file) return std::nullopt;
    const FileRevision revision = FileRevision::of(file->status());
    if (auto known = recentProperties().find(revision)) return std::move(*known);
    // Read in place, the metadata library seeks and reads a few bytes at a
    // time, and opens the file anew for each look; a small file costs fewer
    // calls read whole.
    std::optional<PropertyDictionary> result;
    if (auto bytes = file->readWhole(kWholeImageReadLimit))
        result = propertiesOfBytes(*bytes);
    else
        result = propertiesOfOpenFile(file->fd());
    recentProperties().store(revision, result);
    return result;
}

std::optional<std::optional<PropertyDictionary>> propertiesAlreadyRead(const FilePath& path) {
    auto revision = knownRevision(path);
    if (!revision) return std::nullopt;
    return recentProperties().find(*revision);
}

std::optional<PropertyDictionary> propertiesOfBytes(std::string_view bytes) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    return module->imageProperties(bytes);
}

std::optional<PropertyDictionary> propertiesOfOpenFile(int fd) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    return module->imagePropertiesOfFile(fd);
}

}  // namespace kel::ImageMetadataReader
