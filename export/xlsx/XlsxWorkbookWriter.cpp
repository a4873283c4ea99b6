/*
 * Exports records into an xlsx workbook through libxlsxwriter, either to a given path or, by way
 * of a temporary file, to a string. writeWorkbook first asks the source for its counts, plans and
 * adds all sheets from them, then streams the records in chunks into those sheets and fills the
 * summary last. Since the sheets are laid out before any record arrives, a source that delivers
 * more than it counted ends the export with an error. Any failure also removes the preview files
 * this export created.
 */
#include "export/xlsx/XlsxWorkbookWriter.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "export/ExportError.h"
#include "export/xlsx/XlsxCells.h"
#include "export/xlsx/XlsxFormats.h"
#include "export/xlsx/XlsxLimits.h"
#include "export/xlsx/XlsxPreviews.h"
#include "export/xlsx/XlsxSheetNames.h"
#include "export/xlsx/XlsxSummary.h"
#include "model/FileKindNames.h"
#include "model/Text.h"
#include "store/FileStore.h"

namespace kel {
namespace {

using namespace xlsx;

// Records handled between two cancellation checks; also the most whose thumbnail data is held in
// memory at a time.
constexpr size_t kChunkSize = 64;
// A record count above this turns on ZIP64, which lets parts of the package pass 4 GiB.
constexpr int64_t kZip64Threshold = 200000;

// One worksheet and how far it is filled. `row` is the next row to write, so row - 1 is the last
// one used, or the header when there are no records. The handle belongs to the workbook.
struct Sheet {
    lxw_worksheet* handle = nullptr;
    lxw_row_t row = 1;  // row 0 is the header
    int64_t hyperlinkCount = 0;
};

// The sheets that share one plan entry, filled one after the other. `index` is the sheet being
// filled and rowsInSheet its data rows so far, which starts again at 0 with each new sheet.
struct Group {
    std::vector<Sheet> sheets;
    size_t index = 0;
    int64_t rowsInSheet = 0;
};

// One planned group of sheets. `kind` is empty for the single group that takes records of every
// kind.
struct PlanEntry {
    std::string title;
    std::optional<FileKind> kind;
    int64_t count = 0;
};

// Closes the workbook exactly once: at the end of a successful run, or on
// the way out of a failed one (its result then ignored).
class Workbook {
  public:
    explicit Workbook(lxw_workbook* workbook) : workbook_(workbook) {}
    ~Workbook() {
        if (workbook_) workbook_close(workbook_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return workbook_; }
    lxw_error close() {
        // The pointer is cleared before closing, because workbook_close frees the workbook
        // whatever its result; the destructor then finds nothing left to close.
        lxw_workbook* workbook = workbook_;
        workbook_ = nullptr;
        return workbook_close(workbook);
    }

  private:
    lxw_workbook* workbook_;
};

}  // namespace

XlsxWorkbookWriter::XlsxWorkbookWriter(const ColumnRenderer& renderer, int64_t maxDataRowsPerSheet)
    : maxDataRowsPerSheet(maxDataRowsPerSheet), renderer_(renderer) {}

std::string XlsxWorkbookWriter::exportData(const ExportRecordSource& source,
                                           const CancellationToken& token) {
    // libxlsxwriter writes only to files here: a private temporary file,
    // read back and removed.
    std::string pattern = FileStore::temporaryFolder().bytes() + "/workbook-XXXXXX";
    // mkstemp creates the file and writes its real name into `pattern`. The library opens the file
    // again by that name, so the descriptor isn't needed.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw ExportError::xlsx("could not create the workbook");
    ::close(fd);
    // Deletes the file on every way out, including an exception from writeWorkbook. It must be set
    // up after mkstemp, when the name is final. The input stream is declared later and so closes
    // before the file goes.
    struct Remove {
        std::string path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{pattern};
    // Previews go into the cells here: a workbook returned as a string has no folder beside it to
    // hold picture files.
    writeWorkbook(source, FilePath(pattern), false, token);
    std::ifstream in(pattern, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A failed read gives an empty string, and so ends in the same error as an empty file.
    std::string data = in ? bytes.str() : std::string();
    if (data.empty()) throw ExportError::xlsx("libxlsxwriter returned no data");
    return data;
}

void XlsxWorkbookWriter::exportFile(const ExportRecordSource& source, const FilePath& path,
                                    const CancellationToken& token) {
    writeWorkbook(source, path, renderer_.options().thumbnailsToFolder, token);
}

void XlsxWorkbookWriter::writeWorkbook(const ExportRecordSource& source, const FilePath& path,
                                       bool previewFilesBeside, const CancellationToken& token) {
    const ExportOptions& options = renderer_.options();
    // At least 1, since the sheet count below divides by it.
    const int64_t perSheet = std::max<int64_t>(1, maxDataRowsPerSheet);
    const int64_t counted = source.count(token);
    const bool perKind = options.sheetPerKind && !options.legacyCompatible;
    ExportKindCounts kindCounts;
    if (perKind) kindCounts = source.kindCounts(token);

    const bool withPreview = options.includeThumbnails && bool(options.thumbnailProvider);
    const bool previewsToFolder = withPreview && previewFilesBeside;

    std::string temporaryFolder = FileStore::temporaryFolder().bytes();
    lxw_workbook_options workbookOptions{};
    // In this mode the library keeps only the current row in memory and writes it out when a later
    // row begins. Everything about a row, its height included, must therefore be set before the
    // next row is touched, and rows must go downwards.
    workbookOptions.constant_memory = 1;
    workbookOptions.tmpdir = temporaryFolder.data();
    // Pictures can pass 4 GiB with few rows.
    workbookOptions.use_zip64 = counted > kZip64Threshold || withPreview ? 1 : 0;
    // Declared outside the try block, so it is still open while the catch block runs and closes
    // only after that. Formats and sheets taken from it end with it.
    Workbook workbook(workbook_new_opt(path.c_str(), &workbookOptions));
    if (!workbook.get()) throw ExportError::xlsx("could not create the workbook");

    // Also outside the try block: both the catch block and a failed close need it to remove
    // preview files.
    std::unique_ptr<PreviewFolder> previewFolder;
    try {
        const CellFormats formats = makeFormats(workbook.get(), options.sizeUnit);
        const CellWriter cells(renderer_, formats);
        const std::vector<ExportColumn> columns = renderer_.spreadsheetColumns();
        // Shared by all sheets, the summary included, so that no two names in the workbook clash.
        std::set<std::string> usedNames;

        std::vector<PlanEntry> plan;
        if (perKind) {
            for (FileKind kind : kindsInOrder()) {
                auto it = kindCounts.find(kind);
                if (it != kindCounts.end() && it->second > 0)
                    plan.push_back({std::string(sheetTitle(kind)), kind, it->second});
            }
        }
        // A workbook needs at least one sheet, so an export split by kind but without records
        // still gets an empty "Files" sheet.
        if (plan.empty()) plan.push_back({"Files", std::nullopt, perKind ? 0 : counted});

        std::vector<Group> groups;
        std::map<FileKind, size_t> groupOfKind;
        for (const PlanEntry& entry : plan) {
            Group group;
            // Rounds up: 2,500 records at 1,000 per sheet give 3,499 / 1,000 = 3 sheets. A count
            // of 0 still gives one sheet with just a header.
            const int64_t needed = std::max<int64_t>(1, (entry.count + perSheet - 1) / perSheet);
            for (int64_t j = 1; j <= needed; ++j) {
                const std::string title =
                    j == 1 ? entry.title : entry.title + " (" + std::to_string(j) + ")";
                const std::string name = sanitizedSheetName(title, usedNames);
                lxw_worksheet* handle = workbook_add_worksheet(workbook.get(), name.c_str());
                if (!handle) throw ExportError::xlsx("could not add sheet " + name);
                if (withPreview && !previewsToFolder) {
                    // Rows are tall by default to make room for pictures; the header, and later
                    // each row without a picture, is set back to 16.
                    worksheet_set_default_row(handle, 85, LXW_FALSE);
                    worksheet_set_row(handle, 0, 16, nullptr);
                }
                writeHeaderRow(handle, columns, formats, withPreview, previewsToFolder);
                group.sheets.push_back(Sheet{handle});
            }
            // Holds an index, not a pointer, because `groups` is still growing and may move its
            // elements.
            if (entry.kind) groupOfKind[*entry.kind] = groups.size();
            groups.push_back(std::move(group));
        }

        lxw_worksheet* summarySheet = nullptr;
        // Added after the data sheets, so its tab comes last, but filled only when all records
        // have been counted.
        if (options.summarySheet && !options.legacyCompatible) {
            const std::string name = sanitizedSheetName("Summary", usedNames);
            summarySheet = workbook_add_worksheet(workbook.get(), name.c_str());
        }
        Summary summary;

        if (previewsToFolder)
            previewFolder =
                std::make_unique<PreviewFolder>(path.parent(), options.thumbnailFilePrefix);

        std::unique_ptr<ExportBatchStream> stream = source.batches();
        int64_t delivered = 0;
        int64_t previewCounter = 0;
        // With previews on, column 0 belongs to the preview and the data columns move one to the
        // right.
        const lxw_col_t firstDataColumn = withPreview ? 1 : 0;
        while (std::optional<ExportBatch> batch = stream->next(token)) {
            for (size_t start = 0; start < batch->size(); start += kChunkSize) {
                token.throwIfCancelled();
                const std::span<const FileRecord> chunk =
                    batch->subspan(start, std::min(kChunkSize, batch->size() - start));
                // Keyed by position within the chunk, which is the `i` of the loop below, not by
                // position in the batch.
                std::map<size_t, std::string> thumbnails;
                if (withPreview) thumbnails = loadThumbnails(chunk, options.thumbnailProvider);

                for (size_t i = 0; i < chunk.size(); ++i) {
                    const FileRecord& record = chunk[i];
                    if (summarySheet) summary.add(record);
                    Group* group = &groups.front();
                    if (perKind) {
                        auto it = groupOfKind.find(record.kind);
                        if (it == groupOfKind.end())
                            throw ExportError::xlsx("the source delivered a " +
                                                    std::string(fileKindName(record.kind)) +
                                                    " record it did not count");
                        group = &groups[it->second];
                    }
                    // The move to the next sheet waits for a record that needs it, so a group that
                    // fills its last sheet exactly asks for no further one. With 2 rows per sheet,
                    // the third record opens the second sheet and the fifth the third.
                    if (group->rowsInSheet == perSheet) {
                        if (group->index + 1 >= group->sheets.size())
                            throw ExportError::xlsx(
                                "the source delivered more records than it counted");
                        ++group->index;
                        group->rowsInSheet = 0;
                    }
                    Sheet& sheet = group->sheets[group->index];
                    const lxw_row_t r = sheet.row;
                    const bool bold = record.kind == FileKind::folder;

                    if (withPreview) {
                        bool placed = false;
                        std::optional<std::string> data;
                        if (takesPreview(record.kind)) {
                            // Rises for each eligible record, whether or not data came, so a
                            // failed thumbnail doesn't shift the numbers of later files.
                            ++previewCounter;
                            auto found = thumbnails.find(i);
                            if (found != thumbnails.end()) data = std::move(found->second);
                        }
                        if (previewsToFolder) {
                            if (takesPreview(record.kind)) {
                                const std::string name = previewFileName(
                                    previewFolder->prefix(), previewCounter, record.name());
                                if (data) {
                                    if (std::optional<std::string> jpeg =
                                            previewJpeg(*data, options.thumbnailSize))
                                        previewFolder->write(name, *jpeg);
                                }
                                // The file name keeps the record's own bytes, which need not be
                                // valid UTF-8; the cell text must be, so it is converted and
                                // clipped apart from the name.
                                const std::string shown = clippedCellText(lossyUtf8(name));
                                worksheet_write_string(sheet.handle, r, 0, shown.c_str(),
                                                       formats.text);
                            }
                        } else if (data) {
                            if (std::optional<PreviewPicture> picture = previewImage(*data)) {
                                lxw_image_options image{};
                                // Centres the picture: one 100 wide and 109 high gets offsets of
                                // 68 and 2 in the 236 × 113 cell.
                                image.x_offset =
                                    int32_t(std::floor((kPreviewCellWidth - picture->width) * 0.5));
                                image.y_offset = int32_t(
                                    std::floor((kPreviewCellHeight - picture->height) * 0.5));
                                image.x_scale = 1;
                                image.y_scale = 1;
                                // The picture is tied to its cell, so it moves and shrinks along
                                // when rows are hidden or resized.
                                image.object_position = LXW_OBJECT_MOVE_AND_SIZE;
                                // 85 points are about 113 pixels at 96 DPI, the kPreviewCellHeight
                                // used for centring; the two must change together.
                                worksheet_set_row(sheet.handle, r, 85, nullptr);
                                worksheet_insert_image_buffer_opt(
                                    sheet.handle, r, 0,
                                    reinterpret_cast<const unsigned char*>(picture->png.data()),
                                    picture->png.size(), &image);
                                placed = true;
                            }
                        }
                        if (!previewsToFolder && !placed)
                            worksheet_set_row(sheet.handle, r, 16, nullptr);
                    }

                    lxw_col_t col = firstDataColumn;
                    for (const ExportColumn& column : columns) {
                        if (!column.extra) {
                            // The hyperlink count is passed from the sheet because the format
                            // limits links per sheet, so each new sheet starts from 0.
                            cells.writeCell(sheet.handle, r, col, record, column.id, bold,
                                            sheet.hyperlinkCount);
                        } else if (std::optional<int64_t> number =
                                       renderer_.options().extraColumns[*column.extra].integerValue(
                                           record)) {
                            // An extra column that yields a whole number is stored as a number, so
                            // the spreadsheet can sort and add it up; other values go in as text.
                            worksheet_write_number(sheet.handle, r, col, double(*number),
                                                   bold ? formats.integerBold : formats.integer);
                        } else {
                            const std::string text = renderer_.cellText(record, column);
                            // Empty text leaves the cell unwritten, but the column still advances,
                            // so later values stay under their headers.
                            if (!text.empty()) {
                                const std::string clipped = clippedCellText(text);
                                worksheet_write_string(sheet.handle, r, col, clipped.c_str(),
                                                       bold ? formats.textBold : formats.text);
                            }
                        }
                        ++col;
                    }
                    ++sheet.row;
                    ++group->rowsInSheet;
                    ++delivered;
                }
            }
        }
        // Comes before the count check, so that a cancelled export ends as cancelled and not as a
        // mismatch.
        token.throwIfCancelled();
        if (!perKind && delivered != counted)
            throw ExportError::xlsx("the source counted " + std::to_string(counted) +
                                    " records but delivered " + std::to_string(delivered));

        if (!options.legacyCompatible) {
            // This is the number of columns, hence the - 1 below for the zero-based index: five
            // data columns and a preview give 6, and the filter ends at column 5. Its last row is
            // the last one written, or the header on an empty sheet.
            const lxw_col_t lastColumn = lxw_col_t(columns.size() + (withPreview ? 1 : 0));
            for (Group& group : groups) {
                for (Sheet& sheet : group.sheets) {
                    if (options.freezeHeader) worksheet_freeze_panes(sheet.handle, 1, 0);
                    if (options.autoFilter && lastColumn > 0)
                        worksheet_autofilter(sheet.handle, 0, 0, sheet.row - 1, lastColumn - 1);
                }
            }
        }
        if (summarySheet) writeSummarySheet(summarySheet, summary, formats);
    } catch (...) {
        // Only the preview files are dealt with here; the folder itself stays.
        if (previewFolder) previewFolder->discardCreated();
        throw;  // the workbook closes on the way out, its result ignored
    }
    // The library assembles and writes the package during the close, so a full disk, for instance,
    // may show up only now. This is outside the try block, so the preview files are removed here
    // as well.
    const lxw_error result = workbook.close();
    if (result != LXW_NO_ERROR) {
        if (previewFolder) previewFolder->discardCreated();
        throw ExportError::xlsx(lxw_strerror(result));
    }
}

}  // namespace kel
