// The outcome of checking a folder against a manifest: one item per listed
// or new file with its status, the amount read, the times, whether the run
// was stopped, and the number of items per status. A plain value; its
// queries never fail.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/VerifyItems.h"
#include "model/TimePoint.h"

namespace kel {

class VerifyResult {
  public:
    using Status = VerifyStatus;
    static constexpr std::array<Status, 5> allStatuses{Status::ok, Status::changed, Status::missing,
                                                       Status::newFile, Status::unreadable};
    using Item = VerifyItem;

    VerifyResult() = default;
    // Counts the items' statuses.
    VerifyResult(Manifest manifest, FilePath root, VerifyItems items, int64_t filesRead,
                 int64_t bytesRead, TimePoint started, TimePoint finished, bool wasStopped);

    // The manifest the folder was compared with; from a run, without its
    // entries, which the items stand for.
    Manifest manifest;
    FilePath root;
    VerifyItems items;  // sorted by path
    int64_t filesRead = 0;
    int64_t bytesRead = 0;
    TimePoint started;
    TimePoint finished;
    bool wasStopped = false;
    std::map<Status, int64_t> counts;  // a status without items has no entry

    int64_t count(Status status) const;
    // Not stopped, no line of the manifest skipped, and every item ok (no
    // items at all passes).
    bool allOK() const;
    // The folder's checksums as they are now: ok, changed and new items with
    // their digests; format coreutils, named after the root, keeping the
    // verified manifest's content folder and own files.
    Manifest currentManifest() const;
    // The report of the items whose status is in `statuses`: a header line,
    // then one line per item; fields quoted only when they hold a comma, a
    // double quote or a line break; LF after every line.
    std::string csv(const std::set<Status>& statuses) const;
    // The same report handed to `write` in pieces of about 64 KiB, in
    // order, so that the report of a long run is never held whole. What
    // `write` throws ends the report there.
    void writeCsv(const std::set<Status>& statuses,
                  const std::function<void(std::string_view piece)>& write) const;
};

std::string_view rawValue(VerifyResult::Status status);  // "ok", "changed", "missing", "new", ...
std::optional<VerifyResult::Status> verifyStatusFromRawValue(std::string_view text);

// The one-sentence summary: "All 42 files are intact.", "The file is
// intact.", or the problem counts ("2 changed, 1 new, 40 intact."), then
// " 3 lines of the manifest were skipped." (rows, for a CSV or JSON table)
// when the manifest had lines it gave no entry for, and " The check was stopped before the end."
// after a stopped run. Counts are written by `count` (plain digits when
// empty).
std::string verifyResultSentence(const VerifyResult& result,
                                 const std::function<std::string(int64_t)>& count = {});

// The result as JSON: counts, allOK, wasStopped, filesRead, bytesRead,
// skippedLines, skipped (line, text: the first lines the manifest gave no
// entry for) and the items; paths are lossy UTF-8.
Json toJson(const VerifyResult& result);

}  // namespace kel
