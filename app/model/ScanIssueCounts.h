// The problems of one scan that the application keeps per list (unreadable
// folders and the two kinds of time-out), with the short status text that
// tells them, and the tooltip text of one record's issues.
//
// Value types; the texts use the locale's digit grouping (LocaleNumber.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/FileRecord.h"
#include "model/ScanProfile.h"

namespace kel {

struct ScanIssueCounts {
    int64_t unreadableFolders = 0;
    int64_t mediaTimeouts = 0;     // files whose media details took too long
    int64_t metadataTimeouts = 0;  // files whose other details took too long

    static ScanIssueCounts of(const ScanProgress& progress) {
        return {progress.unreadableFolders, progress.mediaTimeouts, progress.metadataTimeouts};
    }
    bool isEmpty() const {
        return unreadableFolders == 0 && mediaTimeouts == 0 && metadataTimeouts == 0;
    }

    // "3 folders couldn't be read, 1 file timed out"; empty when there is
    // nothing to tell. The two time-outs count together.
    std::string summary() const;

    bool operator==(const ScanIssueCounts&) const = default;
};

// The sentences for the flags of one record (media details first), joined
// by one space; nothing for a record without issues.
std::optional<std::string> recordIssuesExplanation(RecordIssues issues);

}  // namespace kel
