/*
 * Builds what an export would look like from a small part of its rows: a table, cut text, the
 * first PDF page as a picture, or a message. The reads are set up first from the list or its rows;
 * buildExportPreview then asks them for the row ids and hands these to the contact sheet or the
 * sampled path, which load full records only for the rows they use. The whole count travels beside
 * the sample, so the preview can still name it. Errors and cancellation both come back as message
 * content, so a caller can tell a cancel only by its own token.
 */
#include "app/export/ExportPreview.h"

#include <algorithm>
#include <exception>

#include "app/list/ListViewModel.h"
#include "app/values/ValueFormatter.h"
#include "export/Exporter.h"
#include "export/RecordArraySource.h"
#include "metadata/MediaModule.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

constexpr const char* kNoCheckedRows = "No rows are checked.";
constexpr const char* kNoRows = "No rows to export.";
constexpr const char* kNoImages = "No images or videos in these rows.";
constexpr const char* kFirstPage = "First page";

bool previewKeepsForContactSheet(const FileRecord& record) {
    return record.kind == FileKind::image || record.kind == FileKind::video;
}

// Wider than the contact sheet's choice: audio, applications and PDFs get an icon too, while other
// kinds leave the cell empty.
bool previewShowsIcon(FileKind kind) {
    return kind == FileKind::image || kind == FileKind::video || kind == FileKind::audio ||
           kind == FileKind::application || kind == FileKind::pdf;
}

ExportFormat previewFormat(ExportKind kind) {
    return exportFormatOf(kind).value_or(ExportFormat::pdf);
}

// The headers the export writes, when they match the chosen columns one to
// one; else each column's override or registry title.
std::vector<std::string> previewHeaders(const Exporter& exporter, ExportFormat format) {
    const ExportOptions& options = exporter.options();
    std::vector<std::string> headers = exporter.columnHeaders(format);
    // The table's cells follow options.columns, so a header list of another length would stand
    // over the wrong cells. With 5 columns and 7 headers the list is rebuilt from the columns;
    // equal lengths are taken as a match.
    if (headers.size() == options.columns.size()) return headers;
    headers.clear();
    for (ColumnID column : options.columns) {
        // An empty override counts as none and falls through to the registry title.
        auto override = options.headerOverrides.find(column);
        if (override != options.headerOverrides.end() && !override->second.empty())
            headers.push_back(override->second);
        else
            headers.emplace_back(ColumnRegistry::columnTitle(column));
    }
    return headers;
}

// The first page of the PDF document `pdf`, fitted within `side` × `side`
// pixels with its aspect ratio kept; a null image when it has none or the
// media module can't be loaded.
QImage firstPageImage(const std::string& pdf, int side) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return {};
    const QImage page = module->pdfFirstPage(pdf, side, side);
    // A page already inside the square is returned as it is, so it isn't enlarged. With a side of
    // 600, a 1200 × 900 image is scaled to 600 × 450.
    if (page.isNull() || (page.width() <= side && page.height() <= side)) return page;
    return page.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

ExportPreviewContent pageContent(const std::string& pdf) {
    const QImage page = firstPageImage(pdf, ExportPreviewLimits::kPageSide);
    if (page.isNull()) return ExportPreviewContent::message("No preview");
    ExportPreviewContent content;
    content.kind = ExportPreviewContent::Kind::page;
    content.page = page;
    content.text = kFirstPage;
    return content;
}

