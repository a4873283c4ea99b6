// Copy Files: the checked or selected files of the open list copied into a
// folder by the export engine's file-copy exporter, as one job of the
// export controller, ending in a summary of what was copied.
//
// The job holds the rows' ids only and copies them a slice at a time: it
// reads a slice's records from the store 1000 at a time, only the columns
// the copy uses (fileCopyRecordColumns), looking at cancellation before
// each chunk, and copies that slice before reading the next, so a million
// rows never have their records, nor the copy's report of each file, in
// memory at once. The total starts at every row and loses each slice's
// folder rows as it is read; the exporter's progress is moved into the
// job's counter. A cancellation before the first copy ends the job with no
// summary; one after it ends it with a summary whose `cancelled` is set.
//
// Threading: runCopyFilesJob on the main thread; copyFilesInChunks and the
// readers on the job's pool thread; the rest anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/export/ExportController.h"
#include "app/export/ExportRows.h"
#include "app/export/ExportSettings.h"
#include "export/copy/FileCopyOptions.h"
#include "export/copy/FileCopyResult.h"
#include "export/copy/FileCopySources.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/FileRecord.h"

namespace kel {

class FileStore;
class ListViewModel;

struct CopyFilesSummary {
    struct Failure {
        std::string name;  // the source's last path component (bytes)
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    int64_t copied = 0;
    int64_t skipped = 0;  // left alone because the name was taken (skip policy)
    std::vector<Failure> failures;
    bool cancelled = false;
    FilePath destination;

    bool operator==(const CopyFilesSummary&) const = default;
};

// The job's title and the sentence shown when it fails.
inline constexpr const char* kCopyFilesJobTitle = "Copying files…";
inline constexpr const char* kCopyFilesFailed = "The files couldn't be copied.";
// Records are read this many rows at a time.
inline constexpr size_t kCopyFilesChunk = 1000;
// Files are copied this many rows at a time, each slice by one run of the
// exporter (which looks once per run for abandoned temporary copies in
// each folder it copies into).
inline constexpr size_t kCopyFilesSlice = 20000;

// The engine's options for the sheet's choices, in the process's locale
// (ICU's default) and time zone.
FileCopyOptions copyFileOptions(const CopyFilesSettings& settings);

CopyFilesSummary makeCopyFilesSummary(const FileCopyResult& result, const FilePath& destination);

// Reads the records of one chunk of rows, in the chunk's order (rows gone
// meanwhile are left out); throws the store's error.
class CopyRecordReader {
  public:
    virtual ~CopyRecordReader() = default;
    virtual std::vector<FileRecord> read(std::span<const RowID> ids) = 0;
};

// The store's reader: only the columns the copy uses.
class StoreCopyRecordReader : public CopyRecordReader {
  public:
    explicit StoreCopyRecordReader(std::shared_ptr<FileStore> store) : store_(std::move(store)) {}
    std::vector<FileRecord> read(std::span<const RowID> ids) override;

  private:
    std::shared_ptr<FileStore> store_;
};

// The rows to copy in the list's order: the selected rows when `files` is
// `selected`, else the checked rows.
std::vector<RowID> copyFileRowIDs(const ExportRows& rows, CopyFilesSettings::Files files);

// The files of `ids` read in chunks of kCopyFilesChunk, folders dropped,
// order kept, each holding what a run organised by `organization` reads.
// Throws CancellationError when `cancel` is set before a chunk.
FileCopySources loadCopyRecords(std::span<const RowID> ids, CopyRecordReader& reader,
                                const FileCopyOptions::Organization& organization,
                                const CancellationToken& cancel);

// The job's body, slice by slice. `reader` replaces the store's reader
// (tests).
CopyFilesSummary copyFilesInChunks(const ExportRows& rows, const CopyFilesSettings& settings,
                                   const FilePath& destination, ExportCounter& counter,
                                   const CancellationToken& cancel,
                                   CopyRecordReader* reader = nullptr);

// Starts the job with the controller's current settings over the list's
// checked or selected rows. `done` gets the summary, or the failure (the
// controller has already shown it, unless it is a cancellation or a busy
// refusal); it runs on the main thread only while the controller lives.
void runCopyFilesJob(ExportController& controller, ListViewModel& list, const FilePath& destination,
                     std::function<void(ExportController::Result<CopyFilesSummary>)> done);

}  // namespace kel
