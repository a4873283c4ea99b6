/*
 * Compares the newly decided screen with the last one and acts only when it differs: going from
 * the list to a selecting screen stores the selection, and coming back to the list restores it.
 */
#include "app/window/ListSelectionKeeper.h"

#include "app/model/AppModel.h"

namespace kel {

namespace {

// The screens that select the file they show in the open list.
bool selectsInTheList(DetailScreen screen) {
    return screen == DetailScreen::changes || screen == DetailScreen::duplicates;
}

}  // namespace

ListSelectionKeeper::ListSelectionKeeper(AppModel& app, QObject* parent)
    : QObject(parent), app_(app), shown_(detailScreen(app)) {
    for (auto signal : {&AppModel::openListChanged, &AppModel::comparisonChanged,
                        &AppModel::sidebarSelectionChanged})
        connect(&app_, signal, this, &ListSelectionKeeper::update);
}

void ListSelectionKeeper::update() {
    const DetailScreen screen = detailScreen(app_);
    if (screen == shown_) return;
    const DetailScreen left = shown_;
    shown_ = screen;
    ListViewModel* open = app_.openList();
    if (left == DetailScreen::list && selectsInTheList(screen)) {
        kept_.reset();
        if (open) kept_ = Kept{open, open->selection(), open->selectedFolders()};
        return;
    }
    // Switching between changes and duplicates leaves the stored selection alone, so it still
    // holds what the list had.
    if (selectsInTheList(screen)) return;
    // Taken out whatever comes next, so it is used once at most. A list that was replaced or
    // destroyed gets nothing back.
    std::optional<Kept> kept = std::exchange(kept_, std::nullopt);
    if (screen != DetailScreen::list || !kept || !open || kept->list != open) return;
    if (open->selection() != kept->rows) open->setSelection(std::move(kept->rows));
    if (open->selectedFolders() != kept->folders)
        open->setSelectedFolders(std::move(kept->folders));
}

}  // namespace kel
