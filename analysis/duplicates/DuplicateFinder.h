// Finds the listed files whose contents are identical, in three narrowing
// steps: equal recorded sizes, equal partial digests (head, tail and size),
// equal SHA-256 of the whole contents read now. Two records are duplicates
// when both are plain files with a recorded size above 0, they are
// different files (records that resolve to one file count once), and their
// sizes and whole-content digests are equal, the bytes read matching the
// recorded size. Hard links to one file stay members, marked with the file
// they reach, and count once; a group whose members are all one file is no
// group.
//
// Each file is read under one of its names, however many hard links the
// list holds, and a size that only names of one file share is not read at
// all. A record's SHA-256 cell stands for the whole-content digest when the
// file still has the record's size and modification time (its date cell),
// to the microsecond: such a file is not read.
//
// A file that cannot be read, or whose length no longer matches the list,
// never fails the run: it is listed in the report's unreadable paths.
//
// Threading: findDuplicates() runs on the calling thread, which it blocks;
// only the file reads leave it, for a pool of `maxConcurrentReads` threads
// made for the run. Progress is reported on the calling thread, one call
// at a time. Cancelling the token ends the run with CancellationError and
// no report; reads in progress stop at their next block.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/duplicates/DuplicateReport.h"
#include "model/Cancellation.h"
#include "model/FileRecord.h"

namespace kel {

struct DuplicateProgress {
    enum class Phase {
        partialHash,  // first pass: partial digests, small files hashed whole
        fullHash,     // second pass: whole digests of the files still in question
        finished,     // the report is ready (done and total: the group count)
    };
    Phase phase = Phase::partialHash;
    int64_t done = 0;
    int64_t total = 0;
    int64_t bytesRead = 0;  // by the whole run so far

    bool operator==(const DuplicateProgress&) const = default;

    // "partialHash", "fullHash", "finished".
    static std::string_view rawValue(Phase phase);
    static std::optional<Phase> phaseFromRawValue(std::string_view text);
};

class DuplicateFinder {
  public:
    struct Options {
        // Values below 1 become 1.
        int maxConcurrentReads;
        // Length of head and tail in a partial digest; values below 4096
        // become 4096, values above 2^62 become 2^62.
        int64_t partialChunk;

        explicit Options(int maxConcurrentReads = defaultConcurrency(),
                         int64_t partialChunk = kApplicationChunk);
        bool operator==(const Options&) const = default;

        // The CPUs this process may run on, clamped to 2…8.
        static int defaultConcurrency();
        // The same for a given CPU count.
        static int concurrencyFor(int processors);

        static constexpr int64_t kApplicationChunk = 65536;
    };

    using ProgressCallback = std::function<void(const DuplicateProgress&)>;

    explicit DuplicateFinder(Options options = Options()) : options_(options) {}
    const Options& options() const { return options_; }

    // The search over `records` (any order; they need id, url, isDirectory,
    // isPackage and the size cell; the date and sha256 cells are used when
    // present).
    DuplicateReport findDuplicates(const std::vector<FileRecord>& records,
                                   const ProgressCallback& progress = {},
                                   const CancellationToken& cancel = {}) const;

    // The same with the statistics' filesConsidered given (the store-backed
    // search passes the eligible rows of its view, since the records it
    // hands over are already narrowed to shared sizes).
    DuplicateReport findDuplicates(const std::vector<FileRecord>& records,
                                   std::optional<int64_t> filesConsidered,
                                   const ProgressCallback& progress,
                                   const CancellationToken& cancel) const;

  private:
    Options options_;
};

}  // namespace kel
