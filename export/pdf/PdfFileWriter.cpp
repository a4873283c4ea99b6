/*
 * Streams the PDF table into an existing file through a buffer, then syncs it. The sink passed to
 * exportPdfTable and the last flush share one failure flag.
 */
#include "export/pdf/PdfFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "export/ExportError.h"
#include "export/pdf/PdfTableExport.h"
#include "model/WriteAll.h"

namespace kel {
namespace {

class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        // Closes the descriptor on every way out, including exceptions from the export.
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

void exportPdfTableToFile(const ColumnRenderer& renderer, const ExportRecordSource& source,
                          const FilePath& path, const CancellationToken& token) {
    // There is no O_CREAT, so the file must already exist; its old content is cut, and a symbolic
    // link as the last component makes the open fail.
    OpenFile file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd() < 0) throw ExportError::pdfRenderingFailed();
    // cairo hands over small pieces; gather them into larger writes.
    std::string buffer;
    bool failed = false;
    // After one failed write, later bytes are dropped, so nothing lands behind a gap.
    auto flush = [&] {
        if (!failed && !writeAll(file.fd(), buffer)) failed = true;
        buffer.clear();
        return !failed;
    };
    exportPdfTable(
        renderer, source,
        [&](std::string_view bytes) {
            buffer.append(bytes);
            return buffer.size() < (size_t(1) << 16) || flush();
        },
        token);
    // Writes the remainder below 65536 bytes before syncing; fsync is skipped if that fails.
    if (!flush() || ::fsync(file.fd()) != 0) throw ExportError::pdfRenderingFailed();
}

}  // namespace kel
