// Checksum manifests: lists of files with the checksum each is expected to
// have. A manifest is read from a file or folder the user picks (coreutils
// and BSD checksum lines, BagIt bags, CSV/TSV and JSON tables), or built
// from a stored list that was scanned with checksums.
//
// Paths are bytes. A manifest read from a Latin-1 file keeps each path's
// raw bytes, so the file is looked for under the name it has on disk; only
// display and JSON use the lossy UTF-8 text. An entry with a ".." component
// is never made by any reader (it is counted in `skippedLines`): no manifest
// may lead outside its folder.
//
// Manifests and entries are plain values that may be handed between
// threads; every function here runs on the caller's thread and keeps no
// state between calls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/manifest/ManifestEntries.h"
#include "metadata/ChecksumAlgorithm.h"
#include "model/FilePath.h"
#include "model/Json.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class FileStore;

class Manifest {
  public:
    // One listed file (ManifestEntries.h).
    using Entry = ManifestEntry;

    enum class Format : uint8_t { coreutils, bsd, bagit, csv, json, list };

    // How the verifier may look for files the manifest does not list.
    struct Discovery {
        bool packageContents = true;
        bool subfolders = true;
        bool hiddenFiles = false;
        // When present, no new files are looked for, and this says why.
        std::optional<std::string> noNewFilesBecause;

        bool operator==(const Discovery&) const = default;
        uint64_t hash() const;
    };

    // Why a manifest could not be read. Each case carries the last path
    // component of the file or folder concerned (for a bag whose manifest
    // file can't be read, that file's name). Callers word it themselves.
    class ReadError : public std::runtime_error {
      public:
        enum class Kind : uint8_t {
            noChecksums,  // the file or folder holds no usable checksum
            unreadable,   // the file or folder cannot be read
        };
        static ReadError noChecksums(std::string name);
        static ReadError unreadable(std::string name);

        Kind kind() const { return kind_; }
        const std::string& name() const { return name_; }
        bool operator==(const ReadError& o) const { return kind_ == o.kind_ && name_ == o.name_; }

      private:
        ReadError(Kind kind, std::string name);
        Kind kind_;
        std::string name_;
    };

    // A line or row that held something but gave no entry: its number (the
    // line of a checksum file counting from 1, or the row of a table after
    // its header) and its text (for a table row, its path cell), as bytes.
    struct SkippedLine {
        int64_t number = 0;
        std::string text;

        bool operator==(const SkippedLine&) const = default;
    };
    static constexpr size_t kSkippedLinesKept = 100;

    Manifest() = default;
    Manifest(ManifestEntries entries, Format format, std::string name,
             std::optional<FilePath> root);

    ManifestEntries entries;  // in the order they were read
    Format format = Format::coreutils;
    std::string name;                // display text
    std::optional<FilePath> root;    // the folder relative paths belong to
    std::string contentFolder;       // "data" for a bag, else empty
    std::set<std::string> ownFiles;  // relative paths never reported as new
    int64_t skippedLines = 0;        // lines or rows that held something but gave no entry
    // The first `kSkippedLinesKept` of those, so that a check can show what
    // it did not check.
    std::vector<SkippedLine> skipped;
    Discovery discovery;

    bool operator==(const Manifest&) const = default;

    // Reads the file or folder at `path`: a folder as a bag; a file named
    // "manifest-*" beside "bagit.txt" as its bag; JSON by extension or first
    // character (no fallback); CSV/TSV by extension or a checksum-table
    // first line, falling back to checksum lines; else checksum lines.
    // Throws ReadError.
    static Manifest read(const FilePath& path);
    // Whether `folder` is a bag: a folder holding "bagit.txt". Such a folder
    // names its own manifest.
    static bool isBag(const FilePath& folder);

    // A stored list as a manifest (format list): every file row, and every
    // package row, with a 64-character sha256 or else a 32-character md5
    // text. With rows from one root, paths are relative to it and it is the
    // root; with rows from two or more roots, paths are absolute and there
    // is no root, so each entry is checked at its own file. Discovery
    // follows the list's profile and the three reasons for not looking.
    // Throws what the store throws (a missing list, a failed read).
    static Manifest fromList(FileStore& store, ListID list, const std::string& name);
    // Whether any row of the list has an MD5 or SHA-256 value. Never throws:
    // a store failure answers what was found before it.
    static bool listHasChecksums(FileStore& store, ListID list);

    // Everything but the entries: what a check's result keeps of the
    // manifest it compared with.
    Manifest withoutEntries() const;
    // Entries grouped by algorithm, each group in manifest order.
    std::map<ChecksumAlgorithm, ManifestEntries> entriesByAlgorithm() const;
    // The algorithm of the largest group; on a tie the stronger one.
    static std::optional<ChecksumAlgorithm> mostUsedAlgorithm(
        const std::map<ChecksumAlgorithm, ManifestEntries>& groups);
    std::optional<ChecksumAlgorithm> mainAlgorithm() const;
    std::set<ChecksumAlgorithm> algorithms() const;

    // Counts one skipped line or row, and keeps it while fewer than
    // `kSkippedLinesKept` are kept.
    void noteSkipped(int64_t number, std::string_view text);

    // The entries of `algorithm` as a coreutils checksum file: sorted by the
    // NFC form of their paths (byte order of it, stable, whatever the
    // locale); a path holding "\", LF or CR is escaped and its line starts
    // with "\"; hash, two spaces, path, LF. Empty when no entry uses it.
    std::string coreutilsText(ChecksumAlgorithm algorithm) const;
};

std::string_view rawValue(Manifest::Format format);
std::optional<Manifest::Format> manifestFormatFromRawValue(std::string_view text);

// The manifest as JSON: format, name, root, contentFolder, ownFiles,
// skippedLines, skipped (line, text), discovery and entries (path,
// algorithm, hash); texts are lossy UTF-8.
Json toJson(const Manifest& manifest);

// Whether a path (bytes) has a ".." component.
bool hasParentComponent(std::string_view path);
// Whether a read entry's path can name a file inside its folder: not
// empty, no ".." component, no NUL byte (which no file name holds, and
// which would cut the name short at the system call).
bool isUsableEntryPath(std::string_view path);

}  // namespace kel
