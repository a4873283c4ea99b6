// What the export sheet shows beside its options: a small sample of the
// export, made with the export's own writers and options.
//
//   - CSV, TSV, JSON, Markdown: the exported text of the first 12 rows, cut
//     at 6000 characters (never inside a character) with "…", and a last
//     line "(N more rows)" when the scope has more;
//   - HTML: a table of the first 12 rows' export cell texts; the workbook:
//     a table of their display texts in the export's size unit, with an
//     icon column when the export has thumbnails;
//   - PDF: the first page of the export of the first 40 rows, made from a
//     source that reports the whole scope's count; the contact sheet: the
//     first page of the sheet over the first 40 or more images and videos,
//     looked for 400 rows at a time by their kind alone;
//   - otherwise a message: no rows, no images, or "No preview: " and the
//     failure's sentence.
//
// The whole build (row ids, the sample, the writers, the page picture) runs
// on a pool thread with copies: `buildExportPreview` never touches the open
// list, the shared value formatter or the icon cache. Row icons travel as
// the artwork the view turns into icons on the main thread.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/export/ExportRows.h"
#include "app/export/ExportSettings.h"
#include "app/table/FileTableRoles.h"
#include "export/ExportOptions.h"
#include "export/ExportRecordSource.h"
#include "export/contact/ContactSheetRenderer.h"
#include "model/Cancellation.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct ExportPreviewContent {
    enum class Kind : uint8_t { loading, text, table, page, message };
    Kind kind = Kind::loading;
    // The text of `text`, the message of `message`, the caption of `page`.
    std::string text;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    // Present adds a leading "Preview" column; one entry per row, nothing
    // for a row without an icon.
    std::optional<std::vector<std::optional<RowArtwork>>> icons;
    int64_t total = 0;
    QImage page;

    static ExportPreviewContent message(std::string text);
};

// The sample constants.
struct ExportPreviewLimits {
    static constexpr size_t kTextRows = 12;
    static constexpr size_t kPdfRows = 40;
    static constexpr size_t kContactReadRows = 400;
    static constexpr size_t kContactWanted = 40;
    static constexpr size_t kLongestText = 6000;
    static constexpr int kPageSide = 900;
};

// How the build reads the list; the store's by default, faked by tests.
struct ExportPreviewReads {
    // The scope's row ids in view order (shared: they may be the list's own).
    std::function<std::shared_ptr<const std::vector<RowID>>()> rowIDs;
    // The rows with their kind and location only, in the order given.
    std::function<std::vector<FileRecord>(std::span<const RowID>)> kinds;
    // Whole records, in the order given.
    std::function<std::vector<FileRecord>(std::span<const RowID>)> records;

    static ExportPreviewReads of(const ExportRows& rows);
    // The reads of the open list's rows in `scope`, from the main thread.
    // The current view's ids are the ones the list holds whenever they are
    // its view's as of now (its last read succeeded and no other is wanted
    // or running), so a million ids are shared rather than read again;
    // otherwise they are read as `of` reads them.
    static ExportPreviewReads ofList(const ListViewModel& list, ExportRowScope scope);
};

// A copy of everything one build needs.
struct ExportPreviewRequest {
    ExportKind kind = ExportKind::xlsx;
    ExportRowScope scope = ExportRowScope::view;
    ExportOptions options{{}, SizeUnit::automatic, {}, {}};
    ContactSheetOptions contact;
    // Turns the contact sheet's first page into an image (the shared
    // provider by default).
    std::shared_ptr<ThumbnailProvider> provider;
};

// The preview of one request; failures become messages. Blocking: run it
// on a pool thread.
ExportPreviewContent buildExportPreview(const ExportPreviewRequest& request,
                                        const ExportPreviewReads& reads,
                                        const CancellationToken& token = {});

// A record source over a sample that reports the whole export's count.
class PreviewSource : public ExportRecordSource {
  public:
    PreviewSource(std::vector<FileRecord> records, int64_t total);
    int64_t count(const CancellationToken& token) const override;
    std::unique_ptr<ExportBatchStream> batches() const override;

  private:
    std::shared_ptr<const ExportRecordSource> sample_;
    int64_t total_;
};

// `text` cut to its first `limit` characters (code points), never inside
// one, with a line break and "…" appended when it was longer.
std::string cutPreviewText(const std::string& text, size_t limit);

}  // namespace kel
