/*
 * Turns a stream of file records into a paged PDF grid of pictures with captions, in memory or in
 * a file. render queues the kept records of each batch and cuts pages off the front of the queue;
 * a page's thumbnails are fetched first, then drawn with the texts onto one canvas, which passes
 * its bytes to the sink. Paging and drawing derive from the same public measures, so these must
 * not change during a render.
 */
#include "export/contact/ContactSheetRenderer.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "export/ExportError.h"
#include "export/RecordArraySource.h"
#include "export/contact/CaptionFormatter.h"
#include "export/pdf/PdfTableWriter.h"
#include "model/OutputFile.h"
#include "model/WriteAll.h"

namespace kel {
namespace {

bool contactSheetKeeps(const FileRecord& record) {
    return record.kind == FileKind::image || record.kind == FileKind::video;
}

// Byte offsets of the character starts of well-formed UTF-8 `text`, and
// its size last.
std::vector<size_t> contactCharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    // Continuation bytes have the form 10xxxxxx, so any other byte starts a character: the bytes
    // 61 C3 A9 give 0 and 1, then the size 3.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

ContactSheetRenderer ContactSheetRenderer::standard(Options options) {
    ContactSheetRenderer renderer;
    renderer.options = std::move(options);
    renderer.provider = ThumbnailProvider::shared();
    return renderer;
}

int64_t ContactSheetRenderer::columnCount() const {
    return std::clamp<int64_t>(options.columns, 3, 6);
}

double ContactSheetRenderer::cellSide() const {
    const double c = double(columnCount());
    return (pageW - 2 * margin - (c - 1) * gap) / c;
}

int64_t ContactSheetRenderer::rowsPerPage(bool firstPage) const {
    // The last row needs no gap below it, so one gap is added before dividing. With four columns
    // the first page has 841.89 - 72 - 40 + 12 = 741.89 points for rows of 159.82, that is 4.64
    // and so 4 rows.
    const double available = pageH - 2 * margin - (firstPage ? titleBlock : 0) + gap;
    const double rows = std::trunc(available / (cellSide() + captionH + gap));
    // The finite check must come before the conversion to an integer. A result of 0 would make a
    // page of no cells, and the paging loop in render would never end.
    if (!std::isfinite(rows) || rows < 1) return 1;
    return int64_t(rows);
}

int64_t ContactSheetRenderer::thumbnailSide() const {
    return int64_t(std::llround(2 * cellSide()));
}

std::map<int64_t, std::string> ContactSheetRenderer::pageThumbnails(
    std::span<const FileRecord> records) const {
    std::map<int64_t, std::string> images;
    if (!provider) return images;
    const double side = double(thumbnailSide());
    // One task per cell; the provider bounds how many pictures are made at once.
    std::vector<std::future<ThumbnailBytes>> pending;
    pending.reserve(records.size());
    // Each task has its own share of the provider and copy of the url. Futures from std::async
    // wait in their destructor, so if a get below throws, the other tasks still end first.
    for (const FileRecord& record : records)
        pending.push_back(
            std::async(std::launch::async, [provider = provider, url = record.url, side] {
                return provider->thumbnail(url, side, side, 1, ThumbnailFormat::jpeg(kJpegQuality));
            }));
    for (size_t i = 0; i < pending.size(); ++i) {
        // Results are taken in record order, whichever task ends first, so i is the cell's
        // position. Without an entry drawPage leaves the cell grey.
        ThumbnailBytes bytes = pending[i].get();
        if (bytes && !bytes->empty()) images.emplace(int64_t(i), std::move(*bytes));
    }
    return images;
}

std::string ContactSheetRenderer::middleTruncated(ContactSheetCanvas& canvas,
                                                  const std::string& text, ContactSheetText style,
                                                  double room) {
    if (canvas.textWidth(text, style) <= room) return text;
    const std::vector<size_t> starts = contactCharacterStarts(text);
    const size_t characters = starts.size() - 1;
    // The odd character goes to the start: 5 kept are 3 from the head and 2 from the tail.
    auto shortened = [&](size_t kept) {
        const size_t head = (kept + 1) / 2;
        const size_t tail = kept / 2;
        return text.substr(0, starts[head]) + std::string(kEllipsis) +
               text.substr(starts[characters - tail]);
    };
    // The most characters kept whose line fits; widths grow with it.
    size_t low = 0, high = characters == 0 ? 0 : characters - 1;
    if (canvas.textWidth(shortened(0), style) > room) return text;
    while (low < high) {
        // Rounding up ensures progress: with low 3 and high 4 it tries 4, and one bound moves.
        // Rounding down would try 3 forever once it fits.
        const size_t middle = (low + high + 1) / 2;
        if (canvas.textWidth(shortened(middle), style) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(low);
}

void ContactSheetRenderer::drawPage(ContactSheetCanvas& canvas, std::span<const FileRecord> records,
                                    const std::map<int64_t, std::string>& thumbnails,
                                    bool firstPage) const {
    canvas.beginPage();
    canvas.fill(0, 0, pageW, pageH, 1.0);
    double top = pageH - margin;
    if (firstPage) {
        // Made drawable before it is measured, so the cut is decided on the text that is really
        // drawn.
        const std::string title = PdfTableWriter::drawableText(
            options.title.empty() ? std::string(kUntitled) : options.title);
        canvas.drawText(middleTruncated(canvas, title, ContactSheetText::title, pageW - 2 * margin),
                        ContactSheetText::title, margin, top - 15);
        // Must match what rowsPerPage takes off the first page, or the last row could run into the
        // margin.
        top -= titleBlock;
    }
    const int64_t columns = columnCount();
    const double w = cellSide();
    const CaptionFormatter captions(options.sizeUnit, locale, timeZone);
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t column = int64_t(i) % columns;
        const int64_t row = int64_t(i) / columns;
        const double x = margin + double(column) * (w + gap);
        // y is the bottom of the square, hence the last - w. With four columns the first page's
        // rows start at 841.89 - 36 - 40 - 121.82 = 644.07, then 159.82 lower at 484.25.
        const double y = top - double(row) * (w + captionH + gap) - w;
        canvas.fill(x, y, w, w, kCellGrey);
        if (auto found = thumbnails.find(int64_t(i)); found != thumbnails.end()) {
            if (std::optional<ContactSheetPictureSize> size = canvas.pictureSize(found->second)) {
                // The smaller ratio fits the whole picture in without distortion, enlarging small
                // ones. A 244 by 163 picture is drawn 121.82 by 81.38 and centred 20.22 above the
                // cell's bottom. The bound of 1 avoids dividing by zero.
                const double scale =
                    std::min(w / std::max(1, size->height), w / std::max(1, size->width));
                const double drawnW = size->width * scale;
                const double drawnH = size->height * scale;
                canvas.drawPicture(found->second, x + (w - drawnW) / 2, y + (w - drawnH) / 2,
                                   drawnW, drawnH);
            }
        }
        const std::string name = PdfTableWriter::drawableText(records[i].name());
        if (!name.empty())
            canvas.drawText(middleTruncated(canvas, name, ContactSheetText::name, w),
                            ContactSheetText::name, x, y - 10);
        const std::string detail = PdfTableWriter::drawableText(captions.caption(records[i]));
        if (!detail.empty())
            canvas.drawText(middleTruncated(canvas, detail, ContactSheetText::detail, w),
                            ContactSheetText::detail, x, y - 21);
    }
    canvas.endPage();
}

std::unique_ptr<ContactSheetCanvas> ContactSheetRenderer::makeCanvas(PdfByteSink sink) const {
    if (canvasMaker) return canvasMaker(pageW, pageH, kTextStyles, std::move(sink));
    return mediaModule().contactSheetCanvas(pageW, pageH, kTextStyles, std::move(sink));
}

void ContactSheetRenderer::render(const ExportRecordSource& source, PdfByteSink sink,
                                  std::optional<int64_t> maxPages,
                                  const CancellationToken& token) const {
    std::unique_ptr<ContactSheetCanvas> canvas = makeCanvas(std::move(sink));
    if (!canvas) throw ExportError::pdfRenderingFailed();

    std::vector<FileRecord> pending;
    int64_t pageIndex = 0;
    // Without maxPages this stays false; with 0 it holds from the start and no page is drawn.
    auto limitReached = [&] { return maxPages && pageIndex >= *maxPages; };
    // Draws the first `count` pending records as the next page.
    auto drawNextPage = [&](size_t count) {
        // The span points into `pending`, so the records may be erased only after the page is
        // drawn.
        std::span<const FileRecord> page(pending.data(), count);
        std::map<int64_t, std::string> thumbnails = pageThumbnails(page);
        token.throwIfCancelled();
        drawPage(*canvas, page, thumbnails, pageIndex == 0);
        ++pageIndex;
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(count));
    };
    // ok is asked after finish, because completing the document can still fail.
    auto close = [&] {
        canvas->finish();
        if (!canvas->ok()) throw ExportError::pdfRenderingFailed();
    };

    try {
        {
            std::unique_ptr<ExportBatchStream> stream = source.batches();
            while (std::optional<ExportBatch> batch = stream->next(token)) {
                token.throwIfCancelled();
                for (const FileRecord& record : *batch)
                    if (contactSheetKeeps(record)) pending.push_back(record);
                // Asked anew for each page, as drawNextPage advances pageIndex and the first page
                // may hold fewer cells. At 16 cells, 40 records in one batch give two pages here
                // and leave 8 for the loop below.
                while (!limitReached() && int64_t(pending.size()) >= cellsPerPage(pageIndex == 0))
                    drawNextPage(size_t(cellsPerPage(pageIndex == 0)));
                if (limitReached()) break;
            }
        }
        token.throwIfCancelled();
        if (!limitReached()) {
            while (!pending.empty() && !limitReached())
                drawNextPage(std::min(pending.size(), size_t(cellsPerPage(pageIndex == 0))));
            if (pageIndex == 0) drawNextPage(0);
        }
    } catch (...) {
        // ok isn't asked here, so the caller gets the exception already under way.
        canvas->finish();
        throw;
    }
    close();
}

std::string ContactSheetRenderer::renderData(std::vector<FileRecord> records, int64_t batchSize,
                                             std::optional<int64_t> maxPages,
                                             const CancellationToken& token) const {
    std::string data;
    RecordArraySource source(std::move(records), batchSize);
    render(
        source,
        [&data](std::string_view bytes) {
            data.append(bytes);
            return true;
        },
        maxPages, token);
    return data;
}

void writeContactSheetFile(const ContactSheetRenderer& renderer, const ExportRecordSource& source,
                           const FilePath& target, const CancellationToken& token) {
    OutputFile output = OutputFile::open(target, token);
    // cairo hands over small pieces; gather them into larger writes.
    std::string buffer;
    bool failed = false;
    auto flush = [&] {
        // After one failed write nothing more is written, and each later call empties the buffer
        // and answers false again.
        if (!failed && !writeAll(output.fd(), buffer, token)) failed = true;
        buffer.clear();
        return !failed;
    };
    renderer.render(
        source,
        [&](std::string_view bytes) {
            buffer.append(bytes);
            return buffer.size() < (size_t(1) << 16) || flush();
        },
        std::nullopt, token);
    // The last piece, below 64 KiB, is still in the buffer when render returns. The token is
    // looked at first so that a cancelled write isn't reported as a rendering failure.
    if (!flush()) {
        token.throwIfCancelled();
        throw ExportError::pdfRenderingFailed();
    }
    token.throwIfCancelled();
    output.commit();
}

}  // namespace kel
