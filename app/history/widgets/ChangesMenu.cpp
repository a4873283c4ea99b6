/*
 * Builds the actions of a context menu for some changes and decides which rows such a menu covers.
 * A view passes its click and selection to changesMenuRows, turns the rows into change indexes and
 * gives those to fillChangesMenu. The actions capture what they need, since the choice they are
 * built from is local.
 */
#include "app/history/widgets/ChangesMenu.h"

#include <QMenu>
#include <QPointer>

#include "app/model/ComparisonModel.h"
#include "app/window/Desktop.h"

namespace kel {

void showChangeLater(ComparisonModel& comparison, int64_t index) {
    QPointer<ComparisonModel> weak(&comparison);
    // Queued even though caller and receiver share a thread, so the click's handlers return first.
    // The pointer is tested again when the call runs, because the comparison may have ended in
    // between.
    QMetaObject::invokeMethod(
        &comparison,
        [weak, index] {
            if (weak) weak->showInList(index);
        },
        Qt::QueuedConnection);
}

void fillChangesMenu(QMenu& menu, ComparisonModel& comparison, Desktop& desktop,
                     const std::vector<int64_t>& indexes) {
    // Clearing first lets the same menu be filled again, and leaves it empty when there is no
    // change to act on.
    menu.clear();
    ComparisonModel::MenuChoice choice = comparison.menuChoice(indexes);
    if (choice.indexes.empty()) return;
    if (choice.indexes.size() == 1) {
        const int64_t index = choice.indexes.front();
        QAction* show = menu.addAction(choice.showsOlderScan ? QStringLiteral("Show in Older Scan")
                                                             : QStringLiteral("Show in List"));
        // The comparison is the connection's context, so its destruction breaks the connection and
        // the captured reference is not used afterwards.
        QObject::connect(show, &QAction::triggered, &comparison,
                         [&comparison, index] { showChangeLater(comparison, index); });
    }
    QAction* reveal = menu.addAction(QStringLiteral("Show in File Manager"));
    reveal->setEnabled(!choice.revealPaths.empty());
    if (!choice.revealPaths.empty()) {
        std::vector<FilePath> paths;
        for (const std::string& path : choice.revealPaths) paths.emplace_back(path);
        QObject::connect(reveal, &QAction::triggered, &comparison,
                         [&desktop, paths] { desktop.revealAll(paths); });
    }
    menu.addSeparator();
    QAction* copy = menu.addAction(choice.indexes.size() == 1 ? QStringLiteral("Copy Path")
                                                              : QStringLiteral("Copy Paths"));
    // The desktop is captured by reference and must outlive the menu's actions.
    QObject::connect(copy, &QAction::triggered, &comparison,
                     [&desktop, text = choice.copyText] { desktop.copyText(text); });
}

// Rows are compared by number and parent, not column. With rows 2 and 3 selected, a click in any
// column of row 3 returns both; a click on row 5 returns only its cell in column 0, the column
// selectedRows also reports.
QModelIndexList changesMenuRows(const QModelIndex& clicked, const QModelIndexList& selected) {
    if (!clicked.isValid()) return selected;
    for (const QModelIndex& index : selected)
        if (index.row() == clicked.row() && index.parent() == clicked.parent()) return selected;
    return {clicked.siblingAtColumn(0)};
}

}  // namespace kel
