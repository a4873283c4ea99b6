// Shows the export controller's sheet over the main window: while `sheet`
// is the export sheet, an ExportSheet for its list, opened window-modally;
// closing the dialog (Cancel, Escape, the window's close button) sets
// `sheet` back to none, and a sheet cleared by the controller (an export
// was started) closes the dialog. The Copy Files sheet is shown the same
// way while `sheet` is `copyFiles`.
//
// Threading: main thread.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "app/model/AppModel.h"

namespace kel {

class ExportSheetPresenter : public QObject {
    Q_OBJECT
  public:
    ExportSheetPresenter(AppModel& app, QWidget* window);

    // The dialog shown now, if any.
    QDialog* shownSheet() const { return shown_.data(); }

    // Installs a presenter on `window` (it lives as long as the window).
    static void install(AppModel& app, QWidget* window);

  private:
    void sheetChanged();

    AppModel& app_;
    QPointer<QWidget> window_;
    QPointer<QDialog> shown_;
};

}  // namespace kel
