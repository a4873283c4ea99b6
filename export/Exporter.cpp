/*
 * Runs exports by joining a record source, the shared renderer and a format's writer. Exports from
 * a source wrap it in a CompleteRecordSource, then isTextFormat decides between TextExport and a
 * BinaryExportWriter. The calls that take a span wrap it in a viewing RecordArraySource and go the
 * same way. File exports write first and commit last, and they turn system errors into
 * ExportFileError with the target's path.
 */
#include "export/Exporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "export/CompleteRecordSource.h"
#include "export/RecordArraySource.h"
#include "export/text/TextExport.h"
#include "export/text/TextOutput.h"
#include "model/OutputFile.h"
#include "model/WriteAll.h"

namespace kel {
namespace {

// The exporting methods get their binary writer here, so a format without one fails with the same
// ExportFormatUnavailable whether the export goes to memory, a file or a descriptor.
BinaryExportWriter binaryWriter(ExportFormat format) {
    std::optional<BinaryExportWriter> writer = Exporter::writerFor(format);
    if (!writer) throw ExportFormatUnavailable(rawValue(format));
    return *writer;
}

}  // namespace

Exporter::Exporter(ExportOptions options)
    : renderer_(std::make_shared<const ColumnRenderer>(std::move(options))) {}

std::string Exporter::exportData(const ExportRecordSource& records, ExportFormat format,
                                 const CancellationToken& token) const {
    const ColumnRenderer& renderer = *renderer_;
    const CompleteRecordSource source(records);
    if (isTextFormat(format)) {
        TextOutput output;
        TextExport::run(format, renderer, source, output, token);
        return output.takeData();
    }
    return binaryWriter(format).toData(source, renderer, token);
}

std::string Exporter::exportRecords(std::span<const FileRecord> records, ExportFormat format,
                                    const CancellationToken& token) const {
    // The temporary source lives until the whole call has returned, so the view stays valid
    // throughout the export and the records aren't copied.
    return exportData(RecordArraySource::viewing(records, kRecordBatchSize), format, token);
}

FilePath Exporter::temporaryPath(const FilePath& target) {
    return OutputFile::temporaryPathBeside(target);
}

void Exporter::exportFile(const ExportRecordSource& records, ExportFormat format,
                          const FilePath& target, const CancellationToken& token) const {
    const ColumnRenderer& renderer = *renderer_;
    const CompleteRecordSource source(records);
    std::optional<BinaryExportWriter> writer;
    // Looked up before the output is opened, so a format without a writer throws before the file
    // system is touched.
    if (!isTextFormat(format)) writer = binaryWriter(format);

    // An optional, so that opening can have its own try block while the file outlives it for the
    // writing and the commit.
    std::optional<OutputFile> output;
    try {
        output.emplace(OutputFile::open(target, token));
    } catch (const std::system_error& e) {
        const int error = e.code().value();
        // Only a target that is a directory counts as a failed write; other system errors from
        // opening are reported as noPermission, with the error number kept.
        if (error == EISDIR) throw ExportFileError::writeFailed(target, error);
        throw ExportFileError::noPermission(target, error);
    }
    if (output->isStream()) {
        try {
            // Passes the caller's `records`, not the local `source`, because exportToDescriptor
            // does its own wrapping.
            exportToDescriptor(records, format, output->fd(), token);
        } catch (const TextWriteError& e) {
            // A write can also fail because the export was cancelled, so the token is asked first
            // and cancellation isn't reported as a write failure.
            token.throwIfCancelled();
            throw ExportFileError::writeFailed(target, e.code().value());
        }
    } else if (writer) {
        // The writer rewrites the temporary file in place by its name, so
        // the descriptor (and its lock) stays on the file it writes.
        writer->toFile(source, renderer, output->writtenPath(), token);
    } else {
        TextOutput text(output->fd(), token);
        try {
            TextExport::run(format, renderer, source, text, token);
        } catch (const TextWriteError& e) {
            throw ExportFileError::writeFailed(target, e.code().value());
        }
    }
    try {
        // Reached only when the writer returned without throwing; until then a regular target
        // keeps its previous state. `sync_` is empty unless setSyncForTesting has set it.
        output->commit(sync_);
    } catch (const std::system_error& e) {
        throw ExportFileError::writeFailed(target, e.code().value());
    }
}

void Exporter::exportToDescriptor(const ExportRecordSource& records, ExportFormat format, int fd,
                                  const CancellationToken& token) const {
    const ColumnRenderer& renderer = *renderer_;
    const CompleteRecordSource source(records);
    if (isTextFormat(format)) {
        // Text goes out while it is being made, so a failure can leave part of the export in `fd`.
        // A TextWriteError leaves this method as it is; exportFile adds the target's path.
        TextOutput text(fd, token);
        TextExport::run(format, renderer, source, text, token);
        return;
    }
    // pdf and xlsx can't be written in one pass: made whole in memory first.
    const std::string bytes = binaryWriter(format).toData(source, renderer, token);
    if (!writeAll(fd, bytes, token)) {
        token.throwIfCancelled();
        // An errno of 0 becomes EIO, so the error never carries the code for success; ENOSPC, for
        // instance, is kept.
        throw TextWriteError(errno ? errno : EIO);
    }
}

void Exporter::exportRecordsToFile(std::span<const FileRecord> records, ExportFormat format,
                                   const FilePath& target, const CancellationToken& token) const {
    exportFile(RecordArraySource::viewing(records, kRecordBatchSize), format, target, token);
}

std::vector<std::string> Exporter::columnHeaders(ExportFormat format) const {
    const ColumnRenderer& renderer = *renderer_;
    std::vector<std::string> headers;
    for (const ExportColumn& column :
         format == ExportFormat::xlsx ? renderer.spreadsheetColumns() : renderer.exportColumns())
        headers.push_back(column.header);
    return headers;
}

std::string Exporter::cellText(const FileRecord& record, ColumnID column) const {
    return renderer_->text(record, column);
}

// Works directly on the span, without a source or a token, so this call can't be cancelled.
std::string Exporter::tabSeparatedText(std::span<const FileRecord> records) const {
    return TextExport::delimitedText(records, true, *renderer_);
}

}  // namespace kel