// Reads in two passes: a light one over the ids to find the pictures, then full records for those
// alone. The order of `ids` is kept.
ExportPreviewContent contactSheetPreview(const ExportPreviewRequest& request,
                                         const ExportPreviewReads& reads,
                                         const std::vector<RowID>& ids,
                                         const CancellationToken& token) {
    // The kinds alone, 400 rows at a time, until 40 pictures are found.
    std::vector<RowID> wanted;
    // The limit is tested between batches, not inside one, so `wanted` can pass it: 39 pictures in
    // the first 400 rows and 400 in the next give 439, and all of them are loaded and passed to
    // the renderer.
    for (size_t start = 0;
         start < ids.size() && wanted.size() < ExportPreviewLimits::kContactWanted;
         start += ExportPreviewLimits::kContactReadRows) {
        token.throwIfCancelled();
        const size_t end = std::min(ids.size(), start + ExportPreviewLimits::kContactReadRows);
        const std::span<const RowID> part(ids.data() + start, end - start);
        const std::vector<FileRecord> kinds = reads.kinds(part);
        // Records are paired with ids by position; the double bound keeps the index inside both
        // when fewer records come back than were asked for.
        for (size_t i = 0; i < kinds.size() && i < part.size(); ++i)
            if (previewKeepsForContactSheet(kinds[i])) wanted.push_back(part[i]);
    }
    if (wanted.empty()) return ExportPreviewContent::message(kNoImages);
    std::vector<FileRecord> records = reads.records(wanted);
    token.throwIfCancelled();
    ContactSheetRenderer renderer = ContactSheetRenderer::standard(request.contact);
    // Without a provider in the request, the standard renderer keeps the one it came with.
    if (request.provider) renderer.provider = request.provider;
    return pageContent(renderer.renderData(std::move(records), 1000, 1, token));
}

ExportPreviewContent sampledPreview(const ExportPreviewRequest& request,
                                    const ExportPreviewReads& reads, const std::vector<RowID>& ids,
                                    const CancellationToken& token) {
    const bool pdf = request.kind == ExportKind::pdf;
    const size_t sampleSize =
        std::min(ids.size(), pdf ? ExportPreviewLimits::kPdfRows : ExportPreviewLimits::kTextRows);
    std::vector<FileRecord> records = reads.records(std::span(ids.data(), sampleSize));
    // The reads take no token, so this is the first chance to stop after a slow one.
    token.throwIfCancelled();
    const auto total = int64_t(ids.size());
    const ExportFormat format = previewFormat(request.kind);
    const Exporter exporter(request.options);
    const ValueFormatter formatter(request.options.sizeUnit, request.options.locale,
                                   request.options.timeZone);

    if (request.kind == ExportKind::html || request.kind == ExportKind::xlsx) {
        ExportPreviewContent content;
        content.kind = ExportPreviewContent::Kind::table;
        content.headers = previewHeaders(exporter, format);
        content.total = total;
        const bool html = request.kind == ExportKind::html;
        // HTML cells come from the exporter itself; XLSX cells are formatted here from the raw
        // cell value with the same unit, locale and time zone.
        for (const FileRecord& record : records) {
            std::vector<std::string> row;
            for (ColumnID column : request.options.columns)
                row.push_back(html ? exporter.cellText(record, column)
                                   : formatter.text(record.queryCell(column), column));
            content.rows.push_back(std::move(row));
        }
        // One entry for each record, empty where no icon is shown, so icons[i] belongs to rows[i].
        // For HTML, or with thumbnails off, `icons` stays unset.
        if (!html && request.options.includeThumbnails) {
            std::vector<std::optional<RowArtwork>> icons;
            for (const FileRecord& record : records) {
                if (previewShowsIcon(record.kind))
                    icons.push_back(RowArtwork{record.path(), record.lowercasedExtension(),
                                               record.isDirectory, record.isPackage});
                else
                    icons.push_back(std::nullopt);
            }
            content.icons = std::move(icons);
        }
        return content;
    }
    if (pdf) {
        // Straight to the PDF writer: the exporter's own entry refuses a
        // source that delivers fewer records than it counts, which is what
        // this one does on purpose (the title block names the whole count).
        const std::optional<BinaryExportWriter> writer = Exporter::writerFor(ExportFormat::pdf);
        if (!writer) throw ExportFormatUnavailable("pdf");
        const PreviewSource source(std::move(records), total);
        return pageContent(writer->toData(source, exporter.renderer(), token));
    }
    // Only the sample is exported; the cut then limits the length, since even a few rows can hold
    // long values.
    std::string text = cutPreviewText(lossyUtf8(exporter.exportRecords(records, format, token)),
                                      ExportPreviewLimits::kLongestText);
    // Counts against the records loaded, not the lines left after the cut: 1250 ids with 50
    // records loaded leave 1200 more rows. Text that was cut ends in an ellipsis, hence the added
    // line break.
    if (total > int64_t(records.size())) {
        if (!text.empty() && text.back() != '\n') text += "\n";
        text += "(" + formatter.groupedText(total - int64_t(records.size())) + " more rows)";
    }
    ExportPreviewContent content;
    content.kind = ExportPreviewContent::Kind::text;
    content.text = std::move(text);
    return content;
}

}  // namespace

