// Export of the changes shown: the toolbar's "Export" menu of the changes
// screen (seven formats, each "NAME…"), the save panel it asks for the
// destination, and the export job. The job writes the shown changes (the
// comparison's filtered positions when the job is prepared) as their
// stored records, with the column layout's columns then "Change",
// "Previous Path" and "Size Change", into a private "Export-UUID" folder in
// the temporary directory, and puts the finished file on the destination
// only once complete (placeExportedFile: an existing file stays whole on
// failure). The folder is removed on every path.
//
// Threading: main thread; the job body runs on the export controller's
// pool.
#pragma once

#include <QPointer>
#include <QToolButton>

#include <array>
#include <string>

#include "export/ExportFormat.h"
#include "export/ExportOptions.h"
#include "model/FilePath.h"

namespace kel {

class AppModel;
class ComparisonModel;
struct ColumnLayout;
class Prompts;
struct SavePanel;

// "Excel Workbook", "CSV", "Tab-Separated Text", "JSON", "Markdown", "Web
// Page (HTML)", "PDF".
std::string changesExportName(ExportFormat format);
// The formats in the menu's order.
const std::array<ExportFormat, 7>& changesExportFormats();
// "Export Changes as NAME", the comparison's title with "/" as "-" and the
// format's extension, confirmed with "Export".
SavePanel changesSavePanel(ExportFormat format, const std::string& title);
// The options of a changes export for the layout; the size unit is the
// preference "SizeFormat".
ExportOptions changesExportOptions(AppModel& app, const ComparisonModel& comparison,
                                   const ColumnLayout& layout);

// Starts the export of what `comparison` shows now to `destination`;
// false when it could not start (no result, or another job runs).
bool startChangesExport(AppModel& app, ComparisonModel& comparison, const ColumnLayout& layout,
                        ExportFormat format, const FilePath& destination);

class ChangesExportMenu : public QToolButton {
    Q_OBJECT

  public:
    // The prompts must outlive the menu.
    ChangesExportMenu(AppModel& app, ComparisonModel& comparison, Prompts& prompts,
                      QWidget* parent = nullptr);

    // What choosing a format does: asks for the destination, then exports.
    void choose(ExportFormat format);

  private:
    void updateEnabled();

    AppModel& app_;
    QPointer<ComparisonModel> comparison_;
    Prompts& prompts_;
};

}  // namespace kel
