// The print road's first half: the list's current view laid out as the
// PDF table, ready for the print dialog.
#include <QDir>
#include <QUuid>

#include "app/export/ExportController.h"
#include "app/list/ColumnLayout.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/model/AppModel.h"
#include "export/Exporter.h"
#include "kit/StoreRecordSource.h"
#include "platform/Preferences.h"

namespace kel {

namespace {
constexpr const char* kPreparingPages = "Preparing pages…";
constexpr const char* kPrintPreparationFailed = "The list couldn't be prepared for printing.";
constexpr const char* kSavingPages = "Saving pages…";
constexpr const char* kPrintFailed = "The list couldn't be printed.";
constexpr int64_t kPrintBatchSize = 1000;
}  // namespace

// Reads the list, settings, columns and preferences here, before the job starts, because the body
// runs on the pool and gets only copies. A refused start still does this gathering, and `done`
// then receives ExportBusyError before the call returns.
void ExportController::preparePrintPages(ListViewModel& list,
                                         std::function<void(Result<FilePath>)> done) {
    // Works on a copy, so the choices forced for printing don't reach the controller's own
    // settings.
    ExportSettings once = settings_;
    once.kind = ExportKind::pdf;
    once.rows = ExportRowScope::view;
    once.columnSet.reset();
    once.title.clear();
    const ColumnLayout layout =
        services_.columns ? exportColumnLayout(*services_.columns, once) : ColumnLayout{};
    // Made once, on first use, so that the options of a controller without preferences have
    // something to read.
    static const std::shared_ptr<Preferences> kNoPreferences = Preferences::inMemory();
    ExportOptions options =
        makeExportOptions(list, layout, once, preferences_ ? *preferences_ : *kNoPreferences,
                          qobject_cast<const AppModel*>(app_.data()));
    ExportRows rows = makeExportRows(list, ExportRowScope::view);
    std::string name = defaultExportFileName(list, qobject_cast<const AppModel*>(app_.data()));
    // A slash would act as a folder separator in the path built below: “Trip 1/2” becomes “Trip
    // 1-2”.
    std::replace(name.begin(), name.end(), '/', '-');
    runJob<FilePath>(
        kPreparingPages, kPrintPreparationFailed, false,
        [rows = std::move(rows), options = std::move(options), name](
            const std::shared_ptr<ExportCounter>& counter, const CancellationToken& token) {
            // A private folder of its own, removed on any throw here and by
            // the printing side once the pages are printed.
            const QString path = QDir::tempPath() + "/Export-" +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            if (!QDir().mkpath(path))
                throw std::runtime_error("Couldn't create the folder “" + path.toStdString() +
                                         "”.");
            // Declared only after mkpath has succeeded; from here on the destructor covers a
            // failing row query as well as a failing export.
            struct RemovedUnlessKept {
                QString path;
                bool kept = false;
                ~RemovedUnlessKept() {
                    if (!kept) QDir(path).removeRecursively();
                }
            } folder{path};
            const std::vector<RowID> ids = exportRowIDs(rows);
            // Set before the export starts, so the job's progress has its total from the first
            // batch on.
            counter->setTotal(int64_t(ids.size()));
            auto base = std::make_shared<StoreRecordSource>(rows.store, ids, kPrintBatchSize);
            CountingSource source(base, counter);
            const FilePath pages =
                FilePath(QFile::encodeName(path).toStdString()).appending(name + ".pdf");
            Exporter(options).exportFile(source, ExportFormat::pdf, pages, token);
            // A Cancel that comes too late for exportFile to notice still ends the job as
            // cancelled, and the folder goes with it.
            token.throwIfCancelled();
            // Kept for the print dialog; removed with `folder` on any throw.
            folder.kept = true;
            return pages;
        },
        std::move(done));
}

// The result is true or an error, not false. The token isn't checked again once placeExportedFile
// returns, so a Cancel after that leaves the job a success. Nothing here removes `pages` or its
// folder.
void ExportController::savePrintedPages(const FilePath& pages, const FilePath& destination,
                                        std::function<void(Result<bool>)> done) {
    runJob<bool>(
        kSavingPages, kPrintFailed, false,
        [pages, destination](const std::shared_ptr<ExportCounter>&,
                             const CancellationToken& token) {
            placeExportedFile(pages, destination, token);
            return true;
        },
        std::move(done));
}

}  // namespace kel
