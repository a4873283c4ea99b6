// What a scan is asked to do (the profile), what it reports while it runs
// (progress) and what it found (structure).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Column.h"
#include "model/FileKind.h"
#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

struct ScanProfile {
    std::string name;
    bool includeSubfolders = true;
    bool includeFolders = false;
    bool scanPackages = false;
    bool calculateFolderSizes = false;
    bool quickScan = false;
    bool calculateChecksums = false;
    bool includeHidden = false;
    KindFilter kindFilter = KindFilter::any;
    std::optional<std::vector<ColumnID>> columns;  // absent: every column

    // Whether the profile asks for `column` (an absent list asks for all).
    bool wants(ColumnID column) const;

    bool operator==(const ScanProfile& o) const;
    uint64_t hash() const;

    Json toJson() const;
    static ScanProfile fromJson(const Json& value);
};

struct ScanProgress {
    enum class Phase : uint8_t { searching, reading, folderSizes, finished, cancelled };

    Phase phase = Phase::searching;
    int64_t examined = 0;
    int64_t matched = 0;
    int64_t processed = 0;
    std::optional<std::string> currentPath;
    std::optional<double> estimatedSecondsRemaining;
    int64_t unreadableFolders = 0;
    int64_t mediaTimeouts = 0;
    int64_t metadataTimeouts = 0;

    bool operator==(const ScanProgress& o) const;
    uint64_t hash() const;
};

std::string_view rawValue(ScanProgress::Phase phase);
std::optional<ScanProgress::Phase> scanPhaseFromRawValue(std::string_view text);

struct ScannedFolder {
    FilePath path;  // full path, never relative to its root
    int64_t rootIndex = 0;
    bool isPackage = false;

    // Paths compare as Unicode text (canonical equivalence).
    bool operator==(const ScannedFolder& o) const;
    uint64_t hash() const;
};

struct ScanStructure {
    struct Root {
        FilePath url;
        bool isDirectory = true;
        bool operator==(const Root&) const = default;
        uint64_t hash() const;
    };

    std::vector<Root> roots;
    std::vector<ScannedFolder> folders;
    std::vector<std::string> unreadableFolders;

    bool operator==(const ScanStructure&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