ExportPreviewContent ExportPreviewContent::message(std::string text) {
    ExportPreviewContent content;
    content.kind = Kind::message;
    content.text = std::move(text);
    return content;
}

// Each function captures its own copy of `rows` or of its store, so the reads don't depend on the
// argument afterwards. The row ids are queried when rowIDs is called, not here.
ExportPreviewReads ExportPreviewReads::of(const ExportRows& rows) {
    ExportPreviewReads reads;
    reads.rowIDs = [rows] {
        return std::make_shared<const std::vector<RowID>>(exportRowIDs(rows));
    };
    // No columns are requested because the contact sheet's scan looks only at each record's kind.
    reads.kinds = [store = rows.store](std::span<const RowID> ids) {
        return store->views().recordsWithColumns(ids, {});
    };
    reads.records = [store = rows.store](std::span<const RowID> ids) {
        return store->views().records(ids);
    };
    return reads;
}

ExportPreviewReads ExportPreviewReads::ofList(const ListViewModel& list, ExportRowScope scope) {
    ExportPreviewReads reads = of(makeExportRows(list, scope));
    // Only a list with totals and no refresh running or waiting lends its own order, which saves a
    // query. Otherwise, and for other scopes, the ids come from the query set up by `of`.
    const bool settled = list.totals() && !list.isRefreshing() && !list.refreshPending();
    if (scope == ExportRowScope::view && settled)
        reads.rowIDs = [ids = list.sharedOrderedIDs()] { return ids; };
    return reads;
}

ExportPreviewContent buildExportPreview(const ExportPreviewRequest& request,
                                        const ExportPreviewReads& reads,
                                        const CancellationToken& token) {
    try {
        // `shared` must outlive `ids`, which refers into it: the vector made by `of` has no other
        // owner.
        const std::shared_ptr<const std::vector<RowID>> shared = reads.rowIDs();
        const std::vector<RowID>& ids = *shared;
        if (ids.empty())
            return ExportPreviewContent::message(
                request.scope == ExportRowScope::checked ? kNoCheckedRows : kNoRows);
        if (request.kind == ExportKind::contactSheet)
            return contactSheetPreview(request, reads, ids, token);
        return sampledPreview(request, reads, ids, token);
    } catch (const std::exception& error) {
        return ExportPreviewContent::message(std::string("No preview: ") + error.what());
    } catch (...) {
        return ExportPreviewContent::message("No preview: The operation couldn’t be completed.");
    }
}

PreviewSource::PreviewSource(std::vector<FileRecord> records, int64_t total)
    : sample_(std::make_shared<RecordArraySource>(std::move(records), 1000)), total_(total) {}

// Deliberately differs from what batches() delivers: with 5000 ids and 30 sampled records this
// returns 5000 while the stream holds 30.
int64_t PreviewSource::count(const CancellationToken&) const {
    return total_;
}

std::unique_ptr<ExportBatchStream> PreviewSource::batches() const {
    return sample_->batches();
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes, so a cut falls between
// characters. “añb” with a limit of 2 is cut at byte 3, giving “añ”, a line break and an ellipsis.
// Text of exactly `limit` characters is returned whole, because the test fires only when a further
// character begins.
std::string cutPreviewText(const std::string& text, size_t limit) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == limit) return text.substr(0, i) + "\n\u2026";
        ++characters;
    }
    return text;
}

}  // namespace kel
