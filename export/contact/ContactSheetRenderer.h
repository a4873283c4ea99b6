// Contact sheets: PDF documents of the pictures of image and video files,
// laid out in a grid of square cells on A4 pages, each cell with the file's
// name and a detail line (CaptionFormatter), the first page headed by a
// title.
//
// Geometry, in PDF points: the column count is `options.columns` clamped to
// 3 … 6; the cell side w = (pageW − 2 margin − (c − 1) gap) / c; a cell
// takes w + captionH + gap vertically; the first page loses `titleBlock`
// to the title. With the A4 values a page holds 9, 16, 25 or 36 cells,
// the first one included.
//
// `render` streams records from a source, keeps images and videos, cuts
// them into pages, loads each page's pictures (concurrently, through the
// thumbnail provider, as JPEG at twice the cell side) and draws the page.
// Only one page of records and pictures is held at a time. A document with
// no picture at all still gets one page with the title. With `maxPages` the
// source is let go as soon as the last allowed page is drawn.
//
// Cancellation is looked at after each batch, after each page's pictures
// and at the end; a cancelled or failed render closes the document before
// it throws, so the sink always receives a closed PDF (the job that writes
// a file discards it then; see writeContactSheetFile).
//
// A plain value; `render` runs on the calling thread (a pool thread: it
// blocks on the store and on the pictures).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportRecordSource.h"
#include "export/contact/ContactSheetCanvas.h"
#include "metadata/MediaModule.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/SizeUnit.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

struct ContactSheetOptions {
    // Empty draws "Contact Sheet".
    std::string title;
    int64_t columns = 4;
    SizeUnit sizeUnit = SizeUnit::automatic;
};

// Makes the surface of one document; nothing when it cannot be made.
using ContactSheetCanvasMaker = std::function<std::unique_ptr<ContactSheetCanvas>(
    double pageWidth, double pageHeight, const ContactSheetTextStyles& styles, PdfByteSink sink)>;

class ContactSheetRenderer {
  public:
    using Options = ContactSheetOptions;

    static constexpr double kA4Width = 595.28;
    static constexpr double kA4Height = 841.89;
    static constexpr std::string_view kUntitled = "Contact Sheet";
    static constexpr std::string_view kEllipsis = "\u2026";
    // Title, name line, detail line.
    static constexpr ContactSheetTextStyles kTextStyles{
        {{true, 15, 0.12}, {true, 7.5, 0.12}, {false, 7, 0.42}}};
    static constexpr double kCellGrey = 0.95;
    static constexpr double kJpegQuality = 0.85;

    Options options;
    // Nothing draws every cell without its picture.
    std::shared_ptr<ThumbnailProvider> provider;
    double pageW = kA4Width;
    double pageH = kA4Height;
    double margin = 36;
    double gap = 12;
    double captionH = 26;
    double titleBlock = 40;
    // Empty: the media module's PDF surface.
    ContactSheetCanvasMaker canvasMaker;
    // The captions' locale and time zone (empty: ICU's default, the current one).
    std::string locale;
    std::string timeZone;

    // The renderer of the export job and the preview: A4 and the shared provider.
    static ContactSheetRenderer standard(Options options);

    int64_t columnCount() const;
    double cellSide() const;
    // At least 1.
    int64_t rowsPerPage(bool firstPage) const;
    int64_t cellsPerPage(bool firstPage) const { return rowsPerPage(firstPage) * columnCount(); }
    // Twice the cell side in pixels, rounded half away from zero.
    int64_t thumbnailSide() const;

    // The encoded pictures of one page by position; records without one
    // are absent.
    std::map<int64_t, std::string> pageThumbnails(std::span<const FileRecord> records) const;
    // One complete page: white, the title on the first page, then a cell
    // per record (at most cellsPerPage).
    void drawPage(ContactSheetCanvas& canvas, std::span<const FileRecord> records,
                  const std::map<int64_t, std::string>& thumbnails, bool firstPage) const;

    // One document into `sink`. Throws ExportError::pdfRenderingFailed when
    // no surface can be made or a write fails, CancellationError, or the
    // source's failure.
    void render(const ExportRecordSource& source, PdfByteSink sink,
                std::optional<int64_t> maxPages = std::nullopt,
                const CancellationToken& token = {}) const;
    // The document in memory; nothing is returned on a failure.
    std::string renderData(std::vector<FileRecord> records, int64_t batchSize,
                           std::optional<int64_t> maxPages = std::nullopt,
                           const CancellationToken& token = {}) const;

    // `text`, or its start and end around "…", as long as fits `room`;
    // `text` itself when not even "…" fits. Cuts between characters only.
    static std::string middleTruncated(ContactSheetCanvas& canvas, const std::string& text,
                                       ContactSheetText style, double room);

  private:
    std::unique_ptr<ContactSheetCanvas> makeCanvas(PdfByteSink sink) const;
};

// The contact sheet written to `target` through a hidden temporary file
// beside it, renamed over the target only once the document is complete;
// on a failure or cancellation the temporary file is removed and the
// target left as it was.
void writeContactSheetFile(const ContactSheetRenderer& renderer, const ExportRecordSource& source,
                           const FilePath& target, const CancellationToken& token = {});

}  // namespace kel
