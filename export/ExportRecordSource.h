// Where an export reads its records from. A source announces how many
// records will come, can count them per file kind, and hands them out as a
// pull stream of batches, so that a writer holds one batch at a time and the
// engine never keeps a whole list on its own account.
//
// Contract of every source:
//   - the stream delivers the records in export order; the concatenation of
//     its batches is the export's list;
//   - count() equals the number of records the stream delivers;
//   - every call of batches() starts a new, independent pass from the first
//     record (a writer may count kinds, then stream the records);
//   - a stream is pulled by one thread at a time.
//
// Calls block; those that take a CancellationToken end with
// CancellationError once it is cancelled. Failures of the source (a store
// error, a failed read) are thrown unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "model/Cancellation.h"
#include "model/FileKind.h"
#include "model/FileRecord.h"

namespace kel {

// One batch of records. It stays valid until the next pull of its stream or
// the stream's destruction, whichever comes first.
using ExportBatch = std::span<const FileRecord>;

// Kinds without records are absent.
using ExportKindCounts = std::map<FileKind, int64_t>;

class ExportBatchStream {
  public:
    virtual ~ExportBatchStream() = default;
    // The next batch, or nothing at the end of the records. Throws the
    // source's failure (after which the stream is over) or CancellationError.
    virtual std::optional<ExportBatch> next(const CancellationToken& token) = 0;
};

class ExportRecordSource {
  public:
    virtual ~ExportRecordSource() = default;

    virtual int64_t count(const CancellationToken& token) const = 0;
    // By default: a new stream read to its end, counting each record's kind;
    // a failing pull fails the whole count.
    virtual ExportKindCounts kindCounts(const CancellationToken& token) const;
    // A new pass; never fails itself (failures come with the pulls).
    virtual std::unique_ptr<ExportBatchStream> batches() const = 0;
};

// Adds each record's kind to `counts`.
void addKinds(ExportKindCounts& counts, ExportBatch records);

}  // namespace kel
