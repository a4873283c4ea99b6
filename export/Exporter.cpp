#include "export/Exporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "export/RecordArraySource.h"
#include "export/text/TextExport.h"
#include "export/text/TextOutput.h"
#include "model/Uuid.h"

namespace kel {
namespace {

BinaryExportWriter binaryWriter(ExportFormat format) {
    std::optional<BinaryExportWriter> writer = Exporter::writerFor(format);
    if (!writer) throw ExportFormatUnavailable(rawValue(format));
    return *writer;
}

// Removes the temporary file unless the export reached its target.
class TemporaryFile {
  public:
    TemporaryFile(FilePath path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile() {
        closeQuietly();
        if (!kept_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const FilePath& path() const { return path_; }
    void closeQuietly() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void keep() { kept_ = true; }

  private:
    FilePath path_;
    int fd_;
    bool kept_ = false;
};

}  // namespace

Exporter::Exporter(ExportOptions options)
    : renderer_(std::make_shared<const ColumnRenderer>(std::move(options))) {}

std::string Exporter::exportData(const ExportRecordSource& source, ExportFormat format,
                                 const CancellationToken& token) const {
    const ColumnRenderer& renderer = *renderer_;
    if (isTextFormat(format)) {
        TextOutput output;
        TextExport::run(format, renderer, source, output, token);
        return output.takeData();
    }
    return binaryWriter(format).toData(source, renderer, token);
}

std::string Exporter::exportRecords(std::span<const FileRecord> records, ExportFormat format,
                                    const CancellationToken& token) const {
    return exportData(RecordArraySource::viewing(records, kRecordBatchSize), format, token);
}

FilePath Exporter::temporaryPath(const FilePath& target) {
    const std::string name(target.lastComponent());
    return target.parent().appending("." + name + "." + Uuid::random().text().substr(0, 8) +
                                     ".partial");
}

void Exporter::exportFile(const ExportRecordSource& source, ExportFormat format,
                          const FilePath& target, const CancellationToken& token) const {
    const ColumnRenderer& renderer = *renderer_;
    std::optional<BinaryExportWriter> writer;
    if (!isTextFormat(format)) writer = binaryWriter(format);
    if (target.lastComponent().empty() || target.bytes().back() == '/')
        throw ExportFileError::writeFailed(target, EISDIR);

    const FilePath temporary = temporaryPath(target);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw ExportFileError::noPermission(target, errno);
    TemporaryFile file(temporary, fd);

    if (writer) {
        file.closeQuietly();
        writer->toFile(source, renderer, temporary, token);
    } else {
        TextOutput output(file.fd());
        try {
            TextExport::run(format, renderer, source, output, token);
        } catch (const TextWriteError& e) {
            throw ExportFileError::writeFailed(target, e.code().value());
        }
        const int synced = sync_ ? sync_(file.fd()) : ::fsync(file.fd());
        if (synced != 0) throw ExportFileError::writeFailed(target, errno ? errno : EIO);
        // The data is on disk; a failure to close changes nothing.
        file.closeQuietly();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw ExportFileError::writeFailed(target, errno ? errno : EIO);
    file.keep();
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

std::string Exporter::tabSeparatedText(std::span<const FileRecord> records) const {
    return TextExport::delimitedText(records, true, *renderer_);
}

}  // namespace kel
