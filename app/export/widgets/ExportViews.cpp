/*
 * Fills three slots of the window's view table with capture-free factories, so no view is built
 * until the window calls its slot.
 */
#include "app/export/widgets/ExportViews.h"

#include "app/export/ExportController.h"
#include "app/export/widgets/ExportMenu.h"
#include "app/export/widgets/ExportProgressView.h"
#include "app/export/widgets/ExportSheetPresenter.h"

namespace kel {

void addExportViews(WindowViews& views) {
    views.exportMenu = [](AppModel& app, ListViewModel& list, QWidget* parent) -> QWidget* {
        return new ExportMenu(app, list, parent);
    };
    views.exportProgress = [](AppModel& app, QWidget* parent) -> QWidget* {
        return new ExportProgressView(app.exports(), parent);
    };
    views.installExportSheets = [](AppModel& app, QWidget* window) {
        // Nothing is returned because the presenter is a child of the window.
        ExportSheetPresenter::install(app, window);
    };
}

}  // namespace kel
