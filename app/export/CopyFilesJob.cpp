/*
 * Turns rows of a list into files copied to a folder and adds up what happened. copyFilesInChunks
 * drives the work: the row ids are settled once, then for each slice loadCopyRecords reads the
 * records through a CopyRecordReader, the exporter copies them and addCopyFilesResult folds the
 * outcome into one running summary. One set of options and one exporter serve all slices, so every
 * slice follows the same rules. Reading and copying watch the same cancellation token, and the
 * summary's cancelled flag is what stops the loop.
 */
#include "app/export/CopyFilesJob.h"

#include <unicode/locid.h>

#include <algorithm>
#include <optional>

#include "app/list/ListViewModel.h"
#include "export/copy/FileCopyExporter.h"
#include "model/Calendar.h"
#include "store/FileStore.h"

namespace kel {

// The switches have no default case, so a compiler that warns about unhandled enumerators points
// out a choice added later. A value that matches no case leaves the option as FileCopyOptions
// initialises it.
FileCopyOptions copyFileOptions(const CopyFilesSettings& settings) {
    using Organize = CopyFilesSettings::Organize;
    using Kind = FileCopyOptions::Organization::Kind;
    using Style = FileCopyOptions::DateFolderStyle;
    using Policy = FileCopyOptions::ConflictPolicy;

    FileCopyOptions options;
    switch (settings.organize) {
        case Organize::flat:
            options.organization.kind = Kind::flat;
            break;
        case Organize::keepStructure:
            options.organization.kind = Kind::keepStructure;
            break;
        case Organize::byKind:
            options.organization.kind = Kind::byKind;
            break;
        case Organize::byExtension:
            options.organization.kind = Kind::byExtension;
            break;
        case Organize::byFirstTag:
            options.organization.kind = Kind::byFirstTag;
            break;
        case Organize::byDateModified:
            options.organization.kind = Kind::byDateModified;
            break;
        case Organize::byDateCreated:
            options.organization.kind = Kind::byDateCreated;
            break;
        case Organize::byDateAdded:
            options.organization.kind = Kind::byDateAdded;
            break;
    }
    // The date style is carried over whatever the organisation is, also for a flat copy, so the
    // two choices stay independent here.
    switch (settings.dateStyle) {
        case CopyFilesSettings::DateStyle::year:
            options.organization.dateStyle = Style::year;
            break;
        case CopyFilesSettings::DateStyle::month:
            options.organization.dateStyle = Style::month;
            break;
        case CopyFilesSettings::DateStyle::full:
            options.organization.dateStyle = Style::full;
            break;
    }
    switch (settings.conflict) {
        case CopyFilesSettings::Conflict::skip:
            options.conflictPolicy = Policy::skip;
            break;
        case CopyFilesSettings::Conflict::keepBoth:
            options.conflictPolicy = Policy::keepBoth;
            break;
        case CopyFilesSettings::Conflict::replace:
            options.conflictPolicy = Policy::overwrite;
            break;
    }
    // Locale and time zone are taken as values when the options are built. copyFilesInChunks
    // builds them once, so a change of zone during a long copy doesn't give later slices other
    // settings than earlier ones.
    options.locale = icu::Locale::getDefault().getName();
    options.timeZone = Calendar::current().timeZoneID();
    return options;
}

namespace {

// Adds a slice's result to the summary, taking its failures' reasons.
void addCopyFilesResult(CopyFilesSummary& summary, FileCopyResult&& result) {
    // Only the counts of copied and skipped files are kept; the lists go away with the slice's
    // result. The summary therefore grows with the failures alone.
    summary.copied += int64_t(result.copied.size());
    summary.skipped += int64_t(result.skipped.size());
    summary.failures.reserve(summary.failures.size() + result.failures.size());
    // Entries aren't merged: two failed files of the same name from different folders give two
    // failures with equal names.
    for (FileCopyResult::Failure& failure : result.failures)
        summary.failures.push_back(
            {std::string(failure.source.lastComponent()), std::move(failure.reason)});
    // Once set, the flag stays set, whatever a later result says.
    summary.cancelled = summary.cancelled || result.cancelled;
}

}  // namespace

CopyFilesSummary makeCopyFilesSummary(const FileCopyResult& result, const FilePath& destination) {
    CopyFilesSummary summary;
    summary.destination = destination;
    // The helper moves the failure reasons out of what it is given, so it gets a copy and the
    // caller's result stays whole.
    addCopyFilesResult(summary, FileCopyResult(result));
    return summary;
}

// Passes on however many ids it gets; keeping the batch small is the caller's part.
std::vector<FileRecord> StoreCopyRecordReader::read(std::span<const RowID> ids) {
    return store_->views().recordsWithColumns(ids, fileCopyRecordColumns());
}

// The scope that came with the rows is ignored. The checked scope is forced on a copy, so the
// caller's rows keep theirs.
std::vector<RowID> copyFileRowIDs(const ExportRows& rows, CopyFilesSettings::Files files) {
    if (files == CopyFilesSettings::Files::selected) return selectedRowIDs(rows);
    ExportRows checked = rows;
    checked.scope = ExportRowScope::checked;
    return exportRowIDs(checked);
}

FileCopySources loadCopyRecords(std::span<const RowID> ids, CopyRecordReader& reader,
                                const FileCopyOptions::Organization& organization,
                                const CancellationToken& cancel) {
    FileCopySources files(organization);
    // This is an upper bound, since folders and rows that are gone take no place.
    files.reserve(ids.size());
    // With 2500 ids the reads are of 1000, 1000 and 500. With none, the loop is skipped and
    // cancellation isn't looked at.
    for (size_t start = 0; start < ids.size(); start += kCopyFilesChunk) {
        cancel.throwIfCancelled();
        // Folders are dropped as they come: the exporter would leave them
        // out anyway, and they need not be held until the copy starts.
        for (const FileRecord& record :
             reader.read(ids.subspan(start, std::min(kCopyFilesChunk, ids.size() - start))))
            files.append(record);
    }
    return files;
}

CopyFilesSummary copyFilesInChunks(const ExportRows& rows, const CopyFilesSettings& settings,
                                   const FilePath& destination, ExportCounter& counter,
                                   const CancellationToken& cancel, CopyRecordReader* reader) {
    const std::vector<RowID> ids = copyFileRowIDs(rows, settings.files);
    const FileCopyOptions options = copyFileOptions(settings);
    StoreCopyRecordReader storeReader(rows.store);
    // The reference points at a local when no reader is passed, so storeReader has to be declared
    // before it and live through the loop.
    CopyRecordReader& records = reader ? *reader : storeReader;
    const FileCopyExporter exporter(options);
    CopyFilesSummary summary;
    summary.destination = destination;
    // Every row counts until its slice is read and its folder rows drop
    // out; once the last slice is read the total is the files'.
    int64_t total = int64_t(ids.size());
    counter.setTotal(total);
    const std::span<const RowID> all(ids);
    // With 45000 ids the slices are 20000, 20000 and 5000, each read in chunks of at most 1000.
    // With no ids the summary comes back with zero counts and the destination, not cancelled.
    for (size_t start = 0; start < all.size() && !summary.cancelled; start += kCopyFilesSlice) {
        const std::span<const RowID> slice =
            all.subspan(start, std::min(kCopyFilesSlice, all.size() - start));
        // The optional lets the records be made inside the try and used after it. Declared within
        // the loop, it frees one slice's records before the next slice is read.
        std::optional<FileCopySources> files;
        try {
            files.emplace(loadCopyRecords(slice, records, options.organization, cancel));
        } catch (const CancellationError&) {
            // Before the first copy the job ends without a summary; after
            // it, the summary says what was done.
            if (start == 0) throw;
            summary.cancelled = true;
            break;
        }
        // If a slice of 20000 ids yields 19200 files, a total of 45000 becomes 44200. Rows gone
        // from the store lower it in the same way as folders.
        total -= int64_t(slice.size() - files->size());
        counter.setTotal(total);
        // The exporter's completed count is taken as a running count within one run, so this
        // starts at zero for each slice. Calls with 300, 450 and 450 add 300, 150 and nothing.
        int64_t reported = 0;
        addCopyFilesResult(summary, exporter.copyFiles(
                                        *files, destination,
                                        [&](const FileCopyProgress& progress) {
                                            // Moves the counter on by what the
                                            // exporter finished since its last call.
                                            if (progress.completed > reported) {
                                                counter.addDone(progress.completed - reported);
                                                reported = progress.completed;
                                            }
                                        },
                                        cancel));
    }
    return summary;
}

void runCopyFilesJob(ExportController& controller, ListViewModel& list, const FilePath& destination,
                     std::function<void(ExportController::Result<CopyFilesSummary>)> done) {
    // The settings are copied here and captured by value, so changes made while the job runs don't
    // reach it.
    const CopyFilesSettings settings = controller.copySettings();
    // This scope doesn't decide what is copied; copyFileRowIDs chooses between selected and
    // checked rows from the settings.
    ExportRows rows = makeExportRows(list, ExportRowScope::checked);
    controller.runJob<CopyFilesSummary>(
        kCopyFilesJobTitle, kCopyFilesFailed, false,
        [rows = std::move(rows), settings, destination](
            const std::shared_ptr<ExportCounter>& counter, const CancellationToken& cancel) {
            return copyFilesInChunks(rows, settings, destination, *counter, cancel);
        },
        std::move(done));
}

}  // namespace kel
