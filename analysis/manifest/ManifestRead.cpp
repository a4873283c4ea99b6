// Manifest::read: which form a file or folder is in, and its reading.
#include <sys/stat.h>

#include <cerrno>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/manifest/ChecksumTable.h"
#include "analysis/manifest/Manifest.h"
#include "analysis/manifest/ManifestSource.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"

namespace kel {
namespace {

using namespace manifest_reading;

// Larger files are not manifests anyone can mean; reading them whole would
// only exhaust memory.
constexpr int64_t kLargestManifest = int64_t(16) << 30;

// The whole contents of a regular file, or nothing when it can't be read.
std::optional<std::string> readAll(const FilePath& path) {
    auto opened = RegularFile::open(path);
    auto* file = std::get_if<RegularFile>(&opened);
    if (!file) return std::nullopt;
    if (file->size() == 0) return std::string();
    return file->readWhole(kLargestManifest);
}

std::string nameOf(const FilePath& path) {
    std::string_view last = path.lastComponent();
    return std::string(last.empty() ? std::string_view(path.bytes()) : last);
}

bool isFolder(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Manifest readBag(const FilePath& folder) {
    const std::string name = nameOf(folder);
    for (ChecksumAlgorithm algorithm : kChecksumAlgorithmsStrongestFirst) {
        const std::string fileName = "manifest-" + std::string(rawValue(algorithm)) + ".txt";
        const FilePath file = folder.appending(fileName);
        if (!exists(file)) continue;
        std::optional<std::string> bytes = readAll(file);
        if (!bytes) throw Manifest::ReadError::unreadable(fileName);
        Manifest parsed = manifestFromLines(*bytes, true, name);
        bytes.reset();
        // Every entry has the algorithm its file names, whatever its length.
        for (size_t i = 0; i < parsed.entries.size(); ++i)
            parsed.entries.setAlgorithm(i, algorithm);
        Manifest bag(std::move(parsed.entries), Manifest::Format::bagit, name, folder);
        bag.contentFolder = "data";
        bag.skippedLines = parsed.skippedLines;
        bag.skipped = std::move(parsed.skipped);
        return bag;
    }
    throw Manifest::ReadError::noChecksums(name);
}

}  // namespace

bool Manifest::isBag(const FilePath& folder) {
    return isFolder(folder) && exists(folder.appending("bagit.txt"));
}

Manifest Manifest::read(const FilePath& path) {
    const std::string name = nameOf(path);
    if (!exists(path)) throw ReadError::unreadable(name);
    if (isFolder(path)) return readBag(path);
    const FilePath folder = path.parent();
    if (asciiLowercased(name).starts_with("manifest-") && exists(folder.appending("bagit.txt")))
        return readBag(folder);

    std::optional<std::string> bytes = readAll(path);
    if (!bytes) throw ReadError::unreadable(name);
    SourceText source = decodeSource(std::move(*bytes));
    const std::string extension = asciiLowercased(path.extension());
    const size_t first = source.bytes.find_first_not_of(" \t\n\r\v\f");
    const char firstCharacter = first == std::string::npos ? '\0' : source.bytes[first];

    if (extension == "json" || firstCharacter == '[' || firstCharacter == '{')
        return manifestFromJson(source.bytes, source.latin1, name);
    if (extension == "csv" || extension == "tsv" ||
        looksLikeChecksumTable(source.bytes, source.latin1)) {
        try {
            return manifestFromCsv(source.bytes, source.latin1, name);
        } catch (const ReadError&) {
            // Not a usable table after all: try it as checksum lines.
        }
    }
    Manifest manifest = manifestFromLines(source.bytes, false, name);
    manifest.root = folder;
    manifest.ownFiles.insert(name);
    return manifest;
}

}  // namespace kel
