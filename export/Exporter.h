// The export engine's front door: given the options, records (a source or a
// list in memory) and a format, it makes the export's ColumnRenderer, picks
// the format's writer and delivers the result as bytes in memory or as a
// file that reaches its target only when it is complete.
//
// File exports go through OutputFile: a hidden temporary file beside the
// target ("." + name + "." + 8 characters of a new UUID + ".partial"),
// synchronised and renamed onto the target in one step, so that on any
// failure or cancellation the target is left as it was (absent or the
// previous file, whose permissions the new one takes). A target that is a
// symbolic link is followed; one that is a device or FIFO is written to
// directly (pdf and xlsx are made in memory first), never replaced.
//
// Every export fails with ExportError::sourceEndedEarly when its records end
// before the number its source counted, so a list deleted while it is
// exported never yields a short file.
//
// Errors: the source's own failures, CancellationError and ExportError pass
// through unchanged; file-system failures are ExportFileError naming the
// target; a format whose writer is not in the build is
// ExportFormatUnavailable.
//
// An Exporter is an immutable value (copies share its renderer); every call
// runs on the calling thread and keeps nothing between calls. Cancellation is observed by the
// writers before every batch.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/ExportError.h"
#include "export/ExportFormat.h"
#include "export/ExportOptions.h"
#include "export/ExportRecordSource.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

// The writer of a format that does not go through the text run (pdf, xlsx).
struct BinaryExportWriter {
    // The whole export in memory.
    std::function<std::string(const ExportRecordSource& source, const ColumnRenderer& renderer,
                              const CancellationToken& token)>
        toData;
    // The whole export into the file at `path`, which exists and is empty; the
    // writer may replace it. Files that belong beside it (preview images) go
    // into the same folder.
    std::function<void(const ExportRecordSource& source, const ColumnRenderer& renderer,
                       const FilePath& path, const CancellationToken& token)>
        toFile;
};

class Exporter {
  public:
    static constexpr int64_t kRecordBatchSize = 1000;
    static constexpr int64_t kMaxDataRowsPerSheet = 1048575;

    // Makes the export's renderer once (the locale's separators are looked up
    // here, not per cell).
    explicit Exporter(ExportOptions options);

    const ExportOptions& options() const { return renderer_->options(); }
    const ColumnRenderer& renderer() const { return *renderer_; }
    ColumnRenderer makeRenderer() const { return *renderer_; }

    // The whole export in memory (bytes).
    std::string exportData(const ExportRecordSource& source, ExportFormat format,
                           const CancellationToken& token = {}) const;
    std::string exportRecords(std::span<const FileRecord> records, ExportFormat format,
                              const CancellationToken& token = {}) const;
    // The export written to `target` through the temporary file.
    void exportFile(const ExportRecordSource& source, ExportFormat format, const FilePath& target,
                    const CancellationToken& token = {}) const;
    // The export written straight to the open descriptor `fd` (standard
    // output, a device, a FIFO) as it is made; bytes written before a failure
    // stay written. A failed write is TextWriteError.
    void exportToDescriptor(const ExportRecordSource& source, ExportFormat format, int fd,
                            const CancellationToken& token = {}) const;
    void exportRecordsToFile(std::span<const FileRecord> records, ExportFormat format,
                             const FilePath& target, const CancellationToken& token = {}) const;

    // The export columns' headers (the spreadsheet columns' for xlsx).
    std::vector<std::string> columnHeaders(ExportFormat format) const;
    std::string cellText(const FileRecord& record, ColumnID column) const;
    // The records as TSV, header line first.
    std::string tabSeparatedText(std::span<const FileRecord> records) const;

    // The writer of pdf and xlsx; nothing while that writer is not part of
    // the build. The one place where binary writers plug in.
    static std::optional<BinaryExportWriter> writerFor(ExportFormat format);

    // The hidden temporary file beside `target` for one export.
    static FilePath temporaryPath(const FilePath& target);

    // Replaces fsync(2) on the temporary file (tests simulate a failing disk).
    void setSyncForTesting(std::function<int(int fd)> sync) { sync_ = std::move(sync); }

  private:
    std::shared_ptr<const ColumnRenderer> renderer_;
    std::function<int(int fd)> sync_;
};

}  // namespace kel
