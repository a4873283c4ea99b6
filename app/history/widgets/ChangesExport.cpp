/*
 * Takes a chosen format through a save panel to a background export of the changes shown. The
 * menu's choose fixes the column layout, asks for a destination and hands both to
 * startChangesExport. That builds the options and the record source on the calling thread, then
 * gives the export controller a job that owns them. The job writes into a temporary folder of its
 * own and moves the result into place as its last step. One job runs at a time: the menu is
 * disabled during a job, and choose and startChangesExport check again.
 */
#include "app/history/widgets/ChangesExport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QUuid>

#include <algorithm>

#include "app/export/ExportController.h"
#include "app/export/ExportRows.h"
#include "app/model/AppModel.h"
#include "app/model/ComparisonModel.h"
#include "app/values/ValueFormatter.h"
#include "app/window/PanelFolders.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/WindowIcons.h"
#include "export/Exporter.h"
#include "kit/DiffRecordSource.h"

namespace kel {

namespace {

constexpr const char* kExportingChanges = "Exporting changes\u2026";
constexpr const char* kChangesNotExported = "The changes couldn't be exported.";

// The private folder of one export, removed when the job leaves it on any
// path.
struct ExportFolder {
    // The constructor only makes up the name; the job creates the directory itself. The random
    // UUID keeps exports that share the temporary directory apart. Copying is disabled because a
    // copy's destructor would remove the folder while the other still uses it.
    QString path;
    ExportFolder()
        : path(QDir::tempPath() + "/Export-" +
               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}
    ~ExportFolder() { QDir(path).removeRecursively(); }
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
};

}  // namespace

// The array is built on the first call and shared from then on, so the returned reference stays
// valid.
const std::array<ExportFormat, 7>& changesExportFormats() {
    static const std::array<ExportFormat, 7> formats{
        ExportFormat::xlsx,     ExportFormat::csv,  ExportFormat::tsv, ExportFormat::json,
        ExportFormat::markdown, ExportFormat::html, ExportFormat::pdf};
    return formats;
}

std::string changesExportName(ExportFormat format) {
    switch (format) {
        case ExportFormat::xlsx:
            return "Excel Workbook";
        case ExportFormat::csv:
            return "CSV";
        case ExportFormat::tsv:
            return "Tab-Separated Text";
        case ExportFormat::json:
            return "JSON";
        case ExportFormat::markdown:
            return "Markdown";
        case ExportFormat::html:
            return "Web Page (HTML)";
        // PDF leaves the switch for the final return, so the function also returns a name for a
        // value with no case.
        case ExportFormat::pdf:
            break;
    }
    return "PDF";
}

SavePanel changesSavePanel(ExportFormat format, const std::string& title) {
    SavePanel panel;
    panel.title = "Export Changes as " + changesExportName(format);
    std::string name = title;
    // A slash would be read as a folder separator in the suggested file name: the title "A/B" as
    // CSV becomes "A-B.csv".
    std::replace(name.begin(), name.end(), '/', '-');
    panel.extension = std::string(fileExtension(format));
    panel.suggestedName = name + "." + panel.extension;
    panel.prompt = "Export";
    return panel;
}

ExportOptions changesExportOptions(AppModel& app, const ComparisonModel& comparison,
                                   const ColumnLayout& layout) {
    // The arguments go by position, and the bare flags are told apart only by their inline names,
    // so keep those in step with the constructor. Thumbnails are off, hence the empty provider.
    // The extra change columns are not known here; startChangesExport adds them from the source.
    return ExportOptions(layout.columnIDs(), layout.headerOverrides(),
                         ValueFormatter::sizeUnitSetting(app.preferences()),
                         comparison.title() + ", " + comparison.subtitle(),
                         ExportOptions::currentLocale(), ExportOptions::currentTimeZone(),
                         /*includeThumbnails=*/false, /*thumbnailProvider=*/{},
                         /*legacyCompatible=*/false, /*legacySkipUntitledColumns=*/false,
                         /*freezeHeader=*/true, /*autoFilter=*/true, /*hyperlinks=*/true,
                         /*summarySheet=*/false, /*sheetPerKind=*/false, /*thumbnailSize=*/200,
                         /*thumbnailsToFolder=*/false, /*thumbnailFilePrefix=*/"");
}

bool startChangesExport(AppModel& app, ComparisonModel& comparison, const ColumnLayout& layout,
                        ExportFormat format, const FilePath& destination) {
    ExportController& exports = app.exports();
    // Checked before anything is built, so a refused start has no effect beyond the false it
    // returns.
    if (exports.job() || !comparison.result()) return false;
    ExportOptions options = changesExportOptions(app, comparison, layout);
    // Built before the job starts, from the positions shown at this moment, so the job does not
    // need to touch the comparison itself. It is shared because the job's closure must keep it
    // alive after this function returns.
    auto source = std::make_shared<DiffRecordSource>(comparison.store(), comparison.result(),
                                                     comparison.positions(),
                                                     DiffRecordSource::kDefaultBatchSize);
    // Must come before the options are moved into the closure below.
    options.extraColumns = source->extraColumns();
    // The closure holds its values by copy, move or shared pointer and none by reference, as this
    // function has returned by the time the job may still be running.
    exports.runJob<bool>(
        kExportingChanges, kChangesNotExported, true,
        [source, options = std::move(options), format, destination](
            const std::shared_ptr<ExportCounter>& counter, const CancellationToken& token) {
            counter->setTotal(source->count());
            // Declared ahead of the directory's creation, so its destructor runs on success, on a
            // throw and on cancellation alike.
            const ExportFolder folder;
            if (!QDir().mkpath(folder.path))
                throw std::runtime_error("Couldn't create the folder \u201C" +
                                         folder.path.toStdString() + "\u201D.");
            // The temporary file carries the destination's own file name, inside the private
            // folder.
            const FilePath written = FilePath(QFile::encodeName(folder.path).toStdString())
                                         .appending(std::string(destination.lastComponent()));
            // Wraps the source with the counter whose total was set above, and the exporter reads
            // through this wrapper.
            CountingSource counting(source, counter);
            Exporter(options).exportFile(counting, format, written, token);
            // The last check before the destination is touched: a job cancelled late in the
            // writing throws here and the file is never placed.
            token.throwIfCancelled();
            ExportController::placeExportedFile(written, destination, token);
            return true;
        });
    return true;
}

ChangesExportMenu::ChangesExportMenu(AppModel& app, ComparisonModel& comparison, Prompts& prompts,
                                     QWidget* parent)
    : QToolButton(parent), app_(app), comparison_(&comparison), prompts_(prompts) {
    setObjectName("changesExport");
    setText(QStringLiteral("Export"));
    setAccessibleName(QStringLiteral("Export"));
    setIcon(symbolIcon("square.and.arrow.up"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(this);
    setToolTip(
        QStringLiteral("Export the changes shown, with the visible columns plus Change, "
                       "Previous Path and Size Change"));
    auto* menu = new QMenu(this);
    // Each action carries its format by value, as the loop variable is gone when the action is
    // triggered.
    for (ExportFormat format : changesExportFormats()) {
        QAction* item =
            menu->addAction(QString::fromStdString(changesExportName(format)) + QChar(0x2026));
        connect(item, &QAction::triggered, this, [this, format] { choose(format); });
    }
    setMenu(menu);
    // Enabling depends on the running job and on the number of entries, so a change in either
    // brings a new check; the call at the end sets the first state.
    connect(&app.exports(), &ExportController::jobChanged, this, &ChangesExportMenu::updateEnabled);
    connect(&comparison, &ComparisonModel::versionChanged, this, &ChangesExportMenu::updateEnabled);
    updateEnabled();
}

void ChangesExportMenu::updateEnabled() {
    // The comparison is held weakly and may be gone, so it is tested before its entries are read.
    setEnabled(comparison_ && comparison_->entryCount() > 0 && !app_.exports().job());
}

void ChangesExportMenu::choose(ExportFormat format) {
    // Copied before the panel opens, so columns changed while it is open do not alter this export.
    // The rows, in contrast, are taken when the answer arrives.
    const ColumnLayout layout = app_.columns().currentLayout();
    if (!comparison_ || app_.exports().job() || !comparison_->result()) return;
    // The answer may come after the comparison has gone, so the callback holds it weakly and gives
    // up when it is null. The callback does not use the menu, but it holds the app by plain
    // pointer, so the app must outlive the open panel.
    QPointer<ComparisonModel> comparison = comparison_;
    AppModel* app = &app_;
    SavePanel panel = changesSavePanel(format, comparison_->title());
    panel.directory = rememberedPanelFolder(app_.preferences(), PanelFolderKind::reports);
    prompts_.chooseSaveLocation(panel, [app, comparison, layout, format](SavePanelAnswer answer) {
        // A job started meanwhile refuses this one silently.
        if (!answer || !comparison) return;
        rememberPanelFolder(app->preferences(), PanelFolderKind::reports, *answer, false);
        startChangesExport(*app, *comparison, layout, format, *answer);
    });
}

}  // namespace kel
