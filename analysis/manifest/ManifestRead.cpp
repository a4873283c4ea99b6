// Manifest::read: which form a file or folder is in, and its reading.
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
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

// A checksum file is read a piece at a time, so that a long one is never
// held whole beside its entries.
constexpr size_t kPieceSize = size_t(1) << 20;

// Reads `file` from the start in pieces that end just after an LF (but the
// last), handing each to `each`, which answers whether to go on. False when
// a read fails or the file has grown past the size it announced.
template <class EachPiece>
bool forEachPiece(const RegularFile& file, const EachPiece& each) {
    std::string buffer;
    int64_t offset = 0;  // of the next byte to read
    while (true) {
        const size_t kept = buffer.size();
        buffer.resize(kept + kPieceSize);
        ssize_t n;
        do {
            n = ::pread(file.fd(), buffer.data() + kept, kPieceSize, off_t(offset));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return false;
        buffer.resize(kept + size_t(n));
        offset += n;
        if (offset > file.size()) return false;
        if (n == 0) {
            if (!buffer.empty()) each(std::string_view(buffer));
            return true;
        }
        const size_t lastBreak = buffer.rfind('\n');
        if (lastBreak == std::string::npos) continue;
        if (!each(std::string_view(buffer).substr(0, lastBreak + 1))) return true;
        buffer.erase(0, lastBreak + 1);
    }
}

// The checksum lines of the file at `path`, read in pieces, for a file
// that reading it whole would read as checksum lines: not one that is JSON
// or a table by its extension or its first line, nor one that starts with
// a byte-order mark or with a long blank stretch. Nothing for those, and
// when the file can't be read so (reading it whole says why). Throws
// ReadError::noChecksums when no line gives an entry.
std::optional<Manifest> checksumLinesInPieces(const FilePath& path, const std::string& extension,
                                              const std::string& name) {
    if (extension == "json" || extension == "csv" || extension == "tsv") return std::nullopt;
    auto opened = RegularFile::open(path);
    auto* file = std::get_if<RegularFile>(&opened);
    if (!file || file->size() <= 0 || file->size() > kLargestManifest) return std::nullopt;
    // First what decides the reading: the first line that holds something,
    // and whether the whole is UTF-8 (an LF is never inside a character,
    // so each piece is checked on its own).
    bool first = true;
    bool refused = false;
    bool utf8 = true;
    size_t lines = 1;
    std::string opening;  // up to the LF after the first byte that is not blank
    const bool read = forEachPiece(*file, [&](std::string_view piece) {
        if (first) {
            first = false;
            const size_t at = piece.find_first_not_of(" \t\n\r\v\f");
            refused = piece.starts_with("\xEF\xBB\xBF") || at == std::string_view::npos ||
                      piece[at] == '[' || piece[at] == '{';
            if (refused) return false;
            const size_t end = piece.find('\n', at);
            opening = piece.substr(0, end == std::string_view::npos ? piece.size() : end + 1);
        }
        utf8 = utf8 && isValidUtf8(piece);
        lines += size_t(std::count(piece.begin(), piece.end(), '\n'));
        return true;
    });
    if (!read || refused || looksLikeChecksumTable(opening, !utf8)) return std::nullopt;
    ChecksumLineParser parser(false, lines, size_t(file->size()));
    if (!forEachPiece(*file, [&](std::string_view piece) {
            parser.feed(piece);
            return true;
        }))
        return std::nullopt;
    return manifestFromParsedLines(parser.finish(), name);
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

    const std::string extension = asciiLowercased(path.extension());
    if (std::optional<Manifest> inPieces = checksumLinesInPieces(path, extension, name)) {
        inPieces->root = folder;
        inPieces->ownFiles.insert(name);
        return std::move(*inPieces);
    }
    std::optional<std::string> bytes = readAll(path);
    if (!bytes) throw ReadError::unreadable(name);
    SourceText source = decodeSource(std::move(*bytes));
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
