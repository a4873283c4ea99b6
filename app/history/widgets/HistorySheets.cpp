/*
 * Creates the presenter and gives it two hooks, one that builds and shows the dialog for a
 * requested kind and one that closes a dialog. However a dialog ends, its finished signal reports
 * back to the presenter with the same kind and id it was opened with.
 */
#include "app/history/widgets/HistorySheets.h"

#include <QDialog>
#include <QPointer>

#include "app/history/widgets/ComparePickerSheet.h"
#include "app/history/widgets/CompareWithSheet.h"
#include "app/history/widgets/UnreadableFoldersSheet.h"

namespace kel {

HistorySheetsPresenter* installHistorySheets(AppModel& app, Prompts& prompts, Desktop& desktop,
                                             QWidget* window) {
    auto* presenter = new HistorySheetsPresenter(app, {}, window);
    // The window owns both the presenter and the sheets, so a sheet may finish after the presenter
    // is gone; the weak pointer turns null then.
    QPointer<HistorySheetsPresenter> weak(presenter);
    HistorySheetHooks hooks;
    hooks.open = [&app, &prompts, &desktop, window, weak](HistorySheet kind,
                                                          int64_t id) -> QObject* {
        QDialog* sheet = nullptr;
        // The kind decides what id means: a tracked folder for the picker, a list for the other
        // two.
        switch (kind) {
            case HistorySheet::comparePicker:
                sheet = new ComparePickerSheet(app, TrackedFolderID(id), window);
                break;
            case HistorySheet::compareWith:
                sheet = new CompareWithSheet(app, prompts, ListID(id), window);
                break;
            case HistorySheet::unreadableFolders:
                sheet = new UnreadableFoldersSheet(app, desktop, ListID(id), window);
                break;
        }
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &QDialog::finished, window, [weak, kind, id] {
            if (weak) weak->sheetClosed(kind, id);
        });
        sheet->open();
        return sheet;
    };
    hooks.close = [](QObject* sheet) {
        // Rejecting also emits finished, so a close from here takes the same path back as one by
        // the user. A null or other object is ignored.
        if (auto* dialog = qobject_cast<QDialog*>(sheet)) dialog->reject();
    };
    presenter->setHooks(std::move(hooks));
    return presenter;
}

}  // namespace kel
