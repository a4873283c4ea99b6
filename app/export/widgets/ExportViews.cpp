#include "app/export/widgets/ExportViews.h"

#include "app/export/widgets/CopyFilesSheet.h"
#include "app/export/widgets/ExportMenu.h"
#include "app/export/widgets/ExportProgressView.h"

namespace kel {

void addExportViews(WindowViews& views) {
    views.exportMenu = [](AppModel& app, ListViewModel& list, QWidget* parent) -> QWidget* {
        return new ExportMenu(app, list, parent);
    };
    views.exportProgress = [](AppModel& app, QWidget* parent) -> QWidget* {
        return new ExportProgressView(app.exports(), parent);
    };
    // The Copy Files sheet joins whatever presents the other export sheets.
    views.installExportSheets = [others = views.installExportSheets](AppModel& app,
                                                                     QWidget* window) {
        if (others) others(app, window);
        installCopyFilesSheet(app.exports(), window);
    };
}

}  // namespace kel
