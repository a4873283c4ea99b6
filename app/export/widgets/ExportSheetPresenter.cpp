/*
 * Mirrors the controller's sheet state in at most one dialog. Changes arrive through sheetChanged,
 * which opens or closes the dialog, while a dialog ended by the user reports back through
 * dismissSheet. Both directions share shown_, and whichever side acts clears it first, so the
 * other finds nothing left to do.
 */
#include "app/export/widgets/ExportSheetPresenter.h"

#include "app/export/ExportController.h"
#include "app/export/widgets/CopyFilesSheet.h"
#include "app/export/widgets/ExportSheet.h"

namespace kel {

ExportSheetPresenter::ExportSheetPresenter(AppModel& app, QWidget* window)
    : QObject(window), app_(app), window_(window) {
    connect(&app.exports(), &ExportController::sheetChanged, this,
            &ExportSheetPresenter::sheetChanged);
    // Picks up a sheet that was set before the connection existed.
    sheetChanged();
}

void ExportSheetPresenter::install(AppModel& app, QWidget* window) {
    new ExportSheetPresenter(app, window);
}

void ExportSheetPresenter::sheetChanged() {
    ExportController& exports = app_.exports();
    ListViewModel* list = exports.sheetList();
    if (!exports.sheet() || !list) {
        if (shown_) {
            QPointer<QDialog> closing = shown_;
            // Cleared before close(), whose finished signal would otherwise run the handler below
            // and dismiss the sheet again.
            shown_.clear();
            closing->close();
            closing->deleteLater();
        }
        return;
    }
    if (shown_) return;
    QDialog* dialog = nullptr;
    if (*exports.sheet() == ExportController::Sheet::exportList)
        dialog = new ExportSheet(app_, *list, window_);
    else
        dialog = new CopyFilesSheet(exports, *list, window_);
    shown_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Closed by the user: the sheet is over. The controller keeps the settings.
        if (shown_ != dialog) return;
        shown_.clear();
        dialog->deleteLater();
        app_.exports().dismissSheet();
    });
    dialog->open();
}

}  // namespace kel
